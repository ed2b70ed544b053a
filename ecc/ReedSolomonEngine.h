// Systematic Reed-Solomon encoder over GF(2^m), symbol by symbol.
//
// The remainder registers reg[0] (x^0) to reg[R-1] (x^(R-1)) are updated per
// message symbol s (highest degree first) as fb = s + reg[R-1], then
// reg[k] = reg[k-1] + fb g_k and reg[0] = fb g_0. The products fb g_k come
// from one table built at compile time, row fb holding the R products, so a
// symbol costs one table row and no log look-up or modulo.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ecc/GaloisField.h"

namespace ecc::rs {

template <class F, std::size_t R>
struct ProductTable {
  std::array<std::array<std::uint16_t, R>, F::size> row;
};

// g holds g_0 to g_R (monic, g_R = 1).
template <class F, std::size_t R>
constexpr ProductTable<F, R> BuildProductTable(const std::array<std::uint32_t, R + 1>& g) {
  ProductTable<F, R> t{};
  for (std::uint32_t fb = 0; fb < F::size; ++fb)
    for (std::size_t k = 0; k < R; ++k) t.row[fb][k] = static_cast<std::uint16_t>(F::Mul(fb, g[k]));
  return t;
}

template <class F, std::size_t R>
struct Encoder {
  std::array<std::uint16_t, R> reg{};

  constexpr void Step(const ProductTable<F, R>& t, std::uint32_t symbol) {
    const auto& row = t.row[(symbol ^ reg[R - 1]) & (F::size - 1)];
    for (std::size_t k = R - 1; k > 0; --k) reg[k] = static_cast<std::uint16_t>(reg[k - 1] ^ row[k]);
    reg[0] = row[0];
  }
};

// Reads consecutive Bits-bit symbols from a little-endian bit stream (bit k of
// byte j is stream bit 8j + k; a symbol's lowest bit comes first) through a
// 64-bit window, optionally complementing every byte. Bytes past the end read
// as zero bits (before the complement is applied to real bytes only).
template <unsigned Bits, bool Complement>
class LeSymbolReader {
 public:
  constexpr explicit LeSymbolReader(std::span<const std::uint8_t> bytes) : p_(bytes.data()), left_(bytes.size()) {}

  constexpr std::uint32_t Next() {
    while (have_ < Bits) {
      std::uint64_t b = 0;
      if (left_ > 0) {
        b = Complement ? static_cast<std::uint8_t>(~*p_) : *p_;
        ++p_;
        --left_;
      }
      window_ |= b << have_;
      have_ += 8;
    }
    const auto s = static_cast<std::uint32_t>(window_ & ((1u << Bits) - 1));
    window_ >>= Bits;
    have_ -= Bits;
    return s;
  }

 private:
  const std::uint8_t* p_;
  std::size_t left_;
  std::uint64_t window_ = 0;
  unsigned have_ = 0;
};

}  // namespace ecc::rs
