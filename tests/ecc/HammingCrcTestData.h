// Inputs shared by the Hamming, XSR and CRC tests.
#pragma once

#include <cstdint>
#include <random>
#include <string_view>
#include <vector>

namespace ecc_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Zeros(std::size_t n) { return Bytes(n, 0x00); }
inline Bytes Ones(std::size_t n) { return Bytes(n, 0xFF); }

// Text padded with zero bytes to n bytes.
inline Bytes Padded(std::string_view text, std::size_t n) {
  Bytes b(n, 0);
  for (std::size_t i = 0; i < text.size() && i < n; ++i) b[i] = static_cast<std::uint8_t>(text[i]);
  return b;
}

inline Bytes Text(std::string_view text) { return Padded(text, text.size()); }

// n zero bytes with data bit g (byte g / 8, bit g % 8) set.
inline Bytes SingleBit(std::size_t n, std::size_t g) {
  Bytes b(n, 0);
  b[g / 8] = static_cast<std::uint8_t>(1u << (g % 8));
  return b;
}

inline Bytes Random(std::size_t n, std::uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& v : b) v = static_cast<std::uint8_t>(gen());
  return b;
}

inline Bytes Xor(const Bytes& a, const Bytes& b) {
  Bytes r(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) r[i] = a[i] ^ b[i];
  return r;
}

// A 32-bit value as four bytes, most significant first, for comparing
// scalar results in byte tables.
inline Bytes Be32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

template <typename A>
Bytes ToBytes(const A& a) {
  return Bytes(a.begin(), a.end());
}

}  // namespace ecc_test
