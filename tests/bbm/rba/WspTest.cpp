// WSP NAND Training (0x94) on the scheme driver: the reserved area and its
// selection, the upward replacements, the table blocks and their pages
// with the spare code on both bus widths, the bit map's reach, the table's
// size limit, the translation's range errors and the settings' checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "RbaRef.h"
#include "ReservedTablesRef.h"
#include "bbm/rba/BBMgr_MTK_WSP.h"

namespace {

using rbaref::Bytes;
using rbaref::Rig;
using rbaref::SameBytes;
using bbmtest::DeviceParams;
using bbmtest::PatternPage;
using Settings = std::vector<std::pair<std::string, std::uint32_t>>;

// File text expected in errors the scheme raises from its own source. The stop answer test below
// expects an empty file text instead.
constexpr const char* kFile = "..\\BBMgr_MTK_WSP";
constexpr std::uint32_t kId = 0x94;

// The table size is in bytes. Each entry takes two, so the default of 40 holds 20 bad user blocks,
// yet it also sets the reserved area: 40 replacement blocks plus two table blocks.
Settings Wsp(std::uint32_t table = 40, std::uint32_t mask = 512) {
  return {{"Bad Block Table Size", table}, {"Bit Mask Table Size", mask}};
}

// The cast is unchecked, so it may be used only on a rig built with kId whose set-up has
// succeeded.
BBMgr_MTK_WSP* Scheme(Rig& rig) { return static_cast<BBMgr_MTK_WSP*>(rig.s()); }

// Image blocks first to first + count - 1 at their places, selected.
void PlaceImage(Rig& rig, std::uint32_t first, std::uint32_t count, std::uint32_t page_bytes = 2112) {
  // The image starts at device block 0, so the blocks before first are present as 0xFF filler.
  // With 96 and 12 it spans 108 blocks. The 64 pages per block are fixed here, so small-page
  // devices can't use this helper.
  Bytes img(static_cast<std::size_t>(first + count) * 64 * page_bytes, 0xFF);
  for (std::uint32_t b = first; b < first + count; ++b) {
    for (std::uint32_t p = 0; p < 64; ++p) {
      const Bytes page = PatternPage(b, p, page_bytes);
      // The offset is worked out in 32 bits before the cast widens it. Block 100, page 9 starts at
      // (6400 + 9) * 2112 = 13535808.
      std::copy(page.begin(), page.end(), img.begin() + static_cast<std::ptrdiff_t>((b * 64 + p) * page_bytes));
    }
  }
  rig.host().SetImage(std::move(img));
  for (int kind = 0; kind < 2; ++kind) rig.host().SelectBlocks(kind, first, count, true);
}

// The three kinds of table page over an erased image page.
Bytes NextReplPage(std::uint32_t next, bool wide = false) { return rtref::WspNextReplPage(Bytes(2112, 0xFF), next, wide); }
// A listed block has its bit cleared in an otherwise set map. Block 100 is bit 4 of byte 12.
// mask_bytes bounds the map, so a block past its end leaves no trace.
Bytes BitMapPage(const std::vector<std::uint32_t>& bad, std::uint32_t mask_bytes, bool wide = false) {
  return rtref::WspBitMapPage(Bytes(2112, 0xFF), bad, mask_bytes, wide);
}
// from_entry is the table entry the page begins with, not a byte offset. A page carries 512
// entries in the large-page tests, so page 5 starts at entry 512.
Bytes TablePage(const std::vector<std::uint32_t>& bad, std::uint32_t from_entry, bool wide = false) {
  return rtref::WspTablePage(Bytes(2112, 0xFF), bad, from_entry, 2048, wide);
}

// Scans with the given bad blocks per DUT, then programs. Failures are EXPECTs because a gtest
// ASSERT can't be used in a function that returns a value. The caller therefore carries on after a
// failed run and should check At() for null before dereferencing it.
Rig& Programmed(Rig& rig, const std::vector<std::pair<int, std::vector<std::uint32_t>>>& bad) {
  rig.driver.Opts().blocks_per_range = 64;
  EXPECT_FALSE(rig.Scan(bad).exception);
  const auto r = rig.driver.Program();
  EXPECT_FALSE(r.exception) << r.error.message;
  return rig;
}

// ---- Area, selection and replacements ----

TEST(WspLayout, AreaOfFortyTwoBlocksAtTheEnd) {
  Rig rig(kId, DeviceParams(4096), Wsp());
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  // 4096 blocks less 40 replacements and 2 table blocks leave 4054, so user blocks run from 0 to
  // 4053 and the area starts right after them.
  EXPECT_EQ(Scheme(rig)->m_rba_start, 4054u);
  EXPECT_EQ(Scheme(rig)->m_user_blocks, 4054u);
  EXPECT_EQ(rig.s()->m_blk_bad_max, 40u);
  EXPECT_EQ(rig.s()->NumBlocksProgGet(), 4096u);
  EXPECT_EQ(rig.s()->NumBlocksReadGet(), 4096u);
  // The replacement blocks must stay out of the selection until one is used, while the two table
  // blocks are selected from set-up on. No change may still be waiting to be published at this
  // point.
  for (std::uint32_t b = 4054; b < 4094; ++b) EXPECT_FALSE(rig.host().Published(1, b)) << b;
  EXPECT_TRUE(rig.host().Published(1, 4094));
  EXPECT_TRUE(rig.host().Published(1, 4095));
  EXPECT_EQ(rig.host().PendingSelectionChanges(), 0u);
  EXPECT_NE(rig.driver.DebugText().find("m_usBBTSize = 40\n"), std::string::npos);
  EXPECT_NE(rig.driver.DebugText().find("m_usBitMaskSize = 512\n"), std::string::npos);
}

TEST(WspLayout, BadBlocks100And4054) {
  Rig rig(kId, DeviceParams(4096), Wsp());
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  // Blocks 96 to 107 take in bad block 100, so there is real data to follow to its replacement.
  PlaceImage(rig, 96, 12);
  Programmed(rig, {{2, {100, 4054}}});
  // 4054 is listed, so block 100 goes to 4055.
  EXPECT_EQ(rig.Translate(100), (std::vector<std::uint32_t>{100, 100, 4055, 100}));
  // The table blocks are good on all four DUTs, so they keep their places. A replacement taken
  // from the low end of the area doesn't disturb them.
  EXPECT_EQ(rig.Translate(4095), (std::vector<std::uint32_t>{4095, 4095, 4095, 4095}));
  EXPECT_EQ(rig.Translate(4094), (std::vector<std::uint32_t>{4094, 4094, 4094, 4094}));
  ASSERT_NE(rig.At(2, 4055, 9), nullptr);
  EXPECT_TRUE(SameBytes(*rig.At(2, 4055, 9), PatternPage(100, 9)));
  // A null page means nothing was stored there, which is stricter than finding 0xFF.
  EXPECT_EQ(rig.At(2, 100, 9), nullptr);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d));
    const bool bad = d == 2;
    for (std::uint32_t table : {4095u, 4094u}) {
      ASSERT_NE(rig.At(d, table, 0), nullptr);
      // The page names the next free replacement. DUT 2 passed over 4054 and used 4055, so it
      // holds 4056. The other DUTs used none and still hold 4054.
      EXPECT_TRUE(SameBytes(*rig.At(d, table, 0), NextReplPage(bad ? 4056 : 4054)));
      // 4054 is bad on DUT 2 but appears in neither the map nor the table, since both record user
      // blocks only. The 512-byte map would have had room for it.
      EXPECT_TRUE(SameBytes(*rig.At(d, table, 3), BitMapPage(bad ? std::vector<std::uint32_t>{100} : std::vector<std::uint32_t>{}, 512)));
      EXPECT_TRUE(SameBytes(*rig.At(d, table, 4), TablePage(bad ? std::vector<std::uint32_t>{100} : std::vector<std::uint32_t>{}, 0)));
      for (std::uint32_t page : {1u, 2u, 5u, 63u}) EXPECT_TRUE(SameBytes(*rig.At(d, table, page), Bytes(2112, 0xFF))) << page;
    }
  }
  // Literally: 4056 at 12 and 13, bit 4 of byte 12 cleared, 64 00 FF FF.
  const Bytes& p0 = *rig.At(2, 4095, 0);
  // 4056 is 0x0FD8, stored low byte first on the 8-bit bus.
  EXPECT_EQ(p0[12], 0xD8);
  EXPECT_EQ(p0[13], 0x0F);
  // 100 = 12 * 8 + 4, and clearing bit 4 of 0xFF gives 0xEF.
  EXPECT_EQ((*rig.At(2, 4095, 3))[12], 0xEF);
  const Bytes& p4 = *rig.At(2, 4095, 4);
  EXPECT_TRUE(SameBytes(Bytes(p4.begin(), p4.begin() + 4), Bytes{0x64, 0x00, 0xFF, 0xFF}));
  // The replacement blocks hold nothing but the moved image block.
  for (int d = 0; d < 4; ++d) {
    for (std::uint32_t b = 4054; b < 4094; ++b) {
      if (d != 2 || b != 4055) {
        EXPECT_EQ(rig.At(d, b, 0), nullptr) << d << " " << b;
      }
    }
  }
}

TEST(WspLayout, ABadLastBlockMovesBothTableBlocksDown) {
  Rig rig(kId, DeviceParams(4096), Wsp());
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  Programmed(rig, {{2, {4095}}});
  // Table blocks are replaced downwards: with 4095 bad, the first table goes to 4094 and the
  // second makes way to 4093. The shift is per DUT, so DUT 0 keeps 4095.
  EXPECT_EQ(rig.Translate(4095)[2], 4094u);
  EXPECT_EQ(rig.Translate(4094)[2], 4093u);
  EXPECT_EQ(rig.Translate(4095)[0], 4095u);
  for (std::uint32_t phys : {4094u, 4093u}) {
    ASSERT_NE(rig.At(2, phys, 0), nullptr) << phys;
    // Moving the table blocks uses up no replacement from the low end, so the next free one is
    // still 4054.
    EXPECT_TRUE(SameBytes(*rig.At(2, phys, 0), NextReplPage(4054)));
  }
  EXPECT_EQ(rig.At(2, 4095, 0), nullptr);
}

TEST(WspLayout, ATableOf2048BytesFillsPages4And5) {
  Rig rig(kId, DeviceParams(4096), Wsp(2048));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  std::vector<std::uint32_t> bad;
  // 600 bad blocks need 1200 bytes: 512 entries on page 4 and the remaining 88 on page 5.
  for (std::uint32_t b = 1000; b < 1600; ++b) bad.push_back(b);
  Programmed(rig, {{0, bad}});
  // The area is now 2048 + 2 blocks, and 4096 - 2050 = 2046. Replacements are handed out in order,
  // so block 1000 gets 2046, block 1599 gets 2046 + 599 = 2645, and 2646 is next.
  EXPECT_EQ(Scheme(rig)->m_user_blocks, 2046u);
  EXPECT_EQ(rig.Translate(1000)[0], 2046u);
  EXPECT_EQ(rig.Translate(1599)[0], 2645u);
  EXPECT_TRUE(SameBytes(*rig.At(0, 4095, 0), NextReplPage(2646)));
  EXPECT_TRUE(SameBytes(*rig.At(0, 4095, 4), TablePage(bad, 0)));
  EXPECT_TRUE(SameBytes(*rig.At(0, 4095, 5), TablePage(bad, 512)));
  EXPECT_TRUE(SameBytes(*rig.At(0, 4095, 6), Bytes(2112, 0xFF)));
  // DUT 1 has no bad blocks. With nothing to list, the starting entry makes no difference, so 0
  // serves for page 5 as well.
  EXPECT_TRUE(SameBytes(*rig.At(1, 4095, 5), TablePage({}, 0)));
}

// ---- The table's size ----

TEST(WspTableSize, HalfTheTableSizeFitsAndOneMoreFailsThatSocket) {
  for (std::uint32_t count : {20u, 21u}) {
    SCOPED_TRACE(std::to_string(count) + " bad user blocks");
    Rig rig(kId, DeviceParams(4096), Wsp());
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    std::vector<std::uint32_t> bad;
    for (std::uint32_t b = 100; b < 100 + count; ++b) bad.push_back(b);
    Programmed(rig, {{1, bad}});
    const bool fails = count > 20;
    // The text counts DUTs from 1, so index 1 is DUT2. Its trailing space is part of the match.
    EXPECT_EQ(rig.Logged("Bad block Table overflow : 21 bad blocks on DUT2 "), fails);
    EXPECT_EQ(rig.host().FailedMask(), fails ? 0x2 : 0x0);
    // An overflowing socket gets no table page at all, not a truncated one.
    EXPECT_EQ(rig.At(1, 4095, 4) == nullptr, fails);
    if (!fails) {
      EXPECT_TRUE(SameBytes(*rig.At(1, 4095, 4), TablePage(bad, 0)));
    }
    EXPECT_NE(rig.At(0, 4095, 4), nullptr);
  }
}

TEST(WspTableSize, AFailedSocketTakesPartAgainOnTheNextDevices) {
  Rig rig(kId, DeviceParams(4096), Wsp());
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  std::vector<std::uint32_t> bad;
  for (std::uint32_t b = 100; b < 121; ++b) bad.push_back(b);
  // The same scheme object sees two sets of devices: first 21 bad blocks, which overflow the
  // table, then a single one. Any state kept from the first set would fail or misplace the second.
  for (const auto& set : {bad, std::vector<std::uint32_t>{100}}) {
    rig.host().ResetSocketStates();
    rig.driver.SetFactoryBad(1, set);
    ASSERT_FALSE(rig.driver.ReportBadBlocks().exception);
    const bool failed = set.size() > 20;
    EXPECT_EQ(rig.host().FailedMask(), failed ? 0x2 : 0x0);
    // A socket without a table keeps its blocks.
    EXPECT_EQ(rig.Translate(100)[1], failed ? 100u : 4054u);
  }
}

TEST(WspTableSize, AStopAnswerEndsTheScan) {
  // Answering zero to the first report turns the overflow from one failed socket into an error
  // that ends the whole scan. It takes 21 bad blocks to cause that report.
  Rig rig(kId, DeviceParams(4096), Wsp(), [](sim::SimHost& h) { h.AnswerZeroAtReport(1); });
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  std::vector<std::uint32_t> bad;
  for (std::uint32_t b = 100; b < 121; ++b) bad.push_back(b);
  EXPECT_TRUE(tblref::RaisedWith(rig.Scan({{1, bad}}), 553, "unexpected number or position of bad blocks see eventlog", ""));
}

// ---- The bit map ----

TEST(WspBitMap, CoversEightBlocksPerByteOfItsSize) {
  // A map of 8 bytes reaches blocks 0 to 63, so 63 is its last bit. A size of 0 records nothing,
  // and 2048 bytes reach well past the device. Block 4053, the last user block, is bit 5 of byte
  // 506.
  const struct {
    std::uint32_t mask;
    std::vector<std::uint32_t> bad;
  } cases[] = {
      {8, {10, 63, 64, 100}},  // 64 and 100 are past the map
      {0, {10}},
      {2048, {10, 4000, 4053}},
      {512, {4053}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("map of " + std::to_string(c.mask) + " bytes");
    Rig rig(kId, DeviceParams(4096), Wsp(40, c.mask));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    Programmed(rig, {{3, c.bad}});
    std::vector<std::uint32_t> user;
    for (std::uint32_t b : c.bad) {
      if (b < 4054) user.push_back(b);
    }
    ASSERT_NE(rig.At(3, 4095, 3), nullptr);
    EXPECT_TRUE(SameBytes(*rig.At(3, 4095, 3), BitMapPage(user, c.mask)));
  }
}

// ---- 16-bit bus ----

TEST(WspWideBus, ValuesAndCodeGoInInTheDevicesByteOrder) {
  Rig rig(kId, rbaref::WideParams(4096), Wsp());
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  // Two bad blocks take 4054 and 4055, so the next free replacement is 4056 again, as in the 8-bit
  // test, and the two byte orders can be compared directly.
  Programmed(rig, {{0, {100, 300}}});
  ASSERT_NE(rig.At(0, 4095, 0), nullptr);
  EXPECT_TRUE(SameBytes(*rig.At(0, 4095, 0), NextReplPage(4056, true)));
  EXPECT_TRUE(SameBytes(*rig.At(0, 4095, 3), BitMapPage({100, 300}, 512, true)));
  EXPECT_TRUE(SameBytes(*rig.At(0, 4095, 4), TablePage({100, 300}, 0, true)));
  // The value's bytes as the page holds them: high byte first.
  EXPECT_EQ((*rig.At(0, 4095, 0))[12], 0x0F);
  EXPECT_EQ((*rig.At(0, 4095, 0))[13], 0xD8);
}

TEST(WspSmallPages, GetNoSpareCode) {
  auto p = DeviceParams(4096);
  p.page_size = 512;
  p.spare_size = 16;
  p.blk_pages = 32;
  Rig rig(kId, p, Wsp(40, 64));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  Programmed(rig, {{0, {100}}});
  // The expected page is 512 + 16 bytes. Its spare bytes stay 0xFF, which is how the missing code
  // shows.
  Bytes want(528, 0xFF);
  want[12] = 0xD7;  // 4055
  want[13] = 0x0F;
  ASSERT_NE(rig.At(0, 4095, 0), nullptr);
  EXPECT_TRUE(SameBytes(*rig.At(0, 4095, 0), want));
  // 40 bytes of table on pages of 256-byte halves: page 4 only.
  Bytes table(528, 0xFF);
  table[0] = 100;
  table[1] = 0;
  EXPECT_TRUE(SameBytes(*rig.At(0, 4095, 4), table));
  EXPECT_TRUE(SameBytes(*rig.At(0, 4095, 5), Bytes(528, 0xFF)));
}

// ---- Translation ----

TEST(WspTranslation, RangeErrors) {
  Rig rig(kId, DeviceParams(4096), Wsp());
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  ASSERT_FALSE(rig.Scan({{0, {4060}}}).exception);
  std::uint32_t out[4] = {};
  // Going through the host's Call turns a raised error into a result that can be compared. The
  // translation fills out with one block number per DUT.
  auto translate = [&](std::uint32_t block) {
    return rig.host().Call(DEV_OP_NONE, [&] {
      rig.s()->BlockNumTranslate(block, out);
      return 0;
    });
  };
  EXPECT_TRUE(tblref::RaisedWith(translate(4096), 40, "", kFile));
  // The replacement blocks keep their numbers, a bad one included.
  ASSERT_FALSE(translate(4060).exception);
  EXPECT_EQ(out[0], 4060u);
  // A user area that does not start at block 0 shifts its blocks past the
  // reserved area, which here leaves the device.
  Scheme(rig)->m_uba_start = 10;
  EXPECT_TRUE(tblref::RaisedWith(translate(4050), 553, "effective block number exceeds device size", kFile));
  ASSERT_FALSE(translate(4000).exception);
  EXPECT_EQ(out[0], 4010u);
}

// ---- Settings ----


TEST(WspSettings, TheLargestSizesThatFit) {
  // 4093 + 2 blocks reserve 4095 of 4096, which leaves block 0 as the whole user area.
  Rig rig(kId, DeviceParams(4096), Wsp(4093, 2048));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  EXPECT_EQ(Scheme(rig)->m_rba_start, 1u);
  EXPECT_EQ(Scheme(rig)->m_user_blocks, 1u);
}

TEST(WspTraces, ConstructorAndDestructor) {
  Rig rig(kId, DeviceParams(4096), Wsp());
  ASSERT_FALSE(rig.setup.exception);
  EXPECT_NE(rig.driver.DebugText().find("BBMgr_MTK_WSP::ctor\n"), std::string::npos);
  ASSERT_FALSE(rig.Scan({}).exception);
  ASSERT_FALSE(rig.driver.Program().exception);
  // One line from each table block, to show that both are built.
  EXPECT_NE(rig.driver.DebugText().find("Make BitMaskTable : blk = 4095, page = 3\n"), std::string::npos);
  EXPECT_NE(rig.driver.DebugText().find("Make BadBlkTable : blk = 4094, page = 4\n"), std::string::npos);
  // Destroyed by hand because the closing trace is written only then. The driver's debug text can
  // still be read afterwards.
  rig.driver.Destroy();
  EXPECT_NE(rig.driver.DebugText().find("BBMgr_MTK_WSP: dtor\n"), std::string::npos);
}

}  // namespace
