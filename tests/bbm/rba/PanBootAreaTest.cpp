// The PAN boot-area schemes (0x7F, 0xA9) on the scheme driver: the area of
// each geometry, the map of bad user blocks onto the spare blocks, the two
// limits and the sockets they fail, the translation's bound and the host's
// memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "RbaRef.h"

namespace {

using rbaref::Rig;
using rbaref::SameBytes;
using bbmtest::DeviceParams;
using bbmtest::PatternImage;
using bbmtest::PatternPage;
using Settings = std::vector<std::pair<std::string, std::uint32_t>>;

constexpr std::uint32_t kNoMap = 0x7F;
constexpr std::uint32_t kConfig = 0xA9;
constexpr const char* kNoMapFile = "..\\BBMgr_PAN_No_Map";
constexpr const char* kConfigFile = "..\\BBMgr_PAN_No_Map_Config";
// Read by 0xA9 only: the same setting at 33 is refused there and ignored by 0x7F.
constexpr const char* kAllowed = "# of Allowable Bad Blocks in Boot Area";

std::vector<std::uint32_t> Range(std::uint32_t first, std::uint32_t count) { return tblref::Range(first, count); }

// ---- The map ----

TEST(PanMap, BadUserBlocksTakeGoodSpareBlocksFromTheTop) {
  // The 512-block area is 480 user blocks and 32 spare ones. A bad user block takes the highest
  // spare block that is good and free: with 10, 20, 509 and 511 bad, 10 gets 510 and 20 steps past
  // 509 to 508. Bad spare blocks use up places but move nothing themselves.
  const struct {
    std::vector<std::uint32_t> bad;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> moved;  // logical, physical
  } cases[] = {
      {{}, {}},
      {{10, 20, 511}, {{10, 510}, {20, 509}}},
      {{10, 20, 509, 511}, {{10, 510}, {20, 508}}},
      {{479}, {{479, 511}}},
      // Spare blocks 480 to 510 bad: the only good one is 511.
      {tblref::Range(480, 31), {}},
  };
  for (std::uint32_t id : {kNoMap, kConfig}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(id) + ", " + std::to_string(c.bad.size()) + " bad");
      Rig rig(id, DeviceParams(512));
      ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
      ASSERT_FALSE(rig.Scan({{1, c.bad}}).exception);
      EXPECT_EQ(rig.host().FailedMask(), 0);
      // Every user block is checked, not just the moved ones, so that a move cannot disturb a
      // neighbour or another socket unnoticed.
      for (std::uint32_t b = 0; b < 480; ++b) {
        std::uint32_t want = b;
        for (const auto& [logical, physical] : c.moved) {
          if (logical == b) want = physical;
        }
        ASSERT_EQ(rig.Translate(b), (std::vector<std::uint32_t>{b, want, b, b})) << b;
      }
    }
  }
}

TEST(PanMap, The480BlocksOfTheUserPartAreProgrammed) {
  // An image of 21 blocks ends at block 20, so both bad user blocks, 10 and 20, carry data that
  // must turn up at 510 and 509.
  Rig rig(kNoMap, DeviceParams(21));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  rig.driver.SetImage(PatternImage(21));
  ASSERT_FALSE(rig.Scan({{2, {10, 20, 511}}}).exception);
  ASSERT_FALSE(rig.driver.Program().exception);
  for (std::uint32_t b = 0; b < 21; ++b) {
    const std::uint32_t phys = b == 10 ? 510 : b == 20 ? 509 : b;
    ASSERT_NE(rig.At(2, phys, 5), nullptr) << b;
    EXPECT_TRUE(SameBytes(*rig.At(2, phys, 5), PatternPage(b, 5)));
    EXPECT_EQ(rig.driver.LogicalAt(0, b), b);
  }
  // A null page means that nothing was written: the bad block itself stays untouched.
  EXPECT_EQ(rig.At(2, 10, 5), nullptr);

  // The host selects the whole device, and the scheme has to cut the selection back to the 480
  // user blocks, clearing the spare blocks along with everything above them.
  Rig full(kNoMap, DeviceParams(4096), {}, [](sim::SimHost& h) { h.SelectBlocks(1, 0, 4096, true); });
  ASSERT_FALSE(full.setup.exception) << full.setup.error.message;
  EXPECT_EQ(full.s()->NumBlocksProgGet(), 480u);
  EXPECT_EQ(full.s()->NumBlocksReadGet(), 480u);
  EXPECT_TRUE(full.host().Published(1, 479));
  for (std::uint32_t b = 480; b < 4096; ++b) ASSERT_FALSE(full.host().Published(1, b)) << b;
  EXPECT_EQ(full.host().PendingSelectionChanges(), 0u);
}

TEST(PanMap, TheAreaOfEachGeometry) {
  // Each geometry has its own area, and the first spare block follows the last programmed one
  // directly. The pair of selection checks below pins that border from both sides.
  const struct {
    std::uint32_t main_words, pages, programmed, spare_first;
  } cases[] = {{512, 32, 992, 992}, {2048, 64, 480, 480}, {4096, 64, 240, 240}};
  for (const auto& c : cases) {
    auto p = DeviceParams(4096);
    p.page_size = c.main_words;
    p.blk_pages = c.pages;
    Rig rig(kConfig, p, {}, [](sim::SimHost& h) { h.SelectBlocks(1, 0, 4096, true); });
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    EXPECT_EQ(rig.s()->NumBlocksProgGet(), c.programmed);
    EXPECT_TRUE(rig.host().Published(1, c.spare_first - 1));
    EXPECT_FALSE(rig.host().Published(1, c.spare_first));
  }
}

// ---- Limits ----

TEST(PanLimits, WhatFailsASocket) {
  // 0x7F counts bad blocks over the whole device, so 33 from block 1000 on fail the socket though
  // none lies in the area. 0xA9 counts only those below 512, spare blocks included: 41 from 1000
  // on pass, but 511 alone fails an allowance of 0. The count has to exceed the limit, 32 unless
  // the setting says otherwise; equal still passes.
  const struct {
    const char* name;
    std::uint32_t id;
    Settings settings;
    std::vector<std::uint32_t> bad;
    const char* line;  // null: the socket passes
  } cases[] = {
      {"NoMap32", kNoMap, {}, Range(1000, 32), nullptr},
      {"NoMap33Anywhere", kNoMap, {}, Range(1000, 33), "Too many bad blocks in SKT3 (33 bad blks)"},
      {"NoMap33InTheArea", kNoMap, {}, Range(100, 33), "Too many bad blocks in SKT3 (33 bad blks)"},
      {"Config32InTheArea", kConfig, {}, Range(100, 32), nullptr},
      {"Config33InTheArea", kConfig, {}, Range(100, 33), "Too many bad blocks in Boot Storage Area of SKT3 (33 bad blks)"},
      {"ConfigOutsideTheArea", kConfig, {}, Range(1000, 41), nullptr},
      {"Config2Of3", kConfig, {{kAllowed, 2}}, {5, 6, 7}, "Too many bad blocks in Boot Storage Area of SKT3 (3 bad blks)"},
      {"Config2Of2", kConfig, {{kAllowed, 2}}, {5, 6, 700}, nullptr},
      {"Config0", kConfig, {{kAllowed, 0}}, {511}, "Too many bad blocks in Boot Storage Area of SKT3 (1 bad blks)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.id, DeviceParams(512), c.settings);
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    // No exception ends the scan, whatever the socket's blocks.
    const auto r = rig.Scan({{1, c.bad}});
    ASSERT_FALSE(r.exception) << r.error.message;
    // Mask bits follow the DUT index while the lines number the sockets downward: DUT 1 is bit 0x2
    // and SKT3.
    EXPECT_EQ(rig.host().FailedMask(), c.line ? 0x2 : 0x0);
    if (c.line) {
      EXPECT_TRUE(rig.Logged(c.line));
      // The failed socket keeps every block where it is.
      for (std::uint32_t b : c.bad) {
        // Block numbers from 512 up would raise in the translation, and the map moves user blocks,
        // so the others are skipped.
        if (b < 480) {
          EXPECT_EQ(rig.Translate(b)[1], b);
        }
      }
    }
  }
}

TEST(PanLimits, AFailedSocketTakesPartAgainOnTheNextDevices) {
  Rig rig(kNoMap, DeviceParams(512));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  // Block 100 is bad in both sets. The first has 33 bad blocks and leaves it in place; the second
  // has one, and it must move to 511, which shows that no failure or map is carried over.
  for (const auto& set : {Range(100, 33), std::vector<std::uint32_t>{100}}) {
    rig.host().ResetSocketStates();
    rig.driver.SetFactoryBad(1, set);
    ASSERT_FALSE(rig.driver.ReportBadBlocks().exception);
    const bool failed = set.size() > 32;
    EXPECT_EQ(rig.host().FailedMask(), failed ? 0x2 : 0x0);
    EXPECT_EQ(rig.Translate(100)[1], failed ? 100u : 511u);
  }
}

TEST(PanLimits, AStopAnswerEndsTheScan) {
  // Two bad blocks against an allowance of 1 give a report. A zero answer turns what is otherwise
  // a failed socket into the end of the scan.
  Rig rig(kConfig, DeviceParams(512), {{kAllowed, 1}}, [](sim::SimHost& h) { h.AnswerZeroAtReport(1); });
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  EXPECT_TRUE(tblref::RaisedWith(rig.Scan({{0, {5, 6}}}), 553, "unexpected number or position of bad blocks see eventlog", ""));
}

TEST(PanLimits, AnAllowanceAboveTheSpareBlocksIsRefused) {
  // 32 is the number of spare blocks; a 33rd allowed bad block could have no replacement.
  Rig refused(kConfig, DeviceParams(512), {{kAllowed, 33}});
  EXPECT_TRUE(tblref::RaisedWith(refused.setup, 553, "the value of '# of Allowable Bad Blocks in Boot Area' is over range!",
                                 kConfigFile));
  EXPECT_TRUE(refused.Logged("the value of '# of Allowable Bad Blocks in Boot Area' is over range!"));
  Rig most(kConfig, DeviceParams(512), {{kAllowed, 32}});
  EXPECT_FALSE(most.setup.exception) << most.setup.error.message;
  // The other scheme has no such setting.
  Rig other(kNoMap, DeviceParams(512), {{kAllowed, 33}});
  EXPECT_FALSE(other.setup.exception) << other.setup.error.message;
}

// ---- Translation, geometry and memory ----

TEST(PanTranslation, ABlockPastTheAreaRaises40) {
  Rig rig(kNoMap, DeviceParams(512));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  std::uint32_t out[4] = {};
  // The bound is the whole area, not the user part: 511 is a spare block and still translates, and
  // 512 is the first to raise.
  for (std::uint32_t block : {511u, 512u, 0xFFFFFFFFu}) {
    const auto r = rig.host().Call(DEV_OP_NONE, [&] {
      rig.s()->BlockNumTranslate(block, out);
      return 0;
    });
    if (block == 511) {
      EXPECT_FALSE(r.exception);
    } else {
      EXPECT_TRUE(tblref::RaisedWith(r, 40, "", kNoMapFile)) << block;
    }
  }
}

TEST(PanGeometry, AnUnknownGeometryIsRefusedAtConstructionLeavingNothingBehind) {
  const struct {
    std::uint32_t id;
    std::uint16_t line;
    const char* file;
  } cases[] = {{kNoMap, 158, kNoMapFile}, {kConfig, 162, kConfigFile}};
  for (const auto& c : cases) {
    auto p = DeviceParams(512);
    p.page_size = 4096;
    p.blk_pages = 128;
    // The driver is used directly, without a Rig, because the construction fails and both the
    // missing scheme and the ledger check in Destroy are part of the test.
    bbmtest::SchemeDriver driver;
    driver.Opts().scheme_id = c.id;
    driver.Opts().params = p;
    const auto r = driver.SetUp();
    EXPECT_TRUE(bbmtest::Raised(r, 40, c.line, "Device with these parameters is not found in table", c.file));
    EXPECT_EQ(driver.Scheme(), nullptr);
    driver.Destroy();  // checks the pool and the host's ledger
  }
  // A device smaller than its boot area has no place for it either.
  auto p = DeviceParams(500);
  // This page geometry is known, but its area needs 512 blocks and the device has 500.
  p.dev_blocks = 500;
  Rig rig(kNoMap, p);
  EXPECT_TRUE(tblref::RaisedWith(rig.setup, 40, "Device with these parameters is not found in table", kNoMapFile));
}

TEST(PanMemory, EachRefusedMapLeavesNothingBehind) {
  for (std::uint32_t id : {kNoMap, kConfig}) {
    // Setup allocates four maps one after another; with the fifth allocation told to fail, nothing
    // fails and setup must succeed.
    for (std::uint32_t n = 1; n <= 5; ++n) {
      SCOPED_TRACE(std::to_string(id) + " allocation " + std::to_string(n));
      bbmtest::SchemeDriver driver;
      driver.Opts().scheme_id = id;
      driver.Opts().params = DeviceParams(512);
      driver.Host().FailNthAllocation(n);
      const auto r = driver.SetUp();
      if (n <= 4) {
        // The expected line is taken from the error itself, so code, text and file are checked but
        // the line is not.
        EXPECT_TRUE(bbmtest::Raised(r, 553, r.error.line, "No enough memory for the block maps",
                                    id == kNoMap ? kNoMapFile : kConfigFile));
        EXPECT_EQ(driver.Scheme(), nullptr);
      } else {
        EXPECT_FALSE(r.exception) << r.error.message;
      }
      driver.Destroy();
    }
  }
}

TEST(PanTraces, Destructors) {
  for (const auto& [id, text] : {std::pair{kNoMap, "BBMgrPAN_No_Map: dtor\n"}, std::pair{kConfig, "BBMgrPAN_No_Map_Config: dtor\n"}}) {
    Rig rig(id, DeviceParams(512));
    ASSERT_FALSE(rig.setup.exception);
    rig.driver.Destroy();
    EXPECT_NE(rig.driver.DebugText().find(text), std::string::npos);
  }
}

}  // namespace
