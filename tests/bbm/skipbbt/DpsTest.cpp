// Skip with DPS: the four top blocks, the descriptor patched per socket and
// its sector codes, and the set-up checks.
#include <gtest/gtest.h>

#include "TableRef.h"
#include "bbm/skip/BBMgr_Skip_DPS.h"
#include "include/DeviceGeometry.h"

namespace {

using namespace tblref;
using bbmtest::DeviceParams;
using bbmtest::PatternImage;
using bbmtest::PatternPage;

constexpr std::uint32_t kBlockBytes = nanddev::kBlockBytes;
std::size_t EntryAt(int k) { return k <= 8 ? 104 + 48 * k : 120 + 48 * k; }

// An 8-block image whose last four blocks carry the descriptor fields in
// page 0: field 52, field 68 (junk, replaced), entries 0 to 15.
Bytes DescriptorImage(std::uint32_t field52, const std::vector<std::uint32_t>& entries) {
  Bytes image = PatternImage(8);
  for (std::uint32_t b = 4; b < 8; ++b) {
    Bytes page(image.begin() + b * kBlockBytes, image.begin() + b * kBlockBytes + kPage);
    Le32(page, 52, field52);
    Le32(page, 68, 0xDEADBEEF);
    for (int k = 0; k < 15; ++k) Le32(page, EntryAt(k), entries[k]);
    Le32(page, 840, entries[15]);
    std::copy(page.begin(), page.end(), image.begin() + b * kBlockBytes);
  }
  return image;
}

// The page 0 a socket is meant to get: the descriptor with the given
// values, and each sector's code over its 512 bytes as little-endian words.
Bytes PatchedPage(const Bytes& image, std::uint32_t block, std::uint32_t field52,
                  std::uint32_t count, const std::vector<std::uint32_t>& entries) {
  Bytes page(image.begin() + block * kBlockBytes, image.begin() + block * kBlockBytes + kPage);
  Le32(page, 52, field52);
  Le32(page, 68, count);
  for (int k = 0; k < 15; ++k) Le32(page, EntryAt(k), entries[k]);
  Le32(page, 840, entries[15]);
  for (int s = 0; s < 4; ++s) {
    std::vector<std::uint16_t> words(256);
    for (int w = 0; w < 256; ++w) {
      words[w] = static_cast<std::uint16_t>(page[528 * s + 2 * w] | page[528 * s + 2 * w + 1] << 8);
    }
    const std::uint32_t code = EccWord256(words);
    page[528 * s + 518] = code & 0xFF;
    page[528 * s + 519] = (code >> 8) & 0xFF;
    page[528 * s + 520] = (code >> 16) & 0xFF;
  }
  return page;
}

TEST(Dps, TopBlocksGoToTheFourHighestGoodBlocks) {
  Rig rig(0x54, DeviceParams(8));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  ASSERT_FALSE(rig.Scan({{3, {4095}}, {1, {1, 4093}}}).exception);
  EXPECT_EQ(rig.s()->NumBlocksProgGet(), 8u);
  EXPECT_EQ(rig.s()->NumBlocksReadGet(), 4u);
  EXPECT_EQ(rig.Translate(7), (std::vector<std::uint32_t>{4095, 4095, 4095, 4094}));
  EXPECT_EQ(rig.Translate(6), (std::vector<std::uint32_t>{4094, 4094, 4094, 4093}));
  EXPECT_EQ(rig.Translate(5), (std::vector<std::uint32_t>{4093, 4092, 4093, 4092}));
  EXPECT_EQ(rig.Translate(4), (std::vector<std::uint32_t>{4092, 4091, 4092, 4091}));
  EXPECT_EQ(rig.Translate(3), (std::vector<std::uint32_t>{3, 4, 3, 3}));
  EXPECT_TRUE(rig.s()->HasSpecialBBmark());
  std::vector<std::uint16_t> marks(rig.s()->GetSpecialBBmark(),
                                   rig.s()->GetSpecialBBmark() + BBMgr_Skip_DPS::kMarkEntries);
  std::vector<std::uint16_t> want(56, 0);
  want[0] = 3, want[53] = 3, want[54] = 15;
  EXPECT_EQ(marks, want);
}

TEST(Dps, DescriptorIsPatchedPerSocket) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> entries;  // 0 to 15 as in the image
    std::vector<std::uint32_t> patched;  // for the list {2, 5, 145, 4095}
  };
  std::vector<std::uint32_t> rising(16), rising_patched(16);
  for (int k = 0; k < 15; ++k) rising[k] = 10 * (k + 1);
  rising[15] = 4000;
  // Every listed block at or below the running value adds one.
  for (int k = 0; k < 15; ++k) {
    const std::uint32_t v = rising[k];
    rising_patched[k] = v < 2 ? v : v + 1 < 5 ? v + 1 : v + 2 < 145 ? v + 2 : v + 3;
  }
  rising_patched[15] = 3999;
  const Case cases[] = {
      // Entries 0 to 2 rise and entry 3 falls: only 0 to 2 and 15 move.
      {"rise then fall",
       {1, 4, 6, 2, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 4000},
       {1, 6, 8, 2, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 3999}},
      // All fifteen rise: entry 14 (150, above the bad block 145) moves too.
      {"all rise", rising, rising_patched},
  };
  EXPECT_EQ(rising_patched[14], 153u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(0x54, DeviceParams(8));
    const Bytes image = DescriptorImage(3, c.entries);
    rig.driver.SetImage(image);
    ASSERT_FALSE(rig.setup.exception);
    ASSERT_FALSE(rig.Scan({{0, {2, 5, 145, 4095}}}).exception);
    const auto prog = rig.driver.Program();
    ASSERT_FALSE(prog.exception) << prog.error.message;
    // DUT 0: top good blocks 4094, 4093, 4092, 4091 for logical 7 down to 4.
    for (std::uint32_t l = 4; l < 8; ++l) {
      const std::uint32_t phys = 4091 + (l - 4);
      const Bytes* got = rig.At(0, phys, 0);
      ASSERT_NE(got, nullptr) << l;
      EXPECT_TRUE(SameBytes(*got, PatchedPage(image, l, 4, 4, c.patched))) << l;
      EXPECT_EQ(GetLe32(*got, 52), 4u);
      EXPECT_EQ(GetLe32(*got, 68), 4u);
      // The other pages are the image's.
      ASSERT_NE(rig.At(0, phys, 1), nullptr);
      EXPECT_EQ(*rig.At(0, phys, 1), PatternPage(l, 1));
      // A clean socket: nothing moves, the count is 0, the codes are recomputed.
      const Bytes* clean = rig.At(2, 4092 + (l - 4), 0);
      ASSERT_NE(clean, nullptr);
      EXPECT_TRUE(SameBytes(*clean, PatchedPage(image, l, 3, 0, c.entries))) << l;
    }
    EXPECT_EQ(*rig.At(0, 3, 0), PatternPage(2, 0));  // logical 2 past bad block 2
  }
}

// A field that is no block of the device names nothing to translate and
// stays as the image holds it. A block the socket's list would carry past
// either end of the device fails that socket after the scan, before
// anything is programmed; the other sockets go on.
TEST(Dps, FieldsCarriedPastTheDeviceFailTheSocket) {
  const std::vector<std::uint32_t> base = {1, 4, 6, 2, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 4000};
  auto with = [&](std::size_t k, std::uint32_t v) {
    std::vector<std::uint32_t> e = base;
    e[k] = v;
    return e;
  };
  const struct {
    const char* what;
    std::uint32_t field52;
    std::vector<std::uint32_t> entries;
    std::vector<std::uint32_t> listed;  // DUT 0's
    bool fails;
    std::uint32_t got52;    // field 52 on DUT 0 when it passes
    std::uint32_t got15;    // entry 15 on DUT 0 when it passes
  } cases[] = {
      {"field 52 no block: 0xFFFFFFFE", 0xFFFFFFFEu, base, {2, 5}, false, 0xFFFFFFFEu, 4000},
      {"field 52 the block count", 4096, base, {2, 5}, false, 4096, 4000},
      {"field 52 up to the last block", 4093, base, {2, 5}, false, 4095, 4000},
      {"field 52 up past the last block", 4094, base, {2, 5}, true, 0, 0},
      {"a rising entry up past the last block", 3, with(2, 4095), {2, 5}, true, 0, 0},
      {"entry 15 down to block 0", 3, with(15, 3), {1, 2, 3}, false, 6, 0},
      {"entry 15 down past block 0", 3, with(15, 2), {1, 2, 3}, true, 0, 0},
      {"entry 15 no block", 3, with(15, 0xFFFFFFFFu), {1, 2, 3}, false, 6, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(0x54, DeviceParams(8));
    const Bytes image = DescriptorImage(c.field52, c.entries);
    rig.driver.SetImage(image);
    ASSERT_FALSE(rig.setup.exception);
    ASSERT_FALSE(rig.Scan({{0, c.listed}}).exception);
    EXPECT_EQ(rig.host().FailedMask(), c.fails ? 0x1 : 0x0);
    EXPECT_EQ(rig.Logged("DPS descriptor of block 4 leaves the device on Skt4"), c.fails);
    const auto prog = rig.driver.Program();
    ASSERT_FALSE(prog.exception) << prog.error.message;
    if (c.fails) {
      EXPECT_TRUE(rig.driver.Expected(0).empty());
    } else {
      // Logical 4 in DUT 0's fourth highest good block.
      const Bytes* got = rig.At(0, 4092, 0);
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(GetLe32(*got, 52), c.got52);
      EXPECT_EQ(GetLe32(*got, 840), c.got15);
    }
    // A clean socket: every field as the image holds it.
    const Bytes* clean = rig.At(2, 4092, 0);
    ASSERT_NE(clean, nullptr);
    EXPECT_EQ(GetLe32(*clean, 52), c.field52);
    EXPECT_EQ(GetLe32(*clean, 840), c.entries[15]);
  }
}

TEST(Dps, SetUpChecks) {
  Rig bus(0x54, bbmtest::DeviceParams16(8));
  EXPECT_TRUE(RaisedWith(bus.setup, 553, "device data width specified niether 16 nor 8!?",
                         "..\\BBMgr_Skip_DPS"));
  auto small = DeviceParams(8);
  small.page_size = 512;
  small.spare_size = 16;
  Rig geometry(0x54, small);
  EXPECT_TRUE(RaisedWith(geometry.setup, 553, "Not supported NAND GEOMETRY ", "..\\BBMgr_Skip_DPS"));
  for (std::uint32_t n : {1u, 4u}) {
    Rig memory(0x54, DeviceParams(8), {}, [n](sim::SimHost& h) { h.FailNthAllocation(n); });
    EXPECT_TRUE(RaisedWith(memory.setup, 553, "Allocation of DPS Failed.", "..\\BBMgr_Skip_DPS"));
    EXPECT_EQ(memory.host().LiveAllocations(), 0u);
  }
}

}  // namespace
