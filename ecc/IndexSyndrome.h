// Index syndromes: the construction that every Hamming code of the library
// arranges.
//
// A block of data is a sequence of units (bytes, 16- or 32-bit words); the
// data bit at position p of unit u has the index g = u * W + p (W = unit
// width in bits). Over all data bits that are 1:
//   S1 = XOR of their indices g,
//   S0 = XOR of their complemented indices (NOT g within n bits).
// Bit j of S1 is the parity of the bits whose index has bit j set, bit j of
// S0 that of the bits whose index has bit j clear. Pair j is (S1 bit j,
// S0 bit j) with the S1 bit as the more significant one; a code "in pair
// order" places pair j at bits 2j+1 (S1) and 2j (S0).
//
// Because NOT g = g XOR mask, S0 = S1 XOR (mask when the number of 1 bits is
// odd), so only S1 and the total parity need accumulating. S1 of byte units
// is (lp << 3) | column bits, lp being the XOR of the byte numbers of all
// bytes with odd parity and the column bits coming from the XOR of all bytes.
//
// Little-endian words formed from bytes give the same indices as bytes; a
// different byte order within the word flips a fixed set of index bits for
// every data bit, which changes S1 by that set when the bit count is odd.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "include/ByteOrder.h"

namespace ecc::index {

inline constexpr std::array<std::uint8_t, 256> kByteParity = [] {
  std::array<std::uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned p = 0;
    for (unsigned v = b; v != 0; v >>= 1) p ^= v & 1u;
    t[b] = static_cast<std::uint8_t>(p);
  }
  return t;
}();

// 0 for a byte of even parity, all ones for odd.
inline constexpr std::array<std::uint32_t, 256> kOddMask = [] {
  std::array<std::uint32_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) t[b] = kByteParity[b] ? 0xFFFFFFFFu : 0u;
  return t;
}();

constexpr unsigned Parity32(std::uint32_t v) {
  v ^= v >> 16;
  v ^= v >> 8;
  return kByteParity[v & 0xFFu];
}

// Column bits of a unit value x: bit m = parity of the bits of x whose
// position has bit m set (masks 0xAA.., 0xCC.., 0xF0.., 0xFF00.., 0xFFFF0000).
constexpr std::uint32_t ColumnBits(std::uint32_t x, unsigned c) {
  constexpr std::uint32_t kMasks[5] = {0xAAAAAAAAu, 0xCCCCCCCCu, 0xF0F0F0F0u, 0xFF00FF00u,
                                       0xFFFF0000u};
  std::uint32_t r = 0;
  for (unsigned m = 0; m < c; ++m) r |= Parity32(x & kMasks[m]) << m;
  return r;
}

struct Syndromes {
  std::uint32_t s1;
  std::uint32_t s0;
};

// XOR of all bytes (x) and of the byte numbers of the odd-parity bytes (lp).
struct ByteSums {
  std::uint32_t lp = 0;
  std::uint8_t x = 0;
};

constexpr std::uint64_t LoadLE64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(bo::LoadLE32(p)) | (static_cast<std::uint64_t>(bo::LoadLE32(p + 4)) << 32);
}

constexpr unsigned Parity64(std::uint64_t v) {
  v ^= v >> 32;
  v ^= v >> 16;
  v ^= v >> 8;
  return kByteParity[v & 0xFFu];
}

// The bytes of 8-byte chunk c are numbered 8c .. 8c+7, so the XOR of the
// numbers of its odd-parity bytes is 8c when the chunk as a whole has odd
// parity, XOR the numbers k = 0..7 of those bytes within the chunk. That
// second part is linear in the data and comes once from the XOR of all
// chunks. lc: XOR of the numbers of the odd-parity chunks; x: XOR of all
// chunks, lanes little-endian.
struct ChunkSums {
  std::uint32_t lc = 0;
  std::uint64_t x = 0;
};

inline ChunkSums SumChunks(const std::uint8_t* p, std::size_t chunks) {
  std::uint32_t l0 = 0, l1 = 0;
  std::uint64_t x0 = 0, x1 = 0;
  std::size_t c = 0;
  for (; c + 2 <= chunks; c += 2) {
    const std::uint64_t a = LoadLE64(p + 8 * c), b = LoadLE64(p + 8 * c + 8);
    x0 ^= a;
    x1 ^= b;
    l0 ^= static_cast<std::uint32_t>(c) & (0u - Parity64(a));
    l1 ^= static_cast<std::uint32_t>(c + 1) & (0u - Parity64(b));
  }
  if (c < chunks) {
    const std::uint64_t a = LoadLE64(p + 8 * c);
    x0 ^= a;
    l0 ^= static_cast<std::uint32_t>(c) & (0u - Parity64(a));
  }
  return ChunkSums{l0 ^ l1, x0 ^ x1};
}

// Byte units: one parity per 8-byte chunk, the byte-within-chunk bits of lp
// from the lanes of the XOR of all chunks.
inline ByteSums SumBytes(const std::uint8_t* p, std::size_t n) {
  const std::size_t chunks = n / 8;
  const ChunkSums cs = SumChunks(p, chunks);
  std::uint32_t lp = (cs.lc << 3) | Parity64(cs.x & 0xFF00FF00FF00FF00u) |
                     (Parity64(cs.x & 0xFFFF0000FFFF0000u) << 1) | (Parity64(cs.x & 0xFFFFFFFF00000000u) << 2);
  std::uint64_t f = cs.x ^ (cs.x >> 32);
  f ^= f >> 16;
  f ^= f >> 8;
  auto x = static_cast<std::uint8_t>(f);
  for (std::size_t i = 8 * chunks; i < n; ++i) {
    x ^= p[i];
    lp ^= static_cast<std::uint32_t>(i) & kOddMask[p[i]];
  }
  return ByteSums{lp, x};
}

constexpr std::uint32_t LowMask(unsigned n) { return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1u; }

// Syndromes from a unit-level accumulation: lp (XOR of the numbers of the
// odd-parity units), x (XOR of all unit values), c column bits, n index bits,
// and `flip`, the index bits that the unit's byte order inverts.
constexpr Syndromes FromSums(std::uint32_t lp, std::uint32_t x, unsigned c, unsigned n,
                             std::uint32_t flip = 0) {
  const bool odd = Parity32(x) != 0;
  std::uint32_t s1 = ((lp << c) | ColumnBits(x, c)) ^ (odd ? flip : 0u);
  s1 &= LowMask(n);
  return Syndromes{s1, s1 ^ (odd ? LowMask(n) : 0u)};
}

// Byte units over n index bits; `flip` as above (8 for 16-bit big-endian
// words, 0x18 for 32-bit big-endian words, 8 for pair-swapped bytes).
inline Syndromes OfBytes(const std::uint8_t* p, std::size_t len, unsigned n,
                         std::uint32_t flip = 0) {
  const ByteSums s = SumBytes(p, len);
  return FromSums(s.lp, s.x, 3, n, flip);
}

// Moves bits 0..15 of v to the even bit positions 0..30.
constexpr std::uint32_t Spread16(std::uint32_t v) {
  v &= 0xFFFFu;
  v = (v | (v << 8)) & 0x00FF00FFu;
  v = (v | (v << 4)) & 0x0F0F0F0Fu;
  v = (v | (v << 2)) & 0x33333333u;
  v = (v | (v << 1)) & 0x55555555u;
  return v;
}

// Pairs first .. first+count-1 in pair order from bit 0 (count <= 16).
constexpr std::uint32_t Pairs(Syndromes s, unsigned first, unsigned count) {
  const std::uint32_t m = LowMask(count);
  return (Spread16((s.s1 >> first) & m) << 1) | Spread16((s.s0 >> first) & m);
}

// The XSR arrangement: row pairs c .. n-1 from bit 0, then column pairs 0 ..
// c-1 (2(n-c) + 2c = 2n bits).
constexpr std::uint32_t XsrValue(Syndromes s, unsigned n, unsigned c) {
  return Pairs(s, c, n - c) | (Pairs(s, 0, c) << (2 * (n - c)));
}

}  // namespace ecc::index
