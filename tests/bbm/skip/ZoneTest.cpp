// The zone skips: 1000 logical blocks per zone of 1024 physical blocks
// (1001 in zone 0 for the first version), skipping inside the zone, and the
// per-zone bad-block limit.
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "SkipTestUtil.h"

namespace {

using skiptest::RaisedFrom;
using skiptest::Rig;

std::vector<std::uint32_t> Blocks(std::uint32_t first, std::uint32_t count) {
  std::vector<std::uint32_t> v(count);
  std::iota(v.begin(), v.end(), first);
  return v;
}

TEST(ZoneSkip, KnownAnswers) {
  const struct {
    const char* what;
    std::uint32_t id;
    std::vector<std::uint32_t> bad0;  // DUT 0
    std::uint32_t logical, want;
  } cases[] = {
      {"v1 block 0", 0x15, {}, 0, 0},
      {"v1 last of zone 0", 0x15, {}, 1000, 1000},
      {"v1 first of zone 1", 0x15, {}, 1001, 1024},
      {"v1 zone 1 ignores zone 0's bad block", 0x15, {5}, 1001, 1024},
      {"v1 zone 0 skips its own", 0x15, {5}, 1000, 1001},
      {"v1 first of zone 2", 0x15, {}, 2001, 2048},
      {"v1 last logical block", 0x15, {}, 4000, 4071},
      {"v1 inside zone 1", 0x15, {1024, 1025}, 1001, 1026},
      {"v1 inside zone 1, next", 0x15, {1024, 1025}, 1002, 1027},
      {"v2 last of zone 0", 0x36, {}, 999, 999},
      {"v2 first of zone 1", 0x36, {}, 1000, 1024},
      {"v2 zone 1 ignores zone 0's bad block", 0x36, {5}, 1000, 1024},
      {"v2 last of zone 1", 0x36, {}, 1999, 2023},
      {"v2 first of zone 3", 0x36, {}, 3000, 3072},
      {"v2 inside zone 1", 0x36, {1024, 1025}, 1000, 1026},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.id, {}, bbmtest::DeviceParams(5000));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    ASSERT_FALSE(rig.Scan({{0, c.bad0}}).exception);
    const auto out = rig.Translate(c.logical);
    EXPECT_EQ(out[0], c.want);
    // The other sockets have no bad block: the zone's start.
    const auto clean = Rig(c.id, {}, bbmtest::DeviceParams(5000)).Translate(c.logical);
    EXPECT_EQ(out[1], clean[0]);
  }
}

TEST(ZoneSkip, BlockCounts) {
  const struct {
    std::uint32_t id, img, want;
  } cases[] = {{0x15, 5000, 4001}, {0x36, 5000, 4000}, {0x15, 12, 12}, {0x36, 4000, 4000}};
  for (const auto& c : cases) {
    SCOPED_TRACE("scheme " + std::to_string(c.id) + ", image " + std::to_string(c.img));
    Rig rig(c.id, {}, bbmtest::DeviceParams(c.img));
    EXPECT_EQ(rig.s()->NumBlocksProgGet(), c.want);
    EXPECT_EQ(rig.s()->NumBlocksReadGet(), c.want);
  }
}

TEST(ZoneSkip, ZoneLimit) {
  const struct {
    const char* what;
    std::uint32_t id;
    std::vector<std::uint32_t> bad1;  // DUT 1
    const char* line;                 // null: passes
  } cases[] = {
      {"v1 22 in zone 2", 0x15, Blocks(2048, 22), nullptr},
      {"v1 23 in zone 2", 0x15, Blocks(2048, 23), "Too many bad blocks in DUT2 (Zone 2: 23 blks)"},
      {"v1 23 spread over zones 0 and 1", 0x15, Blocks(1010, 23), nullptr},
      {"v2 24 in zone 0", 0x36, Blocks(100, 24), nullptr},
      {"v2 25 in zone 0", 0x36, Blocks(100, 25), "Too many bad blocks in DUT2 (Zone 0: 25 blks)"},
      {"v2 25 in zone 3", 0x36, Blocks(3100, 25), "Too many bad blocks in DUT2 (Zone 3: 25 blks)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.id, {}, bbmtest::DeviceParams(5000));
    ASSERT_FALSE(rig.Scan({{1, c.bad1}}).exception);
    const auto& reports = rig.driver.Host().Reports();
    if (!c.line) {
      EXPECT_TRUE(reports.empty());
      EXPECT_EQ(rig.driver.Host().FailedMask(), 0);
      continue;
    }
    EXPECT_TRUE(rig.Logged(c.line));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mask, 0x2);
    EXPECT_EQ(reports[0].address, 0u);
    EXPECT_EQ(reports[0].expected, 1);
    EXPECT_EQ(rig.driver.Host().FailedMask(), 0x2);
  }
}

TEST(ZoneSkip, Version2WithoutTheLimitWouldProgramOneBlockTwice) {
  Rig rig(0x36, {}, bbmtest::DeviceParams(5000));
  ASSERT_FALSE(rig.Scan({{1, Blocks(100, 25)}}).exception);
  // Zone 0's last block would land on zone 1's first: the socket is out.
  std::uint32_t last[4] = {}, next[4] = {};
  ASSERT_FALSE(rig.Call([&] {
                    rig.s()->BlockNumTranslate(999, last);
                    rig.s()->BlockNumTranslate(1000, next);
                  })
                   .exception);
  EXPECT_EQ(last[1], 1024u);
  EXPECT_EQ(next[1], 1024u);
  EXPECT_EQ(rig.driver.Host().TakingPartMask() & 0x2, 0);
  EXPECT_EQ(last[0], 999u);
  EXPECT_EQ(next[0], 1024u);
}

TEST(ZoneSkip, AStopAnswerEndsTheScan) {
  for (std::uint32_t id : {0x15u, 0x36u}) {
    SCOPED_TRACE("scheme " + std::to_string(id));
    Rig rig(id, {}, bbmtest::DeviceParams(5000));
    rig.driver.Host().AnswerZeroAtReport(1);
    EXPECT_TRUE(RaisedFrom(rig.Scan({{3, Blocks(10, 30)}}), 553,
                           "unexpected number or position of bad blocks see eventlog", ""));
  }
}

TEST(ZoneSkip, PastTheDeviceRaises40) {
  // A last zone shorter than 1024 blocks is not checked: a bad block there
  // pushes its last logical block past the device.
  const struct {
    std::uint32_t id, logical;
    const char* file;
  } cases[] = {{0x15, 4404, "..\\BBMgr_1000_Logical_Block_Skip"},
               {0x36, 4403, "..\\BBMgr_2_1000_LogBlock_Skip"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto p = bbmtest::DeviceParams(5000, 80);
    p.dev_blocks = 4500;
    Rig rig(c.id, {}, p);
    ASSERT_EQ(rig.s()->NumBlocksProgGet(), c.logical + 1);
    EXPECT_EQ(rig.Translate(c.logical)[2], 4499u);
    ASSERT_FALSE(rig.Scan({{2, {4200}}}).exception);
    EXPECT_EQ(rig.driver.Host().FailedMask(), 0);
    std::uint32_t out[4] = {};
    EXPECT_TRUE(
        RaisedFrom(rig.Call([&] { rig.s()->BlockNumTranslate(c.logical, out); }), 40, "", c.file));
  }
}

TEST(ZoneSkip, SmallDevicesAreRefused) {
  for (std::uint32_t id : {0x15u, 0x36u}) {
    for (std::uint32_t blocks : {1023u, 512u}) {
      SCOPED_TRACE("scheme " + std::to_string(id) + ", " + std::to_string(blocks) + " blocks");
      auto p = bbmtest::DeviceParams(12);
      p.dev_blocks = blocks;
      Rig rig(id, {}, p);
      EXPECT_TRUE(RaisedFrom(
          rig.setup, 553, "Device does not contain the correct number of blocks for this method",
          id == 0x15 ? "..\\BBMgr_1000_Logical_Block_Skip" : "..\\BBMgr_2_1000_LogBlock_Skip"));
    }
    auto p = bbmtest::DeviceParams(12);
    p.dev_blocks = 1024;
    Rig rig(id, {}, p);
    EXPECT_FALSE(rig.setup.exception);
  }
}

TEST(ZoneSkip, Version1MarkOffsetSetting) {
  const struct {
    const char* what;
    bool present;
    std::uint32_t value, page_words;
    bool raises;
    std::uint32_t offset;
  } cases[] = {
      {"1 on 2048 words", true, 1, 2048, false, 53},
      {"1 on 4096 words", true, 1, 4096, true, 0},
      {"2", true, 2, 2048, false, 0},
      {"0", true, 0, 4096, false, 0},
      {"missing", false, 0, 2048, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = bbmtest::DeviceParams(12);
    p.page_size = c.page_words;
    std::vector<skiptest::Setting> settings;
    if (c.present) settings.push_back({"Bad Block Marker Offset", c.value});
    Rig rig(0x15, settings, p);
    if (c.raises) {
      EXPECT_TRUE(RaisedFrom(rig.setup, 553, "Invalid setting for \"BB Marker Offset\"",
                             "..\\BBMgr_1000_Logical_Block_Skip"));
      EXPECT_EQ(rig.s(), nullptr);
      continue;
    }
    ASSERT_FALSE(rig.setup.exception);
    EXPECT_EQ(rig.driver.MarkOffset(), c.offset);
  }
  // Version 2 does not read it.
  Rig v2(0x36, {{"Bad Block Marker Offset", 1}});
  EXPECT_EQ(v2.driver.MarkOffset(), 0u);
}

}  // namespace
