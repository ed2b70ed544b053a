// Each codec writes exactly its own bytes, and every refused argument leaves
// every output byte as it was. Inputs sit in buffers of exactly their size,
// so the sanitizers see any read past them.
#include <gtest/gtest.h>

#include "HammingCrcTestData.h"
#include "ecc/ByteGroupSwap.h"
#include "ecc/Crc.h"
#include "ecc/Hamming512.h"
#include "ecc/MtkHamming512.h"
#include "ecc/SmartMediaHamming256.h"
#include "ecc/WordHamming.h"
#include "ecc/XsrMainEcc.h"

namespace ecc_test {
namespace {

constexpr std::uint8_t kGuard = 0xA5;

template <std::size_t N>
std::span<const std::uint8_t, N> Fix(const Bytes& b) {
  return std::span<const std::uint8_t, N>(b.data(), N);
}

// An output area of n bytes with `guard` guard bytes on either side.
struct Guarded {
  Guarded(std::size_t n, std::size_t guard = 8) : bytes(n + 2 * guard, kGuard), guard(guard), n(n) {}
  template <std::size_t N>
  std::span<std::uint8_t, N> out() {
    return std::span<std::uint8_t, N>(bytes.data() + guard, N);
  }
  bool GuardsIntact() const {
    for (std::size_t i = 0; i < guard; ++i)
      if (bytes[i] != kGuard || bytes[guard + n + i] != kGuard) return false;
    return true;
  }
  bool Untouched() const {
    for (auto b : bytes)
      if (b != kGuard) return false;
    return true;
  }
  Bytes bytes;
  std::size_t guard, n;
};

TEST(Bounds, UpdateEccLargeBlkLeavesTheOtherSpareBytes) {
  const Bytes d = Random(2048, 11);
  std::array<std::uint8_t, 64> spare{};
  spare.fill(kGuard);
  ecc::BBMgr_MTK_WSP::UpdateECCLargeBlk(Fix<2048>(d), spare);
  for (std::size_t i = 0; i < 64; ++i) {
    const bool code = (i % 16) >= 8;
    if (!code) {
      EXPECT_EQ(spare[i], kGuard) << "spare byte " << i;
    }
  }
}

TEST(Bounds, FixedOutputsWriteExactlyTheirBytes) {
  const Bytes d = Random(512, 12);
  {
    Guarded g(6);
    ASSERT_EQ(ecc::ECC_Monahans_6BYTE(Fix<512>(d), g.out<6>(), 2), ecc::Status::ok);
    EXPECT_TRUE(g.GuardsIntact());
  }
  {
    Guarded g(3);
    ASSERT_EQ(ecc::BBMgr_Motorola_NAND::ECC_Hamming_3BYTE(Fix<512>(d), g.out<3>(), 1), ecc::Status::ok);
    EXPECT_TRUE(g.GuardsIntact());
  }
  {
    Guarded g(4);
    ASSERT_EQ(ecc::BBMgr_MPF_MECC::ComputeECC_V1(d, g.out<4>(), 0), ecc::Status::ok);
    EXPECT_TRUE(g.GuardsIntact());
  }
  {
    Guarded g(4);
    ecc::BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(g.out<4>(), d);
    EXPECT_TRUE(g.GuardsIntact());
  }
  {
    // Two blocks into a four-cell output: the last two cells stay.
    std::array<std::uint16_t, 4> cells = {0xA5A5, 0xA5A5, 0xA5A5, 0xA5A5};
    ASSERT_EQ(ecc::BBMgr_SG_BBT::NAND_m_Ecc1Calculate(d, cells), ecc::Status::ok);
    EXPECT_EQ(cells[2], 0xA5A5);
    EXPECT_EQ(cells[3], 0xA5A5);
  }
  // By-value results have exactly the code's size.
  static_assert(sizeof(ecc::ECC_GenS(std::span<const std::uint8_t, 3>(d.data(), 3), 8)) == 2);
  static_assert(sizeof(ecc::BBMgr_ADI_HiFFS::ECC_SpareGen(std::span<const std::uint8_t, 6>(d.data(), 6))) == 3);
}

TEST(Bounds, CodecsLeaveTheirInputUnchanged) {
  const Bytes d = Random(512, 13);
  const Bytes before = d;
  (void)ecc::ECC_Monahans_2_3BByte(Fix<512>(d));
  (void)ecc::BBMgr_ADI_XSR::GetECC(Fix<512>(d), 1);
  (void)ecc::BBMgr_ADI_XSR::GetECC(Fix<512>(d), 2);
  (void)ecc::BBMgr_ADI_HiFFS::MakeECC(Fix<512>(d), 1);
  (void)ecc::BBMgrHYUNDAI::Calculate_ECC(Fix<512>(d));
  std::array<std::uint8_t, 6> o{};
  ASSERT_EQ(ecc::ECC_Monahans_6BYTE(Fix<512>(d), o, 1), ecc::Status::ok);
  EXPECT_EQ(d, before);
}

// Every output byte is the code's own: a caller's preset never shows
// through.
TEST(Bounds, NoPresetShowsThrough) {
  const Bytes zero = Zeros(512);
  EXPECT_EQ(ecc::BBMgr_MTK::GetECCVal(Fix<512>(zero)), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  const Bytes one = SingleBit(512, 0);
  // Odd total parity: the fourth byte is 0xA0 although a caller cleared it.
  EXPECT_EQ(ecc::BBMgr_GBBM2_PIA_RFS121::GetECC(Fix<512>(one))[3], 0xA0);
  EXPECT_EQ(ecc::BBMgr_GBBM2_PIA_RFS121::GetECC(Fix<512>(zero)), (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xF0}));
}

// ---- refusals ---------------------------------------------------------------------

TEST(Refusal, SwapEndianBuffTouchesNothingAtOrPastTheCount) {
  // Six bytes at width 4: refused, the buffer and the guard bytes behind it
  // as they were.
  Bytes buf = {1, 2, 3, 4, 5, 6, kGuard, kGuard, kGuard, kGuard};
  const Bytes before = buf;
  EXPECT_EQ(ecc::BBMgr_ADI_XSR::SwapEndianBuff(std::span(buf).first(6), 4), ecc::Status::refused);
  EXPECT_EQ(buf, before);
  EXPECT_EQ(ecc::BBMgr_ADI_HiFFS::SwapEndianBuff(std::span(buf).first(5), 2), ecc::Status::refused);
  EXPECT_EQ(buf, before);
  // An exact six-byte buffer too, so the sanitizers would see a read past it.
  Bytes exact = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(ecc::BBMgr_ADI_XSR::SwapEndianBuff(exact, 4), ecc::Status::refused);
  EXPECT_EQ(exact, (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(Refusal, SwapEndianBuffWidths) {
  struct Case {
    unsigned width;
    Bytes expect;
  };
  const Case cases[] = {
      {2, {2, 1, 4, 3, 6, 5, 8, 7}},
      {4, {4, 3, 2, 1, 8, 7, 6, 5}},
      {0, {1, 2, 3, 4, 5, 6, 7, 8}},
      {1, {1, 2, 3, 4, 5, 6, 7, 8}},
      {3, {1, 2, 3, 4, 5, 6, 7, 8}},
      {8, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    Bytes b = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(ecc::BBMgr_ADI_XSR::SwapEndianBuff(b, c.width), ecc::Status::ok) << c.width;
    EXPECT_EQ(b, c.expect) << c.width;
  }
  Bytes odd = {1, 2, 3};
  EXPECT_EQ(ecc::BBMgr_ADI_XSR::SwapEndianBuff(odd, 3), ecc::Status::ok);  // other widths: unchanged
  EXPECT_EQ(odd, (Bytes{1, 2, 3}));
  Bytes empty;
  EXPECT_EQ(ecc::BBMgr_ADI_XSR::SwapEndianBuff(empty, 4), ecc::Status::ok);
}

TEST(Refusal, LengthsBeyondTheCodesReach) {
  std::uint32_t code = 0xA5A5A5A5u;
  const Bytes b129 = Random(129, 1), b128 = Random(128, 1);
  EXPECT_EQ(ecc::BBMgr_Voicemate2::tools_calculate_ecc(b129, code), ecc::Status::refused);
  EXPECT_EQ(code, 0xA5A5A5A5u);
  EXPECT_EQ(ecc::BBMgr_Voicemate2::tools_calculate_ecc(b128, code), ecc::Status::ok);

  code = 0xA5A5A5A5u;
  const Bytes b8193 = Random(8193, 2), b8192 = Random(8192, 2);
  EXPECT_EQ(ecc::BBMgrDatalight_v3::DclEccGenerate(b8193, code), ecc::Status::refused);
  EXPECT_EQ(code, 0xA5A5A5A5u);
  EXPECT_EQ(ecc::BBMgrDatalight_v3::DclEccGenerate(b8192, code), ecc::Status::ok);

  for (std::size_t n = 0; n < 4; ++n) {
    code = 0xA5A5A5A5u;
    const Bytes d = Random(n, 3);
    EXPECT_EQ(ecc::BBMgr_Skip_PalmOne::calc_crc(d, code), ecc::Status::refused) << n;
    EXPECT_EQ(code, 0xA5A5A5A5u);
  }
  for (std::size_t n : {1u, 2u, 3u, 5u, 2047u}) {
    code = 0xA5A5A5A5u;
    const Bytes d = Random(n, 4);
    EXPECT_EQ(ecc::BBMgr_ADI_HiFFS::calc_checksum(d, code), ecc::Status::refused) << n;
    EXPECT_EQ(code, 0xA5A5A5A5u);
  }
}

TEST(Refusal, NandEcc1CountAndOutputSize) {
  struct Case {
    std::size_t count, cells;
    ecc::Status expect;
  };
  const Case cases[] = {
      {256, 1, ecc::Status::ok},      {512, 2, ecc::Status::ok},      {0, 0, ecc::Status::ok},
      {300, 2, ecc::Status::refused}, {255, 1, ecc::Status::refused}, {512, 1, ecc::Status::refused},
      {256, 0, ecc::Status::refused},
  };
  for (const Case& c : cases) {
    const Bytes d = Random(c.count, 5);
    std::vector<std::uint16_t> cells(c.cells, 0xA5A5);
    EXPECT_EQ(ecc::BBMgr_SG_BBT::NAND_m_Ecc1Calculate(d, cells), c.expect) << c.count << "/" << c.cells;
    if (c.expect == ecc::Status::refused) {
      for (auto v : cells) EXPECT_EQ(v, 0xA5A5);
    }
  }
}

TEST(Refusal, ComputeEccV1Offset) {
  struct Case {
    std::size_t size;
    std::ptrdiff_t offset;
    ecc::Status expect;
  };
  const Case cases[] = {
      {512, 0, ecc::Status::ok},       {1040, 528, ecc::Status::ok},      {1039, 528, ecc::Status::refused},
      {511, 0, ecc::Status::refused},  {1040, -1, ecc::Status::refused},  {1040, 2000, ecc::Status::refused},
      {0, 0, ecc::Status::refused},    {1040, PTRDIFF_MAX, ecc::Status::refused},
  };
  for (const Case& c : cases) {
    const Bytes d = Random(c.size, 6);
    Guarded g(4, 4);
    EXPECT_EQ(ecc::BBMgr_MPF_MECC::ComputeECC_V1(d, g.out<4>(), c.offset), c.expect) << c.size << "@" << c.offset;
    if (c.expect == ecc::Status::refused) {
      EXPECT_TRUE(g.Untouched());
    }
  }
}

TEST(Refusal, UnknownBusWordMode) {
  const Bytes d = Random(512, 7);
  for (std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{3}, std::uint8_t{4}, std::uint8_t{255}}) {
    Guarded six(6, 0), three(3, 0);
    EXPECT_EQ(ecc::ECC_Monahans_6BYTE(Fix<512>(d), six.out<6>(), mode), ecc::Status::refused);
    EXPECT_EQ(ecc::BBMgr_Motorola_NAND::ECC_Hamming_3BYTE(Fix<512>(d), three.out<3>(), mode), ecc::Status::refused);
    EXPECT_TRUE(six.Untouched());
    EXPECT_TRUE(three.Untouched());
  }
}

}  // namespace
}  // namespace ecc_test
