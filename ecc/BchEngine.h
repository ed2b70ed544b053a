// Table-driven remainder engine of the binary BCH codes.
//
// The parity of a systematic binary code is R(x) = M(x) x^r mod g(x). The
// engine keeps R in N 64-bit words, left-aligned: word 0 is the most
// significant, the register's top bit R_(r-1) is bit 63 of word 0 and the
// 64 N - r bits below R_0 stay 0. It consumes 32 message bits a step through
// four remainder tables (T_k[v] = v(x) x^(r + 8k) mod g(x)) and single bytes
// through T_0.
//
// The message stream is read from the bytes in one of the orders below; each
// member applies its own complement and output layout around the engine.
// A reflected one-word form serves the codes whose register shifts right.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ecc/GaloisField.h"

namespace ecc::bch {

template <std::size_t N>
using Reg = std::array<std::uint64_t, N>;

// How message bytes become the stream (the stream's first bit is the
// coefficient of the highest power of M(x)).
enum class Order {
  kMsbFirst,        // bytes in order, each most significant bit first
  kLsbFirst,        // bytes in order, each least significant bit first
  kSwap16MsbFirst,  // byte 2i+1 then byte 2i, each most significant bit first
  kSwap16LsbFirst,  // byte 2i+1 then byte 2i, each least significant bit first
};

template <std::size_t N>
struct Tables {
  std::array<std::array<Reg<N>, 256>, 4> t;
};

namespace detail {

template <std::size_t N>
constexpr Reg<N> ShiftLeft(const Reg<N>& a, unsigned s) {  // 0 < s < 64
  Reg<N> r{};
  for (std::size_t i = 0; i < N; ++i) {
    r[i] = a[i] << s;
    if (i + 1 < N) r[i] |= a[i + 1] >> (64 - s);
  }
  return r;
}

template <std::size_t N>
constexpr void XorInto(Reg<N>& a, const Reg<N>& b) {
  for (std::size_t i = 0; i < N; ++i) a[i] ^= b[i];
}

constexpr std::uint32_t ReverseBitsInBytes(std::uint32_t x) {
  x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
  x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
  x = ((x >> 4) & 0x0F0F0F0Fu) | ((x & 0x0F0F0F0Fu) << 4);
  return x;
}

}  // namespace detail

constexpr std::uint8_t Reverse8(std::uint8_t b) {
  return static_cast<std::uint8_t>(detail::ReverseBitsInBytes(b));
}

// Left-aligns g(x) - x^r: coefficient k goes to container bit 64 N - r + k.
template <std::size_t N, std::size_t W>
constexpr Reg<N> LeftAlignedFeedback(const gf::Poly2<W>& g, unsigned r) {
  Reg<N> f{};
  for (unsigned k = 0; k < r; ++k) {
    if (!gf::Bit(g, k)) continue;
    const std::size_t pos = 64 * N - r + k;  // bit index, 0 = lsb of word N-1
    f[N - 1 - pos / 64] |= std::uint64_t{1} << (pos % 64);
  }
  return f;
}

template <std::size_t N, std::size_t W>
constexpr Tables<N> BuildTables(const gf::Poly2<W>& g, unsigned r) {
  const Reg<N> fb = LeftAlignedFeedback<N>(g, r);
  Tables<N> t{};
  for (unsigned v = 0; v < 256; ++v) {
    Reg<N> x{};
    x[0] = std::uint64_t{v} << 56;
    for (int b = 0; b < 8; ++b) {
      const bool top = (x[0] >> 63) != 0;
      x = detail::ShiftLeft(x, 1);
      if (top) detail::XorInto(x, fb);
    }
    t.t[0][v] = x;
  }
  for (int k = 1; k < 4; ++k) {
    for (unsigned v = 0; v < 256; ++v) {
      const Reg<N>& p = t.t[k - 1][v];
      Reg<N> x = detail::ShiftLeft(p, 8);
      detail::XorInto(x, t.t[0][p[0] >> 56]);
      t.t[k][v] = x;
    }
  }
  return t;
}

template <Order O>
constexpr std::uint32_t StreamWord(const std::uint8_t* p) {
  std::uint32_t w = 0;
  if constexpr (O == Order::kMsbFirst || O == Order::kLsbFirst) {
    w = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
  } else {
    w = (std::uint32_t{p[1]} << 24) | (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[3]} << 8) | p[2];
  }
  if constexpr (O == Order::kLsbFirst || O == Order::kSwap16LsbFirst) w = detail::ReverseBitsInBytes(w);
  return w;
}

template <std::size_t N>
constexpr void StepByte(Reg<N>& reg, const Tables<N>& t, std::uint8_t byte) {
  const unsigned idx = static_cast<unsigned>(reg[0] >> 56) ^ byte;
  reg = detail::ShiftLeft(reg, 8);
  detail::XorInto(reg, t.t[0][idx]);
}

// Runs the register over the message in the given order. The swapped orders
// take the bytes in pairs; their callers pass even lengths.
template <Order O, bool Complement, std::size_t N>
constexpr void Feed(Reg<N>& reg, const Tables<N>& t, std::span<const std::uint8_t> msg) {
  const std::uint8_t* p = msg.data();
  std::size_t n = msg.size();
  constexpr std::uint32_t inv = Complement ? 0xFFFFFFFFu : 0u;
  while (n >= 4) {
    const std::uint32_t top = static_cast<std::uint32_t>(reg[0] >> 32) ^ StreamWord<O>(p) ^ inv;
    if constexpr (N == 1) {
      reg[0] <<= 32;
    } else {
      reg = detail::ShiftLeft(reg, 32);
    }
    const Reg<N>& a = t.t[3][top >> 24];
    const Reg<N>& b = t.t[2][(top >> 16) & 0xFFu];
    const Reg<N>& c = t.t[1][(top >> 8) & 0xFFu];
    const Reg<N>& d = t.t[0][top & 0xFFu];
    for (std::size_t i = 0; i < N; ++i) reg[i] ^= a[i] ^ b[i] ^ c[i] ^ d[i];
    p += 4;
    n -= 4;
  }
  constexpr std::uint8_t inv8 = Complement ? 0xFF : 0x00;
  constexpr bool swapped = O == Order::kSwap16MsbFirst || O == Order::kSwap16LsbFirst;
  constexpr bool lsb = O == Order::kLsbFirst || O == Order::kSwap16LsbFirst;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t at = swapped ? (i ^ 1u) : i;
    if (at >= n) break;  // an odd length in a swapped order: never read past the message
    std::uint8_t b = p[at];
    if constexpr (lsb) b = Reverse8(b);
    StepByte(reg, t, static_cast<std::uint8_t>(b ^ inv8));
  }
}

// The register's top bytes, most significant first (R as a big-endian number
// followed by the zero bits below R_0).
template <std::size_t N>
constexpr void TopBytes(const Reg<N>& reg, std::span<std::uint8_t> out) {
  for (std::size_t i = 0; i < out.size() && i < 8 * N; ++i)
    out[i] = static_cast<std::uint8_t>(reg[i / 8] >> (56 - 8 * (i % 8)));
}

// ---------------------------------------------------------------------------
// Reflected one-word form: register bit i stands for x^(r-1-i), the register
// shifts right and data bits enter at bit 0, lowest bit of each byte first.

struct ReflectedTables {
  std::array<std::array<std::uint64_t, 256>, 4> t;
};

constexpr ReflectedTables BuildReflectedTables(std::uint64_t mask) {
  ReflectedTables t{};
  for (unsigned v = 0; v < 256; ++v) {
    std::uint64_t c = v;
    for (int b = 0; b < 8; ++b) c = (c & 1u) ? (c >> 1) ^ mask : c >> 1;
    t.t[0][v] = c;
  }
  for (int k = 1; k < 4; ++k)
    for (unsigned v = 0; v < 256; ++v) {
      const std::uint64_t p = t.t[k - 1][v];
      t.t[k][v] = (p >> 8) ^ t.t[0][p & 0xFFu];
    }
  return t;
}

// 32 stream bits, the first one in bit 0.
constexpr std::uint64_t ReflectedStep32(std::uint64_t c, const ReflectedTables& t, std::uint32_t w) {
  c ^= w;
  return t.t[3][c & 0xFFu] ^ t.t[2][(c >> 8) & 0xFFu] ^ t.t[1][(c >> 16) & 0xFFu] ^ t.t[0][(c >> 24) & 0xFFu] ^
         (c >> 32);
}

}  // namespace ecc::bch
