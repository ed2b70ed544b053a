// The SMP partition skip schemes on the scheme driver: the settings in pages,
// their checks, the selection, the maps (with the V21 pairs), partition 1's
// boot copies and the page-data rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "MpfTestUtil.h"
#include "SchemeDriver.h"
#include "include/DeviceGeometry.h"

namespace {

using bbmtest::PatternImage;
using bbmtest::PatternPage;
using bbmtest::SchemeDriver;
using mpftest::Layout;
using mpftest::Part;
using mpftest::Place;
using mpftest::RaisedWith;
using mpftest::SetSmp;

constexpr std::uint32_t kBlocks = 64;
// 4096 blocks of 64 pages make 262144, the number of the first page past the device. As an End it
// is already refused, while one less is the last page of block 4095 and is accepted.
constexpr std::uint32_t kDevicePages = nanddev::kBlocks * nanddev::kPagesPerBlock;
// Partition 1: pages 0 to 1279 (blocks 0 to 19), 1024 pages (16 blocks);
// partition 2: pages 2048 to 3071 (blocks 32 to 47), 700 pages (11 blocks).
const std::vector<Part> kTwo = {{0, 1279, 1024}, {2048, 3071, 700}};

// The name serves two checks: as the file a raise carries, and, with its first three characters
// cut off, as the class name in the destructor's debug text.
std::string FileOf(std::uint32_t id) {
  switch (id) {
    case 0x42: return "..\\BBMgr_SkipMPF";
    case 0xD7: return "..\\BBMgr_SkipMPF_V21";
    case 0x78: return "..\\BBMgr_SkipMPF_OMAP";
    case 0x95: return "..\\BBMgr_SkipMPF_No_OMAP";
  }
  return "";
}

// Partitions are given in pages here, while the image size, the bad-block lists and Translate
// count in blocks. As with any setting, changes to the host have to be made before Run.
struct Job {
  SchemeDriver driver;
  Job(std::uint32_t id, const std::vector<Part>& pages, std::uint32_t image_blocks = 48) {
    driver.Opts().scheme_id = id;
    driver.Opts().params = bbmtest::DeviceParams(kBlocks);
    SetSmp(driver.Host(), pages);
    driver.SetImage(PatternImage(image_blocks));
  }
  sim::SimHost& host() { return driver.Host(); }
  bool Run(const std::vector<std::vector<std::uint32_t>>& bad = {}) {
    return mpftest::SetUpScanAndProgram(driver, bad);
  }
  std::vector<std::uint32_t> Translate(std::uint32_t logical) { return mpftest::TranslateAll(driver, logical); }
};

TEST(SmpSettings, ReadingAndChecks) {
  const char* kOver = "the value of 'SMP Partition Number' is over range!";
  // Pages become blocks before the checks. Length is rounded up: 1281 pages need 21 blocks and are
  // refused in a partition of 20, while 1279 pages need 20 and fit. Start 1270 falls in block 19,
  // which partition 1 also holds, and 1900 as an End is block 29, below Start block 32. A count of
  // 29 is over range on 0x42 and 0xD7; 0x78 and 0x95 already refuse 17.
  const struct {
    const char* what;
    std::vector<std::uint32_t> ids;
    std::uint32_t count;                // "SMP Partition Number"; 0xFFFF: not given
    std::vector<Part> pages;
    std::vector<std::string> removed;
    std::string text;                   // "": accepted
  } cases[] = {
      {"two partitions", {0x42, 0xD7, 0x78, 0x95}, 2, kTwo, {}, ""},
      {"no count", {0x42, 0x78}, 0xFFFF, kTwo, {"SMP Partition Number"},
       "Missing parameter: SMP Partition Number"},
      {"a missing partition key", {0x42, 0xD7, 0x78, 0x95}, 2, kTwo, {"SMP Partition 2 End"},
       "Missing parameter: SMP Partition 2 End"},
      {"count 0", {0x42, 0x78}, 0, kTwo, {}, kOver},
      {"count 29", {0x42, 0xD7}, 29, kTwo, {}, kOver},
      {"count 17", {0x78, 0x95}, 17, kTwo, {}, kOver},
      {"End block at the device", {0x42, 0xD7, 0x78, 0x95}, 2,
       {{0, 1279, 1024}, {2048, kDevicePages, 700}}, {}, "Partition End Address exceeds device size."},
      {"End on the last page", {0x42}, 2, {{0, 1279, 1024}, {2048, kDevicePages - 1, 700}}, {}, ""},
      {"Start above End", {0x42, 0x95}, 2, {{0, 1279, 1024}, {2048, 1900, 0}}, {},
       "the value of 'SMP Partition 2 Start' is over range!"},
      {"overlapping the previous partition", {0x42, 0xD7, 0x78, 0x95}, 2,
       {{0, 1279, 1024}, {1270, 3071, 700}}, {},
       "the value of 'SMP Partition 2 Start' is over range!"},
      {"Length rounded up past the size", {0x42, 0x78}, 2, {{0, 1279, 1281}, {2048, 3071, 700}},
       {}, "the value of 'SMP Partition 1 Length' is over range!"},
      {"Length rounded up to the size", {0x42}, 2, {{0, 1279, 1279}, {2048, 3071, 700}}, {}, ""},
  };
  for (const auto& c : cases) {
    for (std::uint32_t id : c.ids) {
      SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(id));
      SchemeDriver driver;
      driver.Opts().scheme_id = id;
      driver.Opts().params = bbmtest::DeviceParams(kBlocks);
      SetSmp(driver.Host(), c.pages);
      // The keys past the count are there: the count alone bounds the walk.
      for (int n = static_cast<int>(c.pages.size()); n < 29; ++n) {
        const std::string base = "SMP Partition " + std::to_string(n + 1) + " ";
        // The filler partitions are valid ones, a single block each and 64 blocks apart: partition
        // 3 starts at page 12288, which is block 192. A count of 17 or 29 is then refused for the
        // count itself and not for a missing or overlapping partition.
        const std::uint32_t start = nanddev::kPagesPerBlock * 64 * (n + 1);
        driver.Host().SetSettingValue(base + "Start", start);
        driver.Host().SetSettingValue(base + "End", start + nanddev::kPagesPerBlock - 1);
        driver.Host().SetSettingValue(base + "Length", nanddev::kPagesPerBlock);
      }
      // SetSmp has already written the number of listed partitions, so the case's own count has to
      // overwrite it afterwards. The removals come last, or the case without a count would have
      // its key put back.
      driver.Host().SetSettingValue("SMP Partition Number", c.count);
      for (const auto& key : c.removed) driver.Host().RemoveSetting(key);
      driver.SetImage(PatternImage(1));
      const auto r = driver.SetUp();
      if (c.text.empty()) {
        EXPECT_FALSE(r.exception) << r.error.message;
      } else {
        EXPECT_TRUE(RaisedWith(r, 553, c.text, FileOf(id)));
        // A refused set-up must leave the selection as it was, with no batch sent and no change
        // waiting.
        EXPECT_TRUE(driver.Host().UpdateBatches().empty());
        EXPECT_EQ(driver.Host().PendingSelectionChanges(), 0u);
      }
      EXPECT_FALSE(driver.Destroy().exception);
    }
  }
}

TEST(SmpSettings, TheSpecialRangeMustBeEven) {
  // Both ends belong to the range, so 2 to 10 is nine blocks and 2 to 12 is eleven. An even Start
  // therefore needs an odd End, as in the 2 to 11 used further down. The raise comes from SetUp,
  // before any bad block is known.
  for (std::uint32_t last : {10u, 12u}) {
    SchemeDriver driver;
    driver.Opts().scheme_id = 0xD7;
    SetSmp(driver.Host(), kTwo);
    driver.Host().SetSettingValue("SWP: Special Range Start Block", 2);
    driver.Host().SetSettingValue("SWP: Special Range End Block", last);
    EXPECT_TRUE(RaisedWith(driver.SetUp(), 553,
                           "The special Range must have even number of blocks!",
                           "..\\BBMgr_SkipMPF_V21"));
    EXPECT_FALSE(driver.Destroy().exception);
  }
}

TEST(SmpLayout, EachPartitionsDataInItsGoodBlocks) {
  for (std::uint32_t id : {0x42u, 0xD7u}) {
    SCOPED_TRACE(id);
    Job job(id, kTwo);
    ASSERT_TRUE(job.Run({{}, {5, 6}}));
    std::vector<int> want(kBlocks, -1);
    Place(want, 0, 16);
    Place(want, 32, 43);
    for (int d : {0, 2, 3}) EXPECT_EQ(Layout(job.driver, d, kBlocks), want) << d;
    std::vector<int> shifted(kBlocks, -1);
    Place(shifted, 0, 5);
    // Logical 5 to 15 move up by two on DUT 1 and end in block 17, inside the reserve of partition
    // 1. The id 0xD7 gives the same result as 0x42, since no special range is set here and the
    // default one lies elsewhere.
    Place(shifted, 5, 16, 2);
    Place(shifted, 32, 43);
    EXPECT_EQ(Layout(job.driver, 1, kBlocks), shifted);
    // Verify compares exactly what was programmed.
    ASSERT_FALSE(job.driver.Verify().exception);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(job.driver.Verified(d), job.driver.Expected(d)) << d;
    for (std::uint32_t b = 0; b < nanddev::kBlocks; ++b) {
      // 700 pages round up to 11 blocks, 32 to 42. The selection goes by logical block: blocks 16
      // and 17 are not selected although DUT 1's shifted data is physically there.
      const bool data = b < 16 || (b >= 32 && b < 43);
      ASSERT_EQ(job.host().Published(1, b), data) << "block " << b;
    }
    EXPECT_EQ(job.host().PendingSelectionChanges(), 0u);
    EXPECT_EQ(job.Translate(25), std::vector<std::uint32_t>(4, mpftest::kNone));
    EXPECT_FALSE(job.driver.Destroy().exception);
    // Cutting the first three characters off the file name leaves the class name that the
    // destructor prints.
    EXPECT_NE(job.driver.DebugText().find(FileOf(id).substr(3) + ": dtor\n"), std::string::npos);
  }
}

TEST(SmpLayout, ShortOfGoodBlocksFailsThatSocketOnly) {
  Job job(0x42, kTwo);
  // 20 - 5 = 15 good blocks cannot hold the 16 of partition 1, so DUT 1, printed as DUT3, is
  // failed and gets nothing at all, not even the data of partition 2, which has no bad block.
  ASSERT_TRUE(job.Run({{}, {5, 6, 7, 8, 9}}));
  EXPECT_EQ(mpftest::CountLogged(job.host(), "Not enough blocks in partition 0 on DUT3 "), 1);
  EXPECT_EQ(job.host().FailedMask(), 0x2);
  EXPECT_TRUE(job.driver.Expected(1).empty());
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(SmpLayout, TheHostsStopAnswerEndsTheJob) {
  Job job(0x95, kTwo);
  ASSERT_FALSE(job.driver.SetUp().exception);
  // Six bad blocks leave 10 of partition 2's 16 for 11 of data. The log line names partition 1
  // because it counts from 0, and DUT4 because DUT 0 is printed as 4. The zero answer has to be
  // set before the phase that makes the report.
  job.driver.SetFactoryBad(0, {33, 34, 35, 36, 37, 38});
  job.host().AnswerZeroAtReport(1);
  EXPECT_TRUE(RaisedWith(job.driver.ReportBadBlocks(), 553,
                         "unexpected number or position of bad blocks see eventlog"));
  EXPECT_TRUE(mpftest::Logged(job.host(), "Not enough blocks in partition 1 on DUT4 "));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

// Special range 2 to 11 inside partition 1: logical blocks go in pairs of
// good blocks, a pair holding a bad block is passed over whole.
TEST(SmpLayout, V21PairsInTheSpecialRange) {
  // In the range, a bad block 6 or 7 costs the pair 6 and 7, so logical 6 goes to 8 even when
  // block 6 itself is good, and both being bad costs no more than one. Outside the range a bad
  // block costs only itself: with block 14 bad, logical 14 goes to 15. A pair begins wherever the
  // map has got to, not on an even block, so a bad block 1 shifts what follows by one and no more.
  const struct {
    const char* what;
    std::vector<std::uint32_t> bad;
    std::vector<std::uint32_t> map;  // logical 0 to 15 of DUT 1
  } cases[] = {
      {"none", {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"block 6", {6}, {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
      {"blocks 6 and 7: passed over once", {6, 7},
       {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
      {"block 7: the pair starts at the cursor", {7},
       {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
      {"block 1, before the range: pairs off the even blocks", {1},
       {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {"block 14, after the range", {14}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job(0xD7, kTwo);
    job.host().SetSettingValue("SWP: Special Range Start Block", 2);
    job.host().SetSettingValue("SWP: Special Range End Block", 11);
    ASSERT_TRUE(job.Run({{}, c.bad}));
    std::vector<int> want(kBlocks, -1);
    for (std::uint32_t l = 0; l < 16; ++l) {
      EXPECT_EQ(job.Translate(l)[1], c.map[l]) << "logical " << l;
      // The expected layout is the same map turned round, so one table checks both the translation
      // and what was really programmed. Partition 2 lies outside the special range and keeps its
      // place.
      want[c.map[l]] = static_cast<int>(l);
    }
    Place(want, 32, 43);
    EXPECT_EQ(Layout(job.driver, 1, kBlocks), want);
    // A lost pair takes two blocks, still within partition 1's reserve of four.
    EXPECT_EQ(job.host().FailedMask(), 0);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

// A bad block inside the range costs a pair: a reserve of one block then runs
// short although the count fits, and the socket fails once.
TEST(SmpLayout, V21PairsThatRunPastTheEndFailTheSocket) {
  // Length 19 leaves one spare block of 20. By count, one bad block still fits, as 19 good ones
  // remain, but the lost pair shifts the rest by two and the last logical block, 18, would go to
  // 20, past End 19. The shortage therefore shows only once the map is built.
  Job job(0xD7, {{0, 1279, 19 * nanddev::kPagesPerBlock}, {2048, 3071, 700}});
  job.host().SetSettingValue("SWP: Special Range Start Block", 2);
  job.host().SetSettingValue("SWP: Special Range End Block", 11);
  ASSERT_TRUE(job.Run({{}, {6}}));
  EXPECT_EQ(mpftest::CountLogged(job.host(), "Not enough blocks in partition 0 on DUT3 "), 1);
  EXPECT_EQ(job.host().FailedMask(), 0x2);
  EXPECT_FALSE(job.driver.Destroy().exception);
}

// The default range 509 to 3708 lies outside these partitions: no pairs.
TEST(SmpLayout, V21DefaultRangeOutsideThePartitions) {
  Job job(0xD7, kTwo);
  ASSERT_TRUE(job.Run({{}, {6}}));
  // Block 6 costs only itself here. If pairs applied, logical 6 would go to 8, not 7.
  EXPECT_EQ(job.Translate(6)[1], 7u);
  EXPECT_EQ(job.Translate(7)[1], 8u);
  EXPECT_FALSE(job.driver.Destroy().exception);
}

// 0x78: partition 1 = blocks 0 to 3, partition 2 = blocks 8 to 15; blocks 4
// to 7 stay selected and get nothing.
TEST(SmpLayout, BootCopiesFromTheWorkSpace) {
  for (const auto& [bad, copies] :
       std::vector<std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>>>{
           {{}, {0, 1, 2}}, {{1}, {0, 2, 3}}}) {
    SCOPED_TRACE(copies[1]);
    // Partition 1 has a Length of 256 pages, the whole of its four blocks, yet a bad block does
    // not fail it: just three good blocks are needed, one for each copy. On DUT 1 with block 1 bad
    // these are 0, 2 and 3.
    Job job(0x78, {{0, 255, 256}, {512, 1023, 512}}, 16);
    ASSERT_TRUE(job.Run({{}, bad}));
    for (int d = 0; d < 4; ++d) {
      const std::vector<std::uint32_t> at = d == 1 ? copies : std::vector<std::uint32_t>{0, 1, 2};
      // Physical blocks 0 to 7 are walked so that blocks 4 to 7, which stay selected without
      // belonging to a partition, are shown to get no data on any DUT.
      for (std::uint32_t phys = 0; phys < 8; ++phys) {
        const bool copy = std::find(at.begin(), at.end(), phys) != at.end();
        for (std::uint32_t page : {0u, 63u}) {
          const auto it = job.driver.Expected(d).find({phys, page});
          ASSERT_EQ(it != job.driver.Expected(d).end(), copy) << "DUT " << d << " block " << phys;
          if (copy) {
            // The three copies hold the pages of image block 0, whichever physical block they land
            // in, and not those of image blocks 1 and 2.
            EXPECT_EQ(it->second, PatternPage(0, page));
          }
        }
      }
      for (std::uint32_t b = 8; b < 16; ++b) {
        EXPECT_EQ(job.driver.LogicalAt(d, b), std::optional<std::uint32_t>(b));
        EXPECT_EQ(job.driver.Expected(d).at({b, 5}), PatternPage(b, 5));
      }
    }
    for (std::uint32_t b = 4; b < 8; ++b) EXPECT_TRUE(job.host().Published(1, b));
    // Block 3 is deselected even when DUT 1 has its third copy there. The selection counts logical
    // blocks, of which the copies use 0 to 2, and the map decides where they go.
    EXPECT_FALSE(job.host().Published(1, 3));
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(SmpLayout, BootCopiesNeedTheWorkSpaceAndTheImagesFirstBlock) {
  const std::uint32_t block_bytes = nanddev::kBlockBytes;
  {
    Job job(0x78, {{0, 255, 256}}, 16);
    // One byte less than a block is already too little, and SetUp raises before it changes the
    // selection. The size has to be set before SetUp, which makes the check.
    job.host().SetWorkSpaceSize(block_bytes - 1);
    EXPECT_TRUE(RaisedWith(job.driver.SetUp(), 545,
                           "Work Space not large enough, check Database !!!",
                           "..\\BBMgr_SkipMPF_OMAP"));
    EXPECT_TRUE(job.host().UpdateBatches().empty());
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
  {
    Job job(0x78, {{0, 255, 256}}, 0);
    // This replaces the image from the constructor with one that is a byte short of a block. The
    // work space is not the obstacle here, so the raise is the one for fetching the image's first
    // block. The last case below gives both exactly one block, which is enough.
    job.driver.SetImage(std::vector<std::uint8_t>(block_bytes - 1, 0x11));
    EXPECT_TRUE(RaisedWith(job.driver.SetUp(), 552, "ImageBufGet Failed", "..\\BBMgr_SkipMPF_OMAP"));
    EXPECT_TRUE(job.host().UpdateBatches().empty());
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
  {
    Job job(0x78, {{0, 255, 256}}, 0);
    job.host().SetWorkSpaceSize(block_bytes);
    job.driver.SetImage(std::vector<std::uint8_t>(block_bytes, 0x11));
    EXPECT_FALSE(job.driver.SetUp().exception);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

// 0x95 keeps partition 1's tail selected; where bad blocks push its last
// logical blocks past its End, they get no data, so partition 2's first
// blocks are programmed once, with partition 2's data.
TEST(SmpLayout, NoOmapTailThatMapsPastItsEndGetsNoData) {
  for (const auto& bad : std::vector<std::vector<std::uint32_t>>{{1}, {1, 2}}) {
    SCOPED_TRACE(bad.size());
    // Partition 1 is blocks 0 to 3 with two of data, partition 2 is blocks 4 to 7 and full. With
    // block 1 bad, logical 3 would land in block 4; with 1 and 2 bad, logical 2 and 3 would land
    // in 4 and 5. The three or two good blocks left still hold the two of data, so the socket
    // passes.
    Job job(0x95, {{0, 255, 128}, {256, 511, 256}}, 8);
    ASSERT_TRUE(job.Run({{}, bad}));
    EXPECT_TRUE(job.host().Published(1, 2));
    EXPECT_TRUE(job.host().Published(1, 3));
    std::vector<int> want0(kBlocks, -1);
    Place(want0, 0, 8);
    EXPECT_EQ(Layout(job.driver, 0, kBlocks), want0);
    const auto on1 = Layout(job.driver, 1, kBlocks);
    // If the tail's data followed its map, block 4 would be programmed twice, with two different
    // contents. Finding logical 4 to 7 here shows that partition 2 alone wrote these blocks.
    for (std::uint32_t b = 4; b < 8; ++b) EXPECT_EQ(on1[b], static_cast<int>(b));
    EXPECT_EQ(on1[0], 0);
    // Logical 1 is the first one behind the bad blocks, so it moves to block 2 with one of them
    // and to block 3 with two.
    EXPECT_EQ(on1[bad.size() + 1], 1);
    EXPECT_EQ(job.host().FailedMask(), 0);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(SmpLayout, SinglePartitionEdgeCases) {
  // Pages 0 to 63, Length 1: block 0 only, nothing of it deselected.
  Job job(0x42, {{0, 63, 1}}, 2);
  ASSERT_TRUE(job.Run());
  EXPECT_TRUE(job.host().Published(1, 0));
  EXPECT_FALSE(job.host().Published(1, 1));
  // The Length of one page still keeps the whole block: its last page, 63, is programmed as well.
  // Block 1 has image data but lies outside the partition, so it is deselected.
  EXPECT_EQ(job.driver.Expected(0).count({0, 63}), 1u);
  EXPECT_FALSE(job.driver.Destroy().exception);
  // 65 pages count as two blocks.
  Job two(0x42, {{0, 255, 65}}, 4);
  ASSERT_TRUE(two.Run());
  // 65 pages are one more than a block holds, so the count rounds up to two: block 1 stays
  // selected and block 2 is the first of the tail.
  EXPECT_TRUE(two.host().Published(1, 1));
  EXPECT_FALSE(two.host().Published(1, 2));
  EXPECT_FALSE(two.driver.Destroy().exception);
}

}  // namespace
