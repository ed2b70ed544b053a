// Known answers of the Hamming, XSR and CRC codecs: the published vectors
// and values worked out by hand, never taken from the code under test.
#include <gtest/gtest.h>

#include <functional>

#include "HammingCrcCodecs.h"
#include "ecc/ByteGroupSwap.h"
#include "ecc/Crc.h"

namespace ecc_test {
namespace {

struct Kat {
  std::string name;
  std::function<Bytes()> run;
  Bytes expected;
};

// A case of the codec table, by its name.
struct Via {
  Via(const char* codec, Bytes input, Bytes expected) : codec(codec), input(std::move(input)), expected(std::move(expected)) {}
  operator Kat() const {
    return Kat{codec, [c = codec, in = input] { return CodecNamed(c).product(in); }, expected};
  }
  const char* codec;
  Bytes input;
  Bytes expected;
};

Bytes Crc(std::uint32_t (*f)(const Bytes&), const Bytes& in) { return Be32(f(in)); }

std::uint32_t PalmOne(const Bytes& d) {
  std::uint32_t v = 0;
  if (ecc::BBMgr_Skip_PalmOne::calc_crc(d, v) != ecc::Status::ok) return 0xDEADBEEF;
  return v;
}
std::uint32_t Ubi(const Bytes& d) { return ecc::BBMgr_HUMAXUBI::crc32(0xFFFFFFFFu, d); }
Bytes Hcc(const Bytes& d) {
  std::array<std::uint8_t, 4> o{0xEE, 0xEE, 0xEE, 0xEE};
  Bytes r = Be32(ecc::BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(o, d));
  r.insert(r.end(), o.begin(), o.end());
  return r;
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Ff(std::size_t n) { return Bytes(n, 0xFF); }

const std::vector<Kat>& Kats() {
  static const std::vector<Kat> k = {
      // 512-byte codes
      Via{"EccGen3/false", Zeros(512), {0x00, 0x00, 0x00}},
      Via{"EccGen3/true", Zeros(512), {0xFF, 0xFF, 0xFF}},
      Via{"EccGen3/false", Ones(512), {0x00, 0x00, 0x00}},
      Via{"EccGen3/true", Ones(512), {0xFF, 0xFF, 0xFF}},
      Via{"EccGen3/false", SingleBit(512, 0), {0x55, 0x55, 0x55}},
      Via{"EccGen3/false", SingleBit(512, 4095), {0xAA, 0xAA, 0xAA}},
      Via{"EccGen_S", Zeros(512), {0xFF, 0xFF, 0xFF}},
      Via{"make_ecc_512", SingleBit(512, 0), {0x5A, 0x55, 0x55}},
      Via{"make_ecc_512", SingleBit(512, 24), {0x55, 0x55, 0x55}},
      Via{"make_ecc_256word", Zeros(512), Be32(0x00FFFFFF)},
      Via{"EccGen_IMI6B", Zeros(512), Cat(Cat(Ff(8), Zeros(6)), Ff(2))},
      // 256-byte codes
      Via{"SmartMediaEcc21", Zeros(256), {0xFF, 0xFF, 0xFF}},
      Via{"SmartMediaEcc21", Padded("abc", 256), {255, 252, 195}},
      Via{"Compute256", Zeros(256), {0xFF, 0xFF, 0xFF}},
      Via{"Compute256", Padded("abc", 256), {255, 252, 195}},
      Via{"make_ecc_256_ECC2", Zeros(256), {0x7F, 0xF7, 0xFF}},
      Via{"make_ecc_8_ECC2", Zeros(8), {0x7F, 0x7F}},
      Via{"make_ecc_8_ECC2", Padded("abc", 8), {0x74, 0x74}},
      Via{"DclEccGenerate/0", {}, Be32(0xFFFFFFFF)},
      Via{"DclEccGenerate/512", Zeros(512), Be32(0xFFFFFFFF)},
      Via{"DclEccGenerate/3", Text("abc"), Be32(0xFFFFFF30)},
      Via{"tools_calculate_ecc/3", Text("abc"), Be32(0x000F0003)},
      Via{"make_ecc_3byte", Text("abc"), Be32(0x0C3)},
      // MediaTek
      Via{"GetECCVal", Zeros(512), {0x00, 0x00, 0x00, 0x00}},
      Via{"GetECCVal", Padded("abc", 512), {0x0B, 0x00, 0x0B, 0x00}},
      Via{"GBBM2_PIA_RFS121::GetECC", Zeros(512), {0xFF, 0xFF, 0xFF, 0xF0}},
      Via{"GBBM2_PIA_RFS121::GetECC", Padded("abc", 512), {252, 255, 195, 240}},
      Via{"GBBM2_PIA_RFS121::GetECC", SingleBit(512, 0), {0x55 ^ 0xFF, 0x55 ^ 0xFF, 0x55 ^ 0xFF, 0xA0}},
      // Word-wise and even/odd codes
      Via{"ECC_Monahans_6BYTE/1", Zeros(512), Zeros(6)},
      Via{"ECC_Monahans_6BYTE/2", Zeros(512), Zeros(6)},
      Via{"ECC_Monahans_6BYTE/1", Padded("abc", 512), {0xE2, 0xFF, 0x7F, 0x07, 0x00, 0x00}},
      Via{"ECC_Monahans_6BYTE/2", Padded("abc", 512), {0xD2, 0xFF, 0x7F, 0x0B, 0x00, 0x00}},
      Via{"ECC_Hamming_3BYTE/1", Padded("abc", 512), {0x0B, 0x0B, 0x00}},
      Via{"ECC_Hamming_3BYTE/2", Padded("abc", 512), {0x0B, 0x0B, 0x00}},
      Via{"NANDCalcSwEcc", Padded("abc", 512), Be32(0x00B00B)},
      Via{"NAND_m_Ecc1Calculate", Padded("abc", 512), {0xB0, 0x0B, 0x00, 0x00}},
      Via{"UpdateECCLargeBlk", Zeros(2048), Zeros(64)},
      Via{"UpdateECCLargeBlk", Padded("abc", 2048), Cat(Cat(Zeros(8), {0x0B, 0x00, 0x0B, 0x00}), Zeros(52))},
      Via{"GenerateECCandCRC_512", Padded("abc", 512), {0x00, 0x0B, 0x00, 0x0B, 0x01}},
      Via{"ComputeECC_V1/0", Zeros(512), {0xFF, 0xFF, 0xFF, 0xFF}},
      Via{"ComputeECC_V1/0", Padded("abc", 512), {0xFF, 0xF4, 0xFF, 0xF4}},
      // XSR
      Via{"XSR::GetECC/1", Zeros(512), {0xFF, 0xFF, 0xFF}},
      Via{"XSR::GetECC/1", Padded("abc", 512), {0xFF, 0x3F, 0xCC}},
      Via{"XSR::GetECC/2", Padded("abc", 512), {0xFF, 0x0F, 0xF3}},
      Via{"XSR::GetECC/0", Padded("abc", 512), {0xFF, 0x0F, 0xF3}},
      Via{"HiFFS::MakeECC/1", Padded("abc", 512), {0xFF, 0x3F, 0xCC}},
      Via{"ECC_GenM/8", Ones(512), {0xFF, 0xFF, 0xFF}},
      Via{"ECC_GenM/0", Ones(512), {0xFF, 0xFF, 0xFF}},
      Via{"ECC_SpareGen", Zeros(6), {0xFF, 0xFF, 0x30}},
      // Byte reversal of a word
      {"SwapEndian1", [] { return Be32(ecc::BBMgrHYUNDAI::SwapEndian1(0x11223344u)); }, Be32(0x44332211)},
      // CRCs and sums
      {"calc_crc/12345678", [] { return Crc(PalmOne, Text("12345678")); }, Be32(0x6C5C0C6D)},
      {"calc_crc/4bytes", [] { return Crc(PalmOne, {0x12, 0x34, 0x56, 0x78}); }, Be32(0x12345678)},
      {"HUMAXUBI::crc32/123456789", [] { return Crc(Ubi, Text("123456789")); }, Be32(0x340BC6D9)},
      {"HUMAXUBI::crc32/empty", [] { return Be32(ecc::BBMgr_HUMAXUBI::crc32(0x1234ABCDu, {})); }, Be32(0x1234ABCD)},
      {"Page63_CRC32/abc", [] { return Hcc(Text("abc")); }, Cat(Be32(0x03794644), {0x44, 0x46, 0x79, 0x03})},
      {"Page63_CRC32/123456789", [] { return Hcc(Text("123456789")); }, Cat(Be32(0x04FC6C0A), {0x0A, 0x6C, 0xFC, 0x04})},
      {"Page63_CRC32/empty", [] { return Hcc({}); }, {0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00}},
      {"CRC32Helper/abc",
       [] {
         std::uint32_t r = 1;
         for (char ch : std::string("abc")) r = ecc::BBMgr_Skip_HCC_EFFS::CRC32Helper(r, static_cast<std::uint8_t>(ch));
         return Be32(r);
       },
       Be32(0x03794644)},
      Via{"CalculateECC_SpareArea", Zeros(2048), Zeros(4)},
      {"CalculateECC_SpareArea/abc", [] { return ToBytes(ecc::BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(Padded("abc", 4))); },
       {0x0B, 0x00, 0x0B, 0x00}},
      {"calc_checksum/words",
       [] {
         std::uint32_t v = 0;
         const Bytes d = {0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0x20, 0x30, 0x40};
         return ecc::BBMgr_ADI_HiFFS::calc_checksum(d, v) == ecc::Status::ok ? Be32(v) : Bytes{};
       },
       Be32(0x40302010)},
  };
  return k;
}

class KnownAnswer : public ::testing::TestWithParam<std::size_t> {};

TEST_P(KnownAnswer, MatchesPrintedVector) {
  const Kat& k = Kats()[GetParam()];
  EXPECT_EQ(k.run(), k.expected) << k.name;
}

INSTANTIATE_TEST_SUITE_P(Vectors, KnownAnswer, ::testing::Range<std::size_t>(0, Kats().size()),
                         [](const auto& info) {
                           std::string n = std::to_string(info.param) + "_" + Kats()[info.param].name;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

}  // namespace
}  // namespace ecc_test
