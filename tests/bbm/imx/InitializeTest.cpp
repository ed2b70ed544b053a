// Set-up of the four i.MX partition schemes on the scheme driver: each
// refusal with its text in the check order, the checks that keep the table
// partition at the top of the device, the selection each scheme leaves
// (published), the mark table each hands to the device algorithm, and the
// memory a refused set-up leaves.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ImxTestUtil.h"
#include "SchemeDriver.h"
#include "bbm/mpf/MpfTestUtil.h"
#include "frame/LM_Phapi.h"

namespace {

using imxtest::Job;
using mpftest::kNone;
using mpftest::Part;
using mpftest::RaisedWith;

// One partition scheme under test: the id that selects it in the driver's options, and the file
// text a refusal must carry. Layout turns top_length into partition 2, except for the linear
// scheme, whose layout is fixed.
struct Scheme {
  std::uint32_t id;
  const char* file;
  std::uint32_t top_length;  // the table partition's Length in the usual layout
};
// Main and mirror take one block each, so this layout's Length is 2, which lands on blocks 4094
// and 4095 because the tables are counted down from the End.
const Scheme kImx35{0xDC, "..\\BBMgr_GMPF_NFC_IMX35_BBT", 2};
const Scheme kImx25{0xFC, "..\\BBMgr_GMPF_NFC_IMX25_BBT", 4};
const Scheme kHamming{0xAD, "..\\BBMgr_GMPF_NFC_IMX_ECC_BBT", 4};
// The 0 is never read: Layout returns the two linear partitions before it looks at top_length.
const Scheme kLinear{0xA0, "..\\BBMgr_NFC_GMPF_LinBBT", 0};
const Scheme kAll[] = {kImx35, kImx25, kHamming, kLinear};

// The usual layout of each scheme: the table partition at the top, or for
// the linear scheme two partitions of 20 and 12 blocks.
std::vector<Part> Layout(const Scheme& s) {
  // The Lengths, 16 of 20 blocks and 8 of 12, leave spare blocks in both partitions, so the
  // selected data ends before the partition does: 0 to 15 and 20 to 27.
  if (s.id == 0xA0) return {{0, 19, 16}, {20, 31, 8}};
  return imxtest::TwoPartitions(s.top_length);
}

// Overwrites one key of partition n, counted from 1 as in the key names: n = 2 with "End" sets
// "QMP Partition 2 End". The Job constructor has already written the usual layout, so a change has
// to run after it and before SetUp.
void SetKey(sim::SimHost& host, int n, const char* what, std::uint32_t v) {
  host.SetSettingValue("QMP Partition " + std::to_string(n) + " " + what, v);
}

using Change = std::function<void(sim::SimHost&)>;

// Each row breaks a valid layout and names the text the listed schemes must raise. The other
// values of a row are picked so that the wanted check is the one that answers. Schemes that word
// the same refusal differently get rows of their own.
TEST(ImxInitialize, EachRefusalWithItsText) {
  const std::string kEnd = "Partition End Address exceeds device size.";
  const std::string kStartEnd = "Partition Start address exceeds end address.";
  const std::string kOverlap = "Partition overlap.";
  const std::string kNoneUsed = "No used partition: every 'QMP Partition N Start' is -1";
  const struct {
    const char* what;
    std::vector<Scheme> schemes;
    Change change;
    std::string text;
  } cases[] = {
      {"partition 3's keys missing", {kImx35, kImx25, kHamming, kLinear},
       [](sim::SimHost& h) {
         // The usual layouts use two partitions, yet the third one's keys must still exist. With
         // three keys gone, the text names Start, so Start is the first one missed.
         for (const char* k : {"Start", "End", "Length"}) h.RemoveSetting(std::string("QMP Partition 3 ") + k);
       },
       "Missing parameter: QMP Partition 3 Start"},
      {"partition 2 ends past the device", {kImx35, kImx25, kHamming, kLinear},
       [](sim::SimHost& h) { SetKey(h, 2, "End", 4096); }, kEnd},
      {"partition 1 starts after its end", {kImx35, kImx25, kHamming, kLinear},
       [](sim::SimHost& h) {
         SetKey(h, 1, "Start", 50);
         SetKey(h, 1, "End", 40);
         // A Length of 1 keeps the data small, so that the reversed addresses are what gets
         // refused and not the length.
         SetKey(h, 1, "Length", 1);
       },
       kStartEnd},
      {"partition 1 longer than its size", {kImx35, kHamming},
       [](sim::SimHost& h) { SetKey(h, 1, "Length", 101); }, "Partition length exceeds partition size."},
      {"partition 1 longer than its size", {kImx25}, [](sim::SimHost& h) { SetKey(h, 1, "Length", 101); },
       "Partition length exceeds part size."},
      {"partition 1 longer than its size", {kLinear}, [](sim::SimHost& h) { SetKey(h, 1, "Length", 21); },
       "Partition length exceeds partition size."},
      {"partition 2 unused before a used partition 3", {kImx35, kImx25, kHamming},
       [](sim::SimHost& h) {
         // Partition 3 takes over the valid place at the top, so the gap left by partition 2 is
         // the one thing wrong. These three schemes report it as an overlap; the linear scheme
         // accepts such a gap, as LayoutsThatPass shows.
         SetKey(h, 3, "Start", 4088);
         SetKey(h, 3, "End", 4095);
         SetKey(h, 3, "Length", 4);
         SetKey(h, 2, "Start", kNone);
         SetKey(h, 2, "End", kNone);
       },
       kOverlap},
      {"the linear scheme's partition 2 inside partition 1", {kLinear},
       [](sim::SimHost& h) { SetKey(h, 2, "Start", 15); }, kOverlap},
      {"no partition used", {kImx35, kImx25, kHamming, kLinear},
       [](sim::SimHost& h) {
         for (int n = 1; n <= 2; ++n) {
           SetKey(h, n, "Start", kNone);
           SetKey(h, n, "End", kNone);
         }
       },
       kNoneUsed},
      {"a used partition 2 without an End", {kImx35, kImx25, kHamming, kLinear},
       [](sim::SimHost& h) { SetKey(h, 2, "End", kNone); }, "the value of 'QMP Partition 2 End' is over range!"},
      {"the table partition below the top", {kImx35, kImx25, kHamming},
       [](sim::SimHost& h) {
         // Blocks 3990 to 4000 are a sound partition of 11 blocks that holds the usual Length. It
         // is refused because it does not end on block 4095.
         SetKey(h, 2, "Start", 3990);
         SetKey(h, 2, "End", 4000);
       },
       "the value of 'QMP Partition 2 End' is over range!"},
      {"one block for main and mirror", {kImx35}, [](sim::SimHost& h) { SetKey(h, 2, "Length", 1); },
       "the value of 'QMP Partition 2 Length' is over range!"},
      {"three blocks for four", {kImx25},
       [](sim::SimHost& h) {
         // Blocks 4093 to 4095 are three, one short of the four tables. Length drops to 2 so that
         // the length check passes and the check of Start is reached.
         SetKey(h, 2, "Start", 4093);
         SetKey(h, 2, "Length", 2);
       },
       "the value of 'QMP Partition 2 Start' is over range!"},
      {"\"BBT Enabled\" 2", {kImx35}, [](sim::SimHost& h) { h.SetSettingValue("BBT Enabled", 2); },
       "the value of 'BBT Enabled' is over range!"},
      {"a valid mark on the end entry", {kImx35, kHamming},
       [](sim::SimHost& h) {
         // Entry 63 closes the 64-entry mark table, so a mark there would overwrite the end. The
         // offset counts in these two schemes once the mark is declared valid, hence both
         // settings.
         h.SetSettingValue("Special BB Mark Valid", 1);
         h.SetSettingValue("Bad Block Marker Offset", 63);
       },
       "the value of 'Bad Block Marker Offset' is over range!"},
      {"a mark offset on the end entry", {kImx25},
       [](sim::SimHost& h) { h.SetSettingValue("Bad Block Marker Offset", 63); },
       "the value of 'Bad Block Marker Offset' is over range!"},
      {"the linear scheme's Start past the device", {kLinear},
       [](sim::SimHost& h) {
         // Start 5000 also lies after End 4095. The expected text shows that the linear scheme
         // tests Start against the device before it compares it with End.
         SetKey(h, 2, "Start", 5000);
         SetKey(h, 2, "End", 4095);
       },
       "Partition Start Address is invalid value."},
      {"the linear scheme's data past the device", {kLinear},
       [](sim::SimHost& h) {
         SetKey(h, 2, "Start", 4090);
         SetKey(h, 2, "End", 4095);
         // Seven blocks from 4090 reach block 4096, one past the device. They also exceed the
         // partition's six blocks, so the text shows that the device limit is tested first.
         SetKey(h, 2, "Length", 7);
       },
       "Partition Length is invalid value."},
      // The order: every End first (as the keys are read), then the End of a
      // used partition, then each partition's checks in turn.
      {"an End past the device before an earlier partition's checks", {kImx35, kLinear},
       [](sim::SimHost& h) {
         // This Length is too large in both layouts, 100 blocks and 20 blocks, yet partition 2's
         // End must be reported.
         SetKey(h, 1, "Length", 101);
         SetKey(h, 2, "End", 4096);
       },
       kEnd},
      {"a missing End before the layout checks", {kImx35, kImx25, kHamming, kLinear},
       [](sim::SimHost& h) {
         SetKey(h, 1, "Length", 101);
         SetKey(h, 2, "End", kNone);
       },
       "the value of 'QMP Partition 2 End' is over range!"},
      {"start after end before the length", {kImx35, kHamming},
       [](sim::SimHost& h) {
         // Blocks 100 to 99 make an empty partition, so a Length of 300 could not fit either. The
         // address order has to be reported first.
         SetKey(h, 1, "Start", 100);
         SetKey(h, 1, "End", 99);
         SetKey(h, 1, "Length", 300);
       },
       kStartEnd},
      {"the length before the overlap", {kImx35},
       [](sim::SimHost& h) {
         // Start 99 shares partition 1's last block, and blocks 99 to 4095 are 3997, fewer than
         // the Length of 4000. Both checks would refuse this, and the length has to win.
         SetKey(h, 2, "Start", 99);
         SetKey(h, 2, "Length", 4000);
       },
       "Partition length exceeds partition size."},
  };
  for (const auto& c : cases) {
    for (const Scheme& s : c.schemes) {
      SCOPED_TRACE(std::string(c.what) + " on " + s.file);
      // A fresh job for each scheme and row, so no setting or selection carries over from the case
      // before.
      Job job(s.id, Layout(s));
      c.change(job.host());
      // Counted after the change and before SetUp, so the comparison below covers the set-up
      // alone.
      const std::size_t batches = job.host().UpdateBatches().size();
      const auto r = job.SetUp();
      EXPECT_TRUE(RaisedWith(r, 553, c.text, s.file));
      // Nothing selected or deselected: the data selection is still the
      // image's.
      EXPECT_EQ(job.host().UpdateBatches().size(), batches);
      EXPECT_EQ(job.host().PendingSelectionChanges(), 0u);
      // Block 99 belongs to the image but lies past the 90 blocks of data, so a completed set-up
      // would have dropped it. Block 4095 is one that the table schemes would have added.
      EXPECT_TRUE(job.host().Selected(1, 99));
      EXPECT_FALSE(job.host().Selected(1, 4095));
      // Destroy has to work after a refused set-up too, when the scheme is only partly built.
      EXPECT_FALSE(job.driver.Destroy().exception);
    }
  }
}

// The accepted side of the limits above: most rows sit one step from a refused value, or repeat a
// refused layout under the setting or scheme that allows it.
TEST(ImxInitialize, LayoutsThatPass) {
  const struct {
    const char* what;
    std::vector<Scheme> schemes;
    Change change;
  } cases[] = {
      {"the table partition ends on the device's last block", {kImx35, kImx25, kHamming},
       [](sim::SimHost& h) { SetKey(h, 2, "End", 4095); }},
      {"\"BBT Enabled\" 1: the last partition anywhere", {kImx35},
       [](sim::SimHost& h) {
         // The same place below the top, and a Length of 1, are refused in the rows above. With
         // the value 1 the i.MX35 scheme places no tables, so neither limit applies.
         h.SetSettingValue("BBT Enabled", 1);
         SetKey(h, 2, "Start", 3990);
         SetKey(h, 2, "End", 4000);
         SetKey(h, 2, "Length", 1);
       }},
      {"four blocks for four", {kImx25}, [](sim::SimHost& h) { SetKey(h, 2, "Start", 4092); }},
      {"an unused partition between two used ones", {kLinear},
       [](sim::SimHost& h) {
         // Partition 3 begins after partition 1 ends at 19, so skipping the unused partition 2
         // leaves nothing that overlaps.
         SetKey(h, 3, "Start", 40);
         SetKey(h, 3, "End", 49);
         SetKey(h, 3, "Length", 2);
         SetKey(h, 2, "Start", kNone);
         SetKey(h, 2, "End", kNone);
       }},
      {"a valid mark on entry 62", {kImx35, kHamming},
       [](sim::SimHost& h) {
         h.SetSettingValue("Special BB Mark Valid", 1);
         // 62 is the last offset that leaves the end entry at 63 alone.
         h.SetSettingValue("Bad Block Marker Offset", 62);
       }},
      {"an offset without a valid mark", {kImx35, kHamming},
       [](sim::SimHost& h) { h.SetSettingValue("Bad Block Marker Offset", 63); }},
  };
  for (const auto& c : cases) {
    for (const Scheme& s : c.schemes) {
      SCOPED_TRACE(std::string(c.what) + " on " + s.file);
      Job job(s.id, Layout(s));
      c.change(job.host());
      const auto r = job.SetUp();
      EXPECT_FALSE(r.exception) << r.error.message;
      EXPECT_FALSE(job.driver.Destroy().exception);
    }
  }
}

// Both ends are included: Range(4092, 4095) holds four blocks. A first above last gives the empty
// set.
std::set<std::uint32_t> Range(std::uint32_t first, std::uint32_t last) {
  std::set<std::uint32_t> s;
  for (std::uint32_t b = first; b <= last; ++b) s.insert(b);
  return s;
}

TEST(ImxInitialize, EachSchemeSelectsItsDataAndTablesAndPublishesThem) {
  // The first set is taken by value and returned with the second added, so calls can be nested as
  // in the Hamming row.
  auto with = [](std::set<std::uint32_t> a, const std::set<std::uint32_t>& b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  const struct {
    const char* what;
    Scheme scheme;
    Change change;
    std::set<std::uint32_t> selected;
  } cases[] = {
      // Main and mirror from the End down.
      {"i.MX35 tables", kImx35, [](sim::SimHost&) {}, with(Range(0, 89), {4094, 4095})},
      {"i.MX35 without tables", kImx35, [](sim::SimHost& h) { h.SetSettingValue("BBT Enabled", 1); },
       with(Range(0, 89), {4088, 4089})},
      {"i.MX25: the four top blocks", kImx25, [](sim::SimHost&) {}, with(Range(0, 89), Range(4092, 4095))},
      {"Hamming: the data and the table block", kHamming, [](sim::SimHost&) {},
       with(Range(0, 89), with(Range(4088, 4091), {4095}))},
      {"linear: every partition's data", kLinear, [](sim::SimHost&) {}, with(Range(0, 15), Range(20, 27))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job(c.scheme.id, Layout(c.scheme));
    c.change(job.host());
    // Blocks the job selected itself are taken out.
    job.host().SelectBlocks(1, 100, 20, true);
    const auto r = job.SetUp();
    ASSERT_FALSE(r.exception) << r.error.message;
    std::set<std::uint32_t> published;
    // Walking the whole device and comparing complete sets catches a block published by mistake as
    // well as one left out.
    for (std::uint32_t b = 0; b < 4096; ++b) {
      if (job.host().Published(1, b)) published.insert(b);
    }
    EXPECT_EQ(published, c.selected);
    // Nothing may stay selected but unpublished, since the comparison above looks at published
    // blocks alone.
    EXPECT_EQ(job.host().PendingSelectionChanges(), 0u);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(ImxInitialize, EachSchemeHandsOutItsMarkTable) {
  // Builds the expected 64 codes: zeros, 15 at entry 63 when asked for, then the listed pairs,
  // which go in last and so win over both. The linear row passes false because its 15 sits at
  // entry 54.
  auto table = [](std::vector<std::pair<int, std::uint16_t>> set, bool end_at_63) {
    std::vector<std::uint16_t> t(64, 0);
    if (end_at_63) t[63] = 15;
    for (auto [i, c] : set) t[static_cast<std::size_t>(i)] = c;
    return t;
  };
  const struct {
    Scheme scheme;
    Change change;
    std::vector<std::uint16_t> want;
  } cases[] = {
      {kImx35, [](sim::SimHost& h) {
         h.SetSettingValue("Special BB Mark Valid", 1);
         h.SetSettingValue("Bad Block Marker Offset", 4);
       },
       table({{0, 3}, {4, 3}}, true)},
      {kHamming, [](sim::SimHost&) {}, table({{0, 3}}, true)},
      // The offset alone; "Special BB Mark Valid" is not read.
      {kImx25, [](sim::SimHost& h) { h.SetSettingValue("Bad Block Marker Offset", 4); }, table({{0, 3}, {4, 3}}, true)},
      {kLinear, [](sim::SimHost& h) { h.SetSettingValue("Bad Block Marker Offset", 4); },
       table({{0, 3}, {53, 3}, {54, 15}}, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scheme.file);
    Job job(c.scheme.id, Layout(c.scheme));
    c.change(job.host());
    ASSERT_FALSE(job.SetUp().exception);
    EXPECT_TRUE(job.scheme()->HasSpecialBBmark());
    const std::uint16_t* codes = job.scheme()->GetSpecialBBmark();
    ASSERT_NE(codes, nullptr);
    // Reads 64 entries through the scheme's pointer, so the table must be at least that long. The
    // copy is made before Destroy, while the scheme still exists.
    EXPECT_EQ(std::vector<std::uint16_t>(codes, codes + 64), c.want);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(ImxInitialize, AnotherBusWidthIsRefused) {
  const struct {
    Scheme scheme;
    // Compared with the raised text, so the two spellings must stay letter for letter as the
    // schemes give them.
    const char* text;
    // True for the linear scheme, which refuses the width in its constructor, so no scheme object
    // is left. The other three exist by then and refuse later in the set-up.
    bool at_construction;
  } cases[] = {
      {kImx35, "device data width specified nither 16 nor 8!?", false},
      {kHamming, "device data width specified nither 16 nor 8!?", false},
      {kImx25, "device data width specified niether 16 nor 8!?", false},
      {kLinear, "device data width specified niether 16 nor 8!?", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scheme.file);
    Job job(c.scheme.id, Layout(c.scheme));
    job.driver.Opts().params.bus_bits = 32;
    job.driver.Opts().params.page_size = 512;
    job.driver.Opts().params.spare_size = 16;
    const auto r = job.SetUp();
    EXPECT_TRUE(RaisedWith(r, 553, c.text, c.scheme.file));
    EXPECT_EQ(job.scheme() == nullptr, c.at_construction);
    if (c.at_construction) {
      // The pool and the host's memory are as before.
      EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), job.driver.PoolBlocksBefore());
      EXPECT_EQ(job.host().LiveAllocations(), 0u) << job.host().LeakReport();
    }
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(ImxInitialize, ARefusedAllocationEndsTheSetUpAndLeavesNothing) {
  const struct {
    Scheme scheme;
    // Counted from 1 in the order the set-up asks for memory. An allocation added or moved in a
    // scheme shifts which request a row refuses, and the expected text may then change with it.
    std::uint32_t nth;  // the refused MemAlloc of the set-up
    const char* text;
  } cases[] = {
      {kImx35, 1, "Malloc is not successful."},      // a page buffer
      {kImx35, 5, "Malloc is not successful."},      // the read-back bytes
      {kImx35, 6, "Malloc is not successful."},      // a map
      {kImx25, 9, "Malloc is not successful."},      // the last map
      {kHamming, 10, "No enough memory for the bad block mark table"},
      {kLinear, 2, "No Enough memory allocated\n"},  // after the constructor's mark table
      {kLinear, 1, "No enough memory for the bad block mark table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scheme.file) + " allocation " + std::to_string(c.nth));
    Job job(c.scheme.id, Layout(c.scheme));
    // Armed after the Job is built, so the count starts with the set-up's own requests, the linear
    // constructor's included.
    job.host().FailNthAllocation(c.nth);
    EXPECT_TRUE(RaisedWith(job.SetUp(), 553, c.text, c.scheme.file));
    // Destroy checks that the pool and the host's ledger are back.
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

}  // namespace
