#include "ecc/BrcmBch14.h"

#include <algorithm>

#include "ecc/BchEngine.h"
#include "ecc/GaloisField.h"

namespace ecc {
namespace BBMgrRBALGE25 {
namespace {

using Field = gf::Field<14, 0x5803>;

constexpr int kCodewordBits = (p_oob_size + p_partial_page_size) * 8;        // 4224
constexpr int kMessageBits = kCodewordBits - p_field_order * p_bch_level;    // 4168
constexpr int kMessageBytes = kMessageBits / 8;                              // 521
constexpr int kEccBytes = p_oob_size + p_partial_page_size - kMessageBytes;  // 7
static_assert(kCodewordBits == 4224 && kMessageBits == 4168 && kMessageBytes == 521 && kEccBytes == 7);
static_assert(p_oob_size >= kEccBytes, "the spare bytes per sector must hold the check bytes");

constexpr unsigned kParityBits = 56;
constexpr gf::Poly2<1> kGenerator{0x1B98B3A06375B75ull};

constexpr bool SetCoefficientsAsListed() {
  constexpr int set[] = {0,  2,  4,  5,  6,  8,  9,  11, 12, 14, 16, 17, 18, 20, 21, 25,
                         26, 33, 35, 36, 37, 40, 41, 43, 47, 48, 51, 52, 53, 55, 56};
  std::uint64_t v = 0;
  for (const int k : set) v |= std::uint64_t{1} << k;
  return v == kGenerator[0];
}
static_assert(SetCoefficientsAsListed());
static_assert(gf::Mul2<1>(gf::Mul2<1>(gf::FromU64<1>(0x5803), gf::FromU64<1>(0x6A23)),
                          gf::Mul2<1>(gf::FromU64<1>(0x606B), gf::FromU64<1>(0x6CC7))) == kGenerator);
static_assert(gf::MinimalPolynomial<Field>(3) == 0x6A23 && gf::MinimalPolynomial<Field>(5) == 0x606B &&
              gf::MinimalPolynomial<Field>(7) == 0x6CC7);
static_assert(gf::BchGenerator<Field, 1>(4) == kGenerator, "generator differs from its minimal polynomials");

constexpr bch::Tables<1> kTables = bch::BuildTables<1>(kGenerator, kParityBits);

}  // namespace

// The message is head followed by tail (521 bytes in all).
static std::array<std::uint8_t, 7> Encode(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail = {}) {
  bch::Reg<1> reg{};
  bch::Feed<bch::Order::kMsbFirst, false>(reg, kTables, head);
  bch::Feed<bch::Order::kMsbFirst, false>(reg, kTables, tail);
  std::array<std::uint8_t, 7> out{};
  bch::TopBytes(reg, out);
  return out;
}

Status nand_calculate_ecc_BRCM_bch(std::span<const std::uint8_t> message, std::span<std::uint8_t> ecc, int m, int n,
                                   int k, int t, int messageBytes, int eccBytes) {
  if (m != p_field_order || n != kCodewordBits || k != kMessageBits || t != p_bch_level ||
      messageBytes != kMessageBytes || eccBytes != kEccBytes)
    return Status::refused;
  if (message.size() < 521 || ecc.size() < 7) return Status::refused;
  const auto code = Encode(message.first<521>());
  std::copy(code.begin(), code.end(), ecc.begin());
  return Status::ok;
}

void nand_calculate_ecc_BRCM(std::span<const std::uint8_t, 521> message, std::span<std::uint8_t, 7> ecc) {
  const auto code = Encode(message);
  std::copy(code.begin(), code.end(), ecc.begin());
}

}  // namespace BBMgrRBALGE25

namespace BBMgr_HUMAXUBI {
Status CalculateSpareData(std::span<const std::uint8_t> data, std::span<std::uint8_t> spare) {
  if (data.empty() || data.size() % 512 != 0) return Status::refused;
  const std::size_t sectors = data.size() / 512;
  if (spare.size() < 16 * sectors) return Status::refused;
  for (std::size_t i = 0; i < sectors; ++i) {
    static constexpr std::array<std::uint8_t, 9> kErased{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const auto code = BBMgrRBALGE25::Encode(data.subspan(512 * i, 512), kErased);
    std::copy(code.begin(), code.end(), spare.begin() + static_cast<std::ptrdiff_t>(16 * i + 9));
  }
  return Status::ok;
}
}  // namespace BBMgr_HUMAXUBI

}  // namespace ecc
