// The WCT layout (0xB2) under FMD 5 on the scheme driver: partition 0 by
// linear skip, the other code partitions from the image's block table, the
// file-system region with its reserved entries and mapping-table block, and
// every rebuilt page against pages built here from the formats.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "WctFixtures.h"
#include "WctTestUtil.h"

namespace {

using namespace wcttest;
using namespace wctfix::fmd5;

TEST(WctFmd5, CodeFromTheBlockTableAndTheRegionsReservedEntries) {
  const Image img = Fmd5Image();
  Job job(0xB2, Fmd5(), img);
  // DUT 1: data block 2's block and the first reserved entry of its group;
  // DUT 2: an entry of partition 1.
  ASSERT_TRUE(mtktest::Run(job.driver, {{}, {1002, 1010}, {11}, {}}));
  EXPECT_EQ(job.host().FailedMask(), 0);
  // Entry 0 holds partition 0's last block; partition 3 follows partition
  // 2 directly, so five entries stay free in front of it.
  const Socket clean = Placed({1, 2, 3, 4, 10, 11, 12}, 1002, 1021);
  Socket dut1 = clean;
  // Data block 2 moves to the group's next reserved entry, 6 (q = 3),
  // passing over entry 4 (q = 2), which is bad too; the trailer's group-0
  // word has q + 1 of the last move.
  dut1.phys[16] = 1012;
  dut1.table_bytes = {{4, 3}, {64 - 16 + 0, 4}};
  const Socket dut2 = Placed({1, 3, 4, 5, 11, 12, 13}, 1002, 1021);
  wcttest::ExpectDevice(job.driver, 0, img, Fmd5Device(img, clean));
  wcttest::ExpectDevice(job.driver, 1, img, Fmd5Device(img, dut1));
  wcttest::ExpectDevice(job.driver, 2, img, Fmd5Device(img, dut2));
  wcttest::ExpectDevice(job.driver, 3, img, Fmd5Device(img, clean));
  // The region's header block is not programmed; the blocks behind the
  // disk map nowhere.
  for (std::uint32_t b : {0u, 1u, 11u, 12u, 18u, 20u}) {
    EXPECT_EQ(mtktest::Translate(job.driver, b), std::vector<std::uint32_t>(4, 4095)) << b;
  }
  EXPECT_FALSE(job.host().Selected(1, 12));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(WctFmd5, Version2Spare) {
  const Image img = Fmd5Image();
  Job job(0xB2, Fmd5(2), img);
  ASSERT_TRUE(mtktest::Run(job.driver));
  const Socket clean = Placed({1, 2, 3, 4, 10, 11, 12}, 1002, 1021);
  for (int d = 0; d < 4; ++d) wcttest::ExpectDevice(job.driver, d, img, Fmd5Device(img, clean, 2));
}

TEST(WctFmd5, AReservedPartitionKeepsItsRoomOfEntries) {
  // Partition 2 has 3 entries of room from its first; partition 3 starts
  // behind a gap, so no five entries stay free.
  Settings s = Fmd5();
  s.parts[2].max = 3;
  s.parts[3].start = 9;
  s.parts[3].size = 2;
  struct Case {
    std::vector<std::uint32_t> bad;
    std::vector<std::uint32_t> index3;  // partition 3's entries, or none when reported
  };
  const Case cases[] = {
      {{}, {6, 7}},
      {{13}, {6, 7}},      // partition 2 on entries 3 and 5: its room's last
      {{13, 20}, {}},      // on 3 and 6: partition 3's first entry
      {{21}, {7, 8}},      // partition 3 passes over a bad entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.bad));
    Job job(0xB2, s, Fmd5Image());
    ASSERT_TRUE(wcttest::Scan(job, {{}, c.bad}));
    EXPECT_EQ(wcttest::Failed(job), c.index3.empty() ? 0x2 : 0);
    EXPECT_EQ(wcttest::Logged(job, "Not enough blocks in partition 2 on DUT3 "), c.index3.empty());
    for (std::uint32_t k = 0; k < c.index3.size(); ++k) {
      EXPECT_EQ(wcttest::At(job, 9 + k, 1), kBlockTable[c.index3[k]]) << k;
    }
  }
}

TEST(WctFmd5, BlockTableSearches) {
  // Entries from block 20 of the image; the image's end, or the device's
  // count of entries, ends each search.
  std::vector<std::uint32_t> long_table = {1};
  for (std::uint32_t i = 1; i < 4096; ++i) long_table.push_back(3 + i % 4000);
  struct Case {
    const char* name;
    std::vector<std::uint32_t> table;
    std::uint32_t image_entries;  // entries the image holds; 0: the whole block
    std::vector<std::uint32_t> bad;
    std::string line;  // DUT 1's line, or the 552 text
    bool raises = false;
  };
  const Case cases[] = {
      {"partition 0's last block found", long_table, 0, {}, ""},
      {"partition 0's last block nowhere in 4096 entries", long_table, 0, {1},
       "Not enough blocks in image block table on DUT3 "},
      {"the table holds the last entry", kBlockTable, 16, {31, 32, 33}, ""},
      {"the table runs out at the image's end", kBlockTable, 16, {31, 32, 33, 34},
       "Not enough blocks in image block table on DUT3 "},
      {"an entry past the device", {1, 10, 4096}, 0, {}, "Image Error: block table entry 2 over range", true},
      {"an entry at the device's last block", {1, 10, 4095, 12, 13, 20, 21, 22, 23, 24, 30, 31, 32}, 0, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image img(21, wcttest::Mark);
    img.BlockTable(kMapOffset, 6, c.table);
    img.Region(12, kRegion, kRegionTable);
    if (c.image_entries != 0) img.Truncate(img.FromMain(std::uint64_t{kMapOffset} + 4 + 4 * c.image_entries));
    Job job(0xB2, Fmd5(), img);
    ASSERT_FALSE(job.driver.SetUp().exception);
    job.driver.SetFactoryBad(1, c.bad);
    const auto r = job.driver.ReportBadBlocks();
    if (c.raises) {
      EXPECT_TRUE(mtktest::RaisedWith(r, 552, c.line, "..\\BBMgr_MTK_WCT"));
      continue;
    }
    EXPECT_FALSE(r.exception) << r.error.message;
    EXPECT_EQ(wcttest::Failed(job), c.line.empty() ? 0 : 0x2);
    if (!c.line.empty()) {
      EXPECT_TRUE(wcttest::Logged(job, c.line));
    }
  }
}

TEST(WctFmd5, RegionHeaderChecks) {
  struct Case {
    const char* name;
    std::function<void(RegionHeader&, std::vector<std::uint32_t>&)> change;
    std::string text;  // "" when accepted
    std::uint64_t image_bytes = 0;  // the image ends here when nonzero
  };
  auto header = [](auto f) {
    return [f](RegionHeader& h, std::vector<std::uint32_t>&) { f(h); };
  };
  const std::string bad_header = "Image Error: FS region 0 header over range";
  const std::uint64_t region = std::uint64_t{12} * 64 * 2112;
  const Case cases[] = {
      // The table has entries of group 1.
      {"one group", header([](RegionHeader& h) { h.groups = 1; }), "Image Error: FS region 0 table entry 1 over range"},
      {"no group", header([](RegionHeader& h) { h.groups = 0; }), bad_header},
      {"eight groups", header([](RegionHeader& h) { h.groups = 8; }), ""},
      {"nine groups", header([](RegionHeader& h) { h.groups = 9; }), bad_header},
      {"lead blocks fill the disk", [](RegionHeader& h, std::vector<std::uint32_t>&) { h.lead = 1; }, ""},
      {"lead blocks past the disk", header([](RegionHeader& h) { h.lead = 2; }), bad_header},
      {"lead blocks 0xFFFFFFFF", header([](RegionHeader& h) { h.lead = 0xFFFFFFFFu; }), bad_header},
      {"reserved from the data's end", header([](RegionHeader& h) { h.reserved_at = 4; }), ""},
      {"reserved inside the data", header([](RegionHeader& h) { h.reserved_at = 3; }), bad_header},
      {"reserved from the table's end", header([](RegionHeader& h) { h.reserved_at = 12; }), ""},
      {"reserved past the table", header([](RegionHeader& h) { h.reserved_at = 13; }), bad_header},
      {"data past the table", header([](RegionHeader& h) { h.data = 13, h.lead = 0; }), bad_header},
      {"table of the device's blocks",
       [](RegionHeader& h, std::vector<std::uint32_t>& t) {
         h.entries = 4096;
         while (t.size() < 4096) t.push_back(wcttest::Entry(static_cast<std::uint32_t>(t.size()), 0));
       },
       ""},
      {"table past the device's blocks", header([](RegionHeader& h) { h.entries = 4097; }), bad_header},
      {"mapping table of the data and trailer", header([](RegionHeader& h) { h.table_bytes = 16 + 8; }), ""},
      {"mapping table too small", header([](RegionHeader& h) { h.table_bytes = 16 + 7; }), bad_header},
      {"mapping table of the whole block", header([](RegionHeader& h) { h.table_bytes = 64 * 2048; }), ""},
      {"mapping table past the block", header([](RegionHeader& h) { h.table_bytes = 64 * 2048 + 1; }), bad_header},
      {"entry at the device's last block",
       [](RegionHeader&, std::vector<std::uint32_t>& t) { t[3] = wcttest::Entry(4095, 1); }, ""},
      {"entry past the device",
       [](RegionHeader&, std::vector<std::uint32_t>& t) { t[3] = wcttest::Entry(4096, 1); },
       "Image Error: FS region 0 table entry 3 over range"},
      {"entry of a group past the groups",
       [](RegionHeader&, std::vector<std::uint32_t>& t) { t[11] = wcttest::Entry(1021, 2); },
       "Image Error: FS region 0 table entry 11 over range"},
      {"table in the image", [](RegionHeader&, std::vector<std::uint32_t>&) {}, "", region + 48 + 4 * 12},
      {"table past the image", [](RegionHeader&, std::vector<std::uint32_t>&) {}, bad_header, region + 48 + 4 * 12 - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegionHeader h = kRegion;
    std::vector<std::uint32_t> table = kRegionTable;
    c.change(h, table);
    Image img(21, wcttest::Mark);
    img.BlockTable(kMapOffset, 6, kBlockTable);
    img.Region(12, h, table);
    if (c.image_bytes != 0) {
      // The count word and the block table stay in front of the image's end.
      Image cut(13, wcttest::Mark);
      cut.Region(12, h, table);
      cut.Truncate(c.image_bytes);
      img = cut;
    }
    Settings s = Fmd5();
    if (c.image_bytes != 0) s.map_offset = 4 * 2048 - 4;  // table in block 0's main areas, count word raw
    if (c.image_bytes != 0) img.BlockTable(s.map_offset, 6, kBlockTable);
    Job job(0xB2, s, img);
    wcttest::ExpectSetUp(job, 552, c.text, "..\\BBMgr_MTK_WCT");
  }
}

TEST(WctFmd5, ASecondRegionsFaultNamesIt) {
  // Two regions of six blocks each, the second without groups.
  Settings s = Fmd5();
  Image img(25, wcttest::Mark);
  img.BlockTable(kMapOffset + 4 * 64 * 2048, 12, kBlockTable);
  s.map_offset = kMapOffset + 4 * 64 * 2048;
  img.Region(12, kRegion, kRegionTable);
  RegionHeader second = kRegion;
  second.groups = 0;
  img.Region(18, second, kRegionTable);
  Job job(0xB2, s, img);
  EXPECT_TRUE(mtktest::RaisedWith(job.driver.SetUp(), 552, "Image Error: FS region 1 header over range",
                                  "..\\BBMgr_MTK_WCT"));
}

TEST(WctFmd5, ReservedEntriesRunOut) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> bad;
    bool fails;
    std::uint32_t table_block;
  };
  const Case cases[] = {
      // Group 1's reserved entries are 5, 7 and 9.
      {"group 1's last reserved entry", {1001, 1011, 1013}, false, 1021},
      {"group 1's reserved entries all bad", {1001, 1011, 1013, 1015}, true, 0},
      // Group 0's moves take entries 4, 6, 8 and 10: the mapping-table
      // block must lie above the cursor.
      {"mapping-table block above the cursor", {1000, 1010, 1012}, false, 1021},
      {"no group-0 entry above the cursor", {1000, 1010, 1012, 1014}, true, 0},
      {"mapping-table block passes a bad entry", {1021}, false, 1020},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job(0xB2, Fmd5(), Fmd5Image());
    ASSERT_TRUE(wcttest::Scan(job, {{}, c.bad}));
    EXPECT_EQ(wcttest::Failed(job), c.fails ? 0x2 : 0);
    EXPECT_EQ(wcttest::Logged(job, "Found too many bad blocks on DUT3, Can not allocate FS remap block "), c.fails);
    if (!c.fails) {
      EXPECT_EQ(wcttest::At(job, 13, 1), c.table_block);
    }
  }
}

TEST(WctFmd5, RemapRecordsFull) {
  // Data blocks 0 and 1 (and 2) name the same block, bad on every socket:
  // each move takes a record, and two fit.
  for (const auto& [repeats, fits] : {std::pair{2u, true}, std::pair{3u, false}}) {
    SCOPED_TRACE(repeats);
    std::vector<std::uint32_t> table = kRegionTable;
    for (std::uint32_t k = 1; k < repeats; ++k) table[k] = wcttest::Entry(1000, 0);
    Image img(21, wcttest::Mark);
    img.BlockTable(kMapOffset, 6, kBlockTable);
    img.Region(12, kRegion, table);
    Job job(0xB2, Fmd5(), img);
    job.driver.Opts().params = bbmtest::DeviceParams(21, 2);
    ASSERT_FALSE(job.driver.SetUp().exception);
    for (int d = 0; d < 4; ++d) job.driver.SetFactoryBad(d, {1000});
    const auto r = job.driver.ReportBadBlocks();
    if (fits) {
      EXPECT_FALSE(r.exception);
      EXPECT_EQ(wcttest::Failed(job), 0);
      EXPECT_EQ(wcttest::At(job, 15, 0), 1012u);
    } else {
      // Every socket fails; the host's stop ends the scan.
      EXPECT_TRUE(r.exception);
      EXPECT_EQ(wcttest::Failed(job), 0xF);
      EXPECT_TRUE(wcttest::Logged(job, "Found too many bad blocks on DUT1, Can not allocate FS remap block "));
    }
  }
}

TEST(WctFmd5, TrailerAcrossAPageBoundary) {
  // Four groups; the trailer starts 7 bytes before page 0's end, so group
  // 3's word is page 0's last byte and page 1's first.
  RegionHeader h{1, 4, 12, 4, 0, 4, 0, 2048 + 9};
  const std::vector<std::uint32_t> table = {
      wcttest::Entry(1000, 0), wcttest::Entry(1001, 1), wcttest::Entry(1002, 2), wcttest::Entry(1003, 3),
      wcttest::Entry(1010, 0), wcttest::Entry(1011, 1), wcttest::Entry(1012, 2), wcttest::Entry(1013, 3),
      wcttest::Entry(1014, 0), wcttest::Entry(1015, 1), wcttest::Entry(1020, 0), wcttest::Entry(1021, 0)};
  Image img(21, wcttest::Mark);
  img.BlockTable(kMapOffset, 6, kBlockTable);
  img.Region(12, h, table);
  Job job(0xB2, Fmd5(), img);
  ASSERT_TRUE(mtktest::Run(job.driver, {{}, {1003}}));
  // Data block 3 moves to entry 7: q = 7 / 4 = 1.
  EXPECT_EQ(wcttest::At(job, 17, 1), 1013u);
  Bytes page0 = img.Page(13, 0);
  wctref::Put16(page0, 6, 1);
  page0[2047] = 2;
  wctref::FsSpare(page0, std::nullopt);
  Bytes page1 = img.Page(13, 1);
  page1[0] = 0;
  wctref::FsSpare(page1, std::nullopt);
  EXPECT_TRUE(mtktest::At(job.driver, 1, 1021, 0) == page0);
  EXPECT_TRUE(mtktest::At(job.driver, 1, 1021, 1) == page1);
  // Page 2 is past the table: the image's.
  EXPECT_TRUE(mtktest::At(job.driver, 1, 1021, 2) == img.Page(13, 2));
}

TEST(WctFmd5, FileSystemStartCheck) {
  // Data block 0 of the region must lie at or above the physical start.
  for (const auto& [start, failed] : {std::pair{1000u, 0}, std::pair{1001u, 0xD}}) {
    SCOPED_TRACE(start);
    Settings s = Fmd5();
    s.fs_phys = start;
    Job job(0xB2, s, Fmd5Image());
    // DUT 1: data block 0 moved to 1010.
    ASSERT_TRUE(wcttest::Scan(job, {{}, {1000}}));
    EXPECT_EQ(wcttest::Failed(job), failed);
    EXPECT_EQ(wcttest::Logged(job, "FS Image start after 1001, on DUT4, currently 1000 "), failed != 0);
    // The placement goes on for the socket reported.
    EXPECT_EQ(wcttest::At(job, 17, 0), 1003u);
    EXPECT_EQ(wcttest::At(job, 13, 0), 1021u);
  }
}

TEST(WctFmd5, TooManyBadBlocksCountedUpToThePhysicalNumber) {
  // One region of 241 blocks (239 data blocks): an allowance of 3 bad
  // blocks in physical 1000 to 1100, the bounds given.
  RegionHeader h{1, 1, 251, 239, 0, 239, 0, 16 + 2 * 239};
  std::vector<std::uint32_t> table;
  for (std::uint32_t k = 0; k < 239; ++k) table.push_back(wcttest::Entry(1000 + k, 0));
  for (std::uint32_t k = 0; k < 12; ++k) table.push_back(wcttest::Entry(1500 + k, 0));
  Settings s = Fmd5();
  s.map_offset = 14 * 64 * 2048 - 4;
  Image img(16, wcttest::Mark);
  img.BlockTable(s.map_offset, 241, kBlockTable);
  img.Region(12, h, table);
  Job job(0xB2, s, img);
  ASSERT_TRUE(wcttest::Scan(job, {{1000, 1001, 1002},
                                  {1000, 1001, 1002, 1101},
                                  {1000, 1001, 1002, 1100},
                                  {999, 1098, 1099, 1100}}));
  EXPECT_EQ(wcttest::Failed(job), 0x4);
  EXPECT_TRUE(wcttest::Logged(job, "Found too many bad blocks in FS area: 4, on DUT2, max allowed is 3 "));
}

TEST(WctFmd5, ImageChecks) {
  struct Case {
    const char* name;
    std::uint32_t count;
    std::uint32_t map_offset;
    std::string text;
  };
  const std::uint32_t end = 21 * 64 * 2112;
  const Case cases[] = {
      {"count word at the image's end", 6, end - 4, ""},
      {"count word past the image's end", 6, end - 3, "Image Error: map table offset " + std::to_string(end - 3) + " over range"},
      // The disk from 12 up to NumBlocksProgGet (4016).
      {"disk up to 4016", 4004, kMapOffset, ""},
      {"disk past 4016", 4005, kMapOffset, "Image Error: map table count 4005 over range"},
      {"count 10^6", 1000000, kMapOffset, "Image Error: map table count 1000000 over range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image img(21, wcttest::Mark);
    img.BlockTable(kMapOffset, 6, kBlockTable);
    if (c.map_offset + 4ull <= img.All().size()) img.Word(c.map_offset, c.count);
    // A disk of 4004 blocks: one region of that size.
    RegionHeader h = kRegion;
    h.data = c.count < 4096 ? c.count - 2 : 4;
    h.entries = h.data < 12 ? 12 : h.data;
    h.reserved_at = h.data;
    h.table_bytes = 16 + 2 * h.data;
    std::vector<std::uint32_t> table;
    for (std::uint32_t i = 0; i < h.entries; ++i) table.push_back(wcttest::Entry(i, 0));
    img.Region(12, h, table);
    Settings s = Fmd5();
    s.map_offset = c.map_offset;
    Job job(0xB2, s, img);
    wcttest::ExpectSetUp(job, 552, c.text, "..\\BBMgr_MTK_WCT");
  }
}

TEST(WctFmd5, StopAnswerEndsTheMapping) {
  // DUT 1 runs out of group 1's reserved entries, DUT 2 has no group-0
  // entry left for the mapping-table block.
  for (std::uint32_t stop_at : {1u, 0u}) {
    SCOPED_TRACE(stop_at);
    Job job(0xB2, Fmd5(), Fmd5Image());
    if (stop_at != 0) job.host().AnswerZeroAtReport(stop_at);
    ASSERT_FALSE(job.driver.SetUp().exception);
    job.driver.SetFactoryBad(1, {1001, 1011, 1013, 1015});
    job.driver.SetFactoryBad(2, {1000, 1010, 1012, 1014});
    EXPECT_EQ(job.driver.ReportBadBlocks().exception, stop_at != 0);
    EXPECT_EQ(job.host().Reports().size(), stop_at != 0 ? 1u : 2u);
    EXPECT_EQ(wcttest::Logged(job, "Found too many bad blocks on DUT2, Can not allocate FS remap block "), stop_at == 0);
    EXPECT_EQ(wcttest::At(job, 4, 3), stop_at != 0 ? 4095u : 10u);
  }
}

TEST(WctFmd5, FailingAllocations) {
  const auto cases = wcttest::AllocationOrder({{4, {"the block maps", "the page buffers", "the table indices"}},
                                               {1, {"the FS region pairs"}},
                                               {4, {"the remap records"}}});
  mtktest::ExpectAllocationFailures([] { return std::make_unique<Job>(0xB2, Fmd5(), Fmd5Image()); }, cases,
                                    "..\\BBMgr_MTK_WCT");
}

}  // namespace
