// Motorola NAND (0xAE) on the scheme driver: the table blocks and their
// places, the bad-block table and map with their codes and markers on both
// bus widths, the replacements, the special mark table, the selection and
// the host's memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "RbaRef.h"
#include "ReservedTablesRef.h"

namespace {

using rbaref::Bytes;
using rbaref::Rig;
using rbaref::SameBytes;
using bbmtest::DeviceParams;
using bbmtest::PatternImage;
using bbmtest::PatternPage;
using Settings = std::vector<std::pair<std::string, std::uint32_t>>;

constexpr const char* kFile = "..\\BBMgr_Motorola_NAND";
constexpr std::uint32_t kId = 0xAE;
// With 4096 image blocks the scheme programs 4016 logical blocks, so 4011 to 4015 are the last
// five. On a socket whose top blocks are good, logical 4011 + j lies in physical 4095 - j, which
// reverses the order: 4011 in 4095, 4015 in 4091.
constexpr std::uint32_t kNfi = 4011;  // logical; BBT0 4012, BBT1 4013, BBM0 4014, BBM1 4015
// Indexed by the same j as kNfi + j, so entry and table block must stay in step. Only page 0 of a
// table block is compared with a marker; later map pages are built with nullptr.
const char* const kMarkers[5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};

using rtref::MotorolaBbm;
using rtref::MotorolaBbt;

// Runs the shared sequence of image, scan and program, and hands back the same rig so that the
// caller can read its pages. The checks are EXPECT because googletest's ASSERT macros return
// without a value, which a function returning Rig& cannot do.
Rig& Programmed(Rig& rig, const std::vector<std::pair<int, std::vector<std::uint32_t>>>& bad) {
  rig.driver.Opts().blocks_per_range = 64;
  rig.driver.SetImage(PatternImage(12));
  EXPECT_FALSE(rig.Scan(bad).exception);
  const auto r = rig.driver.Program();
  EXPECT_FALSE(r.exception) << r.error.message;
  return rig;
}

// ---- Tables ----

TEST(MotorolaTables, NoBadBlock) {
  Rig rig(kId, DeviceParams(4096));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  Programmed(rig, {});
  EXPECT_EQ(rig.s()->NumBlocksProgGet(), 4016u);
  for (std::uint32_t j = 0; j < 5; ++j) {
    EXPECT_EQ(rig.Translate(kNfi + j), (std::vector<std::uint32_t>(4, 4095 - j))) << j;
    for (int d = 0; d < 4; ++d) {
      SCOPED_TRACE("table " + std::to_string(j) + " DUT " + std::to_string(d));
      const std::uint32_t phys = 4095 - j;
      // Tables 0 to 2 hold the bad-block table and 3 and 4 the map, so the first three blocks have
      // the same content and differ in their marker.
      const bool map = j >= 3;
      ASSERT_NE(rig.At(d, phys, 0), nullptr);
      EXPECT_TRUE(SameBytes(*rig.At(d, phys, 0), rtref::MotorolaPage(map ? MotorolaBbm(0, {}) : MotorolaBbt({}), 2112, false, kMarkers[j])));
      // The pages after the first must be written too, not left out: pages 1 to 4 of a map block
      // continue the map, and the rest, like pages 1 to 63 of the other three blocks, are 2112
      // bytes of 0xFF.
      for (std::uint32_t page = 1; page < 64; ++page) {
        const bool table = map && page < 5;
        const Bytes want = table ? rtref::MotorolaPage(MotorolaBbm(page, {}), 2112, false, nullptr) : Bytes(2112, 0xFF);
        ASSERT_NE(rig.At(d, phys, page), nullptr);
        ASSERT_TRUE(SameBytes(*rig.At(d, phys, page), want)) << page;
      }
    }
  }
}

TEST(MotorolaTables, BadBlocks10And4095) {
  Rig rig(kId, DeviceParams(4096));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  Programmed(rig, {{1, {10, 4095}}});
  const Bytes bbt = rtref::MotorolaPage(MotorolaBbt({10, 4095}), 2112, false, nullptr);
  // Literally: block 10 is bits 4 and 5 of byte 2, block 4095 bits 6 and 7 of byte 1023.
  EXPECT_EQ(bbt[2], 0xCF);
  EXPECT_EQ(bbt[1023], 0x3F);
  // Bad block 4095 pushes the whole row down by one on DUT 1, giving 4094 to 4090, so the table
  // pages of that socket are looked up from 4094 below.
  for (std::uint32_t j = 0; j < 5; ++j) EXPECT_EQ(rig.Translate(kNfi + j)[1], 4094 - j) << j;
  EXPECT_EQ(rig.Translate(10), (std::vector<std::uint32_t>{10, 4011, 10, 10}));
  for (std::uint32_t j = 0; j < 3; ++j) {
    ASSERT_NE(rig.At(1, 4094 - j, 0), nullptr);
    EXPECT_TRUE(SameBytes(*rig.At(1, 4094 - j, 0), rtref::MotorolaPage(MotorolaBbt({10, 4095}), 2112, false, kMarkers[j])));
  }
  for (std::uint32_t j = 3; j < 5; ++j) {
    const Bytes& p0 = *rig.At(1, 4094 - j, 0);
    // Block 10 has the one map entry; 4095 is bad too but lies past the 4016 programmed blocks and
    // gets none. An entry is the replacement's distance from 4011, here 0.
    EXPECT_TRUE(SameBytes(p0, rtref::MotorolaPage(MotorolaBbm(0, {{10, 0}}), 2112, false, kMarkers[j])));
    // Entries are two bytes each from the start of the page, so block 10 sits at bytes 20 and 21.
    EXPECT_EQ(p0[20], 0x00);
    EXPECT_EQ(p0[21], 0x00);
  }
  ASSERT_NE(rig.At(1, 4011, 3), nullptr);
  EXPECT_TRUE(SameBytes(*rig.At(1, 4011, 3), PatternPage(10, 3)));
  // The other sockets' tables are their own.
  EXPECT_TRUE(SameBytes(*rig.At(0, 4095, 0), rtref::MotorolaPage(MotorolaBbt({}), 2112, false, kMarkers[0])));
}

TEST(MotorolaTables, ReplacementsCountUpwardPastListedCandidates) {
  // DUT 2's bad blocks and the moves they must cause. The search starts at 4011 and goes up,
  // stepping over bad candidates: with 5, 7, 4011 and 4013 bad, 5 gets 4012 and 7 gets 4014. A bad
  // candidate has no entry of its own, so 4011 alone moves nothing.
  const struct {
    std::vector<std::uint32_t> bad;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> moved;
  } cases[] = {
      {{4011}, {}},
      {{5, 4011}, {{5, 4012}}},
      {{5, 7, 4011, 4013}, {{5, 4012}, {7, 4014}}},
      {{3, 4, 6}, {{3, 4011}, {4, 4012}, {6, 4013}}},
  };
  for (const auto& c : cases) {
    Rig rig(kId, DeviceParams(4096));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    Programmed(rig, {{2, c.bad}});
    std::vector<std::pair<std::uint32_t, std::uint16_t>> entries;
    for (const auto& [b, r] : c.moved) {
      EXPECT_EQ(rig.Translate(b)[2], r) << b;
      // The map stores the offset, not the block number: 4012 becomes 1 and 4014 becomes 3.
      entries.emplace_back(b, static_cast<std::uint16_t>(r - 4011));
    }
    ASSERT_NE(rig.At(2, 4092, 0), nullptr);
    EXPECT_TRUE(SameBytes(*rig.At(2, 4092, 0), rtref::MotorolaPage(MotorolaBbm(0, entries), 2112, false, kMarkers[3])));
  }
}

TEST(MotorolaTables, SixteenBitBus) {
  Rig rig(kId, rbaref::WideParams(4096));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  rig.driver.Opts().blocks_per_range = 64;
  ASSERT_FALSE(rig.Scan({{0, {10, 4095}}}).exception);
  ASSERT_FALSE(rig.driver.Program().exception);
  // The BBT in bus words: block 10 in word 1 (bits 4 and 5 of its low byte).
  const Bytes bbt = MotorolaBbt({10, 4095}, 2048, true);
  // On the wide bus the two bytes of a word change places: the byte at 2 on the 8-bit bus is at 3
  // here, and the one at 1023 is at 1022, with the same values.
  EXPECT_EQ(bbt[3], 0xCF);
  EXPECT_EQ(bbt[1022], 0x3F);
  EXPECT_TRUE(SameBytes(*rig.At(0, 4094, 0), rtref::MotorolaPage(bbt, 2112, true, kMarkers[0])));
  EXPECT_TRUE(SameBytes(*rig.At(0, 4091, 0), rtref::MotorolaPage(MotorolaBbm(0, {{10, 0}}, true), 2112, true, kMarkers[3])));
  EXPECT_TRUE(SameBytes(*rig.At(0, 4091, 4), rtref::MotorolaPage(MotorolaBbm(4, {}, true), 2112, true, nullptr)));
}

TEST(MotorolaTables, SelectionAfterTheScan) {
  Rig rig(kId, DeviceParams(4096), {}, [](sim::SimHost& h) {
    h.SelectBlocks(1, 0, 12, true);
    h.SelectBlocks(1, 4016, 80, true);
  });
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  ASSERT_FALSE(rig.Scan({}).exception);
  EXPECT_EQ(rig.host().PendingSelectionChanges(), 0u);
  for (std::uint32_t b = 4011; b < 4016; ++b) EXPECT_TRUE(rig.host().Published(1, b)) << b;
  for (std::uint32_t b = 4016; b < 4096; ++b) {
    EXPECT_FALSE(rig.host().Published(1, b)) << b;
    EXPECT_TRUE(rig.host().Published(0, b)) << b;
  }
  EXPECT_TRUE(rig.host().Published(1, 11));
}

TEST(MotorolaTables, BaseFailuresSelectNothing) {
  // Bad block 0 causes a report, and the host's zero answer to it ends the scan. The table blocks
  // must not be selected by then, and no selection change may be left queued.
  Rig rig(kId, DeviceParams(4096), {}, [](sim::SimHost& h) { h.AnswerZeroAtReport(1); });
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  EXPECT_TRUE(tblref::RaisedWith(rig.Scan({{0, {0}}}), 553, "unexpected number or position of bad blocks see eventlog", ""));
  EXPECT_FALSE(rig.host().Published(1, 4011));
  EXPECT_EQ(rig.host().PendingSelectionChanges(), 0u);
}

TEST(MotorolaTables, LargerDevicesAndOtherPagesAreRefusedWhenTheTablesAreBuilt) {
  // Device and image grow together because an image larger than the device is already refused at
  // setup, and this check is only reached in the scan. 8193 blocks is one too many, 8192 the most
  // that passes.
  auto large = DeviceParams(8193);
  large.dev_blocks = 8193;
  Rig big(kId, large);
  ASSERT_FALSE(big.setup.exception) << big.setup.error.message;
  EXPECT_TRUE(bbmtest::Raised(big.Scan({}), 553, 766, "BBM table is larger than one block", kFile));
  auto most = DeviceParams(8192);
  most.dev_blocks = 8192;
  Rig fits(kId, most);
  ASSERT_FALSE(fits.setup.exception) << fits.setup.error.message;
  EXPECT_FALSE(fits.Scan({}).exception);
  // A 16-byte spare area has no room for the codes at 40.
  auto small = DeviceParams(4096);
  small.page_size = 512;
  small.spare_size = 16;
  small.blk_pages = 32;
  Rig rig(kId, small);
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  EXPECT_TRUE(tblref::RaisedWith(rig.Scan({}), 552, "Page layout not supported for the table pages", kFile));
}

// ---- The special mark table ----

TEST(MotorolaMarks, TheTableOfEachBusAndSetting) {
  auto wide_small = rbaref::WideParams(4096);
  wide_small.page_size = 256;
  wide_small.spare_size = 8;
  wide_small.blk_pages = 32;
  auto small = DeviceParams(4096);
  small.page_size = 512;
  small.spare_size = 16;
  small.blk_pages = 32;
  // Each row lists the nonzero entries expected in the 64-entry table. Entry 0 is marked
  // throughout and entry 5 is added for small pages; an offset setting adds one more, provided
  // that 'Special BB Mark Valid' is 1. The code is 3 on the 8-bit bus; on the 16-bit bus it is 1,
  // or 3 or 5 when 'Bad Block Mark Masks' is 1 or 2.
  const struct {
    const char* name;
    BadBlockMgr::BB_SCHEME_PARAMS params;
    Settings settings;
    std::vector<std::pair<int, std::uint16_t>> marks;  // besides 15 at 63
  } cases[] = {
      {"8Bit", DeviceParams(4096), {}, {{0, 3}}},
      {"8BitSmallPages", small, {}, {{0, 3}, {5, 3}}},
      {"8BitOffset2", DeviceParams(4096), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 2}}, {{0, 3}, {2, 3}}},
      {"8BitOffsetNotValid", DeviceParams(4096), {{"Bad Block Marker Offset", 2}}, {{0, 3}}},
      {"8BitOffset62", DeviceParams(4096), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 62}}, {{0, 3}, {62, 3}}},
      {"16Bit", rbaref::WideParams(4096), {}, {{0, 1}}},
      {"16BitSmallPages", wide_small, {}, {{0, 1}, {5, 1}}},
      {"16BitMasks0", rbaref::WideParams(4096), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 4}}, {{0, 1}, {4, 1}}},
      {"16BitMasks1", rbaref::WideParams(4096),
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 4}, {"Bad Block Mark Masks", 1}},
       {{0, 3}, {4, 3}}},
      {"16BitMasks2", rbaref::WideParams(4096),
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 4}, {"Bad Block Mark Masks", 2}},
       {{0, 5}, {4, 5}}},
      {"16BitSmallMasks1", wide_small,
       {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 3}, {"Bad Block Mark Masks", 1}},
       {{0, 3}, {3, 3}, {5, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(kId, c.params, c.settings);
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    EXPECT_TRUE(rig.s()->HasSpecialBBmark());
    const std::uint16_t* t = rig.s()->GetSpecialBBmark();
    ASSERT_NE(t, nullptr);
    std::vector<std::uint16_t> want(64, 0);
    want[63] = 15;
    for (const auto& [i, code] : c.marks) want[i] = code;
    EXPECT_EQ(std::vector<std::uint16_t>(t, t + 64), want);
  }
}

TEST(MotorolaMarks, AnOffsetOutsideTheTableIsRefused) {
  // Entry 63 is taken by the closing 15, so 62 is the largest offset accepted and 63 is refused
  // along with 64. 0xFFFFFFFF would slip through a signed comparison.
  for (std::uint32_t offset : {63u, 64u, 0xFFFFFFFFu}) {
    Rig rig(kId, DeviceParams(4096), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", offset}});
    EXPECT_TRUE(tblref::RaisedWith(rig.setup, 553, "the value of 'Bad Block Marker Offset' is over range!", kFile)) << offset;
    EXPECT_TRUE(rig.Logged("the value of 'Bad Block Marker Offset' is over range!"));
  }
  // Not valid: the offset is not used.
  Rig rig(kId, DeviceParams(4096), {{"Bad Block Marker Offset", 63}});
  EXPECT_FALSE(rig.setup.exception) << rig.setup.error.message;
}

TEST(MotorolaMarks, ASecondInitializeKeepsTheFirstTable) {
  Rig rig(kId, DeviceParams(4096), {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 2}});
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  const std::uint16_t* first = rig.s()->GetSpecialBBmark();
  const std::vector<std::uint16_t> before(first, first + 64);
  // A new offset is set between the two calls so that a rebuilt table would differ. The copy in
  // `before` is needed as well as the pointer, because a table rewritten in place would keep its
  // address.
  rig.host().SetSettingValue("Bad Block Marker Offset", 9);
  const auto r = rig.host().Call(DEV_OP_NONE, [&] {
    rig.s()->Initialize();
    return 0;
  });
  ASSERT_FALSE(r.exception) << r.error.message;
  EXPECT_EQ(rig.s()->GetSpecialBBmark(), first);
  EXPECT_EQ(std::vector<std::uint16_t>(first, first + 64), before);
}

TEST(MotorolaMarks, ABusOfAnotherWidthIsRefused) {
  auto p = DeviceParams(4096);
  p.page_size = 512;
  p.spare_size = 16;
  p.bus_bits = 32;
  Rig rig(kId, p);
  EXPECT_TRUE(bbmtest::Raised(rig.setup, 553, 327, "device data width specified niether 16 nor 8!?", kFile));
}

// ---- Settings and memory ----

TEST(MotorolaSettings, ImageRanges) {
  Rig past(kId, DeviceParams(4097));
  EXPECT_TRUE(bbmtest::Raised(past.setup, 553, 271, "Image blks exceed device blks", kFile));
  // With 80 blocks held back and five needed for the tables, 85 is the least: 85 - 80 = 5, while
  // 84 leaves four.
  Rig few(kId, DeviceParams(84));
  EXPECT_TRUE(tblref::RaisedWith(few.setup, 553, "Image blks too few for the table blocks", kFile));
  Rig least(kId, DeviceParams(85));
  EXPECT_FALSE(least.setup.exception) << least.setup.error.message;
}

TEST(MotorolaMemory, EachRefusedAllocationGivesItsTextAndLeavesNothingBehind) {
  // Setup makes ten allocations: the blank page, then a map and a table for each of the four
  // sockets in turn (2 to 9), then the mark table. An eleventh never happens, so that run must
  // succeed, which pins the count at ten.
  for (std::uint32_t n = 1; n <= 11; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    Rig rig(kId, DeviceParams(4096), {}, [n](sim::SimHost& h) { h.FailNthAllocation(n); });
    if (n == 1) {
      EXPECT_TRUE(bbmtest::Raised(rig.setup, 553, 235, "Unable to allocate Blank Page memory", kFile));
    } else if (n <= 9) {
      EXPECT_TRUE(n % 2 == 0 ? bbmtest::Raised(rig.setup, 553, 261, "Unable to allocate BBM table memory", kFile)
                             : bbmtest::Raised(rig.setup, 553, 266, "Unable to allocate BBT table memory", kFile));
    } else if (n == 10) {
      EXPECT_TRUE(tblref::RaisedWith(rig.setup, 553, "No enough memory for the bad block mark table", kFile));
    } else {
      EXPECT_FALSE(rig.setup.exception) << rig.setup.error.message;
    }
  }
}

TEST(MotorolaTraces, Destructor) {
  Rig rig(kId, DeviceParams(4096));
  ASSERT_FALSE(rig.setup.exception);
  rig.driver.Destroy();
  EXPECT_NE(rig.driver.DebugText().find("BBMgr_Motorola_NAND: dtor\n"), std::string::npos);
}

}  // namespace
