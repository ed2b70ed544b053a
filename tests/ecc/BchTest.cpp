// BCH codecs: known answers, generator and table values, agreement with the
// bit-serial references, codeword checks, layouts, bounds and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ecc/Bch13.h"
#include "ecc/BootRomBch.h"
#include "ecc/BrcmBch14.h"
#include "ecc_ref/BchRef.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using ecc_ref::Bits;

// Each byte is the low eight bits of one mt19937 output. The engine's sequence is set by the
// standard, so the same n and seed give the same bytes on every platform and a failing case can be
// reproduced.
Bytes Random(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}
// The extent N is taken on trust from the caller: b must hold at least N bytes and outlive the
// span, because nothing is checked or copied here.
template <std::size_t N>
std::span<const std::uint8_t, N> Fixed(const Bytes& b) {
  return std::span<const std::uint8_t, N>(b.data(), N);
}
template <std::size_t N>
Bytes ToBytes(const std::array<std::uint8_t, N>& a) {
  return Bytes(a.begin(), a.end());
}

// --- the members under one signature ----------------------------------------

Bytes EncReg(const Bytes& m) {
  std::array<std::uint8_t, 7> out{};
  EXPECT_EQ(ecc::BBMgr_SAMSUNG_Pocketmory::enc_reg(static_cast<int>(m.size()), m, out), ecc::Status::ok);
  return ToBytes(out);
}
Bytes Mx51(const Bytes& m) { return ToBytes(ecc::BBMgr_Skip_MX51::ECC_Skip_MX51_14BYTE(Fixed<524>(m))); }
Bytes Imx51(const Bytes& m) { return ToBytes(ecc::BBMgr_Skip_iMX51_2Kpage::ECC_Skip_iMX51_8BYTE(Fixed<520>(m))); }
Bytes Ecc13B(const Bytes& m) {
  std::array<std::uint8_t, 13> out{};
  EXPECT_EQ(ecc::BBMgr_Skip_Partition_Table::Ecc_13B_BCH(m, out, static_cast<int>(m.size())), ecc::Status::ok);
  return ToBytes(out);
}
Bytes Type18(const Bytes& m) { return ToBytes(ecc::BBMgr_MPF_BTTS::Compute512_ECC_TYPE_18(Fixed<512>(m))); }
Bytes BchEcc(const Bytes& m) {
  Bytes out(13);
  EXPECT_EQ(ecc::BBMgr_Skip_Avaya::bch_ecc(m, static_cast<int>(m.size()), out, 13, 8), ecc::Status::ok);
  return out;
}
Bytes Bch4(const Bytes& m) {
  // 4 * 13 = 52 parity bits fill six and a half bytes. UnpackBch4 reads just those 52, while the
  // comparison with the reference covers all eight bytes.
  Bytes out(8);
  EXPECT_EQ(ecc::BCH_4bits_m13(m, out, 512, 8), ecc::Status::ok);
  return out;
}
Bytes V31(const Bytes& m) {
  // The encoder writes its code into the sector it is given, so it works on a copy. The result is
  // the whole 528-byte sector, which is why UnpackV31 starts at byte 520.
  Bytes s = m;
  ecc::BBMgr_MTK_WCT_V310::make_ecc_512_4bit_v31(std::span<std::uint8_t, 528>(s.data(), 528));
  return s;
}
Bytes Brcm(const Bytes& m) {
  Bytes out(7);
  // The arguments fit together: 521 * 8 = 4168 message bits, 14 * 4 = 56 parity bits in 7 bytes,
  // and 4168 + 56 = 4224. Refusals changes them in turn.
  EXPECT_EQ(ecc::BBMgrRBALGE25::nand_calculate_ecc_BRCM_bch(m, out, 14, 4224, 4168, 4, 521, 7), ecc::Status::ok);
  return out;
}
Bytes BootRom(const Bytes& m) { return ToBytes(ecc::CalBootRomEcc(Fixed<2080>(m))); }

// --- unpacking the stored bytes back into R (index = degree) -----------------

Bits MsbBits(const Bytes& b, std::size_t from, std::size_t count) {
  Bits r;
  // Bit i is bit 7 - i % 8 of byte i / 8, so i = 10 reads bit 5 of byte 1.
  for (std::size_t i = from; i < from + count; ++i) r.push_back((b[i / 8] >> (7 - i % 8)) & 1u);
  return r;
}
// Stored codes that begin with the highest power are reversed, so that index 0 becomes the
// coefficient of x^0.
Bits TopFirstToR(const Bits& topFirst) { return Bits(topFirst.rbegin(), topFirst.rend()); }
// Exchanges the two bytes of each pair. The size must be even, since the last step reads b[i + 1].
Bytes Unswap16(const Bytes& b) {
  Bytes r(b.size());
  for (std::size_t i = 0; i < b.size(); i += 2) {
    r[i] = b[i + 1];
    r[i + 1] = b[i];
  }
  return r;
}
Bits Invert(Bits b) {
  for (auto& x : b) x ^= 1;
  return b;
}

// 53 bits rather than 4 * 13 = 52, because this code has the extra root 1. The last three bits of
// the seventh byte are not parity.
Bits UnpackEncReg(const Bytes& o) { return TopFirstToR(MsbBits(o, 0, 53)); }
// The byte exchange has to be undone before bits are picked out. The inversion works bit by bit,
// so it could come at any point.
Bits UnpackMx51(const Bytes& o) { return Invert(TopFirstToR(MsbBits(Unswap16(o), 0, 104))); }
Bits UnpackImx51(const Bytes& o) { return Invert(TopFirstToR(MsbBits(Unswap16(o), 0, 52))); }
// Bit k % 8 of byte k / 8 is already the coefficient of x^k, so no reversal follows; x^10 is bit 2
// of byte 1.
Bits UnpackEcc13B(const Bytes& o) {
  Bits r;
  for (std::size_t k = 0; k < 104; ++k) r.push_back((o[k / 8] >> (k % 8)) & 1u);
  return r;
}
Bits UnpackBe104(const Bytes& o) { return TopFirstToR(MsbBits(o, 0, 104)); }
Bits UnpackBch4(const Bytes& o) { return TopFirstToR(MsbBits(o, 0, 52)); }
// Highest power first, yet filled from the low bit of each byte upward. The 52 bits take bytes 520
// to 525 and the low nibble of 526.
Bits UnpackV31(const Bytes& o) {
  Bits top;
  for (std::size_t i = 0; i < 52; ++i) top.push_back((o[520 + i / 8] >> (i % 8)) & 1u);
  return TopFirstToR(top);
}
Bits UnpackBrcm(const Bytes& o) { return TopFirstToR(MsbBits(o, 0, 56)); }
// The powers ascend while each byte fills from its high bit: x^0 is bit 7 of byte 0 and x^8 is bit
// 7 of byte 1. 15 * 16 = 240 bits fill 30 bytes.
Bits UnpackBootRom(const Bytes& o) {
  Bits r;
  for (std::size_t k = 0; k < 240; ++k) r.push_back((o[k / 8] >> (7 - k % 8)) & 1u);
  return r;
}

// The tables are built on the first call and shared by later ones. 0x201B stands for x^13 + x^4 +
// x^3 + x + 1.
const ecc_ref::GfTables& F13() {
  static const ecc_ref::GfTables f(13, 0x201B);
  return f;
}
// Also of degree 13, but built on another polynomial, so a t = 4 code over it has a different
// generator from one over F13. In Members only BCH_4bits_m13 uses it.
const ecc_ref::GfTables& F13B() {
  static const ecc_ref::GfTables f(13, 0x2E91);
  return f;
}
const ecc_ref::GfTables& F14() {
  static const ecc_ref::GfTables f(14, 0x5803);
  return f;
}
const ecc_ref::GfTables& F15() {
  static const ecc_ref::GfTables f(15, 0x8003);
  return f;
}

// One row of the table that drives the shared tests. stream gives the message bits in the order
// the code takes them, and unpack turns stored bytes into R with index = degree. With field, t and
// withOne they let a code be checked by algebra as well as against ref. A new codec needs all of
// them to agree.
struct Member {
  const char* name;
  std::size_t msgBytes;
  Bytes (*encode)(const Bytes&);
  Bytes (*ref)(std::span<const std::uint8_t>);
  Bits (*unpack)(const Bytes&);
  std::function<Bits(const Bytes&)> stream;
  const ecc_ref::GfTables& (*field)();
  unsigned t;
  bool withOne;
};

// Compute512_ECC_TYPE_18 and bch_ecc share a reference and an unpacker because they must give the
// same bytes. make_ecc_512_4bit_v31 streams only the first 520 of its 528 bytes, the rest being
// where the code goes.
std::vector<Member> Members() {
  using ecc_ref::StreamOf;
  return {
      {"enc_reg", 512, EncReg, ecc_ref::EncRegRef, UnpackEncReg,
       [](const Bytes& m) { return StreamOf(m, true, false, false); }, F13, 4, true},
      {"ECC_Skip_MX51_14BYTE", 524, Mx51, ecc_ref::Mx51Ref, UnpackMx51,
       [](const Bytes& m) { return StreamOf(m, true, true, true); }, F13, 8, false},
      {"ECC_Skip_iMX51_8BYTE", 520, Imx51, ecc_ref::Imx51Ref, UnpackImx51,
       [](const Bytes& m) { return StreamOf(m, true, true, true); }, F13, 4, false},
      {"Ecc_13B_BCH", 514, Ecc13B, ecc_ref::Ecc13BRef, UnpackEcc13B,
       [](const Bytes& m) { return StreamOf(m, false, true, false); }, F13, 8, false},
      {"Compute512_ECC_TYPE_18", 512, Type18, ecc_ref::Type18Ref, UnpackBe104,
       [](const Bytes& m) { return StreamOf(m, true, false, false); }, F13, 8, false},
      {"bch_ecc", 512, BchEcc, ecc_ref::Type18Ref, UnpackBe104,
       [](const Bytes& m) { return StreamOf(m, true, false, false); }, F13, 8, false},
      {"BCH_4bits_m13", 512, Bch4, ecc_ref::Bch4m13Ref, UnpackBch4,
       [](const Bytes& m) { return StreamOf(m, true, false, false); }, F13B, 4, false},
      {"make_ecc_512_4bit_v31", 528, V31, ecc_ref::V31Ref, UnpackV31,
       [](const Bytes& m) { return StreamOf(std::span(m).first(520), false, false, false); }, F13, 4, false},
      {"nand_calculate_ecc_BRCM_bch", 521, Brcm, ecc_ref::BrcmRef, UnpackBrcm,
       [](const Bytes& m) { return StreamOf(m, true, false, false); }, F14, 4, false},
      {"CalBootRomEcc", 2080, BootRom, ecc_ref::BootRomRef, UnpackBootRom,
       [](const Bytes& m) { return StreamOf(m, false, false, false); }, F15, 16, false},
  };
}

// Four random messages and sixteen with a single 1, in the first or the last byte; n must not be
// 0. For make_ecc_512_4bit_v31 the last byte is 527, outside the coded 520, so those eight cases
// test how the spare bytes are treated.
std::vector<Bytes> Messages(std::size_t n) {
  std::vector<Bytes> m;
  for (std::uint32_t s = 1; s <= 4; ++s) m.push_back(Random(n, s));
  for (std::size_t at : {std::size_t{0}, n - 1})
    for (int bit = 0; bit < 8; ++bit) {
      Bytes b(n, 0);
      b[at] = static_cast<std::uint8_t>(1u << bit);
      m.push_back(b);
    }
  return m;
}

TEST(Bch, ZeroMessagesGiveZeroParity) {
  // Every member that does not complement.
  for (const Member& m : Members()) {
    // The search for "MX51" also matches the iMX51 name, so it skips both complementing members.
    // It depends on the spelling in Members().
    if (std::string(m.name).find("MX51") != std::string::npos) continue;
    const Bytes out = m.encode(Bytes(m.msgBytes, 0));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0; })) << m.name;
  }
}

TEST(Bch, GeneratorsRebuilt) {
  // Minimal polynomials under 0x201B and the generators they give.
  const std::uint64_t mins[] = {0x201B, 0x26B1, 0x2993, 0x274F, 0x31E1, 0x23A3, 0x3079, 0x22BF};
  // Only odd powers are listed, since squaring a root gives another root of the same minimal
  // polynomial. t = 4 takes j = 1, 3, 5, 7 and t = 8 goes on to 15.
  for (std::uint32_t j = 1, i = 0; j <= 15; j += 2, ++i) EXPECT_EQ(ecc_ref::MinimalPolynomialRef(F13(), j), mins[i]) << j;
  EXPECT_EQ(ecc_ref::BchGeneratorRef(F13(), 4), ecc_ref::BitsOfHex("14523043AB86AB"));
  // The extra root 1 multiplies the generator above by x + 1, which is that value shifted left
  // once and XORed with itself. In the low byte, 0xAB ^ 0x56 = 0xFD.
  EXPECT_EQ(ecc_ref::BchGeneratorRef(F13(), 4, true), ecc_ref::BitsOfHex("3CF650C4FC8BFD"));
  EXPECT_EQ(ecc_ref::BchGeneratorRef(F13(), 8), ecc_ref::BitsOfHex("115F914E07B0C138741C5C4FB23"));
  EXPECT_EQ(ecc_ref::BchGeneratorRef(F13B(), 4), ecc_ref::BitsOfHex("1381A10BDA2D8F"));
  EXPECT_EQ(ecc_ref::BchGeneratorRef(F14(), 4), ecc_ref::BitsOfHex("1B98B3A06375B75"));

  // The GF(2^13) byte table: entry v = v(x) x^104 mod G104.
  for (unsigned v = 0; v < 256; ++v) {
    Bits stream;
    for (int k = 7; k >= 0; --k) stream.push_back((v >> k) & 1u);
    const Bits R = ecc_ref::BitSerialRemainder(stream, ecc_ref::BchGeneratorRef(F13(), 8));
    // Each row holds x^103 in the top bit of its first byte. Entry 1 is x^104 mod G, which is G
    // without its leading term, so its row starts 0x15, 0xF9.
    EXPECT_EQ(TopFirstToR(MsbBits(ToBytes(ecc::BBMgr_MPF_BTTS::bch_table[v]), 0, 104)), R) << v;
  }

  // The boot-ROM code: the roots and the generator its original object builds.
  const auto& root = ecc_ref::BCH::root();
  // An ASSERT, because the loop below indexes 240 entries and must not run on a shorter list.
  ASSERT_EQ(root.size(), 240u);
  for (std::size_t i = 0; i < 240; ++i) EXPECT_EQ(static_cast<int>(ecc::boot_rom_bch::root[i]), root[i]) << i;
  const ecc_ref::BCH bch;
  const auto& g = bch.generator();
  EXPECT_EQ(Bits(g.begin(), g.end()), ecc_ref::BchGeneratorRef(F15(), 16));
}

TEST(Bch, AgreesWithReferences) {
  // Whole outputs are compared, so filler bits and kept bytes have to match as well as the parity.
  for (const Member& m : Members())
    for (const Bytes& msg : Messages(m.msgBytes)) EXPECT_EQ(m.encode(msg), m.ref(msg)) << m.name;
}

// Checks the parity without the reference encoders: message stream and R together must vanish at
// the roots of the generator. A wrong bit order in stream or unpack would show up here too.
TEST(Bch, CodewordCheck) {
  for (const Member& m : Members()) {
    const auto roots = ecc_ref::BchRoots(m.field(), m.t, m.withOne);
    for (std::uint32_t seed = 21; seed < 23; ++seed) {
      const Bytes msg = Random(m.msgBytes, seed);
      EXPECT_TRUE(ecc_ref::IsCodeword(m.field(), m.stream(msg), m.unpack(m.encode(msg)), roots)) << m.name;
    }
  }
}

// A message whose only 1 is its last stream bit has R = g - x^r.
TEST(Bch, LastStreamBitGivesGenerator) {
  for (const Member& m : Members()) {
    const Bits g = ecc_ref::BchGeneratorRef(m.field(), m.t, m.withOne);
    // Drops the last element, the x^r coefficient, and leaves the r bits that R can hold.
    const Bits want(g.begin(), g.end() - 1);
    bool found = false;
    // Taken from the stream and not from msgBytes: for make_ecc_512_4bit_v31 it is 4160, so the
    // search below starts at byte 518.
    const std::size_t streamBits = m.stream(Bytes(m.msgBytes, 0)).size();
    // The last stream bit lies in one of the last two bytes the stream reads.
    for (std::size_t at = streamBits / 8 - 2; at < streamBits / 8 && !found; ++at)
      for (int bit = 0; bit < 8 && !found; ++bit) {
        Bytes msg(m.msgBytes, 0);
        msg[at] = static_cast<std::uint8_t>(1u << bit);
        // A zero message whose stream starts with 1 means the stream is complemented. The message
        // is then inverted too, so that the code still sees a single 1.
        const bool complemented = m.stream(Bytes(m.msgBytes, 0))[0] == 1;
        if (complemented)
          for (auto& b : msg) b = static_cast<std::uint8_t>(~b);
        const Bits s = m.stream(msg);
        // Which byte and bit come last depends on the member's order, so up to sixteen candidates
        // are tried until the stream itself shows its only 1 at the end.
        if (std::count(s.begin(), s.end(), 1) != 1 || s[streamBits - 1] != 1) continue;
        found = true;
        EXPECT_EQ(m.unpack(m.encode(msg)), want) << m.name;
      }
    // Without this, a member for which no candidate fits would pass with nothing compared.
    EXPECT_TRUE(found) << m.name;
  }
}

TEST(Bch, MembersAreNotInterchangeable) {
  const Bytes r = Random(512, 99);
  EXPECT_EQ(Type18(r), BchEcc(r));
  // Reversing the bytes turns this layout into that of Compute512_ECC_TYPE_18: x^103 moves from
  // bit 7 of byte 12 to bit 7 of byte 0. What still differs is the order in which message bits
  // enter.
  Bytes rev = Ecc13B(r);
  std::reverse(rev.begin(), rev.end());
  EXPECT_NE(rev, Type18(r));
  // With all bits equal the order of entry no longer matters, so here the two codes do agree. An
  // erased sector therefore cannot tell them apart.
  const Bytes erased(512, 0xFF);
  rev = Ecc13B(erased);
  std::reverse(rev.begin(), rev.end());
  EXPECT_EQ(rev, Type18(erased));
  const Bytes m521 = Random(521, 5);
  Bytes a(7), b(7);
  std::array<std::uint8_t, 7> c{};
  ASSERT_EQ(ecc::BBMgrRBALGE25::nand_calculate_ecc_BRCM_bch(m521, a, 14, 4224, 4168, 4, 521, 7), ecc::Status::ok);
  ASSERT_EQ(ecc::BBMgr_HUMAXUBI::CalculateECC(m521, b, 14, 4224, 4168, 4, 521, 7), ecc::Status::ok);
  ecc::BBMgrRBALGE25::nand_calculate_ecc_BRCM(Fixed<521>(m521), c);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, ToBytes(c));
}

TEST(Bch, LayoutAndGuardBytes) {
  // CalcECC: four codes 14 bytes apart, the bytes between them untouched.
  const Bytes page = Random(2048, 31);
  // 3 * 14 + 13 = 55: the last code has no gap byte after it.
  std::array<std::uint8_t, 55> out;
  out.fill(0xC3);
  ecc::BBMgr_MPF_BTTS::CalcECC(Fixed<2048>(page), out);
  for (std::size_t s = 0; s < 4; ++s) {
    const Bytes sector(page.begin() + static_cast<std::ptrdiff_t>(512 * s),
                       page.begin() + static_cast<std::ptrdiff_t>(512 * s + 512));
    EXPECT_EQ(Bytes(out.begin() + static_cast<std::ptrdiff_t>(14 * s), out.begin() + static_cast<std::ptrdiff_t>(14 * s + 13)),
              ecc_ref::Type18Ref(sector))
        << s;
  }
  for (std::size_t at : {13u, 27u, 41u}) EXPECT_EQ(out[at], 0xC3) << at;

  // make_ecc_512_4bit_v31 keeps the data, the high nibble of 526, and 527.
  for (std::uint8_t guard : {std::uint8_t{0x00}, std::uint8_t{0xFF}, std::uint8_t{0xA5}}) {
    Bytes s = Random(528, 32);
    s[526] = guard;
    s[527] = guard;
    const Bytes after = V31(s);
    EXPECT_TRUE(std::equal(s.begin(), s.begin() + 520, after.begin()));
    EXPECT_EQ(after[526] & 0xF0, guard & 0xF0);
    EXPECT_EQ(after[527], guard);
  }

  // Fixed bits of the i.MX51 members.
  for (std::uint32_t seed = 40; seed < 44; ++seed) {
    const Bytes a = Mx51(Random(524, seed));
    // The 104 code bits take 13 bytes. Exchanging pairs moves the thirteenth to index 13 and
    // leaves the filler at 12.
    EXPECT_EQ(a[12], 0xFF);
    EXPECT_EQ(a[14], 0);
    EXPECT_EQ(a[15], 0);
    const Bytes b = Imx51(Random(520, seed));
    EXPECT_EQ(b[6], 0xFF);
    // The 52 bits end halfway through the seventh byte, which the exchange puts at index 7, so its
    // low nibble is filler.
    EXPECT_EQ(b[7] & 0x0F, 0x0F);
  }

  // CalculateSpareData: each sector's code at 16i + 9 .. 16i + 15, nothing else.
  const Bytes data = Random(2048, 33);
  Bytes spare(64, 0x5A);
  ASSERT_EQ(ecc::BBMgr_HUMAXUBI::CalculateSpareData(data, spare), ecc::Status::ok);
  for (std::size_t i = 0; i < 4; ++i) {
    Bytes msg(data.begin() + static_cast<std::ptrdiff_t>(512 * i), data.begin() + static_cast<std::ptrdiff_t>(512 * i + 512));
    // Each 512-byte sector is coded as 521 bytes, the last nine being 0xFF. The spare area holds
    // 0x5A there, so the test also shows that its contents do not enter the code.
    msg.resize(521, 0xFF);
    EXPECT_EQ(Bytes(spare.begin() + static_cast<std::ptrdiff_t>(16 * i + 9), spare.begin() + static_cast<std::ptrdiff_t>(16 * i + 16)),
              ecc_ref::BrcmRef(msg));
    for (std::size_t k = 0; k < 9; ++k) EXPECT_EQ(spare[16 * i + k], 0x5A);
  }
}

TEST(Bch, Refusals) {
  // 600 bytes is more than any length used in a valid call on it below, so a length such as 601 is
  // refused for exceeding the span.
  const Bytes msg = Random(600, 50);
  // A refused call must leave the output as it was, so each block fills its buffer with 0xEE first
  // and checks it at the end.
  auto untouched = [](const Bytes& b, std::uint8_t v) {
    return std::all_of(b.begin(), b.end(), [v](std::uint8_t x) { return x == v; });
  };
  {
    std::array<std::uint8_t, 7> out;
    out.fill(0xEE);
    for (int len : {-1, 601})
      EXPECT_EQ(ecc::BBMgr_SAMSUNG_Pocketmory::enc_reg(len, msg, out), ecc::Status::refused) << len;
    EXPECT_TRUE(untouched(ToBytes(out), 0xEE));
  }
  {
    std::array<std::uint8_t, 13> out;
    out.fill(0xEE);
    // 515 and 1 are odd, -2 is even but negative, and 602 is even but longer than the message. The
    // next call has an even length, 516, with one byte too few behind it.
    for (int len : {515, 1, -2, 602})
      EXPECT_EQ(ecc::BBMgr_Skip_Partition_Table::Ecc_13B_BCH(msg, out, len), ecc::Status::refused) << len;
    EXPECT_EQ(ecc::BBMgr_Skip_Partition_Table::Ecc_13B_BCH(std::span(msg).first(515), out, 516), ecc::Status::refused);
    EXPECT_TRUE(untouched(ToBytes(out), 0xEE));
  }
  {
    Bytes out(8, 0xEE);
    EXPECT_EQ(ecc::BCH_4bits_m13(msg, out, 511, 8), ecc::Status::refused);
    EXPECT_EQ(ecc::BCH_4bits_m13(msg, out, 512, 7), ecc::Status::refused);
    EXPECT_EQ(ecc::BCH_4bits_m13(msg, out, 512, 13), ecc::Status::refused);
    EXPECT_EQ(ecc::BCH_4bits_m13(std::span(msg).first(511), out, 512, 8), ecc::Status::refused);
    EXPECT_EQ(ecc::BCH_4bits_m13(msg, std::span(out).first(7), 512, 8), ecc::Status::refused);
    EXPECT_TRUE(untouched(out, 0xEE));
  }
  {
    Bytes out(13, 0xEE);
    EXPECT_EQ(ecc::BBMgr_Skip_Avaya::bch_ecc(msg, 512, out, 12, 8), ecc::Status::refused);
    EXPECT_EQ(ecc::BBMgr_Skip_Avaya::bch_ecc(msg, 512, out, 13, 4), ecc::Status::refused);
    EXPECT_EQ(ecc::BBMgr_Skip_Avaya::bch_ecc(msg, 601, out, 13, 8), ecc::Status::refused);
    EXPECT_EQ(ecc::BBMgr_Skip_Avaya::bch_ecc(msg, -1, out, 13, 8), ecc::Status::refused);
    EXPECT_EQ(ecc::BBMgr_Skip_Avaya::bch_ecc(msg, 512, std::span(out).first(12), 13, 8), ecc::Status::refused);
    EXPECT_TRUE(untouched(out, 0xEE));
  }
  {
    // The first six fields follow the parameter order of the call; the last two set the real span
    // sizes, so a stated length and its buffer can disagree.
    struct Args {
      int m, n, k, t, mb, eb;
      std::size_t msgSize, eccSize;
    };
    // Each row departs from the valid set in one respect. The row with eb = 8 also gets an 8-byte
    // buffer, so that a short buffer cannot be the reason for the refusal.
    const Args cases[] = {
        {13, 4224, 4168, 4, 521, 7, 521, 7}, {14, 4223, 4168, 4, 521, 7, 521, 7}, {14, 4224, 4167, 4, 521, 7, 521, 7},
        {14, 4224, 4168, 5, 521, 7, 521, 7}, {14, 4224, 4168, 4, 520, 7, 521, 7}, {14, 4224, 4168, 4, 521, 8, 521, 8},
        {14, 4224, 4168, 4, 521, 7, 520, 7}, {14, 4224, 4168, 4, 521, 7, 521, 6},
    };
    for (const Args& a : cases) {
      Bytes out(8, 0xEE);
      EXPECT_EQ(ecc::BBMgrRBALGE25::nand_calculate_ecc_BRCM_bch(std::span(msg).first(a.msgSize),
                                                                std::span(out).first(a.eccSize), a.m, a.n, a.k, a.t,
                                                                a.mb, a.eb),
                ecc::Status::refused)
          << a.m << " " << a.eb;
      EXPECT_TRUE(untouched(out, 0xEE));
    }
  }
  {
    // 64 bytes are enough for four sectors at 16 each, so the first two refusals come from the
    // data length, 0 and then 513. The third has good data and a spare area one byte short.
    Bytes spare(64, 0xEE);
    EXPECT_EQ(ecc::BBMgr_HUMAXUBI::CalculateSpareData(std::span(msg).first(0), spare), ecc::Status::refused);
    EXPECT_EQ(ecc::BBMgr_HUMAXUBI::CalculateSpareData(std::span(msg).first(513), spare), ecc::Status::refused);
    const Bytes page = Random(2048, 51);
    EXPECT_EQ(ecc::BBMgr_HUMAXUBI::CalculateSpareData(page, std::span(spare).first(63)), ecc::Status::refused);
    EXPECT_TRUE(untouched(spare, 0xEE));
  }
}

}  // namespace
