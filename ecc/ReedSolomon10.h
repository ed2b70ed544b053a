// Reed-Solomon codes over GF(2^10) (x^10 + x^3 + 1) whose message symbols are
// bytes: the reserved-block-area code (generator G8, ten check bytes), the
// mixed-style table-page code (G8, ten check bytes) and the three-area skip
// code (G6, eight check bytes behind four zero bits).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ecc/EccCommon.h"
#include "ecc/GaloisField.h"

namespace ecc {

namespace gf10 {
using Field = gf::Field<10, 0x409>;
// G8 = (x + alpha)...(x + alpha^8) and G6 = (x + 1)(x + alpha)...(x + alpha^5),
// coefficients g_0 first.
inline constexpr std::array<std::uint32_t, 9> kG8 = gf::ProductOfRoots<Field>(gf::ConsecutiveExponents<8>(1));
inline constexpr std::array<std::uint32_t, 7> kG6 = gf::ProductOfRoots<Field>(gf::ConsecutiveExponents<6>(0));
}  // namespace gf10

namespace BBMgrRBALGE14 {
// Field table: entry 0 = 0 (the zero element), entry i = alpha^(i-1).
inline constexpr std::array<std::uint16_t, 1024> gf_table = [] {
  std::array<std::uint16_t, 1024> t{};
  const auto exp = gf::BuildAntilog<gf10::Field>();
  for (std::size_t i = 1; i < 1024; ++i) t[i] = exp[i - 1];
  return t;
}();

// G8's coefficients g0 to g8.
inline constexpr std::array<std::uint16_t, 9> gx{836, 587, 58, 928, 663, 323, 51, 510, 1};

// The 512 data bytes at sector and spare[0..5] form the message; the ten check
// bytes go to spare[6..15].
void Calculate_ECC(std::span<const std::uint8_t, 512> sector, std::span<std::uint8_t, 16> spare);
}  // namespace BBMgrRBALGE14

// Field object of the mixed-style scheme. Members in their original order;
// copyable and usable in constant expressions.
class BinaryGaloisField {
 public:
  constexpr BinaryGaloisField(std::uint32_t polynomial, std::uint32_t generator, std::uint32_t size)
      : polynomial_(polynomial), generator_(generator), size_(size) {
    for (std::uint32_t i = 0; i < 1024; ++i) element_[i] = static_cast<std::uint16_t>(i);
    antilog_[0] = 1;
    log_[0] = 1;  // has no meaning
    const std::uint32_t n = size_ < 1024 ? size_ : 1024;
    for (std::uint32_t i = 1; i < n; ++i) {
      antilog_[i] = static_cast<std::uint16_t>(Multiply(antilog_[i - 1], generator_));
      log_[antilog_[i] & 1023u] = static_cast<std::int16_t>(i);
    }
  }

  // Carry-less product of the low 16 bits of a with b, reduced by the field
  // polynomial.
  constexpr std::uint32_t Multiply(std::uint32_t a, std::uint32_t b) const {
    std::uint64_t p = 0;
    const std::uint64_t aa = a & 0xFFFFu;
    for (int i = 0; i < 32; ++i)
      if ((b >> i) & 1u) p ^= aa << i;
    const int d = static_cast<int>(Order(polynomial_));
    for (int i = 47; i >= d && d > 0; --i)
      if ((p >> i) & 1u) p ^= std::uint64_t{polynomial_} << (i - d);
    return static_cast<std::uint32_t>(p);
  }

  constexpr std::uint32_t AlphaFromIndex(int i) const {
    const int n = static_cast<int>(size_ < 1024 ? size_ : 1024) - 1;  // the tables hold 1024 entries
    if (n <= 0) return antilog_[0];
    int k = i % n;
    if (k < 0) k += n;
    return antilog_[static_cast<std::size_t>(k)];
  }

  // Index of the highest set bit; 0 for 0 and 1.
  static constexpr std::uint32_t Order(std::uint32_t x) {
    std::uint32_t o = 0;
    for (std::uint32_t i = 0; i < 32; ++i)
      if ((x >> i) & 1u) o = i;
    return o;
  }

  constexpr std::uint32_t Polynomial() const { return polynomial_; }
  constexpr std::uint32_t Generator() const { return generator_; }
  constexpr std::uint32_t Size() const { return size_; }
  constexpr std::uint16_t Element(std::size_t i) const { return element_[i]; }
  constexpr std::uint16_t Antilog(std::size_t i) const { return antilog_[i]; }
  constexpr std::int16_t Log(std::size_t v) const { return log_[v]; }

 private:
  std::uint32_t polynomial_;
  std::uint32_t generator_;
  std::uint32_t size_;
  std::array<std::uint16_t, 1024> element_{};
  std::array<std::uint16_t, 1024> antilog_{};
  std::array<std::int16_t, 1024> log_{};
};

namespace BBMgr_MixedStyleMPF {
// Primitive polynomials of degree 2 to 16, as the scheme lists them.
inline constexpr std::array<std::uint32_t, 15> kPrimitivePolynomials{
    7, 11, 19, 37, 67, 137, 285, 529, 1033, 2053, 4179, 8219, 17475, 32771, 69643};

inline constexpr BinaryGaloisField kField(kPrimitivePolynomials[10 - 2], 2, 1024);

// G8 as the scheme's constructor builds it: g = 1, then g *= (x + alpha^i) for
// i = 1 to 8.
inline constexpr std::array<std::uint32_t, 9> kGenerator = [] {
  std::array<std::uint32_t, 9> g{};
  g[0] = 1;
  for (int i = 1; i <= 8; ++i) {
    const std::uint32_t a = kField.AlphaFromIndex(i);
    for (int k = i; k > 0; --k) g[k] = g[k - 1] ^ (g[k] != 0 ? kField.Multiply(a, g[k]) : 0);
    g[0] = kField.AlphaFromIndex(i * (i + 1) / 2);
  }
  return g;
}();

// Table-page code of one sector: the remainder of the 512 data bytes (byte 0
// the coefficient of x^519) by G8, written into spare[6..15] as one
// little-endian bit stream, R0 first; spare[0..5] are left as they are.
void MixedStyleTablePageEcc(std::span<const std::uint8_t, 512> data, std::span<std::uint8_t, 16> spare);
}  // namespace BBMgr_MixedStyleMPF

namespace BBMgr_PantechH9_Skip {
// Writes the 528-byte sector image of a 520-byte message: the message with each
// 4-byte group reversed, then the eight check bytes out[520..527] (the high
// nibble of out[520] is 0). Refuses an output that overlaps the message.
Status shm_gen_ecc520(std::span<const std::uint8_t, 520> message, std::span<std::uint8_t, 528> out);
}  // namespace BBMgr_PantechH9_Skip

}  // namespace ecc
