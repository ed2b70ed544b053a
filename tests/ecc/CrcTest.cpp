// The CRCs and sums: the generic model against the check values first, then
// every CRC codec against the model over many lengths, short ones included.
#include <gtest/gtest.h>

#include "HammingCrcTestData.h"
#include "ecc/Crc.h"
#include "ecc/WordHamming.h"
#include "ecc_ref/CrcModel.h"
#include "ecc_ref/SumsRef.h"

namespace ecc_test {
namespace {

namespace r = ecc_ref;

TEST(CrcModel, CheckValues) {
  const Bytes check = Text("123456789");
  EXPECT_EQ(r::CrcModel(r::kCrc32Jamcrc, check), 0x340BC6D9u);  // quoted for the UBI CRC
  EXPECT_EQ(r::CrcModel(r::kCrcHcc, check), 0x04FC6C0Au);      // quoted for the HCC CRC
  EXPECT_EQ(r::CrcModel(r::kCrcHcc, Text("abc")), 0x03794644u);
  EXPECT_EQ(r::CrcModel(r::kCrc32Bzip2, check), 0xFC891918u);  // catalogue check values
  EXPECT_EQ(r::CrcModel(r::kCrc16Mcrf4xx, check), 0x6F91u);
  EXPECT_EQ(r::PalmOneRegisterForm(Text("12345678")), 0x6C5C0C6Du);
  // The standard CRC-32 is the complement of the UBI register seeded
  // 0xFFFFFFFF.
  EXPECT_EQ(r::CrcModel(r::kCrc32, check), ~0x340BC6D9u);
}

// Every length up to 70 covers the empty input, all short tails and the step past 64 bytes. The
// longer ones sit on or beside powers of two, with 1000 and 4099 as uneven sizes.
std::vector<std::size_t> Lengths() {
  std::vector<std::size_t> l;
  for (std::size_t n = 0; n <= 70; ++n) l.push_back(n);
  for (std::size_t n : {127u, 128u, 129u, 255u, 256u, 511u, 512u, 513u, 1000u, 2047u, 2048u, 4099u}) l.push_back(n);
  return l;
}

TEST(Crc, UbiCrc32AgainstModel) {
  for (std::size_t n : Lengths()) {
    const Bytes d = Random(n, static_cast<std::uint32_t>(n) + 1);
    // 0xFFFFFFFF reads the same in either bit order, so the default parameters need no reflected
    // seed here, unlike the check below.
    EXPECT_EQ(ecc::BBMgr_HUMAXUBI::crc32(0xFFFFFFFFu, d), r::CrcModel(r::kCrc32Jamcrc, d)) << n;
    // Any seed: the model's initial value is the seed reflected.
    r::CrcParams p = r::kCrc32Jamcrc;
    p.init = r::Reflect(0x13579BDFu, 32);
    EXPECT_EQ(ecc::BBMgr_HUMAXUBI::crc32(0x13579BDFu, d), r::CrcModel(p, d)) << n;
    // Updating in two calls gives the same register.
    const std::size_t cut = n / 3;
    // For n below 3 the cut is 0, so an empty first call must hand back its seed unchanged.
    // Splitting works only because the function returns the bare register, with no final
    // inversion.
    const std::uint32_t a = ecc::BBMgr_HUMAXUBI::crc32(0xFFFFFFFFu, std::span(d).first(cut));
    EXPECT_EQ(ecc::BBMgr_HUMAXUBI::crc32(a, std::span(d).subspan(cut)), ecc::BBMgr_HUMAXUBI::crc32(0xFFFFFFFFu, d));
  }
}

TEST(Crc, HeaderCrc32AgainstModel) {
  for (std::size_t n : Lengths()) {
    const Bytes d = Random(n, static_cast<std::uint32_t>(n) + 31);
    EXPECT_EQ(ecc::BBMgrDatalight_v33::HeaderCrc32(d), r::CrcModel(r::kCrc32, d)) << n;
  }
  EXPECT_EQ(ecc::BBMgrDatalight_v33::HeaderCrc32(Text("123456789")), 0xCBF43926u);
  // With no input the initial 0xFFFFFFFF meets the final inversion and gives 0.
  EXPECT_EQ(ecc::BBMgrDatalight_v33::HeaderCrc32({}), 0u);
}

TEST(Crc, HccCrcAgainstModel) {
  for (std::size_t n : Lengths()) {
    const Bytes d = Random(n, static_cast<std::uint32_t>(n) + 77);
    std::array<std::uint8_t, 4> out{};
    const std::uint32_t crc = ecc::BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(out, d);
    const std::uint32_t model = r::CrcModel(r::kCrcHcc, d);
    EXPECT_EQ(crc, model) << n;
    // The returned value and the four stored bytes must be the same number, low byte first.
    EXPECT_EQ(out, (std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(model), static_cast<std::uint8_t>(model >> 8),
                                                 static_cast<std::uint8_t>(model >> 16),
                                                 static_cast<std::uint8_t>(model >> 24)}));
    // The register starts at 1 and has no final step, so chaining the byte helper from 1 gives the
    // finished CRC; on empty input both are 1.
    std::uint32_t step = 1;
    for (auto b : d) step = ecc::BBMgr_Skip_HCC_EFFS::CRC32Helper(step, b);
    EXPECT_EQ(step, model) << n;
  }
}

TEST(Crc, PalmOneAgainstRegisterFormAndBzip2Equivalence) {
  ecc::BBMgr_Skip_PalmOne::crc32_init();
  r::CrcParams reg = r::kCrc32Bzip2;
  reg.xorout = 0;  // the register before its final inversion
  for (std::size_t n : Lengths()) {
    // The last four bytes are handled apart from the rest, so shorter inputs have no such form to
    // compare.
    if (n < 4) continue;
    const Bytes d = Random(n, static_cast<std::uint32_t>(n) + 5);
    std::uint32_t crc = 0;
    ASSERT_EQ(ecc::BBMgr_Skip_PalmOne::calc_crc(d, crc), ecc::Status::ok);
    EXPECT_EQ(crc, r::PalmOneRegisterForm(d)) << n;
    const Bytes body(d.begin(), d.end() - 4);
    // The last four bytes form a big-endian word that is XORed into the register instead of being
    // clocked through it. For "12345678" the CRC runs over "1234" and the tail is 0x35363738.
    const std::uint32_t tail = (std::uint32_t{d[n - 4]} << 24) | (d[n - 3] << 16) | (d[n - 2] << 8) | d[n - 1];
    EXPECT_EQ(crc, ~(r::CrcModel(reg, body) ^ tail)) << n;
  }
}

TEST(Crc, Crc16CheckByteAgainstModel) {
  for (std::uint32_t seed = 1; seed <= 32; ++seed) {
    const Bytes d = Random(512, seed);
    const auto v = ecc::GenerateECCandCRC_512(std::span<const std::uint8_t, 512>(d.data(), 512));
    // Only the low byte of the 16-bit CRC is kept in the result.
    EXPECT_EQ(v.crc, static_cast<std::uint8_t>(r::CrcModel(r::kCrc16Mcrf4xx, d)));
  }
}

// For a fixed length a CRC is a linear part XOR a constant, and the constant is the CRC of that
// many zeros. XORing two CRCs cancels it, so the zeros term puts it back. The three inputs must be
// equally long.
TEST(Crc, CrcOfXorIsXorOfCrcs) {
  for (std::size_t n : {5u, 64u, 333u, 2048u}) {
    const Bytes a = Random(n, 1), b = Random(n, 2), z = Zeros(n);
    auto ubi = [](const Bytes& d) { return ecc::BBMgr_HUMAXUBI::crc32(0xFFFFFFFFu, d); };
    EXPECT_EQ(ubi(Xor(a, b)), ubi(a) ^ ubi(b) ^ ubi(z));
    auto hcc = [](const Bytes& d) {
      std::array<std::uint8_t, 4> o{};
      return ecc::BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(o, d);
    };
    EXPECT_EQ(hcc(Xor(a, b)), hcc(a) ^ hcc(b) ^ hcc(z));
    auto palm = [](const Bytes& d) {
      std::uint32_t v = 0;
      EXPECT_EQ(ecc::BBMgr_Skip_PalmOne::calc_crc(d, v), ecc::Status::ok);
      return v;
    };
    EXPECT_EQ(palm(Xor(a, b)), palm(a) ^ palm(b) ^ palm(z));
  }
}

TEST(HccSpareCode, AgainstReferenceOnManyLengths) {
  for (std::size_t n : Lengths()) {
    const Bytes d = Random(n, static_cast<std::uint32_t>(n) + 31);
    EXPECT_EQ(ecc::BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(d), r::HccSpareCode(d)) << n;
  }
}

// Past index 65535 the value is 0xFFFF * (g + 1) itself, not the
// (g << 16) | (0xFFFF - g) form that holds below it.
TEST(HccSpareCode, BufferOverEightKibWithBitsPastIndex65535) {
  // 16384 bytes hold 131072 bits, so 131071 is the last index. The others lie on both sides of
  // 65535, where the two forms part.
  for (std::size_t g : {65534u, 65535u, 65536u, 65537u, 70000u, 131071u}) {
    const Bytes d = SingleBit(16384, g);
    // The product is formed in 64 bits and cut to 32. For g = 65536 it is 0xFFFFFFFF, and for g =
    // 65537 it is 0x10000FFFE, which leaves 0x0000FFFE.
    const std::uint32_t v = static_cast<std::uint32_t>((0xFFFFull * (g + 1)) & 0xFFFFFFFFull);
    const std::array<std::uint8_t, 4> expect = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                                static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    EXPECT_EQ(ecc::BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(d), expect) << g;
  }
  const Bytes big = Random(20000, 4);
  EXPECT_EQ(ecc::BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(big), r::HccSpareCode(big));
}

// Below 65535 the code is (S1 << 16) | S0 of the 16-bit index.
TEST(HccSpareCode, EqualsTheIndexSyndromes) {
  // 2048 bytes give indices up to 16383, well inside the range where the two halves stay apart.
  // For g = 5, 0xFFFF * 6 = 0x0005FFFA, which is 5 above and 0xFFFF - 5 below.
  const Bytes d = Random(2048, 6);
  std::uint32_t s1 = 0, s0 = 0;
  for (std::size_t g = 0; g < 8 * d.size(); ++g)
    if ((d[g / 8] >> (g % 8)) & 1u) {
      s1 ^= static_cast<std::uint32_t>(g);
      s0 ^= ~static_cast<std::uint32_t>(g) & 0xFFFFu;
    }
  const std::uint32_t v = (s1 << 16) | s0;
  EXPECT_EQ(ecc::BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(d),
            (std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                         static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)}));
}

TEST(HccSpareCode, IgnoresTheBytesPastTheLastWholeWord) {
  // 2051 is 512 whole words and three bytes; those three must not change the code.
  Bytes d = Random(2051, 7);
  const auto full = ecc::BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(std::span(d).first(2048));
  EXPECT_EQ(ecc::BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(d), full);
}

// The BTTS CRC-16 bit by bit, its two bytes exchanged.
std::uint16_t BttsModel(const Bytes& d) {
  std::uint16_t crc = 0x4F4E;
  for (const std::uint8_t b : d)
    for (int k = 7; k >= 0; --k) {
      // Bits enter from the top of each byte. The register's top bit is compared with the incoming
      // one before the shift discards it.
      const bool fb = ((crc >> 15) & 1u) != ((b >> k) & 1u);
      crc = static_cast<std::uint16_t>(crc << 1);
      if (fb) crc ^= 0x8005;
    }
  return static_cast<std::uint16_t>((crc >> 8) | (crc << 8));
}

TEST(Crc, BttsCrc16AgainstBitSerialForm) {
  auto model = BttsModel;
  // Empty input leaves the initial 0x4F4E, which the final byte exchange turns into 0x4E4F.
  EXPECT_EQ(ecc::BBMgr_MPF_BTTS::CalcCRC({}), 0x4E4F);
  for (std::size_t n : {1u, 2u, 9u, 512u}) {
    const Bytes d = Random(n, static_cast<std::uint32_t>(n));
    EXPECT_EQ(ecc::BBMgr_MPF_BTTS::CalcCRC(d), model(d)) << n;
  }
}

// Runs long enough to be folded 64 bytes a step, with every tail length
// past the last whole block, and one of 64 KiB: each CRC against its model.
TEST(Crc, LongRunsAgainstModels) {
  r::CrcParams bzip2_register = r::kCrc32Bzip2;
  bzip2_register.xorout = 0;
  std::vector<std::size_t> lengths;
  // 256 is four blocks of 64, so 256 to 320 runs through tails of 0 to 63 bytes and ends on a
  // fifth whole block.
  for (std::size_t n = 256; n <= 320; ++n) lengths.push_back(n);
  lengths.push_back((std::size_t{1} << 16) + 7);
  for (std::size_t n : lengths) {
    const Bytes d = Random(n, static_cast<std::uint32_t>(n) + 99);
    EXPECT_EQ(ecc::BBMgr_HUMAXUBI::crc32(0xFFFFFFFFu, d), r::CrcModel(r::kCrc32Jamcrc, d)) << n;
    std::array<std::uint8_t, 4> out{};
    EXPECT_EQ(ecc::BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(out, d), r::CrcModel(r::kCrcHcc, d)) << n;
    std::uint32_t palm = 0;
    ASSERT_EQ(ecc::BBMgr_Skip_PalmOne::calc_crc(d, palm), ecc::Status::ok);
    const Bytes body(d.begin(), d.end() - 4);
    const std::uint32_t tail = (std::uint32_t{d[n - 4]} << 24) | (d[n - 3] << 16) | (d[n - 2] << 8) | d[n - 1];
    EXPECT_EQ(palm, ~(r::CrcModel(bzip2_register, body) ^ tail)) << n;
    // Called directly because GenerateECCandCRC_512 takes exactly 512 bytes and exposes only the
    // low byte.
    EXPECT_EQ(ecc::detail::Crc16Mcrf4xx(d), r::CrcModel(r::kCrc16Mcrf4xx, d)) << n;
    EXPECT_EQ(ecc::BBMgr_MPF_BTTS::CalcCRC(d), BttsModel(d)) << n;
  }
}

TEST(WordSum, AgainstReferenceWithCarries) {
  for (std::size_t n = 0; n <= 4096; n += 4) {
    // Lengths divisible by 64, 0 among them, use Ones to force carries between the words; the
    // others use random data. The step of 4 keeps the length at whole words.
    const Bytes d = (n % 64 == 0) ? Ones(n) : Random(n, static_cast<std::uint32_t>(n));
    std::uint32_t s = 0;
    ASSERT_EQ(ecc::BBMgr_ADI_HiFFS::calc_checksum(d, s), ecc::Status::ok);
    EXPECT_EQ(s, r::WordSum(d)) << n;
  }
}

}  // namespace
}  // namespace ecc_test
