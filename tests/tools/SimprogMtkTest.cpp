// simprog program jobs on the MediaTek schemes: the 6516 writer's marker
// block in every device's last block, the file-transfer format and FDM 4.5
// laid out around the bad blocks with their rewritten pages, the sockets
// whose bad blocks do not fit, and the settings and region tables that end
// the job. Every socket's page store is held against pages built in the
// test from the formats (the spare codes from the independent references).
#include <gtest/gtest.h>

#include "SimprogFtf.h"
#include "SimprogMtkJob.h"
#include "SimprogPages.h"
#include "bbm/mtk/MtkTestUtil.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using simprog_test::ExceptionIs;
using simprog_test::ExpectLayoutWith;
using simprog_test::ExpectSocketResults;
using simprog_test::FtfImage;
using simprog_test::FtfPartition;
using simprog_test::FtfSettings;
using simprog_test::Has;
using simprog_test::NoViolation;
using simprog_test::PatternImage;
using simprog_test::PatternPage;
using simprog_test::SameBytes;
using simprog_test::Slurp;
using simprog_test::SocketStore;
using simprog_test::StoredBlocks;
using simprog_test::StoredPage;
using simprog_test::ToolResult;
using simprog_test::ToolWorkspace;
using simprog_test::WriteFile;

using Bytes = std::vector<std::uint8_t>;
using Pages = std::map<std::pair<std::uint32_t, std::uint32_t>, std::string>;

constexpr std::uint32_t kNone = simprog_test::kNoPartition;
const std::string kFF(simprog_test::kPageBytes, static_cast<char>(0xFF));

// Page stores and the pattern helpers hold pages as strings, while the reference functions in
// mtktest work on byte vectors. B and S carry a page across and back without changing a byte.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }

using Workspace = simprog_test::MtkWorkspace;

// ---------------------------------------------------------------- 0xEE

constexpr char kMarkText[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";

// The image is 12 pattern blocks, written once per workspace. Job hides the base's Job: it fixes
// the type at 0xEE and puts the image option before the caller's, so a test passes just its bad
// blocks or settings.
class Writer6516 : public Workspace {
 public:
  Writer6516() : Workspace("simprog-mtk6516") { WriteFile(Path("img12.bin"), PatternImage(0, 12)); }
  ToolResult Job(const std::vector<std::string>& extra) const {
    std::vector<std::string> args = {"--image", Path("img12.bin")};
    args.insert(args.end(), extra.begin(), extra.end());
    return Workspace::Job("0xEE", args);
  }
};

// Block 4095 of a socket: the marker pages, the table page, 0xFF pages.
Pages MarkerBlock(const std::vector<std::uint32_t>& bad, std::uint32_t zero_at = 2048) {
  Pages pages;
  // Start from 64 erased pages and overwrite the scheme's own. Page 61 and pages 2 to 59 stay
  // 0xFF, and since the result names the whole block, a stray write in any of its pages shows up
  // as a difference.
  for (std::uint32_t p = 0; p < 64; ++p) pages[{4095, p}] = kFF;
  std::string marker = kFF;
  // 41 bytes are the 40 characters of the text and its terminating zero, so the byte after the
  // text is 0x00 and not the 0xFF around it.
  std::memcpy(marker.data(), kMarkText, 41);
  // zero_at counts from the start of the page, so the default 2048 is spare byte 0. A caller that
  // moves the mark passes 2048 plus the spare offset.
  marker[zero_at] = 0x00;
  for (std::uint32_t p : {0u, 1u, 60u, 62u}) pages[{4095, p}] = marker;
  // The table page starts from 0x00, not 0xFF, and that includes its spare area. A socket without
  // bad blocks therefore has a page of zeros here.
  std::string table(simprog_test::kPageBytes, '\0');
  for (std::size_t i = 0; i < bad.size(); ++i) {
    // Entries are 32 bits with the high byte first: block 300 is 0x0000012C and is stored as 00 00
    // 01 2C.
    for (int k = 0; k < 4; ++k) table[4 * i + k] = static_cast<char>(bad[i] >> (24 - 8 * k));
  }
  pages[{4095, 63}] = table;
  return pages;
}

TEST(SimprogMtk, TheThreeSchemesAreProvided) {
  ToolWorkspace ws("simprog-mtk-schemes");
  const ToolResult r = ws.Run({"schemes"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line : {"0x63 \"MTK File Trans format\" provided\n", "0x9D \"MTK NAND FDM 4.5\" provided\n",
                           "0xEE \"MTK Android Nand Writer 6516\" provided\n"}) {
    EXPECT_TRUE(Has(r.out, line)) << line;
  }
}

TEST(SimprogMtk, Writer6516PutsTheMarkerBlockInEveryLastBlock) {
  Writer6516 ws;
  // Block 7 lies within the 12 image blocks and pushes the rest on; block 300 lies beyond them,
  // moves nothing and shows up just in the table and the log.
  const ToolResult r = ws.Job({"--bad", "2:7,300"});
  // The tool's status tells the outcomes apart: 0 when the sockets passed, 1 when a socket failed
  // but the job ran on, 2 when an exception ended the job. The tests below rely on this.
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const std::string log = ws.Log();
  EXPECT_TRUE(Has(log, "Bad blocking scheme = MTK Android Nand Writer 6516\n")) << log;
  EXPECT_TRUE(Has(log, "Skt2 bad blocks= < 2> 7, 300,\n")) << log;
  for (int socket = 1; socket <= 4; ++socket) {
    const auto store = ws.Store(socket);
    const bool bad = socket == 2;
    // On socket 2 the image blocks from 7 on lie one block further, so block 7 is in physical 8
    // and block 11 in 12. The other sockets pass a start that no block reaches, which leaves the
    // layout unshifted.
    std::map<std::uint32_t, std::uint32_t> data = simprog_test::ShiftedLayout(0, 12, bad ? 7 : 0xFFFFFFFF, 1);
    data[4095] = 4016;  // the marker block, all its pages the scheme's
    ExpectLayoutWith(store, data, bad ? std::set<std::uint32_t>{7, 300} : std::set<std::uint32_t>{},
                     MarkerBlock(bad ? std::vector<std::uint32_t>{7, 300} : std::vector<std::uint32_t>{}), socket);
    if (bad) {
      // The factory marks are where the device had them: never erased.
      for (std::uint32_t b : {7u, 300u}) EXPECT_EQ(StoredPage(store, b, 0)[2048], 0x00) << b;
    }
  }
  // The same through dump: the table page of socket 2.
  const ToolResult d = ws.Run({"dump", "--devices", ws.Path("dev"), "--socket", "2", "--block", "4095", "--page", "63"});
  ASSERT_EQ(d.status, 0) << d.err;
  // The length 8 must be given: the literal begins with a zero byte, and without the length the
  // string would end there and be empty.
  EXPECT_EQ(d.out.substr(0, 8), std::string("\x00\x00\x00\x07\x00\x00\x01\x2C", 8));
}

TEST(SimprogMtk, Writer6516MarkPosition) {
  Writer6516 ws;
  // With this value the 0x00 of the marker pages is expected at spare byte 48 in place of spare
  // byte 0. The rest of the marker block stays as in the default case.
  ToolResult r = ws.Job({"--set", "BB: mark position=0x0FFFFFFF"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  for (int socket = 1; socket <= 4; ++socket) {
    ExpectLayoutWith(ws.Store(socket), [] {
      auto data = simprog_test::ShiftedLayout(0, 12);
      data[4095] = 4016;
      return data;
    }(), {}, MarkerBlock({}, 2048 + 48), socket);
  }
  // The refused setting gets its own workspace. The first job has already left programmed devices
  // in ws, so Untouched could not hold there.
  Writer6516 over;
  r = over.Job({"--set", "BB: mark position=40"});
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_TRUE(ExceptionIs(r.out, 553, "..\\BBMgr_MTK_Android_NAND_6516",
                          "the value of 'BB: mark position' is over range!"))
      << r.out;
  EXPECT_TRUE(over.Untouched());
}

TEST(SimprogMtk, Writer6516FailsASocketWhoseLastBlockIsBad) {
  Writer6516 ws;
  const ToolResult r = ws.Job({"--bad", "3:4095"});
  EXPECT_EQ(r.status, 1) << r.out;
  ExpectSocketResults(r, {3});
  // The tool's output gives the failure as a read of block 0 page 0, which says nothing of the
  // cause. The bad marker block is named in the event log, so both are checked.
  EXPECT_TRUE(Has(r.out, "socket 3: FAIL read block 0 page 0\n")) << r.out;
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(Has(ws.Log(), "Marker block 4095 is bad on Skt3\n")) << ws.Log();
  // Socket 3 keeps its fresh device: block 4095 as the factory left it (its
  // mark, and main areas of 0x00, which an erase would have cleared).
  const auto store = ws.Store(3);
  EXPECT_EQ(StoredBlocks(store), std::set<std::uint32_t>{4095});
  for (std::uint32_t p = 0; p < 64; ++p) {
    EXPECT_EQ(StoredPage(store, 4095, p).substr(0, 2048), std::string(2048, '\0')) << p;
  }
  EXPECT_EQ(StoredPage(store, 4095, 0)[2048], 0x00);
  EXPECT_EQ(StoredPage(store, 4095, 1)[2048], 0x00);
  // One socket's failure must not disturb the others: they still get the image and a marker block
  // with an empty table.
  for (int socket : {1, 2, 4}) {
    auto data = simprog_test::ShiftedLayout(0, 12);
    data[4095] = 4016;
    ExpectLayoutWith(ws.Store(socket), data, {}, MarkerBlock({}), socket);
  }
}

// ---------------------------------------------------------------- 0x63

// Partition 1: blocks 0 to 3; partition 2: 4 to 7 with its block table;
// the file system from 512, 512 blocks (two regions), 10 blocks in the
// image, the rest unused. ftf.bin: code blocks 0 to 7, file-system blocks
// 512 to 521, the region table (0 to 9) in block 524.
std::vector<FtfPartition> FtfParts(std::uint32_t fs_start = 512, std::uint32_t fs_blocks = 10) {
  // The fields are start, size, a flag that is 1 for the code partitions, and the MFlag setting.
  // For the file system, MFlag carries the number of image blocks, which is why too large a count
  // is refused under that name.
  return {{0, 4, 1, 0}, {4, 4, 1, 1}, {fs_start, 512, 0, fs_blocks}};
}

class FileTrans : public Workspace {
 public:
  // The settings are the same for most tests and are written here. The image is left to WriteImage
  // because it holds the region table, which the caller chooses.
  FileTrans() : Workspace("simprog-mtk-ftf") { WriteFile(Path("ftf.txt"), FtfSettings(FtfParts())); }
  void WriteImage(const std::vector<std::uint32_t>& table) const {
    WriteFile(Path("ftf.bin"), FtfImage(525, {{0, 7}, {512, 521}}, 524, table));
  }
  ToolResult Job(const std::vector<std::string>& extra, const std::string& settings = "ftf.txt") const {
    std::vector<std::string> args = {"--settings", Path(settings)};
    args.insert(args.end(), extra.begin(), extra.end());
    return Workspace::Job("0x63", args);
  }
};

// The pages 0x63 rewrites on a socket whose physical blocks of logical 1
// to 8 are `code` and whose regions hold `bad0` and `bad1` bad blocks.
Pages FtfPages(const std::vector<std::uint32_t>& code, std::uint32_t bad0, std::uint32_t bad1) {
  Pages pages;
  // code starts at logical 1, hence the minus one; phys(0) would read before the vector. Logical 8
  // is one past the last code block but is needed for the last entry of the block table.
  auto phys = [&](std::uint32_t l) { return code[l - 1]; };
  Bytes boot = B(PatternPage(0, 0));
  // Eight copies of six 16-bit entries, 14 bytes apart from offset 50: copy 0 fills 50 to 61, copy
  // 1 starts at 64. The two bytes between copies keep the image's values. With block 2 bad the
  // entries are 1, 3, 4, 0, 0, 0.
  for (int c = 0; c < 8; ++c) {
    for (std::uint32_t q = 1; q <= 6; ++q) mtktest::Put16(boot, 50 + 14 * c + 2 * (q - 1), q < 4 ? phys(q) : 0);
  }
  // The spare codes cover the page's main bytes, so they are computed after the last change to
  // them. The same order holds for the other pages built here.
  mtktest::RefSpare(boot, false, 0);
  pages[{0, 0}] = S(boot);
  Bytes start = B(PatternPage(4, 63));
  // Ten 32-bit slots, 8 bytes apart from offset 8 to 80, with just the first in use. The text goes
  // to offset 12, between slots one and two, so neither write touches the other.
  for (int q = 1; q <= 10; ++q) mtktest::Put32(start, 8 * q, q == 1 ? phys(4) : 0);
  std::memcpy(start.data() + 12, "ENFB", 4);
  mtktest::Put16(start, 88, 1);
  mtktest::RefSpare(start, false, 0);
  pages[{phys(4), 63}] = S(start);
  Bytes table = B(PatternPage(4, 0));
  // Partition 2 begins at logical 4, which holds this table; the four entries name the physical
  // blocks of logical 5 to 8. With block 2 bad the table is in physical block 5 and lists 6, 7, 8
  // and 9.
  for (std::uint32_t e = 0; e < 4; ++e) mtktest::Put32(table, 4 * e, phys(5 + e));
  mtktest::RefSpare(table, false, 0);
  pages[{phys(4), 0}] = S(table);
  // The pattern blocks are the first blocks of the two 256-block regions. They are fixed here, so
  // these pages fit just sockets where 512 and 768 are good.
  const std::uint32_t pattern_block[] = {512, 768};
  const std::uint32_t bad[] = {bad0, bad1};
  for (int r = 0; r < 2; ++r) {
    for (std::uint32_t p = 1; p < 64; ++p) pages[{pattern_block[r], p}] = kFF;
    Bytes pattern = B(kFF);
    // The region's bad-block count plus 12 is stored twice in the main area and passed on for the
    // spare. Socket 3 with block 513 bad has 13 in region 0 and 12 in region 1.
    mtktest::Put32(pattern, 64, bad[r] + 12);
    mtktest::Put32(pattern, 320, bad[r] + 12);
    mtktest::RefSpare(pattern, true, bad[r] + 12);
    pages[{pattern_block[r], 0}] = S(pattern);
  }
  return pages;
}

TEST(SimprogMtk, FileTransFormatLaysOutCodeAndFileSystem) {
  FileTrans ws;
  ws.WriteImage(mtktest::Range(0, 10));
  // One bad block in the code area and one in the file system, to show that the two shifts are
  // independent: block 2 moves code and leaves the file system alone, block 513 the reverse.
  const ToolResult r = ws.Job({"--image", ws.Path("ftf.bin"), "--bad", "3:2,513"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const std::string log = ws.Log();
  EXPECT_TRUE(Has(log, "Bad blocking scheme = MTK File Trans format\n")) << log;
  EXPECT_TRUE(Has(log, "Skt3 bad blocks= < 2> 2, 513,\n")) << log;
  for (int socket = 1; socket <= 4; ++socket) {
    const bool bad = socket == 3;
    std::map<std::uint32_t, std::uint32_t> data;
    std::vector<std::uint32_t> code;
    // From logical 2 on, socket 3's code moves up by one, so logical 7 ends in block 8, past the
    // nominal end of partition 2.
    for (std::uint32_t l = 0; l < 8; ++l) data[bad && l >= 2 ? l + 1 : l] = l;
    for (std::uint32_t l = 1; l <= 8; ++l) code.push_back(bad && l >= 2 ? l + 1 : l);
    // File-system block k in region 0's good block k + 1, after its
    // pattern block 512.
    for (std::uint32_t k = 0; k < 10; ++k) data[(bad ? 514 : 513) + k] = 512 + k;
    // FtfPages supplies all 64 pages of both pattern blocks. The image's table block 524 has no
    // entry in data: the job uses it but does not program it.
    data[512] = 522;
    data[768] = 523;
    ExpectLayoutWith(ws.Store(socket), data, bad ? std::set<std::uint32_t>{2, 513} : std::set<std::uint32_t>{},
                     FtfPages(code, bad ? 1 : 0, 0), socket);
  }
}

TEST(SimprogMtk, FileTransFormatFailsASocketWithTooManyFileSystemBadBlocks) {
  // 480 file-system blocks in two regions allow 8 bad blocks in 512 to
  // 1023: socket 3 has 9 there, and 1024, which does not count. The files
  // are placed: code blocks at 0, the region table (0 to 479) at 994.
  FileTrans ws;
  WriteFile(ws.Path("ftf480.txt"), FtfSettings(FtfParts(512, 480)));
  WriteFile(ws.Path("code.bin"), PatternImage(0, 8));
  WriteFile(ws.Path("table.bin"), simprog_test::TableBlock(mtktest::Range(0, 480)));
  // The table's place follows from the layout: 512 plus 480 file-system blocks plus one block for
  // each of the two regions gives 994. The 10-block image has it at 524 by the same sum. Leaving
  // out the file-system data keeps the files small.
  const ToolResult r = ws.Job({"--image-at", "0:" + ws.Path("code.bin"), "--image-at", "994:" + ws.Path("table.bin"),
                               "--bad", "3:520-528,1024"},
                              "ftf480.txt");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  ExpectSocketResults(r, {3});
  EXPECT_TRUE(Has(r.out, "socket 3: FAIL read block 0 page 0\n")) << r.out;
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(Has(ws.Log(), "Found too many bad blocks in FS area: 9, on DUT3, max allowed is 8 \n")) << ws.Log();
  // Socket 3 holds its factory marks only; the others their code blocks
  // and pattern blocks.
  std::set<std::uint32_t> marks = {1024};
  for (std::uint32_t b = 520; b <= 528; ++b) marks.insert(b);
  EXPECT_EQ(StoredBlocks(ws.Store(3)), marks);
  for (int socket : {1, 2, 4}) {
    const auto blocks = StoredBlocks(ws.Store(socket));
    // No file-system blocks are expected because none were supplied, and 994 is missing because
    // the table itself is not programmed.
    EXPECT_EQ(blocks, (std::set<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 512, 768})) << socket;
  }
}

TEST(SimprogMtk, FileTransFormatRefusesBadSettings) {
  // Each case breaks one rule. On a 4096-block device a start of 4097 is outside, and 4000 plus
  // 512 blocks runs past the end; 600 blocks exceed the 512 of the regions; the swapped partitions
  // put partition 2 at 0, before partition 1.
  struct Case {
    const char* name;
    std::string settings;
    const char* file;
    std::string text;
  } cases[] = {
      {"missing key", FtfSettings(FtfParts(), false, 0, 0, "MTK Partition 7 MFlag"), "..\\BBMgr_MTK",
       "Missing parameter: MTK Partition 7 MFlag"},
      {"start past the device", FtfSettings(FtfParts(4097)), "..\\BBMgr_MTK", "Partition Address exceeds device size."},
      {"file system past the device", FtfSettings(FtfParts(4000)), "..\\BBMgr_MTK",
       "the value of 'MTK Partition 3 Size' is over range!"},
      {"blocks past the regions", FtfSettings(FtfParts(512, 600)), "..\\BBMgr_MTK",
       "the value of 'MTK Partition 3 MFlag' is over range!"},
      {"code partitions swapped", FtfSettings({{4, 4, 1, 1}, {0, 4, 1, 0}, {512, 512, 0, 10}}), "..\\BBMgr_MTK",
       "the value of 'MTK Partition 2 Start' is over range!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh workspace for each case, so that Untouched speaks of this job alone.
    FileTrans ws;
    WriteFile(ws.Path("bad.txt"), c.settings);
    WriteFile(ws.Path("code.bin"), PatternImage(0, 8));
    const ToolResult r = ws.Job({"--image", ws.Path("code.bin")}, "bad.txt");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(ExceptionIs(r.out, 553, c.file, c.text)) << r.out;
    EXPECT_TRUE(NoViolation(r)) << r.out;
    EXPECT_TRUE(ws.Untouched());
  }
}

TEST(SimprogMtk, FileTransFormatRegionTables) {
  // Placed files: code blocks at 0, file-system blocks at 512, the table at
  // 524.
  struct Case {
    const char* name;
    std::vector<std::uint32_t> table;
    unsigned code;
    const char* file;
    std::string text;
  } cases[] = {
      // Past the last region on every socket: each is reported, the host
      // answers stop at the last one.
      {"value past the regions", {0, 1, 2, 3, 4, 5, 6, 7, 8, 1000000}, 553, "..\\stdnand.cpp",
       "unexpected number or position of bad blocks see eventlog"},
      {"back to region 0", {0, 1, 2, 3, 4, 5, 6, 7, 244, 5}, 552, "..\\BBMgr_MTK",
       "Image Error: region table entry 9 goes back to region 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileTrans ws;
    WriteFile(ws.Path("code.bin"), PatternImage(0, 8));
    WriteFile(ws.Path("fs.bin"), PatternImage(512, 10));
    WriteFile(ws.Path("table.bin"), simprog_test::TableBlock(c.table));
    const ToolResult r = ws.Job({"--image-at", "0:" + ws.Path("code.bin"), "--image-at", "512:" + ws.Path("fs.bin"),
                                 "--image-at", "524:" + ws.Path("table.bin")});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(ExceptionIs(r.out, c.code, c.file, c.text)) << r.out;
    EXPECT_TRUE(NoViolation(r)) << r.out;
    EXPECT_TRUE(ws.Untouched());
    // The first case is a per-socket finding, logged for each of the four sockets before the job
    // ends. The second is an error in the image itself and is checked through the exception alone.
    if (c.code == 553) {
      for (int socket = 1; socket <= 4; ++socket) {
        EXPECT_TRUE(Has(ws.Log(), "FS block 9 does not fit region 2 on DUT" + std::to_string(socket) + " \n"))
            << ws.Log();
      }
    }
  }
}

// ---------------------------------------------------------------- 0x9D

// Partitions 1 (0, 4), 2 (4, 96, table), 3 (100, 10, "RESB", 40 blocks),
// 4 (140, 5); the file system at 512 (one region, 10 blocks). fdm.bin:
// blocks 0 to 144, the file-system blocks 512 to 521, the table in 523.
const std::vector<FtfPartition> kFdmParts = {
    {0, 4, 1, 0, 0}, {4, 96, 1, 1, 0}, {100, 10, 1, 2, 40}, {140, 5, 1, 0, 0}, {512, 256, 0, 0, 10}};

class Fdm : public Workspace {
 public:
  explicit Fdm(std::uint32_t version = 0) : Workspace("simprog-mtk-fdm") {
    WriteFile(Path("fdm.txt"), FtfSettings(kFdmParts, true, version, 0));
    // The table is the last of the 524 blocks: 512 plus 10 blocks plus one region is 523. The
    // image also carries blocks 110 to 139, which no partition takes, so a job that copied the
    // image straight through would be caught.
    WriteFile(Path("fdm.bin"), FtfImage(524, {{0, 144}, {512, 521}}, 523, mtktest::Range(0, 10)));
  }
  ToolResult Job(const std::vector<std::string>& extra) const {
    std::vector<std::string> args = {"--settings", Path("fdm.txt"), "--image", Path("fdm.bin")};
    args.insert(args.end(), extra.begin(), extra.end());
    return Workspace::Job("0x9D", args);
  }
};

// The pages 0x9D rewrites on a socket with partition 4 from `p4`.
Pages FdmPages(std::uint32_t p4, std::uint32_t version) {
  // Feature version 2 uses another spare format, whose reference takes no value. The count for the
  // pattern page is then found in the main area only.
  auto spare = [version](Bytes& page, bool pattern, std::uint32_t value) {
    if (version == 2) {
      mtktest::RefSpareV2(page, pattern);
    } else {
      mtktest::RefSpare(page, pattern, value);
    }
  };
  Pages pages;
  Bytes boot = B(PatternPage(0, 0));
  for (int c = 0; c < 8; ++c) {
    // The entries are the plain numbers 1 to 3, so these pages hold just for sockets whose first
    // blocks are good. Just partition 4 may move, through p4.
    for (std::uint32_t q = 1; q <= 6; ++q) mtktest::Put16(boot, 50 + 14 * c + 2 * (q - 1), q < 4 ? q : 0);
  }
  spare(boot, false, 0);
  pages[{0, 0}] = S(boot);
  std::string fota0 = PatternPage(4, 0);
  // 31 bytes are the text without a terminating zero. Unlike the other rewritten pages, this one
  // gets no new spare codes and keeps the image's spare.
  std::memcpy(fota0.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
  pages[{4, 0}] = fota0;
  // The triples are first block, last block in use and last block held. Partition 3 uses 10 of its
  // 40 blocks: 100, 109, 139. Partition 4 has no extra blocks, so its last two are equal: 140,
  // 144, 144, or 141, 145, 145 on the socket with block 140 bad.
  Bytes fota1 = mtktest::RefFotaPage1(B(PatternPage(4, 1)), 2, {{100, 109, 139}, {p4, p4 + 4, p4 + 4}});
  spare(fota1, false, 0);
  pages[{4, 1}] = S(fota1);
  Bytes fota2 = B(PatternPage(4, 2));
  // Slots begin with partition 2 at offset 8, 8 bytes apart: 100 at 8, p4 at 16, zeros up to
  // offset 80. The text at 12 fits between the first two slots.
  for (int q = 2; q < 12; ++q) mtktest::Put32(fota2, 8 + 8 * (q - 2), q == 2 ? 100 : q == 3 ? p4 : 0);
  std::memcpy(fota2.data() + 12, "RESB", 4);
  mtktest::Put32(fota2, 88, 2);
  spare(fota2, false, 0);
  pages[{4, 2}] = S(fota2);
  for (std::uint32_t p = 1; p < 64; ++p) pages[{512, p}] = kFF;
  Bytes pattern = B(kFF);
  mtktest::Put32(pattern, 64, 12);
  mtktest::Put32(pattern, 320, 12);
  spare(pattern, true, 12);
  pages[{512, 0}] = S(pattern);
  return pages;
}

std::map<std::uint32_t, std::uint32_t> FdmLayout(std::uint32_t p4) {
  std::map<std::uint32_t, std::uint32_t> data;
  for (std::uint32_t l = 0; l < 110; ++l) data[l] = l;
  for (std::uint32_t l = 140; l < 145; ++l) data[p4 + l - 140] = l;
  for (std::uint32_t k = 0; k < 10; ++k) data[513 + k] = 512 + k;
  data[512] = 522;
  return data;
}

TEST(SimprogMtk, FdmFixedPartitionsAndFotaHeader) {
  for (const std::uint32_t version : {0u, 2u}) {
    SCOPED_TRACE(version);
    Fdm ws(version);
    // Block 140 is where partition 4 would begin, so its five blocks move to 141 to 145 while
    // partition 3 and the file system stay in place.
    const ToolResult r = ws.Job({"--bad", "3:140"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ExpectSocketResults(r, {});
    EXPECT_TRUE(NoViolation(r)) << r.out;
    EXPECT_TRUE(Has(ws.Log(), "Bad blocking scheme = MTK NAND FDM 4.5\n")) << ws.Log();
    // Partition 4 at partition 3's first block plus its 40 blocks; nothing
    // in the gap 110 to 139, nothing in the last block.
    for (int socket = 1; socket <= 4; ++socket) {
      const std::uint32_t p4 = socket == 3 ? 141 : 140;
      ExpectLayoutWith(ws.Store(socket), FdmLayout(p4), socket == 3 ? std::set<std::uint32_t>{140} : std::set<std::uint32_t>{},
                       FdmPages(p4, version), socket);
    }
  }
}

TEST(SimprogMtk, FdmFailsASocketWhosePartitionRunsIntoTheNext) {
  Fdm ws;
  // Partition 3 has blocks 100 to 139 for its 10 blocks of data. With 31 of them bad, 9 good ones
  // remain, one too few; it may not go on into partition 4 at 140.
  const ToolResult r = ws.Job({"--bad", "3:101-131"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  ExpectSocketResults(r, {3});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(Has(ws.Log(), "Not enough blocks in partition 3 on DUT3 \n")) << ws.Log();
  std::set<std::uint32_t> marks;
  for (std::uint32_t b = 101; b <= 131; ++b) marks.insert(b);
  EXPECT_EQ(StoredBlocks(ws.Store(3)), marks);
  for (int socket : {1, 2, 4}) ExpectLayoutWith(ws.Store(socket), FdmLayout(140), {}, FdmPages(140, 0), socket);
}

TEST(SimprogMtk, FdmRequiresItsFeatureSet) {
  Fdm ws;
  // This replaces the settings the constructor wrote, with the same partitions but without the
  // key. The exception names the FDM 4.5 source and not the common one, which reports missing
  // partition keys.
  WriteFile(ws.Path("fdm.txt"), FtfSettings(kFdmParts, true, 0, 0, "Feature set"));
  const ToolResult r = ws.Job({});
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_TRUE(ExceptionIs(r.out, 553, "..\\BBMgr_MTK_FDM45", "Missing parameter: Feature set")) << r.out;
  EXPECT_TRUE(ws.Untouched());
}

}  // namespace
