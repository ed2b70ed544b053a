// Reed-Solomon codecs: known answers, field and generator values, agreement
// with the long-division references, codeword checks, bounds and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "ecc/ImxNfcReedSolomon.h"
#include "ecc/ReedSolomon10.h"
#include "ecc_ref/ReedSolomonRef.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Fill(std::size_t n, std::uint8_t v) { return Bytes(n, v); }
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes Random(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// Messages for the reference runs: random ones, and every single bit of the
// first and last bytes.
std::vector<Bytes> Messages(std::size_t n) {
  std::vector<Bytes> m;
  for (std::uint32_t s = 1; s <= 6; ++s) m.push_back(Random(n, s));
  for (std::size_t at : {std::size_t{0}, n - 1})
    for (int bit = 0; bit < 8; ++bit) {
      Bytes b(n, 0);
      b[at] = static_cast<std::uint8_t>(1u << bit);
      m.push_back(b);
    }
  return m;
}

// The codecs under one signature: message in, the bytes the codec writes out.
Bytes CalcEcc(const Bytes& msg) {
  std::array<std::uint8_t, 16> spare{};
  ecc::calc_ecc(std::span<const std::uint8_t, 519>(msg.data(), 519), spare);
  return Bytes(spare.begin() + 7, spare.end());
}
Bytes Imx35(const Bytes& msg) {
  Bytes page = Cat(msg, Fill(9, 0xFF));
  std::array<std::uint8_t, 9> out{};
  EXPECT_EQ(ecc::BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(page, out, 0), ecc::Status::ok);
  return Bytes(out.begin(), out.end());
}
Bytes Imx25(const Bytes& msg) {
  std::array<std::uint8_t, 9> out{};
  ecc::BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25(std::span<const std::uint8_t, 519>(msg.data(), 519), out, 0);
  return Bytes(out.begin(), out.end());
}
Bytes Rbalge14(const Bytes& msg518) {
  std::array<std::uint8_t, 16> spare{};
  std::copy_n(msg518.begin() + 512, 6, spare.begin());
  ecc::BBMgrRBALGE14::Calculate_ECC(std::span<const std::uint8_t, 512>(msg518.data(), 512), spare);
  return Bytes(spare.begin() + 6, spare.end());
}
Bytes Mixed(const Bytes& data) {
  std::array<std::uint8_t, 16> spare{};
  ecc::BBMgr_MixedStyleMPF::MixedStyleTablePageEcc(std::span<const std::uint8_t, 512>(data.data(), 512), spare);
  return Bytes(spare.begin() + 6, spare.end());
}
Bytes Pantech(const Bytes& msg) {
  std::array<std::uint8_t, 528> out{};
  EXPECT_EQ(ecc::BBMgr_PantechH9_Skip::shm_gen_ecc520(std::span<const std::uint8_t, 520>(msg.data(), 520), out),
            ecc::Status::ok);
  return Bytes(out.begin(), out.end());
}

Bytes Hex(const std::string& s) {
  Bytes b;
  for (std::size_t i = 0; i + 1 < s.size(); i += 3) b.push_back(static_cast<std::uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
  return b;
}

// The generators the codecs use, against a rebuild from their roots.
TEST(ReedSolomon, GeneratorsRebuiltFromRoots) {
  const ecc_ref::GfRef f9{9, 0x211};
  const auto g9 = ecc_ref::RsGenerator(f9, 1, 8);
  const auto& g = ecc::ImxNfcReedSolomon::kGenerator;
  EXPECT_EQ(std::vector<std::uint32_t>(g.begin(), g.end()), g9);
  const ecc_ref::GfRef f10{10, 0x409};
  const auto g8 = ecc_ref::RsGenerator(f10, 1, 8);
  EXPECT_EQ(std::vector<std::uint32_t>(ecc::BBMgrRBALGE14::gx.begin(), ecc::BBMgrRBALGE14::gx.end()), g8);
  const auto& mixed = ecc::BBMgr_MixedStyleMPF::kGenerator;
  EXPECT_EQ(std::vector<std::uint32_t>(mixed.begin(), mixed.end()), g8);
  EXPECT_EQ(std::vector<std::uint32_t>(ecc::gf10::kG6.begin(), ecc::gf10::kG6.end()), ecc_ref::RsGenerator(f10, 0, 6));
  // The field tables against the table-free multiply.
  for (std::uint32_t i = 0; i < 511; ++i) ASSERT_EQ(ecc::ImxNfcReedSolomon::dec2gf[i], f9.Alpha(i)) << i;
  for (std::uint32_t i = 1; i < 1024; ++i) ASSERT_EQ(ecc::BBMgrRBALGE14::gf_table[i], f10.Alpha(i - 1)) << i;
}

TEST(ReedSolomon, BinaryGaloisField) {
  constexpr ecc::BinaryGaloisField f(1033, 2, 1024);
  static_assert(f.AlphaFromIndex(10) == 0x009 && f.Log(1) == 1023 && f.Log(0) == 1 && f.Antilog(0) == 1);
  const ecc_ref::GfRef ref{10, 0x409};
  std::mt19937 rng(7);
  for (int i = 0; i < 200; ++i) {
    const std::uint32_t a = rng() & 1023u, b = rng() & 1023u;
    EXPECT_EQ(f.Multiply(a, b), ref.Mul(a, b)) << a << " " << b;
  }
  EXPECT_EQ(f.AlphaFromIndex(1023), 1u);
  EXPECT_EQ(f.AlphaFromIndex(1023 + 11), 0x012u);
  EXPECT_EQ(f.Element(77), 77);
  EXPECT_EQ(ecc::BinaryGaloisField::Order(0), 0u);
  EXPECT_EQ(ecc::BinaryGaloisField::Order(1), 0u);
  EXPECT_EQ(ecc::BinaryGaloisField::Order(0x409), 10u);
  EXPECT_EQ(ecc::BinaryGaloisField::Order(0x80000000u), 31u);
  const ecc::BinaryGaloisField copy = f;
  for (std::size_t i = 0; i < 1024; ++i) {
    ASSERT_EQ(copy.Antilog(i), f.Antilog(i));
    ASSERT_EQ(copy.Log(i), f.Log(i));
  }
  EXPECT_EQ(copy.Polynomial(), 1033u);
  EXPECT_EQ(copy.Generator(), 2u);
  EXPECT_EQ(copy.Size(), 1024u);
}

TEST(ReedSolomon, AgreesWithReferences) {
  for (const Bytes& m : Messages(519)) {
    const Bytes want = ecc_ref::ImxNfcRef(m);
    EXPECT_EQ(CalcEcc(m), want);
    EXPECT_EQ(Imx35(m), want);
    EXPECT_EQ(Imx25(m), want);
  }
  for (const Bytes& m : Messages(518)) EXPECT_EQ(Rbalge14(m), ecc_ref::Rbalge14Ref(m));
  for (const Bytes& m : Messages(512)) EXPECT_EQ(Mixed(m), ecc_ref::MixedStyleRef(m));
  for (const Bytes& m : Messages(520)) EXPECT_EQ(Pantech(m), ecc_ref::PantechRef(m));
}

// Unpacks the stored check symbols and evaluates message + check at every
// root of the generator.
TEST(ReedSolomon, CodewordCheck) {
  const ecc_ref::GfRef f9{9, 0x211};
  const ecc_ref::GfRef f10{10, 0x409};
  for (std::uint32_t seed = 11; seed < 15; ++seed) {
    {
      const Bytes m = Random(519, seed);
      Bytes code = CalcEcc(m);
      for (auto& b : code) b = static_cast<std::uint8_t>(~b);
      auto cw = ecc_ref::ImxNfcSymbols(m);
      for (int s = 0; s < 8; ++s) {  // r7 first, 9 bits each, little-endian stream
        std::uint32_t v = 0;
        for (int bit = 0; bit < 9; ++bit) v |= static_cast<std::uint32_t>(ecc_ref::LeBit(code, 9 * s + bit)) << bit;
        cw.push_back(v);
      }
      for (unsigned e = 1; e <= 8; ++e) EXPECT_EQ(ecc_ref::Evaluate(f9, cw, f9.Alpha(e)), 0u) << e;
    }
    {
      const Bytes m = Random(518, seed);
      const Bytes code = Rbalge14(m);
      std::vector<std::uint32_t> cw;
      for (std::size_t j = 0; j < 259; ++j) {
        cw.push_back(m[2 * j + 1]);
        cw.push_back(m[2 * j]);
      }
      // Five words, low byte first, cut from an 80-bit number: R7 first, MSB first.
      std::vector<int> bits;
      for (int w = 0; w < 5; ++w) {
        const unsigned v = code[2 * w] | (code[2 * w + 1] << 8);
        for (int i = 15; i >= 0; --i) bits.push_back((v >> i) & 1);
      }
      for (int s = 0; s < 8; ++s) {
        std::uint32_t v = 0;
        for (int i = 0; i < 10; ++i) v = (v << 1) | static_cast<std::uint32_t>(bits[10 * s + i]);
        cw.push_back(v);
      }
      for (unsigned e = 1; e <= 8; ++e) EXPECT_EQ(ecc_ref::Evaluate(f10, cw, f10.Alpha(e)), 0u) << e;
    }
    {
      const Bytes m = Random(512, seed);
      const Bytes code = Mixed(m);
      std::vector<std::uint32_t> cw(m.begin(), m.end());
      for (int s = 7; s >= 0; --s) {  // R7 is the highest remaining degree
        std::uint32_t v = 0;
        for (int bit = 0; bit < 10; ++bit) v |= static_cast<std::uint32_t>(ecc_ref::LeBit(code, 10 * s + bit)) << bit;
        cw.push_back(v);
      }
      for (unsigned e = 1; e <= 8; ++e) EXPECT_EQ(ecc_ref::Evaluate(f10, cw, f10.Alpha(e)), 0u) << e;
    }
    {
      const Bytes m = Random(520, seed);
      const Bytes out = Pantech(m);
      std::vector<std::uint32_t> cw;
      for (std::size_t i = 0; i < 520; ++i) {
        std::uint32_t s = 0;
        for (int b = 0; b < 8; ++b) s |= ((out[i] >> b) & 1u) << (9 - b);
        cw.push_back(s);
      }
      for (int q = 0; q < 6; ++q) {
        std::uint32_t v = 0;
        for (int b = 0; b < 10; ++b) {
          const std::size_t pos = 4 + 10 * static_cast<std::size_t>(q) + static_cast<std::size_t>(b);
          v |= static_cast<std::uint32_t>((out[520 + pos / 8] >> (7 - pos % 8)) & 1u) << b;
        }
        cw.push_back(v);
      }
      for (unsigned e = 0; e < 6; ++e) EXPECT_EQ(ecc_ref::Evaluate(f10, cw, f10.Alpha(e)), 0u) << e;
      EXPECT_EQ(out[520] & 0xF0, 0) << "high nibble of out[520]";
    }
  }
}

TEST(ReedSolomon, WritesOnlyItsOwnBytes) {
  const Bytes m = Random(519, 3);
  std::array<std::uint8_t, 16> spare;
  spare.fill(0xA5);
  ecc::calc_ecc(std::span<const std::uint8_t, 519>(m.data(), 519), spare);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(spare[i], 0xA5) << i;
  EXPECT_EQ(Bytes(spare.begin() + 7, spare.end()), ecc_ref::ImxNfcRef(m));

  // The i.MX35 entry ignores whatever sector byte 519 holds.
  Bytes page = Cat(Fill(100, 0x5A), Cat(m, Fill(9 + 100, 0x00)));
  std::array<std::uint8_t, 9> out{};
  for (int v : {0x00, 0x3F, 0xC0, 0xFF}) {
    page[100 + 519] = static_cast<std::uint8_t>(v);
    ASSERT_EQ(ecc::BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(page, out, 100), ecc::Status::ok);
    EXPECT_EQ(Bytes(out.begin(), out.end()), ecc_ref::ImxNfcRef(m)) << v;
  }

  // Calculate_ECC reads spare[0..5] and writes spare[6..15] only.
  std::array<std::uint8_t, 16> s2{1, 2, 3, 4, 5, 6};
  const Bytes data = Random(512, 4);
  ecc::BBMgrRBALGE14::Calculate_ECC(std::span<const std::uint8_t, 512>(data.data(), 512), s2);
  EXPECT_EQ(Bytes(s2.begin(), s2.begin() + 6), (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(ReedSolomon, Refusals) {
  const Bytes page = Fill(2112, 0xFF);
  std::array<std::uint8_t, 9> out;
  out.fill(0x77);
  for (int off : {-1, 2112 - 527, 2112, 1 << 30}) {
    EXPECT_EQ(ecc::BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(page, out, off), ecc::Status::refused) << off;
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0x77; }));
  }
  EXPECT_EQ(ecc::BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(page, out, 2112 - 528), ecc::Status::ok);
  EXPECT_EQ(ecc::BBMgr_GMPF_NFC_IMX35_BBT::ComputeNFC_ECC_IMX35(std::span<const std::uint8_t>(page.data(), 527), out, 0),
            ecc::Status::refused);

  // calc_spare: only four pairs; a flag stores nothing.
  std::array<std::uint8_t, 528> sector;
  sector.fill(0x11);
  const std::array<std::uint32_t, 8> rem{0x1FF, 0, 0x155, 0x0AA, 1, 2, 3, 0x100};
  for (int pairs : {0, 1, 3, 5, 8}) EXPECT_EQ(ecc::calc_spare(0, pairs, rem, sector), ecc::Status::refused) << pairs;
  const std::array<std::uint32_t, 8> wide{0x200, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ecc::calc_spare(0, 4, wide, sector), ecc::Status::refused);
  EXPECT_EQ(ecc::calc_spare(1, 4, rem, sector), ecc::Status::ok);
  EXPECT_TRUE(std::all_of(sector.begin(), sector.end(), [](std::uint8_t b) { return b == 0x11; }));
  ASSERT_EQ(ecc::calc_spare(0, 4, rem, sector), ecc::Status::ok);
  EXPECT_TRUE(std::all_of(sector.begin(), sector.begin() + 519, [](std::uint8_t b) { return b == 0x11; }));
  // r7 = 0x100 first: P0 = 0x00, P1 = 1 | (r6 bits 0-6) << 1 ... then complemented.
  Bytes packed(9, 0);
  std::size_t k = 0;
  for (int r = 7; r >= 0; --r)
    for (int bit = 0; bit < 9; ++bit, ++k)
      if ((rem[static_cast<std::size_t>(r)] >> bit) & 1u) packed[k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
  for (auto& b : packed) b = static_cast<std::uint8_t>(~b);
  EXPECT_EQ(Bytes(sector.begin() + 519, sector.end()), packed);

  // shm_gen_ecc520 refuses an output over its own message.
  std::array<std::uint8_t, 1100> buf;
  buf.fill(0x3C);
  const auto before = buf;
  for (std::size_t outAt : {std::size_t{0}, std::size_t{4}, std::size_t{519}}) {
    EXPECT_EQ(ecc::BBMgr_PantechH9_Skip::shm_gen_ecc520(std::span<const std::uint8_t, 520>(buf.data() + 520, 520),
                                                        std::span<std::uint8_t, 528>(buf.data() + outAt, 528)),
              ecc::Status::refused)
        << outAt;
    EXPECT_EQ(buf, before);
  }
  EXPECT_EQ(ecc::BBMgr_PantechH9_Skip::shm_gen_ecc520(std::span<const std::uint8_t, 520>(buf.data() + 528, 520),
                                                      std::span<std::uint8_t, 528>(buf.data(), 528)),
            ecc::Status::ok);
}

TEST(ReedSolomon, Imx25Line) {
  std::vector<std::string> lines;
  auto capture = [&](std::string_view l) { lines.emplace_back(l); };
  const Bytes m = Cat(Fill(512, 0xFF), Hex("31 74 62 42 01 FF FF "));
  std::array<std::uint8_t, 9> out{};
  ecc::BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25(std::span<const std::uint8_t, 519>(m.data(), 519), out, 12345,
                                                      capture);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "ECC : C8 2B 8B C6 30 9A EB 9B 35 \n");
  lines.clear();
  ecc::BBMgr_GMPF_NFC_IMX25_BBT::ComputeNFC_ECC_IMX25(std::span<const std::uint8_t, 519>(Fill(519, 0).data(), 519),
                                                      out, 0, capture);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "ECC :  F BD B0 78 C0 40 41 B5 28 \n");
}

}  // namespace
