// The two FlashFX on-device formats, built here byte by byte from their
// description (the block-map page and the "dBBM5.00" header), apart from
// the scheme code, so that every page the schemes write can be held
// against them. Used by the scheme-driver tests and the simprog jobs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ecc_ref/CrcModel.h"

namespace ffxtest {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kFree = 0xFFFFFFFFu;
inline constexpr std::uint32_t kBad = 0x7FFFFFFEu;
inline constexpr std::uint32_t kCopy = 0x7FFFFFFFu;

// ---- bytes ----

inline void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
inline Bytes Slice(const Bytes& b, std::size_t at, std::size_t n) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}
// Exchanges the bytes of each pair in [from, from + n).
inline void SwapPairs(Bytes& b, std::size_t from, std::size_t n) {
  for (std::size_t i = from; i + 1 < from + n; i += 2) std::swap(b[i], b[i + 1]);
}

// The word with bit `bit` set or cleared so that the whole word holds an
// odd number of ones, counting bit by bit.
inline std::uint32_t OddParity(std::uint32_t v, unsigned bit) {
  v &= ~(1u << bit);
  unsigned ones = 0;
  for (unsigned i = 0; i < 32; ++i) ones += (v >> i) & 1u;
  return ones % 2 == 0 ? v | (1u << bit) : v;
}

// ---- the block-map page ----

struct BmpRef {
  std::uint32_t main_bytes = 2048;
  std::uint32_t spare_bytes = 64;
  std::uint32_t data_blocks = 4000;  // D
  std::uint64_t block_bytes = 128 * 1024;
  std::uint32_t reserve = 96;        // R
  int copy = 0;
  std::map<std::uint32_t, std::uint32_t> entries;  // k -> value; the others free
  bool wide = false;
};

inline Bytes RefBmpPage(const BmpRef& r) {
  Bytes p(r.main_bytes + r.spare_bytes, 0xFF);
  const std::uint8_t sig[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
  std::copy(sig, sig + 8, p.begin());
  std::uint32_t code = static_cast<std::uint32_t>(r.block_bytes);
  if (r.block_bytes >= 0x8000) {
    code = 0;
    while ((std::uint64_t{1} << code) < r.block_bytes) ++code;
  }
  const std::uint32_t d = OddParity(r.data_blocks, 31);
  const std::uint32_t c = OddParity(code, 15);
  const std::uint32_t res = OddParity(r.reserve, 15);
  Put32(p, 8, d);
  Put16(p, 12, c);
  Put16(p, 14, r.copy == 0 ? 0x0000 : 0xFFFF);
  Put32(p, 16, d);
  Put16(p, 20, c);
  Put16(p, 22, r.main_bytes <= 512 ? 512 : 2048);
  Put16(p, 26, res);
  Put16(p, 28, res);
  for (const auto& [k, v] : r.entries) Put32(p, 32 + 4 * k, v);
  if (r.wide) SwapPairs(p, 0, r.main_bytes);
  return p;
}

// ---- the dBBM5.00 header ----

struct HeaderRef {
  std::uint32_t serial = 0;
  std::uint32_t pages = 64;
  std::uint32_t main_bytes = 2048;
  std::uint32_t reserved = 98;  // Q + 2
  std::uint32_t dev_blocks = 4096;
  std::uint32_t next = 4095;
  std::map<std::uint32_t, std::uint32_t> entries;  // physical block -> word
};

inline Bytes RefHeader(const HeaderRef& h) {
  Bytes b(4 * h.reserved + 48, 0xFF);
  const std::string sig = "dBBM5.00";
  std::copy(sig.begin(), sig.end(), b.begin());
  Put32(b, 8, h.serial);
  Put32(b, 12, 12);
  Put16(b, 16, h.pages);
  unsigned shift = 1;
  while ((1u << shift) < h.main_bytes) ++shift;
  b[18] = static_cast<std::uint8_t>(shift);
  b[19] = 0;
  Put16(b, 20, h.reserved);
  Put16(b, 22, 0);
  Put32(b, 24, h.dev_blocks - h.reserved);
  Put32(b, 28, h.reserved);
  Put32(b, 32, 1);
  Put32(b, 36, h.next & 0xFFFFFF);
  Put32(b, 40, 0);
  Put32(b, 44, 0);
  for (const auto& [block, word] : h.entries) Put32(b, 48 + 4 * (h.dev_blocks - 1 - block), word);
  Put32(b, 44, ecc_ref::CrcModel(ecc_ref::kCrc32, b));
  return b;
}

}  // namespace ffxtest
