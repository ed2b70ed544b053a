// The classic translation of every skip variant: the same layout as
// BBMgr_Skip on each socket, both forms of the call, and the range error at
// the scheme's own source file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "SkipTestUtil.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/skip/BBMgr_SkipLayout.h"

namespace {

using skiptest::RaisedFrom;
using skiptest::Rig;
using skiptest::Setting;

using ThreeArg = std::function<void(BadBlockMgr*, std::uint32_t, std::uint32_t*, std::uint32_t)>;

// Wraps the three-argument BlockNumTranslate of class T, so that schemes with different bases can
// share one table and one calling form.
template <class T>
ThreeArg Slot45() {
  return [](BadBlockMgr* s, std::uint32_t l, std::uint32_t* out, std::uint32_t from) {
    T* t = dynamic_cast<T*>(s);
    // This ASSERT returns from the lambda only, not from the test. The caller then goes on with
    // whatever its output array already held, and the failure is still recorded.
    ASSERT_NE(t, nullptr);
    t->BlockNumTranslate(l, out, from);
  };
}

// One scheme with the settings it needs to be set up, and the base class through which its
// three-argument form is reached.
struct Variant {
  std::uint32_t id;
  // Not always the file of the scheme's own record: 0xFB and 0xD1 raise from BBMgr_Skip, because
  // the translation they use lives there.
  const char* file;  // where a translation past the device raises
  std::vector<Setting> settings;
  ThreeArg slot45;  // the three-argument form of the scheme's base
};

// Built on the first call and shared by all tests through the reference. 0x15 and 0x36 are not in
// it, so the tests below do not cover them.
const std::vector<Variant>& Variants() {
  static const std::vector<Variant> v = {
      {0x3C,
       "..\\BBMgr_Skip_BBMark",
       {{"Bad Block Marker Offset", 6}},
       Slot45<BBMgr_SkipLayout>()},
      {0xC0, "..\\BBMgr_Skip_Monahans_ECC", {}, Slot45<BBMgr_SkipLayout>()},
      {0x62, "..\\BBMgr_Skip_MLC", {}, Slot45<BBMgr_SkipLayout>()},
      {0x8A, "..\\BBMgr_Skip_MLC2", {}, Slot45<BBMgr_SkipLayout>()},
      {0xB0, "..\\BBMgr_Skip_MLC4", {}, Slot45<BBMgr_SkipLayout>()},
      {0xBA, "..\\BBMgr_Skip_MLC5", {}, Slot45<BBMgr_SkipLayout>()},
      {0x8B, "..\\BBMgr_Skip_MLC3", {}, Slot45<BBMgr_SkipLayout>()},
      {0xFB, "..\\BBMgr_Skip", {}, Slot45<BBMgr_Skip>()},
      {0xB5, "..\\BBMgr_Skip", {}, Slot45<BBMgr_Skip>()},
      {0x116, "..\\BBMgr_Skip", {}, Slot45<BBMgr_Skip>()},
      {0xD1, "..\\BBMgr_Skip", {}, Slot45<BBMgr_Skip>()},
      {0x17, "..\\BBMgr_Thales_Nav_Skip", {}, Slot45<BBMgr_SkipLayout>()},
      {0x96, "..\\BBMgr_Magellan_Nav_Skip", {}, Slot45<BBMgr_SkipLayout>()},
      {0x92, "..\\BBMgr_EMP_SDKR2A", {}, Slot45<BBMgr_SkipLayout>()},
      {0x58, "..\\BBMgr_Skip_Inventec", {}, Slot45<BBMgr_SkipLayout>()},
      {0x5E,
       "..\\BBMgr_Skip_RGB",
       {{"Required good block area: Start block", 100},
        {"Required good block area: Number of blocks", 2}},
       Slot45<BBMgr_SkipLayout>()},
      {0x6B, "..\\BBMgr_Skip_PRA", {{"Blocks of Private Area", 3000}}, Slot45<BBMgr_SkipLayout>()},
      {0xFE, "..\\BBMgr_Skip_with_Check_image_ECC", {}, Slot45<BBMgr_Skip>()},
  };
  return v;
}

// The id is printed in decimal, so 0x3C appears in a failure as scheme 60.
std::string Name(const Variant& v) { return "scheme " + std::to_string(v.id); }

// With 20, 21 and 23 bad, logical 20 lands on 22 and logical 21 on 24. A lower bound leaves out
// the bad blocks below it: with 20 and 21 bad and the bound at 21, logical 21 moves only to 22,
// and logical 20 stays at 20 although that block is bad.
TEST(SkipTranslation, EverySocketSkipsItsOwnListedBlocks) {
  const struct {
    const char* what;
    std::vector<std::uint32_t> dut1;  // DUT 2 lists 30
    std::uint32_t logical, from, want1;
  } cases[] = {
      {"below the bad blocks", {20, 21}, 19, 0, 19},
      {"two in a row", {20, 21}, 20, 0, 22},
      {"after a run", {20, 21, 23}, 21, 0, 24},
      {"lower bound inside the run", {20, 21}, 21, 21, 22},
      {"block 0 of a run below the lower bound", {20, 21}, 20, 21, 20},
      {"lower bound above the block", {25}, 20, 22, 20},
  };
  for (const auto& v : Variants()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(Name(v) + ": " + c.what);
      Rig rig(v.id, v.settings, bbmtest::DeviceParams(4000));
      ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
      ASSERT_FALSE(rig.Scan({{1, c.dut1}, {2, {30}}}).exception);
      // The two-argument form takes no lower bound, so only rows with bound 0 can be compared with
      // it.
      if (c.from == 0) {
        const auto out = rig.Translate(c.logical);
        EXPECT_EQ(out[0], c.logical);
        EXPECT_EQ(out[1], c.want1);
        // DUT 2 has its own bad block 30, above every logical block used here, so its numbers stay
        // unchanged. A list shared between sockets would show up in these checks.
        EXPECT_EQ(out[2], c.logical);
        EXPECT_EQ(out[3], c.logical);
      }
      if (v.slot45) {
        std::uint32_t out[4] = {};
        ASSERT_FALSE(rig.Call([&] { v.slot45(rig.s(), c.logical, out, c.from); }).exception);
        EXPECT_EQ(out[1], c.want1);
        EXPECT_EQ(out[0], c.logical);
      }
    }
  }
}

TEST(SkipTranslation, PastTheDeviceRaises40AtTheSchemesOwnFile) {
  for (const auto& v : Variants()) {
    SCOPED_TRACE(Name(v));
    Rig rig(v.id, v.settings, bbmtest::DeviceParams(4000, 80));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    ASSERT_FALSE(rig.Scan({{3, {4095}}}).exception);
    // The last logical block that still fits. With 4095 bad on DUT 3, the next one would need
    // physical block 4096, one past the end.
    EXPECT_EQ(rig.Translate(4094)[3], 4094u);
    std::uint32_t out[4] = {};
    auto r = rig.Call([&] { rig.s()->BlockNumTranslate(4095, out); });
    EXPECT_TRUE(RaisedFrom(r, 40, "", v.file));
    if (v.slot45) {
      // The raise failed every socket; the same sockets again, fresh.
      rig.driver.Host().ResetSocketStates();
      // Without the reset, DUT 3 would still count as failed and would give 4096 with no raise, as
      // ASocketOutOfTheJobEndsNothing shows.
      r = rig.Call([&] { v.slot45(rig.s(), 4095, out, 0); });
      EXPECT_TRUE(RaisedFrom(r, 40, "", v.file));
    }
  }
}

// The same overflow as in the test above, but on a socket that no longer takes part: it gets 4096
// and no error is raised, so the other sockets can carry on.
TEST(SkipTranslation, ASocketOutOfTheJobEndsNothing) {
  for (const auto& v : Variants()) {
    SCOPED_TRACE(Name(v));
    for (bool failed : {true, false}) {
      SCOPED_TRACE(failed ? "failed socket" : "socket not in the job");
      Rig rig(v.id, v.settings, bbmtest::DeviceParams(4000, 80));
      ASSERT_FALSE(rig.setup.exception);
      ASSERT_FALSE(rig.Scan({{3, {4095}}}).exception);
      // Both ways take out DUT 3 alone. Mask 0x8 reports a failure on its bit, and 0x07 leaves
      // only DUTs 0 to 2 in the job. The scan comes first, so that its bad block is already
      // listed.
      if (failed) {
        ASSERT_FALSE(
            rig.Call([&] { rig.driver.Host().MisCompareReport(READ, 0x8, 0, 1); }).exception);
      } else {
        rig.driver.Host().SetSocketsInJob(0x07);
      }
      const auto out = rig.Translate(4095);
      EXPECT_EQ(out[3], 4096u);
      EXPECT_EQ(out[0], 4095u);
    }
  }
}

TEST(SkipTranslation, BlockCountsAreTheClassicOnes) {
  // Of the variants, 0xD1 and 0x6B are left out here. Block0Only.BlockCounts holds the numbers for
  // 0xD1.
  const std::uint32_t ids[] = {0x3C, 0xC0,  0x62, 0x8A, 0xB0, 0xBA, 0x8B, 0xFB,
                               0xB5, 0x116, 0x17, 0x96, 0x92, 0x58, 0x5E, 0xFE};
  // The count is the image size, limited to 4096 less the bad-block allowance: 5000 with 20
  // allowed gives 4076, and an image of exactly 4076 passes unchanged. An allowance of 5000
  // exceeds the device, yet the image's 100 blocks must be kept and not drop to 0.
  const struct {
    std::uint32_t img, bad_max, want;
  } cases[] = {{12, 80, 12}, {5000, 20, 4076}, {4076, 20, 4076}, {100, 5000, 100}};
  for (const auto& v : Variants()) {
    if (std::find(std::begin(ids), std::end(ids), v.id) == std::end(ids)) continue;
    for (const auto& c : cases) {
      SCOPED_TRACE(Name(v) + ", image " + std::to_string(c.img));
      Rig rig(v.id, v.settings, bbmtest::DeviceParams(c.img, c.bad_max));
      ASSERT_NE(rig.s(), nullptr);
      EXPECT_EQ(rig.s()->NumBlocksProgGet(), c.want);
      EXPECT_EQ(rig.s()->NumBlocksReadGet(), c.want);
    }
  }
}

}  // namespace
