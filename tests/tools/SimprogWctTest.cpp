// simprog program jobs on the MediaTek WCT schemes (0xB2 and 0xB9): FMD 4
// and FMD 5 layouts, feature set 1 with the extended header, V306's U- and
// B-Images and rotated partition, laid out around bad blocks on some
// sockets; the sockets whose bad blocks do not fit; and the settings and
// images that end the job before anything is erased. Every socket's page
// store is held against pages built in the test from the formats (spare
// codes from the independent references).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "SimprogMtkJob.h"
#include "SimprogPages.h"
#include "SimprogWct.h"
#include "bbm/mtk/WctFixtures.h"

namespace {

using simprog_test::ExceptionIs;
using simprog_test::ExpectSocketResults;
using simprog_test::ExpectWctSocket;
using simprog_test::Has;
using simprog_test::NoViolation;
using simprog_test::ToolResult;
using simprog_test::WctFile;
using simprog_test::WctMark;
using simprog_test::WctSettingsFile;
using simprog_test::WriteFile;
using wcttest::Device;
using wcttest::Image;
using wcttest::Settings;

// A job's files: wct.txt and wct.bin.
class Wct : public simprog_test::MtkWorkspace {
 public:
  Wct(const Settings& s, const Image& img, const std::string& skip = "") : MtkWorkspace("simprog-wct") {
    WriteFile(Path("wct.txt"), WctSettingsFile(s, skip));
    WriteFile(Path("wct.bin"), WctFile(img));
  }
  using MtkWorkspace::Run;
  ToolResult Program(const std::string& type, const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> args = {"--settings", Path("wct.txt"), "--image", Path("wct.bin")};
    args.insert(args.end(), extra.begin(), extra.end());
    return Job(type, args);
  }
  // Socket N holds DUT 4 - N's device and its bad blocks.
  void ExpectDevices(const Image& img, const std::array<Device, 4>& by_dut,
                     const std::array<std::set<std::uint32_t>, 4>& bad) const {
    for (int socket = 1; socket <= 4; ++socket) {
      ExpectWctSocket(Store(socket), img, by_dut[4 - socket], bad[4 - socket], socket);
    }
  }
};

TEST(SimprogWct, BothSchemesAreProvided) {
  simprog_test::ToolWorkspace ws("simprog-wct-schemes");
  const ToolResult r = ws.Run({"schemes"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "0xB2 \"MTK WCT/SE2/CS5 Style\" provided\n")) << r.out;
  EXPECT_TRUE(Has(r.out, "0xB9 \"MTK WCT/SE2/CS5 Style V306\" provided\n")) << r.out;
}

TEST(SimprogWct, Fmd4CodeReservedPartitionsAndRegions) {
  using namespace wctfix::fmd4;
  for (std::uint32_t ecc : {1u, 2u}) {
    SCOPED_TRACE(ecc);
    const Image img = Fmd4Image(kValues, WctMark);
    Wct ws(Fmd4(ecc), img);
    // Socket 3: code blocks 1 and 8; socket 1: region 0's first block and a
    // block of region 1.
    const ToolResult r = ws.Program("0xB2", {"--bad", "3:1,8", "--bad", "1:64,321"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ExpectSocketResults(r, {});
    EXPECT_TRUE(NoViolation(r)) << r.out;
    const std::string log = ws.Log();
    EXPECT_TRUE(Has(log, "Bad blocking scheme = MTK WCT/SE2/CS5 Style\n")) << log;
    EXPECT_TRUE(Has(log, "Skt3 bad blocks= < 2> 1, 8,\n")) << log;
    const auto clean = Placement({0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13}, {65, 66, 67, 321, 322, 323}, {64, 320});
    // Partition 3 starts 6 blocks after partition 2's first on every socket.
    const auto dut1 = Placement({0, 2, 3, 4, 5, 6, 7, 9, 10, 12, 13, 14}, {65, 66, 67, 321, 322, 323}, {64, 320});
    const auto dut3 = Placement({0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13}, {66, 67, 68, 322, 323, 324}, {65, 320});
    ws.ExpectDevices(img, {Fmd4Device(img, clean, 0, 0, ecc), Fmd4Device(img, dut1, 0, 0, ecc),
                      Fmd4Device(img, clean, 0, 0, ecc), Fmd4Device(img, dut3, 1, 1, ecc)},
                     {{{}, {1, 8}, {}, {64, 321}}});
  }
}

TEST(SimprogWct, Fmd4SocketWithTooManyBadBlocksInTheRegionsFailsAlone) {
  using namespace wctfix::fmd4;
  // One region, 240 file-system blocks past the image: an allowance of 4
  // bad blocks in physical 1000 to 1255.
  Settings s = Fmd4();
  s.fs_phys = 1000;
  s.fs_phys_num = 256;
  s.map_offset = (14 * 64 + 1) * kPage;
  Image img(16, WctMark);
  img.MapTable(s.map_offset, std::vector<std::uint32_t>(240, 0));
  Wct ws(s, img);
  const ToolResult r = ws.Program("0xB2", {"--bad", "2:1000,1001,1002,1003,1004", "--bad", "1:1100,1101,1102,1103"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  ExpectSocketResults(r, {2});
  EXPECT_TRUE(Has(r.out, "socket 2: FAIL read block 0 page 0\n")) << r.out;
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(Has(ws.Log(), "Found too many bad blocks in FS area: 5, on DUT2, max allowed is 4 \n")) << ws.Log();
  // The failed socket keeps its fresh device.
  EXPECT_EQ(simprog_test::StoredBlocks(ws.Store(2)), (std::set<std::uint32_t>{1000, 1001, 1002, 1003, 1004}));
  // The others: the code blocks and the region's pattern block.
  const std::vector<std::uint32_t> code = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13};
  // Its code pages are the fixture's (whose image also holds block 24).
  const Device full = Fmd4Device(Fmd4Image(kValues, WctMark), Placement(code, {}, {5000, 5001}), 0, 0);
  for (int socket : {1, 3, 4}) {
    const std::uint32_t bad = socket == 1 ? 4 : 0;
    Device dev;
    for (std::uint32_t i = 0; i < code.size(); ++i) dev.blocks[code[i]] = 2 + i;
    for (const auto& [where, page] : full.pages) {
      if (where.first < 4096) dev.pages[where] = page;
    }
    // The pattern page from block 14 page 0; the block's other pages
    // erased: the image does not hold them.
    dev.blocks[1000] = 256;
    wcttest::Bytes page = wctref::Pattern(img.Page(14, 0), bad + 12);
    wctref::FsSpare(page, bad + 12);
    dev.pages[{1000, 0}] = page;
    for (std::uint32_t p = 1; p < 64; ++p) dev.pages[{1000, p}] = wcttest::Bytes(2112, 0xFF);
    ExpectWctSocket(ws.Store(socket), img, dev, socket == 1 ? std::set<std::uint32_t>{1100, 1101, 1102, 1103}
                                                       : std::set<std::uint32_t>{},
                    socket);
  }
}

TEST(SimprogWct, Fmd5BlockTableAndTheRegionsReservedEntries) {
  using namespace wctfix::fmd5;
  const Image img = Fmd5Image(WctMark);
  Wct ws(Fmd5(), img);
  // Socket 3: data block 2's block and its group's first reserved entry;
  // socket 2: an entry of partition 1.
  const ToolResult r = ws.Program("0xB2", {"--bad", "3:1002,1010", "--bad", "2:11"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const Socket clean = Placed({1, 2, 3, 4, 10, 11, 12}, 1002, 1021);
  Socket dut1 = clean;
  dut1.phys[16] = 1012;
  dut1.table_bytes = {{4, 3}, {48, 4}};
  const Socket dut2 = Placed({1, 3, 4, 5, 11, 12, 13}, 1002, 1021);
  ws.ExpectDevices(img, {Fmd5Device(img, clean), Fmd5Device(img, dut1), Fmd5Device(img, dut2), Fmd5Device(img, clean)},
                   {{{}, {1002, 1010}, {11}, {}}});
}

TEST(SimprogWct, Feature1ExtendedHeaderAndUImage) {
  using namespace wctfix::feature1;
  const Image img = Feature1Image(WctMark);
  Wct ws(Feature1(), img);
  const ToolResult r = ws.Program("0xB2", {"--bad", "2:41"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const Device clean = Feature1Device(img, {1, 2, 3, 4, 10, 11, 12, 13, 14});
  ws.ExpectDevices(img, {clean, clean, Feature1Device(img, {1, 3, 4, 5, 11, 12, 13, 14, 15}), clean},
                   {{{}, {}, {41}, {}}});
}

TEST(SimprogWct, V306RotatedPartitionAndImageSlots) {
  using namespace wctfix::v306;
  const Image img = V306Image(WctMark);
  Wct ws(V306(), img);
  const ToolResult r = ws.Program("0xB9", {"--bad", "3:12", "--bad", "2:1001"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(Has(ws.Log(), "Bad blocking scheme = MTK WCT/SE2/CS5 Style V306\n")) << ws.Log();
  Socket clean;
  clean.index = kClean;
  // Socket 3: partition 4 on physical 10, 11 and 13 ends with 11, 13, 10.
  Socket dut1;
  dut1.index = {{4, 1}, {5, 2}, {6, 3}, {8, 4}, {9, 6}, {10, 8}, {11, 5}, {12, 9}, {13, 10}, {14, 11}};
  Socket dut2 = clean;
  dut2.data1 = 1010;
  dut2.table_bytes = {{2, 4}, {48, 5}};
  const Device socket3 = V306Device(img, dut1);
  ws.ExpectDevices(img, {V306Device(img, clean), socket3, V306Device(img, dut2), V306Device(img, clean)},
                   {{{}, {12}, {1001}, {}}});
  // The list page through dump: socket 3's partition 6 slot and count.
  const ToolResult d = ws.Run({"dump", "--devices", ws.Path("dev"), "--socket", "3", "--block", "7", "--page", "2"});
  ASSERT_EQ(d.status, 0) << d.err;
  const wcttest::Bytes list = socket3.pages.at({7, 2});
  EXPECT_EQ(d.out, std::string(list.begin(), list.end()));
}

// ---------------------------------------------------------------- refusals

struct Refusal {
  const char* name;
  const char* type;
  Settings settings;
  Image image;
  std::string skip;
  unsigned code;
  std::string text;
};

void ExpectRefused(const Refusal& c) {
  SCOPED_TRACE(c.name);
  Wct ws(c.settings, c.image, c.skip);
  const ToolResult r = ws.Program(c.type);
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  const std::string file = std::string(c.type) == "0xB2" ? "..\\BBMgr_MTK_WCT" : "..\\BBMgr_MTK_WCT_V306";
  EXPECT_TRUE(ExceptionIs(r.out, c.code, file, c.text)) << r.out;
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(ws.Untouched());
}

TEST(SimprogWct, BadSettingsEndTheJobBeforeAnyDeviceIsTouched) {
  const Image fmd4 = wctfix::fmd4::Fmd4Image(wctfix::fmd4::kValues, WctMark);
  const Image f1 = wctfix::feature1::Feature1Image(WctMark);
  const Image v306 = wctfix::v306::V306Image(WctMark);
  auto fmd4_with = [](auto change) {
    Settings s = wctfix::fmd4::Fmd4();
    change(s);
    return s;
  };
  auto f1_with = [](auto change) {
    Settings s = wctfix::feature1::Feature1();
    change(s);
    return s;
  };
  auto v306_with = [](auto change) {
    Settings s = wctfix::v306::V306();
    change(s);
    return s;
  };
  const std::string over = "the value of '";
  const Refusal cases[] = {
      {"FMD Version missing", "0xB2", wctfix::fmd4::Fmd4(), fmd4, "FMD Version", 553, "Missing parameter: FMD Version"},
      {"no partitions", "0xB2", fmd4_with([](Settings& s) { s.max_partitions = 0; }), fmd4, "", 553,
       "Image Error: Number of Partitions set to 0."},
      {"17 partitions", "0xB9", fmd4_with([](Settings& s) { s.max_partitions = 17; }), fmd4, "", 553,
       over + "Max Partitions' is over range!"},
      {"feature set 4", "0xB2", fmd4_with([](Settings& s) { s.features = 4; }), fmd4, "", 553,
       over + "Feature set' is over range!"},
      {"partition past the device", "0xB2", fmd4_with([](Settings& s) { s.parts[2].start = 4097; }), fmd4, "", 553,
       "Partition Address exceeds device size."},
      {"partition 2 inside partition 1", "0xB9", fmd4_with([](Settings& s) { s.parts[2].start = 6; }), fmd4, "", 553,
       over + "MTK Partition 2 Start' is over range!"},
      {"U-Image not last", "0xB2", f1_with([](Settings& s) { s.parts[3].attr = 0x10; }), f1, "", 553,
       "U-Image is not the last code image"},
      {"U-Image without a B-Image", "0xB9", v306_with([](Settings& s) { s.parts[6].attr = 0; }), v306, "", 553,
       "U-Image is not the last code image"},
      {"B-Image not last", "0xB9", v306_with([](Settings& s) { s.parts[3].attr = 0x80; }), v306, "", 553,
       "B-Image is not the last code image"},
      {"FMD 4 with a file-system partition", "0xB2", f1_with([](Settings& s) { s.fmd = 0x400; }), f1, "", 553,
       "Format 3 does not use FMD4x "},
      {"header address 131000", "0xB9", v306_with([](Settings& s) { s.ex_addr = 131000; }), v306, "", 553,
       over + "Ex-Header Addr' is over range!"},
  };
  for (const Refusal& c : cases) ExpectRefused(c);
}

TEST(SimprogWct, BadImagesEndTheJobBeforeAnythingIsErased) {
  using wcttest::RegionHeader;
  auto fmd5_region = [](auto change) {
    RegionHeader h = wctfix::fmd5::kRegion;
    std::vector<std::uint32_t> table = wctfix::fmd5::kRegionTable;
    change(h, table);
    Image img = wctfix::fmd5::Fmd5Image(WctMark);
    img.Region(12, h, table);
    return img;
  };
  Image count = wctfix::fmd4::Fmd4Image(wctfix::fmd4::kValues, WctMark);
  count.Word(wctfix::fmd4::kMapOffset, 1000000);
  Settings low = wctfix::fmd4::Fmd4();
  low.map_offset = 2111;
  Image table_past = wctfix::fmd5::Fmd5Image(WctMark);
  table_past.BlockTable(wctfix::fmd5::kMapOffset, 6, {1, 10, 4096});
  const Settings fmd5 = wctfix::fmd5::Fmd5();
  const std::string region = "Image Error: FS region 0 header over range";
  const Refusal cases[] = {
      {"a count word of 10^6", "0xB2", wctfix::fmd4::Fmd4(), count, "", 552,
       "Image Error: map table count 1000000 over range"},
      {"map table offset below one page", "0xB9", low, wctfix::fmd4::Fmd4Image(wctfix::fmd4::kValues, WctMark), "",
       552, "Image Error: map table offset 2111 over range"},
      {"no group", "0xB2", fmd5, fmd5_region([](RegionHeader& h, auto&) { h.groups = 0; }), "", 552, region},
      {"nine groups", "0xB9", fmd5, fmd5_region([](RegionHeader& h, auto&) { h.groups = 9; }), "", 552, region},
      {"lead blocks 0xFFFFFFFF", "0xB2", fmd5, fmd5_region([](RegionHeader& h, auto&) { h.lead = 0xFFFFFFFFu; }), "",
       552, region},
      {"more data blocks than entries", "0xB2", fmd5,
       fmd5_region([](RegionHeader& h, auto&) { h.data = 13, h.lead = 0, h.reserved_at = 12; }), "", 552, region},
      {"an entry's group past the groups", "0xB2", fmd5,
       fmd5_region([](RegionHeader&, std::vector<std::uint32_t>& t) { t[5] = wcttest::Entry(1011, 2); }), "", 552,
       "Image Error: FS region 0 table entry 5 over range"},
      {"a block-table entry past the device", "0xB2", fmd5, table_past, "", 552,
       "Image Error: block table entry 2 over range"},
  };
  for (const Refusal& c : cases) ExpectRefused(c);
}

TEST(SimprogWct, SocketWhoseBlockTableRunsOutFailsAlone) {
  using namespace wctfix::fmd5;
  // 4096 entries, none of them block 2: partition 0's last block on
  // socket 3, whose block 1 is bad.
  std::vector<std::uint32_t> table = {1};
  for (std::uint32_t i = 1; i < 4096; ++i) table.push_back(i < 16 ? kBlockTable[i] : 3 + i % 4000);
  Image img = Fmd5Image(WctMark);
  img.BlockTable(kMapOffset, 6, table);
  Wct ws(Fmd5(), img);
  const ToolResult r = ws.Program("0xB2");
  ASSERT_EQ(r.status, 0) << r.out;
  Wct bad(Fmd5(), img);
  const ToolResult f = bad.Program("0xB2", {"--bad", "3:1"});
  EXPECT_EQ(f.status, 1) << f.out << f.err;
  ExpectSocketResults(f, {3});
  EXPECT_TRUE(NoViolation(f)) << f.out;
  EXPECT_TRUE(Has(bad.Log(), "Not enough blocks in image block table on DUT3 \n")) << bad.Log();
  EXPECT_EQ(simprog_test::StoredBlocks(bad.Store(3)), std::set<std::uint32_t>{1});
  for (int socket : {1, 2, 4}) {
    EXPECT_EQ(simprog_test::StoredBlocks(bad.Store(socket)), simprog_test::StoredBlocks(ws.Store(socket))) << socket;
  }
}

}  // namespace
