// The special bad-block mark tables of the skip variants: their codes per
// bus width and settings, the refused settings, the failed allocation, and
// that a table is built once and handed back to the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkipTestUtil.h"

namespace {

using skiptest::Codes;
using skiptest::RaisedFrom;
using skiptest::Rig;
using skiptest::SchemeDriver;
using skiptest::Setting;
using skiptest::TableOf;
using skiptest::Wide;

// The expected messages in RefusedSettingsAndBuses spell this name out again, so a rename must be
// made in both places.
constexpr const char* kOffset = "Bad Block Marker Offset";
constexpr const char* kMasks = "Bad Block Mark Masks";

// Wide() returns by value, so the changed spare size stays in this copy. Only the 16-bit rows of
// 0x58 and 0x5E use it.
BadBlockMgr::BB_SCHEME_PARAMS WideLargeSpare() {
  auto p = Wide();
  p.spare_size = 64;
  return p;
}

// Each row compares the whole table, because Codes fills every index that a row does not list with
// 0. With offset 3 on the 16-bit bus, entry 3 is not listed and so must be 0 although the setting
// names it, while offset 1 on the 8-bit bus must still hold 3 at entry 1.
TEST(MarkTables, CodesByBusAndSettings) {
  const struct {
    const char* what;
    std::uint32_t id;
    std::vector<Setting> settings;
    BadBlockMgr::BB_SCHEME_PARAMS params;
    // TableOf reads this many codes from a bare pointer that carries no length, so a number larger
    // than the real table would read past its end.
    std::size_t entries;
    // Index and code of the nonzero entries. Every row has 15 at index entries - 1, and the 0x92
    // rows have another 15 at index 6.
    std::vector<std::pair<std::size_t, std::uint16_t>> codes;
    // False for 0x58 and 0x5E even though they hand over a table too, so a table alone does not
    // imply the flag.
    bool special;
  } cases[] = {
      {"0x3C 8-bit, offset 2, masks 0",
       0x3C,
       {{kOffset, 2}, {kMasks, 0}},
       bbmtest::DeviceParams(12),
       32,
       {{0, 3}, {2, 3}, {5, 3}, {31, 15}},
       true},
      {"0x3C 8-bit, offset 0",
       0x3C,
       {{kOffset, 0}},
       bbmtest::DeviceParams(12),
       32,
       {{0, 3}, {5, 3}, {31, 15}},
       true},
      {"0x3C 8-bit, offset 1 survives the clearing of 1 to 4",
       0x3C,
       {{kOffset, 1}},
       bbmtest::DeviceParams(12),
       32,
       {{0, 3}, {1, 3}, {5, 3}, {31, 15}},
       true},
      {"0x3C 8-bit, offset 30, masks ignored",
       0x3C,
       {{kOffset, 30}, {kMasks, 7}},
       bbmtest::DeviceParams(12),
       32,
       {{0, 3}, {5, 3}, {30, 3}, {31, 15}},
       true},
      {"0x3C 16-bit, masks 0",
       0x3C,
       {{kOffset, 6}},
       Wide(),
       32,
       {{0, 1}, {5, 1}, {6, 1}, {31, 15}},
       true},
      {"0x3C 16-bit, masks 1",
       0x3C,
       {{kOffset, 6}, {kMasks, 1}},
       Wide(),
       32,
       {{0, 3}, {5, 3}, {6, 3}, {31, 15}},
       true},
      {"0x3C 16-bit, masks 2",
       0x3C,
       {{kOffset, 6}, {kMasks, 2}},
       Wide(),
       32,
       {{0, 5}, {5, 5}, {6, 5}, {31, 15}},
       true},
      {"0x3C 16-bit, offset 3 is cleared",
       0x3C,
       {{kOffset, 3}, {kMasks, 1}},
       Wide(),
       32,
       {{0, 3}, {5, 3}, {31, 15}},
       true},
      {"0x96 8-bit: byte 0 too",
       0x96,
       {},
       bbmtest::DeviceParams(12),
       64,
       {{0, 3}, {5, 3}, {63, 15}},
       true},
      {"0x92 8-bit",
       0x92,
       {},
       bbmtest::DeviceParams(12),
       9,
       {{0, 3}, {1, 3}, {5, 3}, {6, 15}, {8, 15}},
       true},
      {"0x92 16-bit", 0x92, {}, Wide(), 9, {{0, 3}, {1, 3}, {5, 3}, {6, 15}, {8, 15}}, true},
      {"0x58 8-bit",
       0x58,
       {},
       bbmtest::DeviceParams(12),
       64,
       {{5, 4}, {21, 4}, {37, 4}, {53, 4}, {63, 15}},
       false},
      {"0x58 16-bit", 0x58, {}, WideLargeSpare(), 64, {{0, 1}, {63, 15}}, false},
      {"0x5E 8-bit",
       0x5E,
       {{"Required good block area: Start block", 0},
        {"Required good block area: Number of blocks", 4}},
       bbmtest::DeviceParams(12),
       64,
       {{5, 3}, {63, 15}},
       false},
      {"0x5E 16-bit",
       0x5E,
       {{"Required good block area: Start block", 0},
        {"Required good block area: Number of blocks", 4}},
       WideLargeSpare(),
       64,
       {{0, 1}, {63, 15}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.id, c.settings, c.params);
    // An ASSERT leaves the whole test, so a refused set-up also ends the rows after it. Going on
    // would call methods on a scheme that may not be there.
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    // A null table comes back from TableOf as an empty vector, so it fails here on size and is
    // never dereferenced.
    EXPECT_EQ(TableOf(rig.s(), c.entries), Codes(c.entries, c.codes));
    EXPECT_EQ(rig.s()->HasSpecialBBmark(), c.special);
    // One table, given back when the scheme goes.
    EXPECT_EQ(rig.driver.Host().LiveAllocations(), 1u);
    // Destroyed by hand so that the count can be read while the host still lives. The destructor
    // of Rig skips its own Destroy once the driver has no scheme.
    rig.driver.Destroy();
    EXPECT_EQ(rig.driver.Host().LiveAllocations(), 0u);
  }
}

// Each row must be refused during SetUp with code 553. The offsets mark the upper limit: 30 is
// accepted in CodesByBusAndSettings, 31 would fall on the entry that holds 15, and 32 lies outside
// the 32 entries.
TEST(MarkTables, RefusedSettingsAndBuses) {
  auto bus32 = bbmtest::DeviceParams(12);
  bus32.bus_bits = 32;
  bus32.page_size = 512;
  bus32.spare_size = 16;
  // The message tells which check refused the row and the file tells which class raised it, which
  // matters because three schemes share the same bus width text.
  const struct {
    const char* what;
    std::uint32_t id;
    std::vector<Setting> settings;
    BadBlockMgr::BB_SCHEME_PARAMS params;
    const char* message;
    const char* file;
  } cases[] = {
      {"0x3C without the offset",
       0x3C,
       {},
       bbmtest::DeviceParams(12),
       "Missing parameter: Bad Block Marker Offset",
       "..\\BBMgr_Skip_BBMark"},
      {"0x3C offset 31 is the end entry",
       0x3C,
       {{kOffset, 31}},
       bbmtest::DeviceParams(12),
       "the value of 'Bad Block Marker Offset' is over range!",
       "..\\BBMgr_Skip_BBMark"},
      {"0x3C offset 32 is past the table",
       0x3C,
       {{kOffset, 32}},
       bbmtest::DeviceParams(12),
       "the value of 'Bad Block Marker Offset' is over range!",
       "..\\BBMgr_Skip_BBMark"},
      {"0x3C offset 0xFFFFFFFF",
       0x3C,
       {{kOffset, 0xFFFFFFFFu}},
       Wide(),
       "the value of 'Bad Block Marker Offset' is over range!",
       "..\\BBMgr_Skip_BBMark"},
      {"0x3C 16-bit, masks 3 examines nothing",
       0x3C,
       {{kOffset, 6}, {kMasks, 3}},
       Wide(),
       "the value of 'Bad Block Mark Masks' is over range!",
       "..\\BBMgr_Skip_BBMark"},
      {"0x3C 32-bit bus",
       0x3C,
       {{kOffset, 6}},
       bus32,
       "device data width specified niether 16 nor 8!?",
       "..\\BBMgr_Skip_BBMark"},
      {"0x96 16-bit",
       0x96,
       {},
       Wide(),
       "Only 8-bit devices are supported by this BBM",
       "..\\BBMgr_Magellan_Nav_Skip"},
      {"0x96 32-bit bus",
       0x96,
       {},
       bus32,
       "device data width specified niether 16 nor 8!?",
       "..\\BBMgr_Magellan_Nav_Skip"},
      {"0x92 32-bit bus",
       0x92,
       {},
       bus32,
       "device data width specified niether 16 nor 8!?",
       "..\\BBMgr_EMP_SDKR2A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The constructor of Rig only stores the result of SetUp and asserts nothing, so a refusal can
    // be examined afterwards.
    Rig rig(c.id, c.settings, c.params);
    // RaisedFrom hands the raised line number back as the expected one, so code, message and file
    // are compared but the line is not.
    EXPECT_TRUE(RaisedFrom(rig.setup, 553, c.message, c.file));
    // Destroy is called after a refused SetUp as well, and nothing may be left allocated on that
    // path either.
    rig.driver.Destroy();
    EXPECT_EQ(rig.driver.Host().LiveAllocations(), 0u);
  }
}

TEST(MarkTables, AFailedAllocationIsRefused) {
  // SchemeDriver is used directly because Rig runs SetUp in its constructor, which would leave no
  // moment to arm the failing allocation.
  for (std::uint32_t id : {0x3Cu, 0x96u, 0x92u, 0x58u, 0x5Eu}) {
    SCOPED_TRACE("scheme " + std::to_string(id));
    SchemeDriver driver;
    driver.Opts().scheme_id = id;
    // All settings are given to every scheme. Without the offset, 0x3C would be refused with the
    // same code 553 but for the missing parameter, and the allocation would not be what is tested.
    driver.Host().SetSettingValue(kOffset, 6);
    driver.Host().SetSettingValue("Required good block area: Start block", 0);
    driver.Host().SetSettingValue("Required good block area: Number of blocks", 4);
    // Must come before SetUp, since the first allocation made there is the one to fail.
    driver.Host().FailNthAllocation(1);
    EXPECT_TRUE(
        RaisedFrom(driver.SetUp(), 553, "No enough memory for the bad block mark table", ""));
    driver.Destroy();
    EXPECT_EQ(driver.Host().LiveAllocations(), 0u);
  }
}

TEST(MarkTables, BuiltOnceAcrossInitialize) {
  Rig rig(0x3C, {{kOffset, 7}});
  ASSERT_FALSE(rig.setup.exception);
  // Changed after the table exists. A rebuild in Initialize would move the code from entry 7 to
  // entry 9, and the comparison below would show it.
  rig.driver.Host().SetSettingValue(kOffset, 9);
  ASSERT_FALSE(rig.Call([&] { rig.s()->Initialize(); }).exception);
  EXPECT_EQ(TableOf(rig.s(), 32), Codes(32, {{0, 3}, {5, 3}, {7, 3}, {31, 15}}));
  // A second table built beside the first would make this 2, even if the codes still matched.
  EXPECT_EQ(rig.driver.Host().LiveAllocations(), 1u);
}

}  // namespace
