// simprog job on the GBBM2 family as a user runs it: 0xAC with boot code,
// two files in its XSR area and bad blocks 1, 20 and 500 on socket 3;
// 0x1C with a file in its data area and one over its control blocks, the
// last block bad on socket 2, its read-back and its LPCB location; and the
// settings and devices the family refuses before any device is touched.
// Every socket's page store is checked page by page against pages built
// here, and against the scheme driver's devices for the same job.
#include <gtest/gtest.h>

#include "SimprogPages.h"
#include "SimprogXsr.h"
#include "XsrReference.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using simprog_test::ControlBlocks;
using simprog_test::ExceptionIs;
using simprog_test::ExpectSocketResults;
using simprog_test::ExpectXsrDevice;
using simprog_test::Has;
using simprog_test::NoViolation;
using simprog_test::PageStore;
using simprog_test::PatternImage;
using simprog_test::StoredBlocks;
using simprog_test::StoredPage;
using simprog_test::ToolResult;
using xsrref::Bytes;
using Entries = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The partitions are laid out to meet the reserved area exactly: partition 2 runs from 108 for
// 3892 blocks, so it ends at 3999, and the RBA takes 4000 to 4095. Partition 1 starts at 8, while
// the boot code takes 2 blocks, which leaves blocks 2 to 7 as padding for bad boot blocks.
std::string AdiSettings() {
  return "RBA area: Start block=4000\n"
         "RBA area: Number of blocks=96\n"
         "Unlocked area: Start block=100\n"
         "BootCode SizeBlock=2\n"
         "Partition 1 ID=1\nPartition 1 Attribute=0\nPartition 1 Start=8\nPartition 1 Length=100\n"
         "Partition 2 ID=2\nPartition 2 Attribute=1\nPartition 2 Start=108\nPartition 2 Length=3892\n"
         "Partition Table Format start size=0\n";
}

// The refusal test cuts the line "OS: Number of blocks=0" out of this text by its exact wording,
// so a change to that line has to be made there too. The UBA start of 10 shifts the image: logical
// block 8 lands on device block 18.
std::string Gbbm2Settings() {
  return "UBA area: Start block=10\n"
         "RBA area: Start block=4000\n"
         "RBA area: Number of blocks=96\n"
         "Unlocked area: Start block=100\n"
         "OS: Start block=0\n"
         "OS: Number of blocks=0\n"
         "LPCB location in image file=0\n";
}

// Holds the input files and the command line that the tests below share, with one short method for
// each scheme that programs devices. Output goes to "dev" and "job-out" under the job's own
// directory.
class Gbbm2Job : public simprog_test::XsrJobDir {
 public:
  Gbbm2Job() : XsrJobDir("simprog-gbbm2") {
    // The first number given to PatternImage is the block at which the tests place that file, so a
    // stored page shows which image block it came from even after a move. If a file's position in
    // Adi() or Upcb() changes, its pattern start must change with it.
    simprog_test::WriteFile(Path("boot.bin"), PatternImage(0, 2));
    simprog_test::WriteFile(Path("x.bin"), PatternImage(18, 4));
    simprog_test::WriteFile(Path("y.bin"), PatternImage(498, 4));
    simprog_test::WriteFile(Path("a.bin"), PatternImage(8, 4));
    simprog_test::WriteFile(Path("c.bin"), PatternImage(3990, 3));
    simprog_test::WriteFile(Path("adi.txt"), AdiSettings());
    simprog_test::WriteFile(Path("gbbm2.txt"), Gbbm2Settings());
  }

  // simprog job program with the scheme, its settings file, the files at
  // their blocks and the extra arguments.
  ToolResult Program(const std::string& id, const std::string& settings,
                     const std::vector<std::pair<std::uint32_t, std::string>>& files,
                     const std::vector<std::string>& extra) const {
    std::vector<std::string> args = {"job",  "program",      "--set", "Bad block handling type=" + id,
                                     "--settings", Path(settings), "--set", "Verify After Programming=1"};
    for (const auto& [block, file] : files) {
      args.push_back("--image-at");
      args.push_back(std::to_string(block) + ":" + Path(file));
    }
    for (const std::string& a : std::vector<std::string>{"--devices", Path("dev"), "--out", Path("job-out")}) {
      args.push_back(a);
    }
    // The extra arguments go last, after the settings file and the fixed ones. Tests use them to
    // set a key that the file holds already, such as BootCode SizeBlock=6 over the 2 in adi.txt,
    // and expect the later value to win.
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
  ToolResult Adi(const std::vector<std::string>& extra) const {
    return Program("0xAC", "adi.txt", {{0, "boot.bin"}, {18, "x.bin"}, {498, "y.bin"}}, extra);
  }
  ToolResult Upcb(const std::vector<std::string>& extra, bool control_file = true) const {
    std::vector<std::pair<std::uint32_t, std::string>> files = {{8, "a.bin"}};
    // Without c.bin nothing in the image covers logical 3990 to 3992. The control blocks are still
    // expected on the device, so the two forms show what they take from the image and what the
    // scheme supplies.
    if (control_file) files.push_back({3990, "c.bin"});
    return Program("0x1C", "gbbm2.txt", files, extra);
  }
};

// Sectors come first and chunks after them: four times 512 bytes, then four times 16, 2112 bytes
// in total. SectorAt and ChunkAt take a page apart by the same offsets.
Bytes Page(std::array<Bytes, 4> sectors, std::array<Bytes, 4> chunks) { return xsrref::Composed(sectors, chunks); }
Bytes Sector0(const Bytes& main) { return xsrref::SectorOf(main, 0); }
Bytes Pattern(std::uint32_t block, std::uint32_t page) {
  const std::string p = simprog_test::PatternPage(block, page);
  return Bytes(p.begin(), p.end());
}
// Sector and chunk i of a whole page.
Bytes SectorAt(const Bytes& page, std::size_t i) { return Bytes(page.begin() + 512 * i, page.begin() + 512 * (i + 1)); }
// The chunks start behind the 2048 main bytes, so chunk 2 is bytes 2080 to 2095. Both helpers need
// a whole 2112-byte page; a main area alone would be read past its end.
Bytes ChunkAt(const Bytes& page, std::size_t i) {
  return Bytes(page.begin() + 2048 + 16 * i, page.begin() + 2048 + 16 * (i + 1));
}

// ---------------------------------------------------------------- 0xAC

// The first UPCB and first LPCB blocks of a socket: the header pages, the
// partition page, each map beside the empty map, each sector's chunk with
// the XSR code of that sector.
ControlBlocks AdiControl(std::uint32_t upcb1, std::uint32_t upcb2, std::uint32_t lpcb1, std::uint32_t lpcb2,
                         const Entries& ubmp, const Entries& lbmp) {
  // Puts sector a on sectors 0 and 1 and sector b on 2 and 3, so that both are stored twice. The
  // code is computed per sector content, which is why the copies share a chunk.
  auto pair = [](const Bytes& a, const Bytes& b) {
    const Bytes ca = xsrref::XsrCodeChunk(a, 1), cb = xsrref::XsrCodeChunk(b, 1);
    return Page({a, a, b, b}, {ca, ca, cb, cb});
  };
  const Bytes ff = xsrref::FfBytes(512), ff16 = xsrref::FfBytes(16);
  // Header sectors carry the number of the second block of their kind, not of the block they are
  // written to: the page on upcb1 names upcb2, and the one on lpcb1 names lpcb2.
  const Bytes u = Sector0(xsrref::HeaderMain("ULOCKPCH", upcb2));
  const Bytes l = Sector0(xsrref::HeaderMain("LOCKPCHD", lpcb2));
  // The four numbers of an entry are ID, attribute, start and length, and must agree with the
  // partition lines in AdiSettings().
  const Bytes t =
      Sector0(xsrref::PartitionPage({{1, 0, 8, 100}, {2, 1, 108, 3892}}, "XSRPARTI", 0x00010000, 0xFF));
  const Bytes empty = Sector0(xsrref::MapMain({}, 1));
  const Bytes cu = xsrref::XsrCodeChunk(u, 1);
  // The UPCB has no partition table, so the second half of its page 0 stays erased, chunks
  // included, while the LPCB fills that half with the table. The second UPCB and LPCB are named in
  // the headers but get no entry here, because they are expected to hold nothing.
  return {
      {upcb1, {{0, Page({u, u, ff, ff}, {cu, cu, ff16, ff16})}, {1, pair(Sector0(xsrref::MapMain(ubmp, 1)), empty)}}},
      {lpcb1, {{0, pair(l, t)}, {1, pair(Sector0(xsrref::MapMain(lbmp, 1)), empty)}}},
  };
}

// The layout maps a device block to the image block it holds. The boot code's second block moves
// up to device block 2 on socket 3, where block 1 is bad; it is not replaced from the RBA and so
// needs no map entry.
simprog_test::Layout AdiData(bool socket3) {
  simprog_test::Layout l;
  l[0] = 0;
  l[socket3 ? 2 : 1] = 1;
  simprog_test::Place(l, 18, 21, 18);
  simprog_test::Place(l, 498, 501, 498);
  if (socket3) {
    // Block 1 skipped in the boot area; 20 and 500 replaced from the RBA.
    l.erase(20);
    l.erase(500);
    // The two replacements come from opposite ends of the RBA. Block 20 takes 4093, the first one
    // below the second LPCB at 4094, and block 500 takes 4004, the first one above the second UPCB
    // at 4003.
    l[4093] = 20;
    l[4004] = 500;
  }
  return l;
}

// Being listed as provided does not mean that a scheme runs on this device: 0x21 and 0x106 are in
// this list, and RefusedJobsTouchNoDevice expects both to end with exception 552.
TEST(SimprogGbbm2, SchemesAreProvided) {
  Gbbm2Job job;
  const ToolResult r = job.Run({"schemes"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line : {"0x21 \"Samsung GBBM2\" provided\n", "0x1C \"Samsung GBBM2_UPCB\" provided\n",
                           "0x106 \"Samsung GBBM2 XSR\" provided\n", "0xAC \"XSR with ADI solution\" provided\n"}) {
    EXPECT_TRUE(Has(r.out, line)) << line;
  }
}

TEST(SimprogGbbm2, AdiProgramsBootCodeXsrAreaAndControlBlocks) {
  Gbbm2Job job;
  const ToolResult r = job.Adi({"--bad", "3:1,20,500"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The set names the sockets that are expected to fail. It is empty here although socket 3 has
  // three bad blocks, since bad blocks that can be skipped or replaced do not fail a socket.
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const std::string log = job.EventLog();
  for (const char* line : {"Bad blocking scheme = XSR with ADI solution\n", "Partition info number is 2 \n",
                           "m_usRBAStartNo=4000, m_usRBABlkAmount=96 m_dwBootLoaderBlks = 2\n",
                           "m_UnlockedAreaStartBlk=100\n", "Skt3 bad blocks= < 3> 1, 20, 500,\n"}) {
    EXPECT_TRUE(Has(log, line)) << line << log;
  }
  // Blocks 2 to 7 are left out; the control blocks are programmed and
  // verified.
  EXPECT_TRUE(Has(r.err, "StdNand::Program() blk 0 to 1\n")) << r.err;
  EXPECT_TRUE(Has(r.err, "StdNand::Verify() blk 4000 to 4005\n")) << r.err;
  // Blank blocks 4000 and 4001, second UPCB 4003 and second LPCB 4094 stay
  // 0xFF and are not stored.
  for (int socket : {1, 2, 4}) {
    ExpectXsrDevice(job.Store(socket), AdiData(false), AdiControl(4002, 4003, 4095, 4094, {}, {}), {}, socket);
  }
  // Map entries hold the bad block and the offset of its replacement from the RBA start at 4000.
  // Block 500 on 4004 gives {500, 4} in the UPCB's map, and block 20 on 4093 gives {20, 93} in the
  // LPCB's.
  ExpectXsrDevice(job.Store(3), AdiData(true), AdiControl(4002, 4003, 4095, 4094, {{500, 4}}, {{20, 93}}),
                  {1, 20, 500}, 3);
  simprog_test::XsrDriverJob expected(0xAC, AdiSettings(), {{0, 2}, {18, 4}, {498, 4}}, {{1, {1, 20, 500}}});
  EXPECT_TRUE(expected.Matches([&](int socket) { return job.Store(socket); }));
  expected.driver.Destroy();
}

// Spells out the stored bytes by hand, where the test above compares with pages from the xsrref
// builders. A mistake that the builders and the tool had in common would show here.
TEST(SimprogGbbm2, AdiUpcbAndPartitionPagesAsTheTargetReadsThem) {
  Gbbm2Job job;
  ASSERT_EQ(job.Adi({}).status, 0);
  const PageStore s = job.Store(1);
  const std::string upcb = StoredPage(s, 4002, 0);
  for (std::size_t at : {0u, 512u}) {
    // The length of 20 is passed because the text contains zero bytes, at which a plain literal
    // would end. Bytes 10 and 11 are the block number, low byte first: A3 0F is 0x0FA3, or 4003.
    EXPECT_EQ(upcb.substr(at, 20), std::string("ULOCKPCH\x01\x00\xA3\x0F\0\0\0\0\0\0\0\0", 20));  // names 4003
  }
  EXPECT_EQ(upcb.substr(1024, 1024), std::string(1024, '\xFF'));
  for (std::size_t c : {0u, 1u}) {
    // Byte 5 of a used chunk is 0xFE. Bytes 8 to 10 are left out of these checks; the whole-page
    // comparison in the test above covers them.
    EXPECT_EQ(upcb.substr(2048 + 16 * c, 8), std::string("\xFF\xFF\xFF\xFF\xFF\xFE\xFF\xFF", 8));
    EXPECT_EQ(upcb.substr(2048 + 16 * c + 11, 5), std::string(5, '\xFF'));
  }
  // Offset 2080 is 2048 plus two chunks of 16, so this covers the chunks of sectors 2 and 3, which
  // are erased like the sectors themselves.
  EXPECT_EQ(upcb.substr(2080, 32), std::string(32, '\xFF'));
  const std::string lpcb = StoredPage(s, 4095, 0);
  EXPECT_EQ(lpcb.substr(0, 12), std::string("LOCKPCHD\x01\x00\xFE\x0F", 12));  // names 4094
  for (std::size_t at : {1024u, 1536u}) {
    EXPECT_EQ(lpcb.substr(at, 16), std::string("XSRPARTI\x00\x00\x01\x00\x02\x00\x00\x00", 16));
    // Four 32-bit numbers per partition, low byte first: ID, attribute, start, length. The second
    // one ends in 34 0F 00 00, which is 0x0F34, or 3892. Sixteen header bytes and two entries of
    // 16 make 48, and the rest of the sector is 0xFF.
    EXPECT_EQ(lpcb.substr(at + 16, 32), std::string("\x01\0\0\0\0\0\0\0\x08\0\0\0\x64\0\0\0"
                                                    "\x02\0\0\0\x01\0\0\0\x6C\0\0\0\x34\x0F\0\0",
                                                    32));
    EXPECT_EQ(lpcb.substr(at + 48, 512 - 48), std::string(512 - 48, '\xFF'));
  }
  // Page 1: the map sector twice, the empty map sector twice.
  const std::string maps = StoredPage(s, 4002, 1);
  // Socket 1 has no bad blocks in this job, so its map sector equals the empty one and a single
  // expected value fits the four sectors.
  for (std::size_t at : {0u, 512u, 1024u, 1536u}) {
    EXPECT_EQ(maps.substr(at, 4), std::string("\xFE\xFC\x01\x00", 4));
    EXPECT_EQ(maps.substr(at + 4, 508), std::string(508, '\xFF'));
  }
}

TEST(SimprogGbbm2, AdiBootAreaWithTooManyBadBlocksFailsThatSocket) {
  Gbbm2Job job;
  // The boot area is blocks 0 to 7. With 6 blocks of boot code, 2 remain as padding, and three bad
  // blocks leave 5 good ones for 6. This shows only while handling socket 4, so the status is 1
  // for a failed socket, not 2 for a refused job, and the others must pass.
  const ToolResult r = job.Adi({"--set", "BootCode SizeBlock=6", "--bad", "4:1,2,3"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  ExpectSocketResults(r, {4});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  // The line is longer than an event-log line: it comes in two, cut at 85
  // characters.
  EXPECT_TRUE(Has(job.EventLog(), "There are too many bad blocks in BootLoader Area on the device need:2 blocks of "
                                  "paddi\nng on DUT4 \n"))
      << job.EventLog();
}

// ---------------------------------------------------------------- 0x1C

// A map page: the sector twice, its header at sectors 2 and 3, the mark in
// every chunk.
Bytes UpcbMapPage(const Entries& entries) {
  const Bytes m = Sector0(xsrref::MapMain(entries, 1));
  // LargeChunk gets no sector content, so unlike the chunks in AdiControl this one is the same for
  // the map sector and for the header-only sector.
  const Bytes c = xsrref::LargeChunk({});
  return Page({m, m, xsrref::HeaderOnly(m), xsrref::HeaderOnly(m)}, {c, c, c, c});
}
// The header page's sector and chunk over an image page (0xFF: none).
Bytes HeaderOver(const Bytes& sector, const Bytes& base) {
  const Bytes c = xsrref::LargeChunk({});
  // The header replaces sectors 0 and 1 with their chunks. Sectors 2 and 3 and their chunks stay
  // as the image has them, so data from the file remains in the second half of the page.
  return Page({sector, sector, SectorAt(base, 2), SectorAt(base, 3)}, {c, c, ChunkAt(base, 2), ChunkAt(base, 3)});
}

// The three control blocks of a socket; `image` false: the image has
// nothing at logical 3990 to 3992.
ControlBlocks UpcbControl(std::uint32_t lpcb, bool image) {
  // The image blocks behind the control blocks are fixed: 3990 and 3991 lie under the two UPCBs
  // and 3992 under the LPCB, wherever the LPCB ends up. Without a file the base is an erased page
  // of 2112 bytes.
  auto base = [&](std::uint32_t b) { return image ? Pattern(b, 0) : xsrref::FfBytes(2112); };
  return {
      {4000, {{0, HeaderOver(Sector0(xsrref::HeaderMain("ULOCKPCH", 4001)), base(3990))}, {1, UpcbMapPage({})}}},
      {4001, {{0, HeaderOver(Sector0(xsrref::HeaderMain("ULOCKPCH", 4000)), base(3991))}, {1, UpcbMapPage({})}}},
      {lpcb, {{0, HeaderOver(Sector0(xsrref::HeaderMain("LOCKPCHD", lpcb)), base(3992))}, {1, UpcbMapPage({})}}},
  };
}

simprog_test::Layout UpcbData() {
  simprog_test::Layout l;
  // Image blocks 8 to 11 go to device blocks 18 to 21, because the UBA starts at 10.
  simprog_test::Place(l, 8, 11, 18);
  return l;
}

TEST(SimprogGbbm2, UpcbProgramsDataAndControlBlocksOverTheImage) {
  for (bool control_file : {true, false}) {
    SCOPED_TRACE(control_file ? "c.bin over the control blocks" : "no file over the control blocks");
    Gbbm2Job job;
    const ToolResult r = job.Upcb({"--bad", "2:4095"}, control_file);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ExpectSocketResults(r, {});
    EXPECT_TRUE(NoViolation(r)) << r.out;
    const std::string log = job.EventLog();
    for (const char* line : {"Bad blocking scheme = Samsung GBBM2_UPCB\n", "m_usRBAStartNo=4000, m_usRBABlkAmount=96\n",
                             "m_usUBAStartNo=10\n", "m_UnlockedAreaStartBlk=100\n",
                             "m_LPCB_Location=0, Next block after UPCB#2\n", "Skt2 bad blocks= < 1> 4095,\n"}) {
      EXPECT_TRUE(Has(log, line)) << line << log;
    }
    // The control blocks are programmed and read back whatever the files cover.
    EXPECT_TRUE(Has(r.err, "StdNand::Program() blk 3990 to 3992\n")) << r.err;
    EXPECT_TRUE(Has(r.err, "StdNand::Verify() blk 3990 to 3992\n")) << r.err;
    for (int socket : {1, 3, 4}) ExpectXsrDevice(job.Store(socket), UpcbData(), UpcbControl(4095, control_file), {}, socket);
    // Socket 2's LPCB block is 4094 and names itself.
    ExpectXsrDevice(job.Store(2), UpcbData(), UpcbControl(4094, control_file), {4095}, 2);
    // Start block and block count of the files, which must match those that Upcb() passes for the
    // same value of control_file, or the two jobs are not comparable.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> files = {{8, 4}};
    if (control_file) files.push_back({3990, 3});
    simprog_test::XsrDriverJob expected(0x1C, Gbbm2Settings(), files, {{2, {4095}}});
    EXPECT_TRUE(expected.Matches([&](int socket) { return job.Store(socket); }));
    expected.driver.Destroy();
  }
}

TEST(SimprogGbbm2, UpcbReadsItsControlBlocksBack) {
  Gbbm2Job job;
  ASSERT_EQ(job.Upcb({"--bad", "2:4095"}).status, 0);
  const ToolResult read = job.Run({"job", "read", "--set", "Bad block handling type=0x1C", "--settings",
                                   job.Path("gbbm2.txt"), "--devices", job.Path("dev"), "--read-socket", "1",
                                   "--blocks", "3990-3992", "--out", job.Path("read-out")});
  ASSERT_EQ(read.status, 0) << read.out << read.err;
  EXPECT_TRUE(NoViolation(read)) << read.out;
  const PageStore s1 = job.Store(1);
  std::string want;
  // Logical 3990 and 3991 are read from 4000 and 4001, but 3992 is read from the LPCB block at
  // 4095 and not from 4002, which adding the UBA start would give.
  for (std::uint32_t b : {4000u, 4001u, 4095u}) {
    for (std::uint32_t p = 0; p < 64; ++p) want += StoredPage(s1, b, p);
  }
  // Compared inside EXPECT_TRUE so that a mismatch does not print both strings, which hold three
  // blocks of 64 pages.
  EXPECT_TRUE(simprog_test::Slurp(job.Path("read-out/read.bin")) == want);
}

TEST(SimprogGbbm2, UpcbLocationAboveTwoTakesTheNextBlock) {
  Gbbm2Job job;
  const ToolResult r = job.Upcb({"--set", "LPCB location in image file=5"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The message says "Error", yet the job goes on with status 0. The devices must equal those for
  // location 0, where the LPCB content lies in the block after the second UPCB.
  EXPECT_TRUE(Has(job.EventLog(), "Error: m_LPCB_Location = 5 is larger than 2\n")) << job.EventLog();
  for (int socket = 1; socket <= 4; ++socket) {
    ExpectXsrDevice(job.Store(socket), UpcbData(), UpcbControl(4095, true), {}, socket);
  }
}

// ---------------------------------------------------------------- refusals

TEST(SimprogGbbm2, RefusedJobsTouchNoDevice) {
  // One refused job: the scheme ID, its settings file and the extra arguments go in, and the
  // exception's code, origin and text must come out. The name serves the trace alone.
  struct Case {
    const char* name;
    const char* id;
    const char* settings;
    std::vector<std::string> extra;
    const char* file;
    unsigned code;
    const char* text;
  };
  // Where a case changes a number, it breaks one rule and keeps the others. An RBA of two blocks
  // at 4094 still ends at 4095, so its size is what is refused; the scheme keeps three control
  // blocks there. An RBA of 96 blocks at 3000 would end at 3095, short of the device's last block,
  // 4095.
  const Case cases[] = {
      {"GBBM2 on this device", "0x21", "gbbm2.txt", {}, "..\\BBMgr_GBBM2", 552, "Under development."},
      {"GBBM2 XSR on this device", "0x106", "gbbm2.txt", {}, "..\\BBMgr_Samsung_GBBM2_XSR", 552,
       "Under development."},
      {"UPCB without an OS key", "0x1C", "no-os.txt", {}, "..\\BBMgr_GBBM2_UPCB", 553,
       "Missing parameter: OS: Number of blocks"},
      {"UPCB with an RBA of two blocks",
       "0x1C",
       "gbbm2.txt",
       {"--set", "RBA area: Start block=4094", "--set", "RBA area: Number of blocks=2"},
       "..\\BBMgr_GBBM2_UPCB",
       553,
       "the value of 'RBA area: Number of blocks' is over range!"},
      {"boot code into the XSR area", "0xAC", "adi.txt", {"--set", "BootCode SizeBlock=8"}, "..\\BBMgr_ADI_XSR", 553,
       "bootloader block size overlaps with XSR area"},
      {"unlocked area in the boot area", "0xAC", "adi.txt", {"--set", "Unlocked area: Start block=7"},
       "..\\BBMgr_ADI_XSR", 553, "Start of second partition is below UBA start"},
      {"RBA not at the end", "0xAC", "adi.txt", {"--set", "RBA area: Start block=3000"}, "..\\BBMgr_ADI_XSR", 553,
       "RBA area is not at the end of the device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Gbbm2Job job;
    std::string no_os = Gbbm2Settings();
    // 23 is the length of the line with its line feed. Should the text no longer be found, erase
    // throws std::out_of_range and the test fails instead of running with the key still present.
    no_os.erase(no_os.find("OS: Number of blocks=0\n"), 23);
    simprog_test::WriteFile(job.Path("no-os.txt"), no_os);
    const ToolResult r =
        job.Program(c.id, c.settings, {{0, "boot.bin"}, {8, "a.bin"}, {498, "y.bin"}, {3990, "c.bin"}}, c.extra);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_TRUE(ExceptionIs(r.out, c.code, c.file, c.text)) << r.out;
    // Checked on the four sockets, since a refusal must come before the first of them is written.
    // No bad blocks are given in these cases, so an untouched store has no blocks at all.
    for (int socket = 1; socket <= 4; ++socket) EXPECT_TRUE(StoredBlocks(job.Store(socket)).empty()) << socket;
  }
}

}  // namespace
