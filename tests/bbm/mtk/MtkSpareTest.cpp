// The MediaTek spare layouts on their own: the fields a layout names and
// nothing else, the order of codes, value and check sum, and the layouts
// refused for a page they do not fit (nothing written).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bbm/mtk/MtkSpare.h"
#include "ecc_ref/HammingRef.h"

namespace {

using bbm::mtk::kNoValue;
using bbm::mtk::SpareLayout;
using bbm::mtk::SpareLayoutV2;
using Bytes = std::vector<std::uint8_t>;

// Since 29 * 256 is a multiple of 256, the first term alone would repeat in each sector. The (i >>
// 9) * 3 term makes sectors differ (byte 0 is 1, byte 512 is 4), so a code taken over the wrong
// sector shows.
Bytes Main(std::size_t n) {
  Bytes m(n);
  for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<std::uint8_t>(i * 29 + (i >> 9) * 3 + 1);
  return m;
}

Bytes Spare(std::size_t n) {
  Bytes s(n);
  // For 64 bytes this runs from 0xC0 to 0xFF without a repeat, so a stray or misplaced write shows
  // up in the comparison.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<std::uint8_t>(0xC0 + i);
  return s;
}

Bytes Slice(const Bytes& b, std::size_t at, std::size_t n) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}

TEST(MtkSpare, VersionOneWritesItsFieldsOnly) {
  struct Case {
    const char* name;
    // Initialisers run sectors, ecc_at, ecc_step, value_at, check_sum: {4, 44, 4, kNoValue, true}
    // puts codes at 44, 48, 52 and 56 and the sum at 62.
    SpareLayout layout;
  } cases[] = {
      {"four codes, sum", {4, 44, 4, kNoValue, true}},
      {"two codes 16 apart, value", {2, 8, 16, 4, false}},
      {"four codes 16 apart, value", {4, 8, 16, 4, false}},
      {"one code, value at 12", {1, 0, 4, 12, false}},
  };
  const Bytes main = Main(2048);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes spare = Spare(64);
    const Bytes before = spare;
    // The value is passed in each case, so a layout with kNoValue must ignore it.
    ASSERT_TRUE(bbm::mtk::WriteSpare(c.layout, main.data(), 2048, spare.data(), 64, 0x11223344));
    Bytes want = before;
    for (std::uint32_t s = 0; s < c.layout.sectors; ++s) {
      const auto code = ecc_ref::GetECCVal(Slice(main, 512 * s, 512));
      std::memcpy(want.data() + c.layout.ecc_at + s * c.layout.ecc_step, code.data(), 4);
    }
    if (c.layout.value_at != kNoValue) {
      // 0x11223344 is stored low byte first.
      const std::uint8_t v[] = {0x44, 0x33, 0x22, 0x11};
      std::memcpy(want.data() + c.layout.value_at, v, 4);
    }
    if (c.layout.check_sum) {
      // Over the spare with the codes in place.
      std::uint32_t sum = 0;
      // Adds the 31 little-endian words of bytes 0 to 61; the first is 0xC1C0. Bytes 44 to 59
      // already hold the codes, so this has to follow the code loop. The low 16 bits are kept.
      for (int w = 0; w < 31; ++w) sum += want[2 * w] | want[2 * w + 1] << 8;
      want[62] = static_cast<std::uint8_t>(sum);
      want[63] = static_cast<std::uint8_t>(sum >> 8);
    }
    EXPECT_EQ(spare, want);
  }
}

TEST(MtkSpare, VersionTwoChunks) {
  const Bytes main = Main(2048);
  for (const bool spare_ecc : {false, true}) {
    SCOPED_TRACE(spare_ecc);
    Bytes spare = Spare(64);
    Bytes want = spare;
    ASSERT_TRUE(bbm::mtk::WriteSpare(SpareLayoutV2{4, spare_ecc}, main.data(), 2048, spare.data(), 64));
    for (int s = 0; s < 4; ++s) {
      for (int h = 0; h < 2; ++h) {
        // Sector 1, for example, has its half codes at spare 24 and 27 and, with spare_ecc, the
        // chunk code at 30.
        const auto code = ecc_ref::make_ecc_256_ECC2(Slice(main, 512 * s + 256 * h, 256));
        std::memcpy(want.data() + 16 * s + 8 + 3 * h, code.data(), 3);
      }
      if (spare_ecc) {
        const auto code = ecc_ref::make_ecc_8_ECC2(Slice(want, 16 * s, 8));
        std::memcpy(want.data() + 16 * s + 14, code.data(), 2);
      }
    }
    EXPECT_EQ(spare, want);
  }
}

TEST(MtkSpare, LayoutsThatDoNotFitWriteNothing) {
  struct Case {
    const char* name;
    SpareLayout layout;
    // Sizes sit on the limits: codes from 44 end at 60, so the sum needs 62 bytes. The 15-byte
    // spare has room for code and sum (8 + 4 + 2 = 14) and is refused for its odd length.
    std::uint32_t main_bytes, spare_bytes;
    bool fits;
  } cases[] = {
      {"four sectors in 2048", {4, 44, 4, kNoValue, true}, 2048, 64, true},
      {"four sectors in 2047", {4, 44, 4, kNoValue, true}, 2047, 64, false},
      {"codes up to the sum", {4, 44, 4, kNoValue, true}, 2048, 62, true},
      {"codes into the sum", {4, 44, 4, kNoValue, true}, 2048, 61, false},
      {"odd spare with a sum", {1, 8, 4, kNoValue, true}, 512, 15, false},
      {"value at the end", {1, 0, 4, 12, false}, 512, 16, true},
      {"value past the end", {1, 0, 4, 12, false}, 512, 15, false},
      {"one sector in 511", {1, 0, 4, 12, false}, 511, 16, false},
  };
  const Bytes main = Main(2048);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bbm::mtk::Fits(c.layout, c.main_bytes, c.spare_bytes), c.fits);
    // The buffer stays 64 bytes whatever size is claimed, so a write past a smaller claimed size
    // lands where the comparison sees it.
    Bytes spare = Spare(64);
    const Bytes before = spare;
    EXPECT_EQ(bbm::mtk::WriteSpare(c.layout, main.data(), c.main_bytes, spare.data(), c.spare_bytes, 7), c.fits);
    if (!c.fits) {
      EXPECT_EQ(spare, before);
    }
  }
  EXPECT_TRUE(bbm::mtk::Fits(SpareLayoutV2{4, true}, 2048, 64));
  // Four 16-byte chunks need all 64 spare bytes.
  EXPECT_FALSE(bbm::mtk::Fits(SpareLayoutV2{4, true}, 2048, 63));
  EXPECT_FALSE(bbm::mtk::Fits(SpareLayoutV2{1, true}, 511, 64));
}

}  // namespace
