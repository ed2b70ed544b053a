// Properties of the Hamming codes: a single-bit message changes every pair
// by 01 or 10 and nothing else, its S1 bits spell the bit's index; the
// equivalences between codes; the arrangement details.
#include <gtest/gtest.h>

#include <functional>

#include "HammingCrcCodecs.h"
#include "ecc_ref/HammingRef.h"
#include "ecc/Hamming512.h"
#include "ecc/MtkHamming512.h"
#include "ecc/SmartMediaHamming256.h"
#include "ecc/WordHamming.h"
#include "ecc/XsrMainEcc.h"

namespace ecc_test {
namespace {

// Where a codec keeps S1 bit j and S0 bit j, as bit positions of its output
// packed into one integer (little-endian or big-endian byte order).
struct Layout {
  const char* codec;
  unsigned n;
  bool big_endian_packing;
  std::function<int(unsigned j)> s1;
  std::function<int(unsigned j)> s0;
  std::uint32_t index_xor = 0;  // the unit's byte order maps byte-bit g to g ^ index_xor
};

std::uint64_t Pack(const Bytes& b, bool be) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < b.size(); ++i) v |= std::uint64_t{b[i]} << (8 * (be ? b.size() - 1 - i : i));
  return v;
}

// S0 directly below S1.
std::function<int(unsigned)> Below(std::function<int(unsigned)> f) {
  return [f](unsigned j) { return f(j) - 1; };
}

// EccGen3's arrangement (also ECC_GenM at bus width 8).
int EccGen3S1(unsigned j) { return j >= 11 ? 17 : j >= 3 ? static_cast<int>(2 * (j - 3) + 1) : static_cast<int>(19 + 2 * j); }
// Row pairs 4..11 from bit 0, column pairs from bit 16.
int Xsr16S1(unsigned j) { return j >= 4 ? static_cast<int>(2 * (j - 4) + 1) : static_cast<int>(17 + 2 * j); }
// XSR GetECC with c = 3: K bit b sits at output bit pos(b).
int GetEccPos(int b) { return b >= 20 ? 16 + (b - 20) : b >= 12 ? 8 + (b - 12) : b >= 4 ? b - 4 : 20 + b; }
int XsrGetEcc8S1(unsigned j) {
  const int m = j >= 3 ? static_cast<int>(2 * (j - 3) + 1) : static_cast<int>(19 + 2 * j);
  return GetEccPos(m);
}

const std::vector<Layout>& Layouts() {
  static const std::vector<Layout> l = {
      {"EccGen3/false", 12, false, EccGen3S1, Below(EccGen3S1)},
      {"EccGen3/true", 12, false, EccGen3S1, Below(EccGen3S1)},
      {"make_ecc_512", 12, false, EccGen3S1, Below(EccGen3S1), 0x18},
      {"ECC_GenM/8", 12, false, EccGen3S1, Below(EccGen3S1), 0x08},
      {"ECC_GenM/0", 12, false, Xsr16S1, Below(Xsr16S1), 0x08},
      {"HYUNDAI::Calculate_ECC", 12, false, EccGen3S1, Below(EccGen3S1)},
      {"make_ecc_256word", 12, true, Xsr16S1, Below(Xsr16S1)},
      {"XSR::GetECC/1", 12, false, XsrGetEcc8S1,
       [](unsigned j) { return GetEccPos((j >= 3 ? static_cast<int>(2 * (j - 3)) : static_cast<int>(18 + 2 * j))); }},
      {"make_ecc_512byte", 12, true,
       [](unsigned j) { return j == 3 ? 23 : j >= 4 ? static_cast<int>(2 * (j - 4) + 1) : static_cast<int>(17 + 2 * j); },
       [](unsigned j) { return j == 3 ? 22 : j >= 4 ? static_cast<int>(2 * (j - 4)) : static_cast<int>(16 + 2 * j); }},
      {"make_ecc_3byte", 5, true,
       [](unsigned j) { return j == 4 ? 1 : j == 3 ? 9 : static_cast<int>(3 + 2 * j); },
       [](unsigned j) { return j == 4 ? 0 : j == 3 ? 8 : static_cast<int>(2 + 2 * j); }},
      {"Compute256", 11, false,
       [](unsigned j) { return j >= 7 ? static_cast<int>(2 * (j - 7) + 1) : j >= 3 ? static_cast<int>(9 + 2 * (j - 3)) : static_cast<int>(19 + 2 * j); },
       [](unsigned j) { return j >= 7 ? static_cast<int>(2 * (j - 7)) : j >= 3 ? static_cast<int>(8 + 2 * (j - 3)) : static_cast<int>(18 + 2 * j); }},
      {"SmartMediaEcc21", 11, false,
       [](unsigned j) { return j >= 7 ? static_cast<int>(2 * (j - 7) + 1) : j >= 3 ? static_cast<int>(9 + 2 * (j - 3)) : static_cast<int>(19 + 2 * j); },
       [](unsigned j) { return j >= 7 ? static_cast<int>(2 * (j - 7)) : j >= 3 ? static_cast<int>(8 + 2 * (j - 3)) : static_cast<int>(18 + 2 * j); }},
      {"make_ecc_256_ECC2", 11, true, [](unsigned j) { return static_cast<int>(j); },
       [](unsigned j) { return static_cast<int>(12 + j); }},
      {"make_ecc_8_ECC2", 7, false, [](unsigned j) { return static_cast<int>(8 + j); },
       [](unsigned j) { return static_cast<int>(j); }},
      {"DclEccGenerate/512", 16, true,
       [](unsigned j) { return j >= 3 ? static_cast<int>(6 + 2 * (j - 3) + 1) : static_cast<int>(2 * j + 1); },
       [](unsigned j) { return j >= 3 ? static_cast<int>(6 + 2 * (j - 3)) : static_cast<int>(2 * j); }},
      {"tools_calculate_ecc/128", 10, true,
       [](unsigned j) {
         if (j < 3) return static_cast<int>(17 + 2 * j);
         const unsigned k = j - 3;
         return static_cast<int>(k < 4 ? 2 * k + 1 : 8 + 2 * (k - 4) + 1);
       },
       [](unsigned j) {
         if (j < 3) return static_cast<int>(16 + 2 * j);
         const unsigned k = j - 3;
         return static_cast<int>(k < 4 ? 2 * k : 8 + 2 * (k - 4));
       }},
      {"GetECCVal", 12, false, [](unsigned j) { return static_cast<int>(16 + j); },
       [](unsigned j) { return static_cast<int>(j); }},
      {"NANDCalcSwEcc", 12, true, [](unsigned j) { return static_cast<int>(j); },
       [](unsigned j) { return static_cast<int>(12 + j); }},
      {"ComputeECC_V1/0", 12, true, [](unsigned j) { return static_cast<int>(16 + j); },
       [](unsigned j) { return static_cast<int>(j); }},
      {"ECC_Hamming_3BYTE/1", 12, false,
       [](unsigned j) { return static_cast<int>(j < 8 ? 8 + j : 20 + (j - 8)); },
       [](unsigned j) { return static_cast<int>(j < 8 ? j : 16 + (j - 8)); }},
      {"ECC_Hamming_3BYTE/2", 12, false,
       [](unsigned j) { return static_cast<int>(j < 8 ? 8 + j : 20 + (j - 8)); },
       [](unsigned j) { return static_cast<int>(j < 8 ? j : 16 + (j - 8)); }, 0x08},
      {"ECC_GenS/8", 5, false, [](unsigned j) { return j >= 3 ? static_cast<int>(2 * (j - 3) + 1) : static_cast<int>(5 + 2 * j); },
       [](unsigned j) { return j >= 3 ? static_cast<int>(2 * (j - 3)) : static_cast<int>(4 + 2 * j); }},
  };
  return l;
}

class SingleBitChange : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SingleBitChange, FlipsEveryPairAndSpellsTheIndex) {
  const Layout& l = Layouts()[GetParam()];
  const Codec& c = CodecNamed(l.codec);
  const std::uint64_t base = Pack(c.product(Zeros(c.size)), l.big_endian_packing);
  std::uint64_t pair_bits = 0;
  for (unsigned j = 0; j < l.n; ++j) pair_bits |= (std::uint64_t{1} << l.s1(j)) | (std::uint64_t{1} << l.s0(j));
  for (std::size_t g = 0; g < 8 * c.size; ++g) {
    const std::uint64_t diff = Pack(c.product(SingleBit(c.size, g)), l.big_endian_packing) ^ base;
    std::uint32_t spelled = 0;
    for (unsigned j = 0; j < l.n; ++j) {
      const unsigned a = (diff >> l.s1(j)) & 1u, b = (diff >> l.s0(j)) & 1u;
      ASSERT_NE(a, b) << l.codec << " bit " << g << " pair " << j;
      spelled |= a << j;
    }
    ASSERT_EQ(spelled, static_cast<std::uint32_t>(g) ^ l.index_xor) << l.codec;
    ASSERT_EQ(diff & ~pair_bits, 0u) << l.codec << " bit " << g << " changed a bit outside the pairs";
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, SingleBitChange, ::testing::Range<std::size_t>(0, Layouts().size()),
                         [](const auto& info) {
                           std::string n = Layouts()[info.param].codec;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// ---- equivalences -------------------------------------------------------------

template <std::size_t N>
std::span<const std::uint8_t, N> Fix(const Bytes& b) {
  return std::span<const std::uint8_t, N>(b.data(), N);
}

std::vector<Bytes> Sectors() {
  std::vector<Bytes> s = {Zeros(512), Ones(512), Padded("abc", 512)};
  for (std::uint32_t seed = 1; seed <= 16; ++seed) s.push_back(Random(512, seed));
  for (std::size_t g : {0u, 7u, 8u, 31u, 32u, 2047u, 4095u}) s.push_back(SingleBit(512, g));
  return s;
}

TEST(HammingEquivalence, XsrMainCodesAgainstEccGen3) {
  for (const Bytes& d : Sectors()) {
    const auto e = ecc::EccGen3(Fix<512>(d), true);
    // ECC_GenM at width 8 over the little-endian word values of the data.
    std::array<std::uint32_t, 128> w{};
    for (std::size_t i = 0; i < 128; ++i)
      w[i] = d[4 * i] | (d[4 * i + 1] << 8) | (d[4 * i + 2] << 16) | (std::uint32_t{d[4 * i + 3]} << 24);
    EXPECT_EQ(ecc::ECC_GenM(w, 8), e);
    EXPECT_EQ(ecc::BBMgrHYUNDAI::Calculate_ECC(Fix<512>(d)), e);
    EXPECT_EQ(ecc::BBMgr_EMP_SDKR2A::LLCalculateECC512(Fix<512>(d)), e);
    EXPECT_EQ(ecc::EccGen_S(Fix<512>(d)), e);
    // The complement flag changes nothing but the final inversion.
    const auto p = ecc::EccGen3(Fix<512>(d), false);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(p[k], static_cast<std::uint8_t>(~e[k]));
    // make_ecc_512 is EccGen3 without complement of the group-reversed data.
    Bytes rev = d;
    for (std::size_t i = 0; i < 512; i += 4) {
      std::swap(rev[i], rev[i + 3]);
      std::swap(rev[i + 1], rev[i + 2]);
    }
    EXPECT_EQ(ecc::make_ecc_512(Fix<512>(d)), ecc::EccGen3(Fix<512>(rev), false));
  }
}

TEST(HammingEquivalence, Monahans6ByteMode1IsImi6bBytes8To13PairSwapped) {
  for (const Bytes& d : Sectors()) {
    std::array<std::uint8_t, 6> m{};
    ASSERT_EQ(ecc::ECC_Monahans_6BYTE(Fix<512>(d), m, 1), ecc::Status::ok);
    const auto i = ecc::EccGen_IMI6B(Fix<512>(d));
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(m[2 * j], i[9 + 2 * j]);
      EXPECT_EQ(m[2 * j + 1], i[8 + 2 * j]);
    }
    // The two steps give the same bytes as the whole.
    const auto s = ecc::stream_split(Fix<512>(d));
    EXPECT_EQ(ecc::yaffs_ECCCalculate(s.odd, s.even), i);
  }
}

TEST(HammingEquivalence, Monahans2x3IsCompute256OfPairSwappedHalves) {
  for (const Bytes& d : Sectors()) {
    const Bytes before = d;
    const auto two = ecc::ECC_Monahans_2_3BByte(Fix<512>(d));
    EXPECT_EQ(d, before) << "input changed";
    for (int h = 0; h < 2; ++h) {
      Bytes half(d.begin() + 256 * h, d.begin() + 256 * (h + 1));
      for (std::size_t i = 0; i < 256; i += 2) std::swap(half[i], half[i + 1]);
      const auto c = ecc::Compute256(Fix<256>(half));
      for (int k = 0; k < 3; ++k) EXPECT_EQ(two[3 * h + k], c[k]);
      EXPECT_EQ(ecc::SmartMediaEcc21(Fix<256>(half)), c);
    }
  }
}

TEST(HammingEquivalence, Gbbm2FourthByteFollowsTotalParity) {
  for (const Bytes& d : Sectors()) {
    unsigned ones = 0;
    for (auto b : d) ones += static_cast<unsigned>(std::popcount(b));
    const auto c = ecc::BBMgr_GBBM2_PIA_RFS121::GetECC(Fix<512>(d));
    EXPECT_EQ(c[3], (ones & 1u) ? 0xA0 : 0xF0);
    const auto e = ecc::EccGen3(Fix<512>(d), true);
    EXPECT_TRUE(std::equal(e.begin(), e.end(), c.begin()));
  }
}

TEST(HammingEquivalence, NandEcc1GivesOneValuePerHalf) {
  const Bytes d = Random(512, 99);
  std::array<std::uint16_t, 2> both{};
  ASSERT_EQ(ecc::BBMgr_SG_BBT::NAND_m_Ecc1Calculate(d, both), ecc::Status::ok);
  for (int h = 0; h < 2; ++h) {
    std::array<std::uint16_t, 1> one{};
    const Bytes half(d.begin() + 256 * h, d.begin() + 256 * (h + 1));
    ASSERT_EQ(ecc::BBMgr_SG_BBT::NAND_m_Ecc1Calculate(half, one), ecc::Status::ok);
    EXPECT_EQ(both[h], one[0]);
  }
}

TEST(HammingEquivalence, ComputeEccV1AtOffset528CoversBytes528To1039) {
  Bytes buf = Random(1040, 5);
  std::array<std::uint8_t, 4> at{}, alone{};
  ASSERT_EQ(ecc::BBMgr_MPF_MECC::ComputeECC_V1(buf, at, 528), ecc::Status::ok);
  const Bytes sector(buf.begin() + 528, buf.end());
  ASSERT_EQ(ecc::BBMgr_MPF_MECC::ComputeECC_V1(sector, alone, 0), ecc::Status::ok);
  EXPECT_EQ(at, alone);
  for (std::size_t i = 0; i < 528; ++i) buf[i] ^= 0x5A;  // bytes before the sector do not count
  ASSERT_EQ(ecc::BBMgr_MPF_MECC::ComputeECC_V1(buf, at, 528), ecc::Status::ok);
  EXPECT_EQ(at, alone);
}

// ---- arrangement details --------------------------------------------------------

TEST(HammingArrangement, VoicemateShortRecordUsesTwoLinePairs) {
  for (std::uint32_t seed = 1; seed <= 64; ++seed) {
    const Bytes d = Random(4, seed);
    std::uint32_t v = 0;
    ASSERT_EQ(ecc::BBMgr_Voicemate2::tools_calculate_ecc(d, v), ecc::Status::ok);
    EXPECT_EQ(v & 0xFFF0u, 0u) << "seed " << seed;
  }
}

TEST(HammingArrangement, XsrGetEccTakesTheSixteenBitFormForEveryWordSizeButOne) {
  for (const Bytes& d : Sectors()) {
    const auto c16 = ecc::BBMgr_ADI_XSR::GetECC(Fix<512>(d), 2);
    for (unsigned ws : {0u, 3u, 4u, 255u}) EXPECT_EQ(ecc::BBMgr_ADI_XSR::GetECC(Fix<512>(d), ws), c16);
    EXPECT_EQ(ecc::BBMgr_ADI_HiFFS::MakeECC(Fix<512>(d), 1), ecc::BBMgr_ADI_XSR::GetECC(Fix<512>(d), 1));
  }
}

TEST(HammingArrangement, GenMAndGenSCompareTheBusWidthWithEight) {
  const Bytes d = Random(512, 3);
  std::array<std::uint32_t, 128> w{};
  for (std::size_t i = 0; i < 128; ++i) w[i] = d[4 * i] | (d[4 * i + 1] << 8) | (d[4 * i + 2] << 16) | (std::uint32_t{d[4 * i + 3]} << 24);
  const auto m0 = ecc::ECC_GenM(w, 0);
  EXPECT_NE(m0, ecc::ECC_GenM(w, ecc::BW_X08));
  EXPECT_EQ(ecc::ECC_GenM(w, 16), m0);
  const Bytes s = {0x12, 0x34, 0x56};
  const auto s0 = ecc::ECC_GenS(Fix<3>(s), 0);
  EXPECT_NE(s0, ecc::ECC_GenS(Fix<3>(s), 8));
  EXPECT_EQ(ecc::ECC_GenS(Fix<3>(s), 16), s0);
}

TEST(HammingArrangement, TransResultAndParityCode) {
  for (unsigned a = 0; a < 256; ++a)
    for (unsigned b = 0; b < 256; ++b) {
      ASSERT_EQ(ecc::trans_result(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)),
                ecc_ref::trans_result(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)));
    }
  EXPECT_EQ(ecc::trans_result(0xFF, 0x00), (std::array<std::uint8_t, 2>{0x55, 0x55}));
  EXPECT_EQ(ecc::trans_result(0x00, 0xF0), (std::array<std::uint8_t, 2>{0xAA, 0x00}));
  EXPECT_EQ(ecc::parity_code(0x61), (std::array<std::uint8_t, 9>{1, 0, 0, 0, 0, 1, 1, 0, 1}));
  EXPECT_EQ(ecc::parity_code(0x63), (std::array<std::uint8_t, 9>{1, 1, 0, 0, 0, 1, 1, 0, 0}));
}

// For each single set bit of h, exactly the out[0] bits whose masks contain
// that bit are cleared: bit 5 with 0x993C, 4 with 0x3E8A, 3 with 0xEE60, 2
// with 0xE1D1, 1 with 0x13C7, 0 with 0x443F.
TEST(SpareGen, MaskOrderOfTheFirstByte) {
  constexpr std::uint16_t kMaskOfBit[6] = {0x443F, 0x13C7, 0xE1D1, 0xEE60, 0x3E8A, 0x993C};
  for (unsigned hb = 0; hb < 16; ++hb) {
    // h = low half of the little-endian word of bytes 0..3 (high half 0).
    const std::uint16_t h = static_cast<std::uint16_t>(1u << hb);
    const Bytes sp = {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8), 0, 0, 0, 0};
    const auto out = ecc::BBMgr_ADI_HiFFS::ECC_SpareGen(Fix<6>(sp));
    std::uint8_t expect = 0xFF;
    for (unsigned b = 0; b < 6; ++b)
      if (kMaskOfBit[b] & h) expect = static_cast<std::uint8_t>(expect & ~(1u << b));
    EXPECT_EQ(out[0], expect) << "h bit " << hb;
    // The same bit in the high half gives the same h.
    const Bytes hi = {0, 0, static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8), 0, 0};
    EXPECT_EQ(ecc::BBMgr_ADI_HiFFS::ECC_SpareGen(Fix<6>(hi))[0], expect);
  }
}

TEST(SpareGen, BytesFourAndFiveChangeOnlyTheZeroCount) {
  const Bytes base = Random(6, 8);
  const auto b = ecc::BBMgr_ADI_HiFFS::ECC_SpareGen(Fix<6>(base));
  for (int i : {4, 5}) {
    for (unsigned bit = 0; bit < 8; ++bit) {
      Bytes d = base;
      d[i] ^= static_cast<std::uint8_t>(1u << bit);
      const auto c = ecc::BBMgr_ADI_HiFFS::ECC_SpareGen(Fix<6>(d));
      EXPECT_EQ(c[0], b[0]);
      EXPECT_EQ(c[1], b[1]);
      EXPECT_NE(c[2], b[2]);
    }
  }
  const auto ones = ecc::BBMgr_ADI_HiFFS::ECC_SpareGen(Fix<6>(Ones(6)));
  EXPECT_EQ(ones[2], 0);
}

}  // namespace
}  // namespace ecc_test
