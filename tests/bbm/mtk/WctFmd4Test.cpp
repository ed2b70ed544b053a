// The WCT layout (0xB2) under FMD 4 on the scheme driver: code blocks by
// linear skip, reserved partitions after their base, the file system over
// 256-block regions with their pattern blocks, and every rebuilt page
// against pages built here from the formats.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <map>
#include <string>
#include <vector>

#include "WctFixtures.h"
#include "WctTestUtil.h"
#include "bbm/mtk/BBMgr_MtkWctLayout.h"

namespace {

using namespace wcttest;
using namespace wctfix::fmd4;

constexpr const char* kFile = "..\\BBMgr_MTK_WCT";

TEST(WctFmd4, CodeReservedAndFileSystemBlocksWithTheirPages) {
  const Image img = Fmd4Image();
  Job job(0xB2, Fmd4(), img);
  // DUT 1: code blocks 1 and 8 bad; DUT 3: region 0's first block and a
  // block of region 1.
  ASSERT_TRUE(mtktest::Run(job.driver, {{}, {1, 8}, {}, {64, 321}}));
  EXPECT_EQ(job.host().FailedMask(), 0);
  // Blocks 2 to 6 by linear skip from block 0; partition 2 right behind
  // partition 1; partition 3 six blocks after partition 2's first block.
  const auto clean = Placement({0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13}, {65, 66, 67, 321, 322, 323}, {64, 320});
  const auto dut1 = Placement({0, 2, 3, 4, 5, 6, 7, 9, 10, 12, 13, 14}, {65, 66, 67, 321, 322, 323}, {64, 320});
  // A bad block on a region's start makes the next good block its pattern
  // block; region 0 holds one block less, value 244 is then in region 1.
  const auto dut3 = Placement({0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13}, {66, 67, 68, 322, 323, 324}, {65, 320});
  wcttest::ExpectDevice(job.driver, 0, img, Fmd4Device(img, clean, 0, 0));
  wcttest::ExpectDevice(job.driver, 1, img, Fmd4Device(img, dut1, 0, 0));
  wcttest::ExpectDevice(job.driver, 2, img, Fmd4Device(img, clean, 0, 0));
  wcttest::ExpectDevice(job.driver, 3, img, Fmd4Device(img, dut3, 1, 1));
  // Header blocks, the gap and the map table's block map nowhere.
  for (std::uint32_t b : {0u, 1u, 14u, 15u, 24u}) {
    EXPECT_EQ(mtktest::Translate(job.driver, b), std::vector<std::uint32_t>(4, 4095)) << b;
  }
  ASSERT_FALSE(job.driver.Verify().exception);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(job.driver.Verified(d), job.driver.Expected(d)) << d;
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(WctFmd4, Version2SpareOnTheSamePages) {
  const Image img = Fmd4Image();
  Job job(0xB2, Fmd4(2), img);
  ASSERT_TRUE(mtktest::Run(job.driver));
  const auto clean = Placement({0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13}, {65, 66, 67, 321, 322, 323}, {64, 320});
  for (int d = 0; d < 4; ++d) wcttest::ExpectDevice(job.driver, d, img, Fmd4Device(img, clean, 0, 0, 2));
}

// Feature set 3: every code block by linear skip, the list page in
// partition 1's last page, mapping tables from partition 2 on.
Settings Fmd4Set3(std::uint32_t fs_start = 16, std::uint32_t fs_phys = 64) {
  Settings s = Fmd4();
  s.features = 3;
  s.fs_start = fs_start;
  s.fs_phys = fs_phys;
  return s;
}

TEST(WctFmd4, FeatureSet3ListPageInPartition1sLastPage) {
  using namespace wctref;
  const Image img = Fmd4Image();
  Job job(0xB2, Fmd4Set3(), img);
  ASSERT_TRUE(mtktest::Run(job.driver, {{}, {3}}));
  // DUT 1: the blocks from logical 4 on one further up, up to logical 15.
  for (std::uint32_t l = 2; l < 16; ++l) {
    EXPECT_EQ(wcttest::At(job, l, 0), l - 2) << l;
    EXPECT_EQ(wcttest::At(job, l, 1), l < 5 ? l - 2 : l - 1) << l;
  }
  std::array<Slot, 10> slots;
  for (int j = 0; j < 10; ++j) slots[j] = {0u, nullptr};
  slots[0] = {4u, nullptr};
  slots[1] = {6u, "RESB"};
  slots[2] = {10u, "ENFB"};
  Bytes list = ListPage(img.Page(5, 63), slots, 3);
  CodeSpare(list);
  EXPECT_TRUE(mtktest::At(job.driver, 1, 4, 63) == list);
  // Pages 0 to 2 of partition 1's first block are the image's.
  for (std::uint32_t p = 0; p < 3; ++p) EXPECT_TRUE(mtktest::At(job.driver, 1, 4, p) == img.Page(5, p)) << p;
  // Partition 3's table: logical 12 to 14, all placed.
  Bytes table = CodeTable(img.Page(11, 0), {11, 12, 13});
  CodeSpare(table);
  EXPECT_TRUE(mtktest::At(job.driver, 1, 10, 0) == table);
}

TEST(WctFmd4, FeatureSet3WithoutFileSystemRunsToTheDeviceEnd) {
  Settings s = Fmd4Set3();
  s.fs_start = kNone;
  Job job(0xB2, s, Fmd4Image());
  ASSERT_TRUE(wcttest::Scan(job, {{}, {1, 8}, {100, 200, 300}}));
  EXPECT_EQ(job.host().FailedMask(), 0);
  // Logical 4000 is good block 3998; blocks past the programmed range keep
  // their placement, even past the device.
  EXPECT_EQ(mtktest::Translate(job.driver, 4000), (std::vector<std::uint32_t>{3998, 4000, 4001, 3998}));
  EXPECT_EQ(wcttest::At(job, 4095, 2), 4096u);
  EXPECT_FALSE(job.host().Selected(1, 20));
}

TEST(WctFmd4, AReservedPartitionKeepsItsRoom) {
  // Partition 2 (4 blocks) has 6 blocks of room from its first block 5.
  struct Case {
    std::vector<std::uint32_t> bad;
    bool fits;
    std::uint32_t first3;
  };
  const Case cases[] = {
      {{}, true, 11},
      {{6, 7}, true, 11},      // 5, 8, 9, 10: its last room block
      {{6, 7, 8}, false, 0},   // 5, 9, 10, 11: into partition 3's first
      {{11, 12}, true, 13},    // partition 3 passes over its bad blocks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bad));
    Job job(0xB2, Fmd4(), Fmd4Image());
    ASSERT_TRUE(wcttest::Scan(job, {{}, c.bad}));
    EXPECT_EQ(wcttest::Failed(job), c.fits ? 0 : 0x2);
    EXPECT_EQ(wcttest::Logged(job, "Not enough blocks in partition 2 on DUT3 "), !c.fits);
    if (c.fits) {
      EXPECT_EQ(wcttest::At(job, 11, 1), c.first3);
    }
  }
}

TEST(WctFmd4, PartitionWithoutMaxBlksFollowsTheLastBlock) {
  Settings s = Fmd4();
  s.parts[2].max = 0;
  s.parts[3].max = 2;  // the first reserved partition is 3
  Job job(0xB2, s, Fmd4Image());
  ASSERT_TRUE(wcttest::Scan(job, {{}, {8}}));
  // Blocks 2 to 10 by linear skip; partition 3 right behind partition 2's
  // last block.
  EXPECT_EQ(mtktest::Translate(job.driver, 10), (std::vector<std::uint32_t>{8, 9, 8, 8}));
  EXPECT_EQ(mtktest::Translate(job.driver, 11), (std::vector<std::uint32_t>{9, 10, 9, 9}));
}

TEST(WctFmd4, FileSystemStartCheck) {
  // Feature set 3: the last linearly placed block (logical 15, good block
  // 13) must not lie above the file system's physical start, 14.
  const Image img = Fmd4Image();
  Job job(0xB2, Fmd4Set3(16, 14), img);
  ASSERT_TRUE(mtktest::Run(job.driver, {{}, {3}, {3, 4}}));
  EXPECT_EQ(wcttest::Failed(job), 0x4);
  EXPECT_TRUE(wcttest::Logged(job, "FS Image start after 14, on DUT2, currently 15 "));
  // The reported socket's file-system blocks stay unmapped and get no data.
  for (std::uint32_t l = 16; l < 24; ++l) EXPECT_EQ(wcttest::At(job, l, 2), 4095u) << l;
  EXPECT_TRUE(wcttest::PageOf(job.driver, img, 16, 0)[2].empty());
  EXPECT_EQ(wcttest::At(job, 16, 1), 15u);  // region 0 from 14: pattern 14
}

TEST(WctFmd4, FivePlacesStayFreeInFrontOfPartition3) {
  // Feature set 1 without a file system: blocks from partition 3 on skip
  // five good blocks more; partition 4 reserved behind it.
  Settings s;
  s.fmd = 0x400;
  s.features = 1;
  s.ex_block = 4 | 5 << 16;
  s.parts = {{2, 2, 0, 0}, {4, 2, 0, 0}, {6, 1, 0, 0}, {7, 3, 0, 4}, {10, 2, 0, 1}};
  Job job(0xB2, s, Fmd4Image());
  ASSERT_TRUE(wcttest::Scan(job, {{}, {11}, {2}}));
  // Logical 6 is good block 4; 7 is good block 10.
  EXPECT_EQ(mtktest::Translate(job.driver, 6), (std::vector<std::uint32_t>{4, 4, 5, 4}));
  EXPECT_EQ(mtktest::Translate(job.driver, 7), (std::vector<std::uint32_t>{10, 10, 11, 10}));
  EXPECT_EQ(mtktest::Translate(job.driver, 9), (std::vector<std::uint32_t>{12, 13, 13, 12}));
  // Partition 4, reserved: four blocks after partition 3's first.
  EXPECT_EQ(mtktest::Translate(job.driver, 10), (std::vector<std::uint32_t>{14, 14, 15, 14}));
  EXPECT_EQ(mtktest::Translate(job.driver, 11), (std::vector<std::uint32_t>{15, 15, 16, 15}));
}

// One region, 240 file-system blocks: room for 4 bad blocks in physical
// 1000 to 1255, whatever "FileSystem Physical number of Blocks" says.
std::unique_ptr<Job> FullRegionJob() {
  Settings s = Fmd4();
  s.fs_phys = 1000;
  s.fs_phys_num = 256;
  s.map_offset = (14 * 64 + 1) * kPage;
  Image img(16, wcttest::Mark);
  img.MapTable(s.map_offset, std::vector<std::uint32_t>(240, 0));
  return std::make_unique<Job>(0xB2, s, img);
}

TEST(WctFmd4, TooManyBadBlocksInTheRegions) {
  auto full = FullRegionJob();
  Job& job = *full;
  ASSERT_TRUE(wcttest::Scan(job, {{1000, 1001, 1002, 1003},
                                  {999, 1000, 1001, 1002, 1003, 1256},
                                  {1000, 1001, 1002, 1003, 1004},
                                  {1251, 1252, 1253, 1254, 1255}}));
  EXPECT_EQ(wcttest::Failed(job), 0xC);
  EXPECT_TRUE(wcttest::Logged(job, "Found too many bad blocks in FS area: 5, on DUT2, max allowed is 4 "));
  EXPECT_TRUE(wcttest::Logged(job, "Found too many bad blocks in FS area: 5, on DUT1, max allowed is 4 "));
  EXPECT_EQ(wcttest::At(job, 16, 0), 1005u);
}

TEST(WctFmd4, FileSystemBlocksThatDoNotFit) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> values;
    std::vector<std::uint32_t> bad;  // on DUT 1
    std::string line;                // the socket's line, or "" when it fits
  };
  const Case cases[] = {
      // Value 487 is region 1's last room; with a bad block in region 0
      // the room ends one earlier and the block has no region.
      {"past the last region, fits", {0, 487}, {}, ""},
      {"past the last region", {0, 487}, {100}, "FS block 1 does not fit region 2 on DUT3 "},
      // 255 blocks in region 0 fill its 256 good blocks behind the pattern
      // block; one bad block leaves the last without a place.
      {"region full, fits", std::vector<std::uint32_t>(255, 0), {}, ""},
      {"region full", std::vector<std::uint32_t>(255, 0), {100}, "FS block 254 does not fit region 0 on DUT3 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job(0xB2, Fmd4(), Fmd4Image(c.values));
    ASSERT_TRUE(wcttest::Scan(job, {{}, c.bad}));
    EXPECT_EQ(wcttest::Failed(job), c.line.empty() ? 0 : 0x2);
    if (!c.line.empty()) {
      EXPECT_TRUE(wcttest::Logged(job, c.line));
    }
  }
}

TEST(WctFmd4, MapTableValuesThatGoBackEndTheJob) {
  Job job(0xB2, Fmd4(), Fmd4Image({0, 1, 245, 2}));
  ASSERT_FALSE(job.driver.SetUp().exception);
  EXPECT_TRUE(mtktest::RaisedWith(job.driver.ReportBadBlocks(), 552,
                                  "Image Error: map table entry 3 goes back to region 0", kFile));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(WctFmd4, ImageChecks) {
  // Each at its last accepted and its first refused value: 552 before
  // anything is selected.
  struct Case {
    const char* name;
    std::uint32_t map_offset;
    std::vector<std::uint32_t> values;
    std::uint32_t fs_start;
    std::string text;  // "" when accepted
  };
  const std::uint32_t end = 25 * 64 * kPage;  // the image's end
  const Case cases[] = {
      {"offset one page", kPage, {0}, 16, ""},
      {"offset below one page", kPage - 1, {0}, 16, "Image Error: map table offset 2111 over range"},
      {"count word at the end", end - 4, {}, 16, ""},
      {"count word past the end", end - 3, {}, 16, "Image Error: map table offset " + std::to_string(end - 3) + " over range"},
      {"values at the end", end - 4 - 4 * 6, kValues, 16, ""},
      {"values past the end", end - 4 - 4 * 5, kValues, 16, "Image Error: map table count 6 over range"},
      {"room of two regions", kMapOffset, std::vector<std::uint32_t>(488, 0), 16, ""},
      {"more than the room", kMapOffset, std::vector<std::uint32_t>(489, 0), 16,
       "Image Error: map table count 489 over range"},
      // Blocks and pattern blocks below NumBlocksProgGet (4016).
      {"pattern blocks end at 4016", kMapOffset, kValues, 4016 - 8, ""},
      {"pattern blocks past 4016", kMapOffset, kValues, 4016 - 7, "Image Error: map table count 6 over range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s = Fmd4();
    s.map_offset = c.map_offset;
    s.fs_start = c.fs_start;
    Image img(25, wcttest::Mark);
    // The count word (and values) where the case puts them, within the image.
    for (std::size_t j = 0; j <= c.values.size(); ++j) {
      const std::uint64_t at = std::uint64_t{c.map_offset} + 4 * j;
      if (at + 4 <= img.All().size()) img.Word(at, j == 0 ? static_cast<std::uint32_t>(c.values.size()) : c.values[j - 1]);
    }
    if (c.map_offset + 4ull > img.All().size()) img.Word(end - 4, 0);
    Job job(0xB2, s, img);
    wcttest::ExpectSetUp(job, 552, c.text, kFile);
  }
}

TEST(WctFmd4, SixteenBitBus) {
  // The image's words come byte-swapped: the map table is read, and every
  // rebuilt page built, in byte order, and handed over swapped back.
  const Image img = Fmd4Image();
  Image bus = img;
  bus.SwapWords();
  Job job(0xB2, Fmd4(), bus);
  job.driver.Opts().params = wcttest::WideParams(25);
  ASSERT_TRUE(mtktest::Run(job.driver, {{}, {1, 8}}));
  const auto clean = Placement({0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13}, {65, 66, 67, 321, 322, 323}, {64, 320});
  const auto dut1 = Placement({0, 2, 3, 4, 5, 6, 7, 9, 10, 12, 13, 14}, {65, 66, 67, 321, 322, 323}, {64, 320});
  wcttest::ExpectDevice(job.driver, 0, bus, wcttest::Swapped(Fmd4Device(img, clean, 0, 0)));
  wcttest::ExpectDevice(job.driver, 1, bus, wcttest::Swapped(Fmd4Device(img, dut1, 0, 0)));
}

TEST(WctFmd4, StopAnswerAtEachReport) {
  // DUT 0 lists block 0 (the default check), DUT 1 overruns partition 2's
  // room, DUT 2's value 487 finds no region: three reports in that order.
  const std::vector<std::vector<std::uint32_t>> bad = {{0}, {6, 7, 8}, {100}, {}};
  for (std::uint32_t stop_at : {1u, 2u, 3u, 0u}) {
    SCOPED_TRACE(stop_at);
    Job job(0xB2, Fmd4(), Fmd4Image({0, 487}));
    if (stop_at != 0) job.host().AnswerZeroAtReport(stop_at);
    ASSERT_FALSE(job.driver.SetUp().exception);
    for (int d = 0; d < 4; ++d) job.driver.SetFactoryBad(d, bad[d]);
    const auto r = job.driver.ReportBadBlocks();
    // A stop ends the scan: no socket is reported or mapped after it.
    EXPECT_EQ(r.exception, stop_at != 0);
    EXPECT_EQ(job.host().Reports().size(), stop_at != 0 ? stop_at : 3u);
    EXPECT_EQ(wcttest::At(job, 2, 3), stop_at != 0 ? 4095u : 0u);
  }
  // A stop at the file-system count: nothing is mapped.
  auto full = FullRegionJob();
  Job& job = *full;
  job.host().AnswerZeroAtReport(1);
  ASSERT_FALSE(job.driver.SetUp().exception);
  job.driver.SetFactoryBad(2, {1000, 1001, 1002, 1003, 1004});
  job.driver.SetFactoryBad(1, {1000, 1001, 1002, 1003, 1004});
  EXPECT_TRUE(job.driver.ReportBadBlocks().exception);
  EXPECT_EQ(job.host().Reports().size(), 1u);
  EXPECT_EQ(wcttest::At(job, 2, 3), 4095u);
}

TEST(WctFmd4, FailingAllocations) {
  const auto cases = wcttest::AllocationOrder(
      {{4, {"the block maps", "the page buffers"}}, {1, {"the pattern page"}}, {4, {"the region counters"}}});
  mtktest::ExpectAllocationFailures([] { return std::make_unique<Job>(0xB2, Fmd4(), Fmd4Image()); }, cases, kFile);
}

TEST(WctFmd4, CodecsAndByteOrder) {
  Bytes data(512);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 37 + 5);
  const auto ecc = BBMgr_MtkWctLayout::GetECCVal(std::span<const std::uint8_t, 512>(data.data(), 512));
  EXPECT_EQ(ecc, ecc_ref::GetECCVal(data));
  const auto ecc2 = BBMgr_MtkWctLayout::make_ecc_256_ECC2(std::span<const std::uint8_t, 256>(data.data(), 256));
  EXPECT_EQ(ecc2, ecc_ref::make_ecc_256_ECC2(mtktest::Sector(data, 0, 256)));
  const auto ecc8 = BBMgr_MtkWctLayout::make_ecc_8_ECC2(std::span<const std::uint8_t, 8>(data.data(), 8));
  EXPECT_EQ(ecc8, ecc_ref::make_ecc_8_ECC2(mtktest::Sector(data, 0, 8)));
  EXPECT_EQ(BBMgr_MtkWctLayout::SwapEndian(std::uint32_t{0x11223344}), 0x44332211u);
  EXPECT_EQ(BBMgr_MtkWctLayout::SwapEndian(std::uint16_t{0x1122}), 0x2211u);
  Job job(0xB2, Fmd4(), Fmd4Image());
  ASSERT_FALSE(job.driver.SetUp().exception);
  auto& core = *static_cast<BBMgr_MtkWctLayout*>(job.driver.Scheme());
  Bytes buf = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_FALSE(bbmtest::Call(job.driver, [&] { core.SwapBuff(buf.data(), 8); }).exception);
  EXPECT_EQ(buf, (Bytes{2, 1, 4, 3, 6, 5, 8, 7}));
  ASSERT_FALSE(bbmtest::Call(job.driver, [&] { core.SwapEndianBuff(buf.data(), 8); }).exception);
  EXPECT_EQ(buf, (Bytes{3, 4, 1, 2, 7, 8, 5, 6}));
  // A length that is not whole words touches nothing.
  EXPECT_TRUE(mtktest::RaisedWith(bbmtest::Call(job.driver, [&] { core.SwapBuff(buf.data(), 7); }), 39, "", kFile));
  EXPECT_TRUE(mtktest::RaisedWith(bbmtest::Call(job.driver, [&] { core.SwapEndianBuff(buf.data(), 6); }), 39, "", kFile));
  EXPECT_EQ(buf, (Bytes{3, 4, 1, 2, 7, 8, 5, 6}));
  EXPECT_EQ(core.NumBlocksProgGet(), 4096u - 80u);
  EXPECT_EQ(core.NumBlocksReadGet(), 4096u - 80u);
}

TEST(WctFmd4, SpacePageSlotUnderFeatureSet2) {
  // The last code partition (3, blocks 11 to 13) as U-Image or B-Image:
  // it keeps its record, and the slot holds it in the half its scheme
  // gives it.
  using wctref::SpaceSlot;
  using Half = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
  struct Case {
    std::uint32_t id, attr;
    Half u, b;
  };
  const Case cases[] = {
      {0xB2, 0x11, std::make_pair(11u, 13u), {}},
      {0xB2, 0x81, {}, {}},
      {0xB9, 0x81, {}, std::make_pair(11u, 13u)},
      {0xB9, 0x11, {}, {}},
  };
  const Image img = Fmd4Image();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.id << " " << c.attr);
    Settings s = Fmd4();
    s.parts[3].attr = c.attr;
    Job job(c.id, s, img);
    ASSERT_TRUE(wcttest::Scan(job));
    Bytes space = wctref::SpacePage(img.Page(5, 1), 2, {wctref::Record{5, 8, 10}, wctref::Record{11, 13, 13}},
                                    SpaceSlot(c.u, c.b));
    wctref::CodeSpare(space);
    EXPECT_TRUE(wcttest::PageOf(job.driver, img, 5, 1)[0] == space);
  }
}

TEST(WctFmd4, MappingTablePagesAtTheTablesEnd) {
  // Partition 3 of 512 blocks: page 0 holds 512 entries up to its end;
  // page 1's first entry is the partition's size: rebuilt with no entries
  // and a fresh spare; page 2 is the image's.
  Settings s = Fmd4();
  s.fs_start = kNone;
  s.parts[3].size = 512;
  const Image img = Fmd4Image();
  Job job(0xB2, s, img);
  ASSERT_TRUE(wcttest::Scan(job));
  std::vector<std::uint32_t> entries;
  // Entry i names logical 12 + i; the last one, logical 523, lies behind
  // the partition and maps nowhere.
  for (std::uint32_t i = 0; i < 511; ++i) entries.push_back(12 + i);
  entries.push_back(kNone);
  Bytes page0 = wctref::CodeTable(img.Page(11, 0), entries);
  wctref::CodeSpare(page0);
  Bytes page1 = img.Page(11, 1);
  wctref::CodeSpare(page1);
  EXPECT_TRUE(wcttest::PageOf(job.driver, img, 11, 0)[0] == page0);
  EXPECT_TRUE(wcttest::PageOf(job.driver, img, 11, 1)[0] == page1);
  EXPECT_TRUE(wcttest::PageOf(job.driver, img, 11, 2)[0] == img.Page(11, 2));
}

TEST(WctFmd4, CodeBlocksPastTheDeviceEnd) {
  // Feature set 1: partition 3 runs up to NumBlocksProgGet (4016) and its
  // blocks skip five good blocks more. With 76 bad blocks its last block
  // (logical 4015, good block 4018) lies past the device.
  Settings s;
  s.fmd = 0x400;
  s.features = 1;
  s.ex_block = 1 | 2 << 16;
  s.parts = {{0, 1, 0, 0}, {1, 1, 0, 0}, {2, 1, 0, 0}, {3, 4013, 0, 0}};
  std::vector<std::uint32_t> bad75, bad76;
  for (std::uint32_t b = 100; b < 175; ++b) bad75.push_back(b);
  bad76 = bad75;
  bad76.push_back(175);
  Job job(0xB2, s, Image(4, wcttest::Mark));
  job.host().SelectBlocks(1, 0, 4016, true);
  ASSERT_TRUE(wcttest::Scan(job, {{}, bad75, bad76}));
  EXPECT_EQ(wcttest::Failed(job), 0x4);
  EXPECT_TRUE(wcttest::Logged(job, "Code area passes the device end on DUT2 "));
  EXPECT_EQ(wcttest::At(job, 4015, 1), 4095u);
  EXPECT_EQ(wcttest::At(job, 4015, 2), 4096u);
}

}  // namespace
