/*
 * Computes BCH check bytes by running each message through a table-driven remainder register and
 * then laying the remainder out as one format expects. The generators are written as constants,
 * proved at compile time against their minimal polynomials, and expanded into constexpr lookup
 * tables. An encoder starts from a zero register, feeds the bytes in its own bit order, takes the
 * remainder most significant byte first and then complements, swaps or reverses it as needed. No
 * state is kept between calls.
 */
#include "ecc/Bch13.h"

#include <algorithm>

#include "ecc/BchEngine.h"
#include "ecc/GaloisField.h"

namespace ecc {
namespace {

using Field = gf::Field<13, 0x201B>;
using FieldB = gf::Field<13, 0x2E91>;

// Low 64 bits come first, then the high word. The leading term is included: bit 40 of the high
// word of kG104 is x^104.
constexpr gf::Poly2<2> kG52{0x14523043AB86ABull, 0};
constexpr gf::Poly2<2> kG53{0x3CF650C4FC8BFDull, 0};
constexpr gf::Poly2<2> kG104{0x0C138741C5C4FB23ull, 0x115F914E07Bull};
constexpr gf::Poly2<2> kG52B{0x1381A10BDA2D8Full, 0};

// The generators as the two i.MX51 members hold them: g0 first.
constexpr char kG104String[] =
    "110001001101111100100011101000111000001011100001110010000011000011011110000001110010100010011111101010001";
constexpr char kG52String[] = "11010101011000011101010111000010000011000100101000101";
static_assert(gf::ParseCoefficientString<2>(kG104String) == kG104, "G104 string");
static_assert(gf::ParseCoefficientString<2>(kG52String) == kG52, "G52 string");

// Odd powers suffice, since squaring a root keeps its minimal polynomial. Each has degree 13, so
// four give 52 check bits and eight give 104.
static_assert(gf::MinimalPolynomial<Field>(1) == 0x201B && gf::MinimalPolynomial<Field>(3) == 0x26B1 &&
              gf::MinimalPolynomial<Field>(5) == 0x2993 && gf::MinimalPolynomial<Field>(7) == 0x274F &&
              gf::MinimalPolynomial<Field>(9) == 0x31E1 && gf::MinimalPolynomial<Field>(11) == 0x23A3 &&
              gf::MinimalPolynomial<Field>(13) == 0x3079 && gf::MinimalPolynomial<Field>(15) == 0x22BF);
static_assert(gf::BchGenerator<Field, 2>(4) == kG52, "G52 differs from its minimal polynomials");
static_assert(gf::BchGenerator<Field, 2>(8) == kG104, "G104 differs from its minimal polynomials");
// The value 3 is x + 1; this factor makes the weight of every codeword even, on top of what G52
// corrects.
static_assert(gf::Mul2<2>(gf::FromU64<2>(3), kG52) == kG53, "G53 = (x + 1) G52");
static_assert(gf::BchGenerator<FieldB, 2>(4) == kG52B, "G52B differs from its minimal polynomials");
static_assert(gf::Mul2<2>(gf::Mul2<2>(gf::FromU64<2>(0x2E91), gf::FromU64<2>(0x3499)),
                          gf::Mul2<2>(gf::FromU64<2>(0x3AD5), gf::FromU64<2>(0x2AEB))) == kG52B);

// The second argument is the generator's degree and must match it. Remainders of 52 and 53 bits
// fit one 64-bit word; 104 bits need two.
constexpr bch::Tables<1> kT52 = bch::BuildTables<1>(kG52, 52);
constexpr bch::Tables<1> kT53 = bch::BuildTables<1>(kG53, 53);
constexpr bch::Tables<1> kT52B = bch::BuildTables<1>(kG52B, 52);
constexpr bch::Tables<2> kT104 = bch::BuildTables<2>(kG104, 104);

template <std::size_t N>
constexpr void Complement(std::span<std::uint8_t, N> b) {
  for (auto& x : b) x = static_cast<std::uint8_t>(~x);
}

// Stores a big-endian field as 16-bit little-endian words.
template <std::size_t N>
constexpr std::array<std::uint8_t, N> Swap16(const std::array<std::uint8_t, N>& f) {
  std::array<std::uint8_t, N> out{};
  // Bytes AA BB become BB AA. With an odd N the last output byte would stay zero; the callers use
  // 8 and 16.
  for (std::size_t i = 0; i + 1 < N; i += 2) {
    out[i] = f[i + 1];
    out[i + 1] = f[i];
  }
  return out;
}

// A len equal to the size passes, so len 0 is accepted even for an empty message. Callers check
// this before first(), which requires a count within the span.
bool Within(int len, std::size_t size) { return len >= 0 && static_cast<std::size_t>(len) <= size; }

// Shared by the plain G104 encoders. The 104 bits fill 13 bytes exactly, so there is no padding.
std::array<std::uint8_t, 13> Encode104Msb(std::span<const std::uint8_t> msg) {
  bch::Reg<2> reg{};
  bch::Feed<bch::Order::kMsbFirst, false>(reg, kT104, msg);
  std::array<std::uint8_t, 13> out{};
  bch::TopBytes(reg, out);
  return out;
}

}  // namespace

namespace BBMgr_SAMSUNG_Pocketmory {
Status enc_reg(int len, std::span<const std::uint8_t> msg, std::span<std::uint8_t, 7> out) {
  if (!Within(len, msg.size())) return Status::refused;
  bch::Reg<1> reg{};
  bch::Feed<bch::Order::kMsbFirst, false>(reg, kT53, msg.first(static_cast<std::size_t>(len)));
  bch::TopBytes(reg, out);
  return Status::ok;
}
}  // namespace BBMgr_SAMSUNG_Pocketmory

namespace BBMgr_Skip_MX51 {
std::array<std::uint8_t, 16> ECC_Skip_MX51_14BYTE(std::span<const std::uint8_t, 524> msg) {
  bch::Reg<2> reg{};
  // Complementing both message and remainder makes an erased sector consistent: 524 bytes of 0xFF
  // feed as zeros, leave remainder 0 and give 0xFF check bytes.
  bch::Feed<bch::Order::kSwap16MsbFirst, true>(reg, kT104, msg);
  std::array<std::uint8_t, 16> field{};
  bch::TopBytes(reg, std::span(field).first<13>());
  Complement(std::span(field).first<13>());
  field[13] = 0xFF;  // eight 1 bits, then sixteen 0 bits
  // The swap moves R7 .. R0 from field[12] to out[13] and the 0xFF filler to out[12], so the
  // code's last byte lies after the filler.
  return Swap16(field);
}
}  // namespace BBMgr_Skip_MX51

namespace BBMgr_Skip_iMX51_2Kpage {
std::array<std::uint8_t, 8> ECC_Skip_iMX51_8BYTE(std::span<const std::uint8_t, 520> msg) {
  bch::Reg<1> reg{};
  bch::Feed<bch::Order::kSwap16MsbFirst, true>(reg, kT52, msg);
  std::array<std::uint8_t, 8> field{};
  bch::TopBytes(reg, std::span(field).first<7>());  // R51 .. R0 and four 0 bits
  Complement(std::span(field).first<7>());        // the four bits become the first 1 bits
  field[7] = 0xFF;
  // After the swap, out[7] holds R3 .. R0 in its high nibble and four 1 bits below, and out[6] is
  // the 0xFF.
  return Swap16(field);
}
}  // namespace BBMgr_Skip_iMX51_2Kpage

namespace BBMgr_Skip_Partition_Table {
Status Ecc_13B_BCH(std::span<const std::uint8_t> msg, std::span<std::uint8_t, 13> out, int len) {
  if (!Within(len, msg.size()) || len % 2 != 0) return Status::refused;
  bch::Reg<2> reg{};
  bch::Feed<bch::Order::kSwap16LsbFirst, false>(reg, kT104, msg.first(static_cast<std::size_t>(len)));
  std::array<std::uint8_t, 13> be{};
  bch::TopBytes(reg, be);
  // Reverses the byte order only: be[12], which holds R7 .. R0, becomes out[0].
  for (std::size_t i = 0; i < 13; ++i) out[i] = be[12 - i];
  return Status::ok;
}
}  // namespace BBMgr_Skip_Partition_Table

namespace BBMgr_MPF_BTTS {

const std::array<std::array<std::uint8_t, 13>, 256> bch_table = [] {
  std::array<std::array<std::uint8_t, 13>, 256> t{};
  // Entry 1 is G104 without its x^104 term, so it starts 0x15, 0xF9 and ends 0xFB, 0x23.
  for (std::size_t v = 0; v < 256; ++v) bch::TopBytes(kT104.t[0][v], t[v]);
  return t;
}();

std::array<std::uint8_t, 13> Compute512_ECC_TYPE_18(std::span<const std::uint8_t, 512> msg) {
  return Encode104Msb(msg);
}

void CalcECC(std::span<const std::uint8_t, 2048> msg, std::span<std::uint8_t, 55> out) {
  for (std::size_t s = 0; s < 4; ++s) {
    const auto code = Encode104Msb(msg.subspan(512 * s, 512));
    // The stride is 14 but a code has 13 bytes, so the last one covers out[42] to out[54] and ends
    // exactly at the span's end.
    std::copy(code.begin(), code.end(), out.begin() + static_cast<std::ptrdiff_t>(14 * s));
  }
}

}  // namespace BBMgr_MPF_BTTS

Status BCH_4bits_m13(std::span<const std::uint8_t> msg, std::span<std::uint8_t> out, int len, int eccBytes) {
  if (len != 512 || eccBytes != 8 || msg.size() < 512 || out.size() < 8) return Status::refused;
  bch::Reg<1> reg{};
  bch::Feed<bch::Order::kMsbFirst, false>(reg, kT52B, msg.first(512));
  // Zero-initialised so that the eighth byte, which TopBytes does not fill here, goes out as zero.
  std::array<std::uint8_t, 8> code{};
  bch::TopBytes(reg, std::span(code).first<7>());
  std::copy(code.begin(), code.end(), out.begin());
  return Status::ok;
}

namespace BBMgr_Skip_Avaya {
Status bch_ecc(std::span<const std::uint8_t> msg, int len, std::span<std::uint8_t> out, int m, int t) {
  // m and t select nothing; they must name the one code offered, 13 * 8 = 104 check bits. A
  // refusal leaves out untouched, and len 0 gives thirteen zero bytes.
  if (m != 13 || t != 8 || !Within(len, msg.size()) || out.size() < 13) return Status::refused;
  const auto code = Encode104Msb(msg.first(static_cast<std::size_t>(len)));
  std::copy(code.begin(), code.end(), out.begin());
  return Status::ok;
}
}  // namespace BBMgr_Skip_Avaya

namespace BBMgr_MTK_WCT_V310 {
void make_ecc_512_4bit_v31(std::span<std::uint8_t, 528> sector) {
  bch::Reg<1> reg{};
  bch::Feed<bch::Order::kLsbFirst, false>(reg, kT52, sector.first<520>());
  std::array<std::uint8_t, 7> be{};
  bch::TopBytes(reg, be);
  for (std::size_t i = 0; i < 6; ++i) sector[520 + i] = bch::Reverse8(be[i]);
  // be[6] has R3 .. R0 in its high nibble and zeros below, so reversing it cannot touch the kept
  // nibble: 0xA0 becomes 0x05, and an old 0xF3 becomes 0xF5.
  sector[526] = static_cast<std::uint8_t>((sector[526] & 0xF0u) | bch::Reverse8(be[6]));
}
}  // namespace BBMgr_MTK_WCT_V310

}  // namespace ecc
