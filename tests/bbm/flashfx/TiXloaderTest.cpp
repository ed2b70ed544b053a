// The TI X-Loader and FlashFX 3.0 scheme (0x8D) on the scheme driver: the
// two boot images skip-mapped in their partitions, the padding checks and
// their ranges, the file-system area's header and form-B entries, and the
// refused settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FfxTestUtil.h"

namespace {

using ffxtest::BmpRef;
using ffxtest::Geometry;
using ffxtest::Job;
using ffxtest::kBad;
using ffxtest::kCopy;
using ffxtest::kNone;

constexpr std::uint32_t kT = 4095;
constexpr std::uint32_t kImage = 210;  // image blocks: both boot images and some of the file system

// The file-system area's header with the defaults: F = 3931, R = 92, D = 3839.
BmpRef Ref(std::map<std::uint32_t, std::uint32_t> entries) {
  BmpRef r;
  r.block_bytes = 4 * 2048;
  r.data_blocks = 3839;
  r.reserve = 92;
  r.entries = std::move(entries);
  return r;
}

// The default layout with these moves (image block -> physical), the
// padding blocks (52, 109 to 164) left out.
std::map<std::uint32_t, std::uint32_t> Layout(const std::map<std::uint32_t, std::uint32_t>& moved = {}) {
  std::map<std::uint32_t, std::uint32_t> data;
  for (std::uint32_t b = 0; b < kImage; ++b) {
    if (b == 52 || (b >= 109 && b <= 164)) continue;
    const auto it = moved.find(b);
    data[it != moved.end() ? it->second : b] = b;
  }
  return data;
}

Job MakeJob() { return Job(0x8D, Geometry{}, kImage); }

TEST(TiLayout, BootImagesFileSystemAndHeader) {
  const struct {
    const char* what;
    std::vector<std::uint32_t> bad;  // on DUT 2
    std::map<std::uint32_t, std::uint32_t> moved;
    std::map<std::uint32_t, std::uint32_t> entries;
  } cases[] = {
      {"no bad block", {}, {}, {{0, kCopy}, {1, kCopy}}},
      {"block 10: image 1 moves up into its padding", {10},
       [] {
         std::map<std::uint32_t, std::uint32_t> m;
         for (std::uint32_t b = 10; b <= 51; ++b) m[b] = b + 1;
         return m;
       }(),
       {{0, kCopy}, {1, kCopy}}},
      {"the padding block 52", {52}, {}, {{0, kCopy}, {1, kCopy}}},
      {"a file-system block: form-B entry of 201 - 165", {201}, {{201, kT - 2}},
       {{0, kCopy}, {1, kCopy}, {2, 0x80000024u}}},
      {"a file-system block and the top block", {170, kT}, {{170, kT - 3}},
       {{0, kBad}, {1, kCopy}, {2, kCopy}, {3, ffxtest::OddParity(5, 31)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job = MakeJob();
    ASSERT_TRUE(job.Run({{}, {}, c.bad}));
    EXPECT_EQ(job.host().FailedMask(), 0) << job.Log();
    const bool top_bad = !c.bad.empty() && c.bad.back() == kT;
    job.ExpectDevice(2, Layout(c.moved), ffxtest::CopyBlocks(top_bad ? kT - 2 : kT - 1, Ref(c.entries), 4));
    job.ExpectDevice(0, Layout(), ffxtest::CopyBlocks(kT - 1, Ref({{0, kCopy}, {1, kCopy}}), 4));
    // Padding blocks map to block 0 and are not selected.
    EXPECT_EQ(job.Translate(52), (std::vector<std::uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(job.Translate(164), (std::vector<std::uint32_t>{0, 0, 0, 0}));
    EXPECT_FALSE(job.host().Selected(1, 52));
    EXPECT_FALSE(job.host().Selected(1, 109));
    EXPECT_TRUE(job.host().Selected(1, 108));
  }
  Job job = MakeJob();
  ASSERT_TRUE(job.Run({}, false));
  EXPECT_TRUE(job.Logged("1st ptn, start at blk #0, total #52 blks")) << job.Log();
  EXPECT_TRUE(job.Logged("2nd ptn, start at blk #53, total #56 blks")) << job.Log();
  EXPECT_TRUE(job.Logged("FFX ptn, start at blk #165")) << job.Log();
  EXPECT_FALSE(job.LoggedPart("Max user data size")) << job.Log();
  EXPECT_EQ(job.driver.Scheme()->NumBlocksProgGet(), 4018u);
  EXPECT_FALSE(job.driver.Scheme()->HasSpecialBBmark());
}

TEST(TiPadding, CountsOverEachImagesPartition) {
  const struct {
    const char* what;
    std::vector<std::uint32_t> bad;
    std::string line;  // "" passes
  } cases[] = {
      {"a second bad block in image 1", {10, 20},
       "There are too many bad blocks in Image 1 on the device need:2 blocks of padding on DUT2 "},
      {"image 2's first block and 56 more", [] {
         std::vector<std::uint32_t> v{53};
         for (std::uint32_t b = 109; b <= 164; ++b) v.push_back(b);
         return v;
       }(),
       "There are too many bad blocks in Image 2 on the device need:57 blocks of padding on DUT2 "},
      {"56 in image 2 and the first file-system block", [] {
         std::vector<std::uint32_t> v;
         for (std::uint32_t b = 109; b <= 165; ++b) v.push_back(b);
         return v;
       }(),
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job = MakeJob();
    ASSERT_TRUE(job.Run({{}, {}, c.bad}));
    EXPECT_EQ(job.Failed(2), !c.line.empty()) << job.Log();
    if (!c.line.empty()) {
      EXPECT_TRUE(job.LoggedLong(c.line)) << job.Log();
      EXPECT_TRUE(job.driver.Expected(2).empty());
    }
    EXPECT_EQ(job.host().Reports().size(), c.line.empty() ? 0u : 1u);
    job.ExpectDevice(1, Layout(), ffxtest::CopyBlocks(kT - 1, Ref({{0, kCopy}, {1, kCopy}}), 4));
  }
}

TEST(TiPadding, BlocksBeforeImage1MustStayBeforeIt) {
  const struct {
    std::vector<std::uint32_t> bad;
    bool fails;
  } cases[] = {{{3}, true}, {{7}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bad[0]);
    Job job = MakeJob();
    job.host().SetSettingValue("TI Parition: 1st Image Start Block", 5);
    job.host().SetSettingValue("TI Partition: 1st Image Code Size (blocks)", 46);
    ASSERT_TRUE(job.Run({{}, c.bad}));
    EXPECT_EQ(job.Failed(1), c.fails) << job.Log();
    EXPECT_EQ(job.Logged("There are too many bad blocks before Image 1 on DUT3 "), c.fails) << job.Log();
    if (!c.fails) {
      // Blocks 0 to 4 in place, image 1 from 5 past its bad block 7.
      EXPECT_EQ(job.Translate(4)[1], 4u);
      EXPECT_EQ(job.Translate(7)[1], 8u);
      EXPECT_EQ(job.Translate(50)[1], 51u);
      EXPECT_EQ(job.Translate(51)[1], 0u);  // padding
    }
  }
}

TEST(TiSettings, RefusedBeforeTheSelectionChanges) {
  const struct {
    std::vector<std::pair<std::string, std::uint32_t>> settings;
    std::uint32_t bad_max;  // the job's limit
    std::string text;
  } cases[] = {
      {{{"TI Partition: 2nd Image Start Block", 0}}, 80, "Image 1 followed by 2 then File System"},
      {{{"TI Partition: 2nd Image Start Block", 170}}, 80, "Image 1 followed by 2 then File System"},
      {{{"TI Partition: 1st Image Code Size (blocks)", 54}}, 80,
       "the value of 'TI Partition: 1st Image Code Size (blocks)' is over range!"},
      {{{"TI Partition: 2nd Image Code Size (blocks)", 113}}, 80,
       "the value of 'TI Partition: 2nd Image Code Size (blocks)' is over range!"},
      {{{"TI Partition: FS Image Start Block", 4016}}, 80,
       "the value of 'TI Partition: FS Image Start Block' is over range!"},
      {{}, 93, "the value of 'BB: max allowed' is over range!"},
      {{{"TI Partition: 1st Image Code Size (blocks)", 53}}, 92, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Geometry g;
    g.blk_bad_max = c.bad_max;
    Job job(0x8D, g, kImage);
    for (const auto& [key, value] : c.settings) job.host().SetSettingValue(key, value);
    const auto r = job.driver.SetUp();
    if (c.text.empty()) {
      EXPECT_FALSE(r.exception) << r.error.message;
      continue;
    }
    ASSERT_TRUE(r.exception);
    EXPECT_EQ(r.error.code, 553u);
    EXPECT_EQ(std::string(r.error.message), c.text);
    EXPECT_STREQ(r.error.file, "..\\BBMgr_TI_XL_FFX3");
    EXPECT_TRUE(job.host().UpdateBatches().empty());
    EXPECT_EQ(job.host().PendingSelectionChanges(), 0u);
    if (c.text.find("over range") != std::string::npos) {
      EXPECT_TRUE(job.Logged(c.text)) << job.Log();
    }
  }
}

TEST(TiMemory, MapsAndPagesAreChecked) {
  std::uint64_t calls = 0;
  {
    Job clean = MakeJob();
    const std::uint64_t before = clean.host().AllocationCalls();
    ASSERT_FALSE(clean.driver.SetUp().exception);
    calls = clean.host().AllocationCalls() - before;
  }
  ASSERT_EQ(calls, 13u);  // nine page buffers and four maps
  for (std::uint32_t n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    Job job = MakeJob();
    job.host().FailNthAllocation(n);
    const auto r = job.driver.SetUp();
    ASSERT_TRUE(r.exception);
    EXPECT_STREQ(r.error.message, "Malloc is not successful.");
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
  Job job = MakeJob();
  ASSERT_TRUE(job.Run({}, false));
  ASSERT_FALSE(job.driver.Destroy().exception);
  EXPECT_NE(job.driver.DebugText().find("BBMgr_TI_XL_FFX3: dtor\n"), std::string::npos);
}

}  // namespace
