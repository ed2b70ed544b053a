// simprog job on the GBBM v2.2 schemes (0x70, 0x5F) and the PIA-file scheme
// (0x4D), as a user runs them: two four-block pattern images and one erased
// block at the device's last block (which makes the programming range the
// whole device; past the blocks the scheme programs, it must hold no data),
// bad blocks 20, 500 and 4001 on socket 2. Every socket's page
// store is checked page by page: the image blocks in place or at their
// replacements, the control blocks built here from their byte layout, the
// factory bad blocks untouched, and the scheme driver's expected devices
// for the same job.
#include <gtest/gtest.h>

#include "SchemeDriver.h"
#include "SimprogPages.h"
#include "SimprogXsr.h"
#include "XsrReference.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using simprog_test::ExceptionIs;
using simprog_test::ExpectLayout;
using simprog_test::ExpectSocketResults;
using simprog_test::Has;
using simprog_test::kBlockBytes;
using simprog_test::NoViolation;
using simprog_test::PageStore;
using simprog_test::PatternImage;
using simprog_test::SameBytes;
using simprog_test::StoredBlocks;
using simprog_test::StoredPage;
using simprog_test::ToolResult;
using xsrref::Bytes;

// Source name expected in the exception text when the 0x70 scheme refuses its settings;
// ExceptionIs gets it together with code 553.
constexpr const char* kAmaxFile = "..\\BBMgr_GBBM22_AMAX";

// The numbers here tie the tests together. The RBA is 4000 + 96 = 4096, so it ends exactly at the
// device's end, and the data area starts at 10, so logical block n belongs at physical n + 10. The
// single partition fills the space between: 10 + 3990 = 4000. Both EPIAInf values have 256
// characters, of which the expected page holds 252.
std::string GbbmSettings() {
  return "UBA area: Start block=10\n"
         "RBA area: Start block=4000\n"
         "RBA area: Number of blocks=96\n"
         "Unlocked area: Start block=100\n"
         "NumOfPartEntry=1\n"
         "Partition 1 ID=1\n"
         "Partition 1 Attribute=2\n"
         "Partition 1 Start=10\n"
         "Partition 1 Length=3990\n"
         "EPIAID=0x12345678\n"
         "EPIASize=0x20000\n"
         "EPIAInf1=" + std::string(256, 'A') + "\n"
         "EPIAInf2=" + std::string(256, 'B') + "\n";
}

// Same areas as GbbmSettings, but partition starts count from 0 instead of 10: 0 + 100, 100 + 200
// and 300 + 3690 = 3990, which is 4000 - 10. There is no NumOfPartEntry key, yet the job is
// expected to log three partitions.
std::string PiaSettings() {
  return "UBA area: Start block=10\n"
         "RBA area: Start block=4000\n"
         "RBA area: Number of blocks=96\n"
         "Unlocked area: Start block=100\n"
         "Partition 1 ID=1\nPartition 1 Attribute=2\nPartition 1 Start=0\nPartition 1 Length=100\n"
         "Partition 2 ID=3\nPartition 2 Attribute=4\nPartition 2 Start=100\nPartition 2 Length=200\n"
         "Partition 3 ID=5\nPartition 3 Attribute=6\nPartition 3 Start=300\nPartition 3 Length=3690\n"
         "Partition Table Format start size=0\n";
}

std::string ErasedBlock() { return std::string(kBlockBytes, static_cast<char>(0xFF)); }

// Job directory holding the images and both settings files, ready before any run. A test may
// overwrite a settings file after construction and before Run, as the bad-settings test does.
class Gbbm22Job : public simprog_test::XsrJobDir {
 public:
  Gbbm22Job() : XsrJobDir("simprog-gbbm22") {
    // The pattern images carry their own block numbers, 8 to 11 and 488 to 491, matching the
    // --image-at addresses in Args. A block that lands in the wrong place therefore shows wrong
    // content.
    simprog_test::WriteFile(Path("a.bin"), PatternImage(8, 4));
    simprog_test::WriteFile(Path("b.bin"), PatternImage(488, 4));
    simprog_test::WriteFile(Path("z.bin"), ErasedBlock());
    simprog_test::WriteFile(Path("gbbm.txt"), GbbmSettings());
    simprog_test::WriteFile(Path("pia.txt"), PiaSettings());
  }

  // Builds the command line for one programming job. With `all_files` false only a.bin is given,
  // so the files cover logical blocks 8 to 11 and nothing else.
  std::vector<std::string> Args(const std::string& id, const std::string& settings,
                                const std::vector<std::string>& extra, bool all_files = true) const {
    std::vector<std::string> args = {"job",   "program", "--set", "Bad block handling type=" + id, "--settings",
                                     Path(settings), "--set", "Verify After Programming=1", "--image-at",
                                     "8:" + Path("a.bin")};
    if (all_files) {
      for (const std::string& a : std::vector<std::string>{"488:" + Path("b.bin"), "4095:" + Path("z.bin")}) {
        args.push_back("--image-at");
        args.push_back(a);
      }
    }
    for (const std::string& a : std::vector<std::string>{"--devices", Path("dev"), "--out", Path("job-out")}) {
      args.push_back(a);
    }
    // The extra arguments go last, so a --set among them follows the settings file and can replace
    // one of its values.
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  // The default bad blocks each meet a different case: 20 lies below the unlocked start of 100,
  // 500 lies above it, and 4001 lies inside the RBA itself.
  ToolResult Program(const std::string& id, const std::string& settings, const std::vector<std::string>& extra = {
                                                                             "--bad", "2:20,500,4001"}) {
    return Run(Args(id, settings, extra));
  }
};

// ---------------------------------------------------------------- expected pages

struct Special {
  // Physical places of the six control blocks, in the logical order 3990 to 3995. The two blank
  // ones get no page in the expected control maps.
  std::uint32_t blank1, blank2, upcb1, upcb2, lpcb1, lpcb2;
};
// Bad block 4001 is skipped, so everything from the second blank block to upcb2 moves up by one
// compared with kPlain. The two blocks at the top, 4095 and 4094, stay where they are.
const Special kSocket2{4000, 4002, 4003, 4004, 4095, 4094};
const Special kPlain{4000, 4001, 4002, 4003, 4095, 4094};

using Entries = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using simprog_test::ExpectXsrDevice;
using simprog_test::PageMap;

Bytes Page(std::array<Bytes, 4> sectors, std::array<Bytes, 4> chunks) { return xsrref::Composed(sectors, chunks); }

// The four-sector page of a GBBM v2.2 map: sectors 0, 0, 1, 1, each chunk
// with its sector's code.
Bytes Gbbm22MapPage(const Entries& entries) {
  // The map takes two sectors here, and each is stored twice in a row, so one page holds two full
  // copies.
  const Bytes m = xsrref::MapMain(entries, 4);
  const Bytes s0 = xsrref::SectorOf(m, 0), s1 = xsrref::SectorOf(m, 1);
  return Page({s0, s0, s1, s1},
              {xsrref::Gbbm22Chunk(s0), xsrref::Gbbm22Chunk(s0), xsrref::Gbbm22Chunk(s1), xsrref::Gbbm22Chunk(s1)});
}

// Control block -> its pages, for 0x70 and 0x5F.
std::map<std::uint32_t, PageMap> Gbbm22Control(const Special& s, const Entries& ubmp, const Entries& lbmp) {
  // Sector 0 is filled exactly: 4 bytes of ID, 4 of size and 2 x 252 of text make 512.
  const Bytes e = xsrref::SectorOf(xsrref::EpiaMain(0x12345678, 0x20000, std::string(252, 'A'), std::string(252, 'B')), 0);
  // The two UPCBs differ only in the block number in their header, since each names the other: on
  // socket 2, 4003 names 4004 and 4004 names 4003.
  auto upcb_page0 = [&](std::uint32_t companion) {
    const Bytes h = xsrref::SectorOf(xsrref::HeaderMain("ULOCKPCH", companion), 0);
    return Page({h, h, e, e}, {xsrref::Gbbm22Chunk(h), xsrref::Gbbm22Chunk(h), xsrref::Gbbm22Chunk(e),
                               xsrref::Gbbm22Chunk(e)});
  };
  // The header in lpcb1 names lpcb2, so it holds 4094 on all sockets.
  const Bytes l = xsrref::SectorOf(xsrref::HeaderMain("LOCKPCHD", s.lpcb2), 0);
  // ID, attribute, start and length must match partition 1 in GbbmSettings.
  const Bytes t = xsrref::SectorOf(xsrref::PartitionMain({{1, 2, 10, 3990}}), 0);
  // Only three of the six control blocks have pages here; lpcb2 appears just as a number in the
  // header of lpcb1.
  return {
      {s.upcb1, {{0, upcb_page0(s.upcb2)}, {1, Gbbm22MapPage(ubmp)}}},
      {s.upcb2, {{0, upcb_page0(s.upcb1)}, {1, Gbbm22MapPage(ubmp)}}},
      {s.lpcb1,
       {{0, Page({l, l, t, t}, {xsrref::Gbbm22Chunk(l), xsrref::Gbbm22Chunk(l), xsrref::Gbbm22Chunk(t),
                                xsrref::Gbbm22Chunk(t)})},
        {1, Gbbm22MapPage(lbmp)}}},
  };
}

Bytes PiaMapPage(const Entries& entries) {
  // Unlike the 0x70 map, a single sector holds all entries. It is stored twice in full, then twice
  // as its header alone, yet all four chunks are the one computed from the full sector.
  const Bytes s0 = xsrref::SectorOf(xsrref::MapMain(entries, 1), 0);
  const Bytes c = xsrref::PiaChunk(s0);
  return Page({s0, s0, xsrref::HeaderOnly(s0), xsrref::HeaderOnly(s0)}, {c, c, c, c});
}

// Control block -> its pages, for 0x4D.
std::map<std::uint32_t, PageMap> PiaControl(const Special& s, const Entries& ubmp, const Entries& lbmp) {
  // Only one UPCB is written in this scheme; its header still names upcb2. The LOCKPCHD header
  // carries lpcb1, the block it is stored in, where the 0x70 layout carries lpcb2.
  const Bytes h = xsrref::SectorOf(xsrref::HeaderMain("ULOCKPCH", s.upcb2), 0);
  const Bytes l = xsrref::SectorOf(xsrref::HeaderMain("LOCKPCHD", s.lpcb1), 0);
  const Bytes t =
      xsrref::SectorOf(xsrref::PartitionMain({{1, 2, 0, 100}, {3, 4, 100, 200}, {5, 6, 300, 3690}}), 0);
  // Sectors 2 and 3 of the UPCB's first page stay erased, and so do their spare chunks: no code is
  // expected for them.
  const Bytes ff = xsrref::FfBytes(512), ff16 = xsrref::FfBytes(16);
  return {
      {s.upcb1, {{0, Page({h, h, ff, ff}, {xsrref::PiaChunk(h), xsrref::PiaChunk(h), ff16, ff16})}, {1, PiaMapPage(ubmp)}}},
      {s.lpcb1,
       {{0, Page({l, l, t, t}, {xsrref::PiaChunk(l), xsrref::PiaChunk(l), xsrref::PiaChunk(t), xsrref::PiaChunk(t)})},
        {1, PiaMapPage(lbmp)}}},
  };
}

// Maps physical block to image block. Images 8 to 11 go to 18 to 21 and 488 to 491 to 498 to 501,
// so bad block 20 displaces image 10 and bad block 500 displaces image 490.
simprog_test::Layout Data(bool socket2) {
  simprog_test::Layout l;
  simprog_test::Place(l, 8, 11, 18);
  simprog_test::Place(l, 488, 491, 498);
  if (socket2) {
    l.erase(20);
    l.erase(500);
    // Replacements come from both ends of the RBA. Block 20, below 100, takes the first one under
    // the control blocks at the top, 4093; block 500 takes the first one above those at the
    // bottom, 4005.
    l[4093] = 10;
    l[4005] = 490;
  }
  return l;
}

// The scheme driver's devices for the same job.
::testing::AssertionResult DriverMatches(std::uint32_t id, const std::string& settings, const Gbbm22Job& job) {
  // The image ranges and bad blocks repeat what Args and the default of Program pass, so this
  // check fits only jobs run with those defaults.
  simprog_test::XsrDriverJob expected(id, settings, {{8, 4}, {488, 4}, {4095, 1}}, {{2, {20, 500, 4001}}});
  const auto r = expected.Matches([&](int socket) { return job.Store(socket); });
  // The comparison result is taken first, because it needs the driver that Destroy() ends.
  expected.driver.Destroy();
  return r;
}

// ---------------------------------------------------------------- jobs

TEST(SimprogGbbm22, SchemesAreProvided) {
  Gbbm22Job job;
  const ToolResult r = job.Run({"schemes"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line : {"0x5F \"GBBM v2.2 for SMD Image Format\" provided\n", "0x70 \"AMAX GBBM v2.2\" provided\n",
                           "0x4D \"Samsung GBBM2.2 For PIA File\" provided\n"}) {
    EXPECT_TRUE(Has(r.out, line)) << line;
  }
}

// `id` is the text for the command line and `number` the same value for the scheme driver; the two
// must agree. `display` is the name expected in the event log.
struct GbbmScheme {
  const char* id;
  std::uint32_t number;
  const char* display;
};
class SimprogGbbm22Scheme : public ::testing::TestWithParam<GbbmScheme> {};

TEST_P(SimprogGbbm22Scheme, ProgramsTheDataAreaAndTheControlBlocks) {
  const GbbmScheme& g = GetParam();
  Gbbm22Job job;
  const ToolResult r = job.Program(g.id, "gbbm.txt");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const std::string log = job.EventLog();
  for (const std::string& line : {std::string("Bad blocking scheme = ") + g.display + "\n",
                                 std::string("m_usRBAStartNo=4000, m_usRBABlkAmount=96\n"),
                                 std::string("m_usUBAStartNo=10\n"), std::string("m_UnlockedAreaStartBlk=100\n"),
                                 std::string("Skt2 bad blocks= < 3> 20, 500, 4001,\n")}) {
    EXPECT_TRUE(Has(log, line)) << line << log;
  }
  // The control blocks are programmed; the block at 4095 lies past them.
  EXPECT_TRUE(Has(r.err, "StdNand::Program() blk 3990 to 3995\n")) << r.err;
  // Map entries pair the bad block with its replacement's offset in the RBA: 4005 - 4000 = 5 for
  // block 500 in the unlocked map, 4093 - 4000 = 93 for block 20 in the locked one. Block 4001 has
  // no entry, as it only shifts the control blocks.
  ExpectXsrDevice(job.Store(2), Data(true), Gbbm22Control(kSocket2, {{500, 5}}, {{20, 93}}), {20, 500, 4001}, 2);
  for (int socket : {1, 3, 4}) ExpectXsrDevice(job.Store(socket), Data(false), Gbbm22Control(kPlain, {}, {}), {}, socket);
  EXPECT_TRUE(DriverMatches(g.number, GbbmSettings(), job));
}

// Checks literal bytes at literal offsets, so an error shared by the job and the page builders
// above would still show. Block 4003 is upcb1 of socket 2.
TEST_P(SimprogGbbm22Scheme, DumpShowsTheUpcbPageOfSocket2) {
  const GbbmScheme& g = GetParam();
  Gbbm22Job job;
  ASSERT_EQ(job.Program(g.id, "gbbm.txt").status, 0);
  const ToolResult r = job.Run({"dump", "--devices", job.Path("dev"), "--socket", "2", "--block", "4003", "--page", "0"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.out.size(), 2112u);
  for (std::size_t at : {0u, 512u}) {
    EXPECT_EQ(r.out.substr(at, 8), "ULOCKPCH");
    EXPECT_EQ(r.out.substr(at + 8, 4), std::string("\x01\x00\xA4\x0F", 4));  // names 4004
  }
  for (std::size_t at : {1024u, 1536u}) {
    // The ID and size are little-endian: 0x12345678 gives 78 56 34 12 and 0x20000 gives 00 00 02
    // 00. The explicit length is needed because the literal contains zero bytes, at which a plain
    // C string would end.
    EXPECT_EQ(r.out.substr(at, 8), std::string("\x78\x56\x34\x12\x00\x00\x02\x00", 8));
    EXPECT_EQ(r.out.substr(at + 8, 252), std::string(252, 'A'));
    EXPECT_EQ(r.out.substr(at + 260, 252), std::string(252, 'B'));
  }
  // Each sector has a 16-byte chunk from offset 2048 on. Bytes 8 to 10 are not compared here; the
  // full page comparison in the test above covers them.
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(r.out.substr(2048 + 16 * c, 8), std::string("\xFF\xFF\xFF\xFF\xFF\xFE\xFF\xFF", 8));
    EXPECT_EQ(r.out.substr(2048 + 16 * c + 11, 5), std::string(5, '\xFF'));
  }
}

// The name generator drops the "0x", so the test names end in 70 and 5F.
INSTANTIATE_TEST_SUITE_P(Schemes, SimprogGbbm22Scheme,
                         ::testing::Values(GbbmScheme{"0x70", 0x70, "AMAX GBBM v2.2"},
                                           GbbmScheme{"0x5F", 0x5F, "GBBM v2.2 for SMD Image Format"}),
                         [](const auto& info) { return std::string(info.param.id).substr(2); });

TEST(SimprogGbbm22, SmdLeavesTheSameDevicesAsAmax) {
  Gbbm22Job amax, smd;
  ASSERT_EQ(amax.Program("0x70", "gbbm.txt").status, 0);
  ASSERT_EQ(smd.Program("0x5F", "gbbm.txt").status, 0);
  // Compares the complete page stores, so the schemes must agree on replacements, control blocks
  // and untouched pages alike, on socket 2 with its bad blocks as well as on the others.
  for (int socket = 1; socket <= 4; ++socket) EXPECT_TRUE(amax.Store(socket) == smd.Store(socket)) << socket;
}

TEST(SimprogGbbm22, PiaFileSchemeProgramsVerifiesAndReadsItsControlBlocks) {
  Gbbm22Job job;
  const ToolResult r = job.Program("0x4D", "pia.txt");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const std::string log = job.EventLog();
  EXPECT_TRUE(Has(log, "Bad blocking scheme = Samsung GBBM2.2 For PIA File\n")) << log;
  EXPECT_TRUE(Has(log, "Partition info number is 3 \n")) << log;
  // Start and length are logged in hexadecimal: 12C is 300 and E6A is 3690, the values of
  // partition 3.
  EXPECT_TRUE(Has(log, "Last partition info = 3, ID =    5, Attribute =    6, Start =  12C, m_Length =  E6A, \n"))
      << log;
  // The verify pass over the control blocks runs because Args sets "Verify After Programming=1".
  EXPECT_TRUE(Has(r.err, "StdNand::Verify() blk 3990 to 3995\n")) << r.err;
  ExpectXsrDevice(job.Store(2), Data(true), PiaControl(kSocket2, {{500, 5}}, {{20, 93}}), {20, 500, 4001}, 2);
  for (int socket : {1, 3, 4}) ExpectXsrDevice(job.Store(socket), Data(false), PiaControl(kPlain, {}, {}), {}, socket);
  EXPECT_TRUE(DriverMatches(0x4D, PiaSettings(), job));

  // Read back: the six control blocks of socket 2 in logical order.
  const ToolResult read = job.Run({"job", "read", "--read-socket", "2", "--blocks", "3990-3995", "--set",
                                   "Bad block handling type=0x4D", "--settings", job.Path("pia.txt"), "--devices",
                                   job.Path("dev"), "--out", job.Path("read-out")});
  ASSERT_EQ(read.status, 0) << read.out << read.err;
  const PageStore s2 = job.Store(2);
  std::string want;
  // Logical order is not physical order: 4001 is skipped as bad, and 4095 comes before 4094. The
  // blank blocks 4000 and 4002 are part of the read too, so all 64 pages of each block are
  // appended.
  for (std::uint32_t b : {4000u, 4002u, 4003u, 4004u, 4095u, 4094u}) {
    for (std::uint32_t p = 0; p < 64; ++p) want += StoredPage(s2, b, p);
  }
  EXPECT_TRUE(simprog_test::Slurp(job.Path("read-out/read.bin")) == want);
}

TEST(SimprogGbbm22, BadSettingsEndTheJobBeforeAnyDeviceIsTouched) {
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    bool all_files;
    const char* text;
  };
  // (A programming range shorter than the UBA start and the RBA cannot be
  // set up here: this device's range is its 4096 blocks whatever the files
  // cover. The scheme-driver tests refuse it.)
  const Case cases[] = {
      {"RBA not at the end", {"--set", "RBA area: Start block=3990"}, true, "RBA area is not at the end of the device"},
      {"UBA in the RBA", {"--set", "UBA area: Start block=4000"}, true, "UBA start block is in RBA area."},
      {"unlocked below the UBA", {"--set", "Unlocked area: Start block=5"}, true,
       "Start of second partition is below UBA start"},
      {"no EPIAID", {}, true, "Missing parameter: EPIAID"},
      {"RBA of five blocks", {"--set", "RBA area: Start block=4091", "--set", "RBA area: Number of blocks=5"}, true,
       "the value of 'RBA area: Number of blocks' is over range!"},
      {"32 partitions", {"--set", "NumOfPartEntry=32"}, true, "the value of 'NumOfPartEntry' is over range!"},
  };
  // Each case breaks one rule and leaves the others intact. An RBA start of 3990 ends at 4086,
  // short of 4096, while 4091 with five blocks does end at 4096, so only the count can be refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Gbbm22Job job;
    std::string settings = GbbmSettings();
    // The 18 characters are the whole line with its newline. The search text must match
    // GbbmSettings exactly, since erase throws if find returns npos.
    if (std::string(c.name) == "no EPIAID") settings.erase(settings.find("EPIAID=0x12345678\n"), 18);
    simprog_test::WriteFile(job.Path("gbbm.txt"), settings);
    const ToolResult r = job.Run(job.Args("0x70", "gbbm.txt", c.extra, c.all_files));
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_TRUE(ExceptionIs(r.out, 553, kAmaxFile, c.text)) << r.out;
    // No --bad is passed in these cases, because a factory bad block would itself count as a
    // stored block and the set would not be empty.
    for (int socket = 1; socket <= 4; ++socket) EXPECT_TRUE(StoredBlocks(job.Store(socket)).empty()) << socket;
  }
}

TEST(SimprogGbbm22, ControlBlocksAreProgrammedWhateverTheFilesCover) {
  Gbbm22Job job;
  const ToolResult r = job.Run(job.Args("0x70", "gbbm.txt", {"--bad", "2:20,500,4001"}, false));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  // With only a.bin given, the file's range and the control blocks are programmed as two separate
  // ranges.
  EXPECT_TRUE(Has(r.err, "StdNand::Program() blk 8 to 11\nStdNand::Program() blk 3990 to 3995\n")) << r.err;
  simprog_test::Layout socket2, plain;
  simprog_test::Place(plain, 8, 11, 18);
  socket2 = plain;
  socket2.erase(20);
  socket2[4093] = 10;
  // Block 500 keeps its map entry although no image block falls on it here; its replacement 4005
  // is reserved but is absent from the expected data layout.
  ExpectXsrDevice(job.Store(2), socket2, Gbbm22Control(kSocket2, {{500, 5}}, {{20, 93}}), {20, 500, 4001}, 2);
  for (int socket : {1, 3, 4}) ExpectXsrDevice(job.Store(socket), plain, Gbbm22Control(kPlain, {}, {}), {}, socket);
}

}  // namespace
