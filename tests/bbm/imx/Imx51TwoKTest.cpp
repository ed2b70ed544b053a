// The i.MX51 skip scheme for 2048-byte pages (0xC5) on the scheme driver:
// the SMP partitions in bytes and their checks, the selection, the two
// top blocks mapped down past bad blocks, and each socket's main and
// mirror tables byte for byte against pages worked out in BootRef.h with
// the BCH reference, also for blocks from 2048 on and over two device sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "BootRef.h"
#include "ImxTestUtil.h"
#include "SchemeDriver.h"
#include "bbm/mpf/MpfTestUtil.h"
#include "frame/LM_Phapi.h"

namespace {

using bootref::Blocks;
using bootref::Page;
using imxtest::SamePage;
using mpftest::RaisedWith;

// Runs the i.MX51 2K-page skip scheme and compares its mapping, block selection and bad block
// tables with values worked out by hand or by bootref. SetUp reads the partitions in bytes, checks
// them and publishes the selection; the scan finds each socket's bad blocks; Program and Verify
// then place the data and the two tables. The main table goes with logical block 4095 and its
// mirror with 4094, both moved down past bad blocks. Tests of refusals stop at SetUp and also
// check that the selection was left alone.
constexpr const char* kFile = "..\\BBMgr_Skip_iMX51_2Kpage";
// 64 pages of 2048 bytes. Partition settings count main bytes only, while image offsets below use
// 2112 bytes a page, so the two units must not be mixed.
constexpr std::uint32_t B = 131072;  // bytes of main area a block
// Tells a removed setting apart from 0, which in the case table means that the number of parts is
// kept.
constexpr std::uint32_t kMissing = 0xFFFFFFFE;

// Blocks from to to_excl after `before`.
std::vector<std::uint32_t> Range(std::uint32_t from, std::uint32_t to_excl, std::vector<std::uint32_t> before = {}) {
  for (std::uint32_t b = from; b < to_excl; ++b) before.push_back(b);
  // The tests collect selected blocks in rising order, so the joined list must be sorted too.
  // Range(0, 12, Range(16, 25)) appends 0 to 11 after 16 to 24 and needs this step.
  std::sort(before.begin(), before.end());
  return before;
}

// One job with a default partition of 16 blocks, 12 of them data, leaving four to skip into. Tests
// may still change settings or parameters until SetUp, Scan or Run is called.
struct Job {
  bbmtest::SchemeDriver driver;
  // Partition 1: blocks 0 to 15 with 12 of data, in bytes.
  explicit Job(std::vector<mpftest::Part> bytes = {{0, 16 * B - 1, 12 * B}}) {
    driver.Opts().scheme_id = 0xC5;
    driver.Opts().blocks_per_range = 64;
    mpftest::SetSmp(host(), bytes);
    driver.SetImage(bbmtest::PatternImage(32));
    // The product is formed in 64 bits; 553648128 bytes, a full device with spare, still fits the
    // 32-bit size.
    host().SetImageServedSize(static_cast<std::uint32_t>(4096ull * 64 * 2112));
    // The image's two top blocks.
    std::vector<std::uint8_t> top;
    // Only the first 32 blocks and these two are filled with pattern data. The piece is placed at
    // its raw offset, so the image need not be held in memory at full device size.
    for (std::uint32_t b = 4094; b < 4096; ++b) {
      for (std::uint32_t p = 0; p < 64; ++p) {
        const Page page = bbmtest::PatternPage(b, p);
        top.insert(top.end(), page.begin(), page.end());
      }
    }
    host().AddImagePiece(4094ull * 64 * 2112, top);
  }
  sim::SimHost& host() { return driver.Host(); }
  bool Scan(const std::vector<Blocks>& bad = {}) { return mpftest::SetUpAndScan(driver, bad); }
  bool Run(const std::vector<Blocks>& bad = {}) { return mpftest::SetUpScanAndProgram(driver, bad); }
  Page At(int d, std::uint32_t block, std::uint32_t page) const { return bootref::At(driver.Expected(d), block, page); }
};

TEST(Imx51TwoK, TheTablesOfEachSocket) {
  // The lists cover several blocks in one table byte, no bad block, the first block of the table's
  // second half, and a bad block at the very place of the main table.
  const std::vector<Blocks> bad = {{4, 5, 6}, {}, {2048}, {9, 4095}};
  Job job;
  ASSERT_TRUE(job.Run(bad));
  EXPECT_EQ(job.host().FailedMask(), 0);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    const Blocks& b = bad[static_cast<std::size_t>(d)];
    // Block 4095 of socket 3 is bad, so its main table moves to 4094 and the mirror to 4093.
    const std::uint32_t main = d == 3 ? 4094 : 4095;
    EXPECT_TRUE(SamePage(job.At(d, main, 0), bootref::Imx51Table(true, b)));
    EXPECT_TRUE(SamePage(job.At(d, main - 1, 0), bootref::Imx51Table(false, b)));
    // Pages 1 and up of the table blocks are the image's.
    EXPECT_EQ(job.At(d, main, 1), bbmtest::PatternPage(4095, 1));
    // The rest of the mirror block comes from image block 4094 even where it was moved to 4093:
    // the mapping changes the place, not the source.
    EXPECT_EQ(job.At(d, main - 1, 63), bbmtest::PatternPage(4094, 63));
    // The data skipped around the bad blocks, nothing else programmed.
    std::set<std::uint32_t> blocks;
    for (const auto& [where, bytes] : job.driver.Expected(d)) blocks.insert(where.first);
    // 12 data blocks and the two table blocks make 14; a bad or unused block that was programmed
    // would raise the count.
    EXPECT_EQ(blocks.size(), 14u);
    EXPECT_TRUE(blocks.count(main) && blocks.count(main - 1));
  }
  // DUT 0: blocks 4, 5 and 6 in table byte 1; data 4 to 11 in 7 to 14.
  EXPECT_EQ(job.At(0, 4095, 0)[1], 0xC0);
  for (std::uint32_t l = 4; l < 12; ++l) EXPECT_EQ(job.driver.LogicalAt(0, l + 3), l);
  // DUT 2: block 2048 at raw 528, sector 1 coded; the rest as without it.
  const Page with_2048 = job.At(2, 4095, 0);
  const Page none = job.At(1, 4095, 0);
  // 2048 / 4 is table byte 512, which lies at raw 528 as 16 bytes are skipped; the lowest pair
  // cleared gives 0xFC.
  EXPECT_EQ(with_2048[528], 0xFC);
  // The first 528 bytes hold table bytes 0 to 511, the signature and the first code, none of which
  // may depend on a block from 2048 on.
  EXPECT_EQ(Page(with_2048.begin(), with_2048.begin() + 528), Page(none.begin(), none.begin() + 528));
  EXPECT_NE(Page(with_2048.begin() + 1048, with_2048.begin() + 1056), Page(8, 0xFF));
  // A socket without bad blocks: 0xFF table, the codes of an 0xFF sector.
  EXPECT_EQ(Page(none.begin() + 1048, none.begin() + 1056), Page(8, 0xFF));
  ASSERT_FALSE(job.driver.Verify().exception);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(job.driver.Verified(d), job.driver.Expected(d)) << d;
  EXPECT_FALSE(job.driver.Destroy().exception);
  EXPECT_NE(job.driver.DebugText().find("BBMgr_Skip_iMX51_2Kpage: dtor\n"), std::string::npos);
}

TEST(Imx51TwoK, EachDeviceSetHasOnlyItsOwnBadBlocks) {
  Job job;
  ASSERT_TRUE(job.Run({{4, 5, 6}, {100}}));
  EXPECT_TRUE(SamePage(job.At(0, 4095, 0), bootref::Imx51Table(true, {4, 5, 6})));
  // Stands for new devices in the sockets: DUT 0 now has no bad blocks and DUT 1 has others. The
  // scan in ReportBadBlocks must replace the old lists, not add to them.
  job.driver.SetFactoryBad(0, {});
  job.driver.SetFactoryBad(1, {200, 3000});
  ASSERT_FALSE(job.driver.ReportBadBlocks().exception);
  ASSERT_FALSE(job.driver.Verify().exception);
  // No Program ran for this set, so the pages are taken from Verified; Expected still holds those
  // of the first set.
  EXPECT_TRUE(SamePage(job.driver.Verified(0).at({4095, 0}), bootref::Imx51Table(true, {})));
  EXPECT_TRUE(SamePage(job.driver.Verified(0).at({4094, 0}), bootref::Imx51Table(false, {})));
  // Blocks 200 and 3000 fall in different halves of the table, so both codes depend on them.
  EXPECT_TRUE(SamePage(job.driver.Verified(1).at({4095, 0}), bootref::Imx51Table(true, {200, 3000})));
  // Block 4 was bad in the first set and skipped. Now it holds its own data again.
  EXPECT_EQ(job.driver.Verified(0).at({4, 0}), bbmtest::PatternPage(4, 0));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(Imx51TwoK, TheTwoTopBlocksMoveDownPastBadBlocks) {
  Job job;
  ASSERT_TRUE(job.Scan({{4095}, {4094}, {4093, 4095}, {}}));
  // Counting good blocks from the top, 4095 is the first and 4094 the second. With 4093 and 4095
  // bad, those are 4094 and 4092.
  EXPECT_EQ(mpftest::TranslateAll(job.driver, 4095), (std::vector<std::uint32_t>{4094, 4095, 4094, 4095}));
  EXPECT_EQ(mpftest::TranslateAll(job.driver, 4094), (std::vector<std::uint32_t>{4093, 4093, 4092, 4094}));
  // Below the allowance the classic skip, above it nothing.
  EXPECT_EQ(mpftest::TranslateAll(job.driver, 4015), (std::vector<std::uint32_t>{4015, 4015, 4015, 4015}));
  // 4016 is 80 blocks below the end of the device. From there up to the two table blocks a logical
  // block has no place, which the value 0xFFFFFFFF reports.
  EXPECT_EQ(mpftest::TranslateAll(job.driver, 4016)[3], 0xFFFFFFFFu);
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(Imx51TwoK, PartitionsInBytesRoundToBlocksAndSelectTheirData) {
  // A start rounds down to its block and a length rounds up: B + 5 is in block 1, and B + 1 bytes
  // need two blocks. Job selections before or between partitions are kept, as 16 to 19 and 3000
  // show, but those past the last partition are dropped.
  const struct {
    const char* what;
    std::vector<mpftest::Part> bytes;
    std::vector<std::uint32_t> selected;  // below 4094
  } cases[] = {
      {"end B - 1, length 1", {{0, B - 1, 1}}, {0}},
      {"length B + 1", {{0, 4 * B - 1, B + 1}}, {0, 1}},
      {"start inside a block", {{B + 5, 4 * B - 1, B}}, {1}},
      {"no partition", {}, {}},
      {"two partitions", {{0, 16 * B - 1, 12 * B}, {20 * B, 30 * B - 1, 5 * B}}, Range(0, 12, Range(16, 25))},
      {"data up to block 4013", {{4000 * B, 4016 * B - 1, 14 * B}}, Range(4000, 4014, {16, 17, 18, 19, 3000})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job(c.bytes);
    // Blocks 16 to 19 lie between the two partitions: the job's selection.
    job.host().SelectBlocks(1, 0, 4096, false);
    // Set before SetUp, so that the test can see which of the job's own choices survive it.
    job.host().SelectBlocks(1, 16, 4, true);
    job.host().SelectBlocks(1, 3000, 1, true);
    ASSERT_FALSE(job.driver.SetUp().exception);
    std::vector<std::uint32_t> selected;
    // The loop stops short of the two table blocks, which are selected in each case, even without
    // a partition, and are checked on their own below.
    for (std::uint32_t b = 0; b < 4094; ++b) {
      if (job.host().Published(1, b)) selected.push_back(b);
    }
    EXPECT_EQ(selected, c.selected);
    EXPECT_TRUE(job.host().Published(1, 4094));
    EXPECT_TRUE(job.host().Published(1, 4095));
    EXPECT_FALSE(job.host().UpdateBatches().empty());
    // Nothing may be left pending: the changes must have been published to the host, not just
    // made.
    EXPECT_EQ(job.host().PendingSelectionChanges(), 0u);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(Imx51TwoK, SettingsOutOfRangeAreRefusedBeforeTheSelectionChanges) {
  // Several cases sit one step past an accepted value. 15 blocks from 4000 reach 4014, where the
  // test above accepts 14; 16 * B + 1 bytes round up to 17 blocks in a partition of 16; and
  // 537001983 is the last byte of block 4096, one past the device's last block.
  const struct {
    const char* what;
    std::vector<mpftest::Part> bytes;
    std::uint32_t number;  // "SMP Partition Number"; kMissing: not given; 0: the parts' count
    std::string text;
  } cases[] = {
      {"17 partitions", {{0, B - 1, 1}}, 17, "the value of 'SMP Partition Number' is over range!"},
      {"no partition number", {}, kMissing, "Missing parameter: SMP Partition Number"},
      {"an End of 0xFFFFFFFF", {{0, 0xFFFFFFFF, 1}}, 0, "the value of 'SMP Partition 1 End' is over range!"},
      {"an End below one block", {{0, B - 2, 1}}, 0, "the value of 'SMP Partition 1 End' is over range!"},
      {"a Start past the End", {{2 * B, 2 * B - 1, 0}}, 0, "the value of 'SMP Partition 1 End' is over range!"},
      {"a Length of 17 blocks", {{0, 16 * B - 1, 17 * B}}, 0, "the value of 'SMP Partition 1 Length' is over range!"},
      {"a Length one byte over", {{0, 16 * B - 1, 16 * B + 1}}, 0,
       "the value of 'SMP Partition 1 Length' is over range!"},
      {"data up to block 4014", {{4000 * B, 4016 * B - 1, 15 * B}}, 0,
       "the value of 'SMP Partition 1 Length' is over range!"},
      {"end block 4096", {{0, 537001983, 1}}, 0, "Partition End Address exceeds device size."},
      {"partition 2 inside partition 1", {{0, 16 * B - 1, B}, {15 * B, 20 * B - 1, B}}, 0,
       "the value of 'SMP Partition 2 Start' is over range!"},
      {"partition 2 before partition 1", {{10 * B, 16 * B - 1, B}, {0, 5 * B - 1, B}}, 0,
       "the value of 'SMP Partition 2 Start' is over range!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job(c.bytes);
    if (c.number == kMissing) job.host().RemoveSetting("SMP Partition Number");
    // Only the count is raised to 17 while a single partition is given, so the refusal must come
    // from the count itself.
    if (c.number != kMissing && c.number != 0) job.host().SetSettingValue("SMP Partition Number", c.number);
    EXPECT_TRUE(RaisedWith(job.driver.SetUp(), 553, c.text, kFile));
    // An empty batch list and no pending change show that the checks are finished before the
    // selection is touched.
    EXPECT_TRUE(job.host().UpdateBatches().empty());
    EXPECT_EQ(job.host().PendingSelectionChanges(), 0u);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
  // An allowance that leaves no room for the two tables.
  for (std::uint32_t max : {4094u, 4095u}) {
    SCOPED_TRACE(max);
    Job job(std::vector<mpftest::Part>{});
    job.driver.Opts().params.blk_bad_max = max;
    const auto r = job.driver.SetUp();
    if (max == 4094) {
      EXPECT_FALSE(r.exception) << r.error.message;
    } else {
      EXPECT_TRUE(RaisedWith(r, 553, "the value of 'BB: max allowed' is over range!", kFile));
    }
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
  // A missing key of a partition in use.
  Job job;
  // The partition count still says one, so each of its keys is required, the length included.
  job.host().RemoveSetting("SMP Partition 1 Length");
  EXPECT_TRUE(RaisedWith(job.driver.SetUp(), 553, "Missing parameter: SMP Partition 1 Length", kFile));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(Imx51TwoK, GeometriesOtherThan2048Plus64AreRefused) {
  const struct {
    // The middle case has the right main size and differs only in its spare area, so both sizes
    // are checked, though the message mentions just the page size.
    std::uint32_t main_words, spare_words;
  } cases[] = {{4096, 224}, {2048, 128}, {512, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.main_words);
    SCOPED_TRACE(c.spare_words);
    Job job({{0, 1024 * 1024 - 1, 1}});
    job.driver.Opts().params.page_size = c.main_words;
    job.driver.Opts().params.spare_size = c.spare_words;
    // This refusal carries code 40 and no text; the reason goes to the debug output alone.
    EXPECT_TRUE(RaisedWith(job.driver.SetUp(), 40, "", kFile));
    EXPECT_NE(job.driver.DebugText().find("BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n"),
              std::string::npos);
    EXPECT_TRUE(job.host().UpdateBatches().empty());
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(Imx51TwoK, TheMarkOffsetIsTheSettingsValue) {
  // 70 is past the 64 spare bytes and 300 does not fit in one byte, yet both come back unchanged:
  // the value is neither checked nor cut. For 0 the setting is left untouched.
  for (std::uint32_t value : {0u, 5u, 70u, 300u}) {
    SCOPED_TRACE(value);
    Job job;
    if (value) job.host().SetSettingValue("Bad Block Marker Offset", value);
    ASSERT_FALSE(job.driver.SetUp().exception);
    EXPECT_EQ(job.driver.MarkOffset(), value);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(Imx51TwoK, ARefusedAllocationRaisesAndLeavesNothingBehind) {
  // Every allocation of set-up refused in turn: each refusal raises 553,
  // and the destructor gives back whatever was allocated before it.
  std::set<std::string> texts;
  // The refused allocation moves one further each round, on a new Job. The loop ends when SetUp
  // succeeds, which means it made fewer than n allocations; the bound of 40 stops a run in which
  // that never happens.
  for (std::uint32_t n = 1;; ++n) {
    SCOPED_TRACE(n);
    ASSERT_LT(n, 40u);
    Job job;
    job.host().FailNthAllocation(n);
    const auto r = job.driver.SetUp();
    // Destroy comes before the check for success, so the destructor runs after each partial set-up
    // as well as after the complete one.
    EXPECT_FALSE(job.driver.Destroy().exception);
    if (!r.exception) break;
    EXPECT_EQ(r.error.code, 553u);
    texts.insert(r.error.message);
  }
  // The refusals may carry different messages, so they are gathered in a set and only the presence
  // of this one is required.
  EXPECT_TRUE(texts.count("No Enough memory allocated\n"));
}

}  // namespace
