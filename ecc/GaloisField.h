// Binary extension fields GF(2^m) and binary polynomials, for compile-time
// construction of the Reed-Solomon and BCH generators and tables.
//
// Everything here is constexpr: the codecs build their tables and check their
// generators during compilation, so nothing is computed on a first call.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace ecc::gf {

// GF(2^M) with the primitive polynomial Poly (bit M set); alpha = x.
template <unsigned M, std::uint32_t Poly>
struct Field {
  static_assert(M >= 2 && M <= 16, "field degree out of range");
  static_assert((Poly >> M) == 1, "polynomial degree must equal the field degree");

  static constexpr unsigned m = M;
  static constexpr std::uint32_t poly = Poly;
  static constexpr std::uint32_t size = 1u << M;
  static constexpr std::uint32_t order = size - 1;  // of the multiplicative group

  // Shift-and-add product.
  static constexpr std::uint32_t Mul(std::uint32_t a, std::uint32_t b) {
    std::uint32_t r = 0;
    while (b != 0) {
      if (b & 1u) r ^= a;
      b >>= 1;
      a <<= 1;
      if (a & size) a ^= Poly;
    }
    return r;
  }

  // a^e by square and multiply.
  static constexpr std::uint32_t Pow(std::uint32_t a, std::uint64_t e) {
    std::uint32_t r = 1;
    while (e != 0) {
      if (e & 1u) r = Mul(r, a);
      a = Mul(a, a);
      e >>= 1;
    }
    return r;
  }

  static constexpr std::uint32_t Alpha(std::uint64_t e) { return Pow(2, e % order); }
};

// Antilog table: entry i = alpha^i for i = 0 to order - 1.
template <class F>
constexpr std::array<std::uint16_t, F::order> BuildAntilog() {
  std::array<std::uint16_t, F::order> t{};
  std::uint32_t v = 1;
  for (std::uint32_t i = 0; i < F::order; ++i) {
    t[i] = static_cast<std::uint16_t>(v);
    v <<= 1;
    if (v & F::size) v ^= F::poly;
  }
  return t;
}

// Log table: entry alpha^i = i for i = 0 to order - 1; entry 0 is 0 and has no
// meaning (callers test for the zero element first).
template <class F>
constexpr std::array<std::uint16_t, F::size> BuildLog() {
  std::array<std::uint16_t, F::size> t{};
  const auto exp = BuildAntilog<F>();
  for (std::uint32_t i = 0; i < F::order; ++i) t[exp[i]] = static_cast<std::uint16_t>(i);
  return t;
}

// ---------------------------------------------------------------------------
// Polynomials over GF(2^m) with coefficients as field values, index = degree.

// Product of the linear factors (x + alpha^e) for the exponents given; the
// result has roots.size() + 1 coefficients, the last one 1.
template <class F, std::size_t N>
constexpr std::array<std::uint32_t, N + 1> ProductOfRoots(const std::array<std::uint32_t, N>& exps) {
  std::array<std::uint32_t, N + 1> g{};
  g[0] = 1;
  for (std::size_t i = 0; i < N; ++i) {
    const std::uint32_t a = F::Alpha(exps[i]);
    // g = g * (x + a): new g_k = g_(k-1) + a g_k.
    for (std::size_t k = i + 1; k > 0; --k) g[k] = g[k - 1] ^ F::Mul(a, g[k]);
    g[0] = F::Mul(a, g[0]);
  }
  return g;
}

// Consecutive exponents first, first + 1, ... (Reed-Solomon roots).
template <std::size_t N>
constexpr std::array<std::uint32_t, N> ConsecutiveExponents(std::uint32_t first) {
  std::array<std::uint32_t, N> e{};
  for (std::size_t i = 0; i < N; ++i) e[i] = first + static_cast<std::uint32_t>(i);
  return e;
}

// ---------------------------------------------------------------------------
// Binary polynomials of up to 64 W bits: word 0 holds bits 0 to 63.

template <std::size_t W>
using Poly2 = std::array<std::uint64_t, W>;

template <std::size_t W>
constexpr bool Bit(const Poly2<W>& p, std::size_t k) {
  return k / 64 < W && ((p[k / 64] >> (k % 64)) & 1u) != 0;
}

template <std::size_t W>
constexpr void SetBit(Poly2<W>& p, std::size_t k) {
  p[k / 64] |= std::uint64_t{1} << (k % 64);
}

template <std::size_t W>
constexpr int Degree(const Poly2<W>& p) {
  for (std::size_t k = W * 64; k > 0; --k)
    if (Bit(p, k - 1)) return static_cast<int>(k - 1);
  return -1;
}

// Carry-less product; the caller chooses W large enough.
template <std::size_t W>
constexpr Poly2<W> Mul2(const Poly2<W>& a, const Poly2<W>& b) {
  Poly2<W> r{};
  for (std::size_t i = 0; i < W * 64; ++i) {
    if (!Bit(a, i)) continue;
    for (std::size_t j = 0; i + j < W * 64; ++j)
      if (Bit(b, j)) r[(i + j) / 64] ^= std::uint64_t{1} << ((i + j) % 64);
  }
  return r;
}

template <std::size_t W>
constexpr Poly2<W> FromU64(std::uint64_t v) {
  Poly2<W> p{};
  p[0] = v;
  return p;
}

// A field polynomial with 0/1 coefficients as a binary polynomial; false when
// some coefficient is neither 0 nor 1.
template <std::size_t W, std::size_t N>
constexpr bool ToBinary(const std::array<std::uint32_t, N>& c, Poly2<W>& out) {
  out = Poly2<W>{};
  for (std::size_t k = 0; k < N; ++k) {
    if (c[k] > 1) return false;
    if (c[k] == 1) SetBit(out, k);
  }
  return true;
}

// Minimal polynomial of alpha^j: the product of (x + alpha^e) over the
// cyclotomic coset of j.
template <class F>
constexpr std::uint32_t MinimalPolynomial(std::uint32_t j) {
  std::array<std::uint32_t, F::m + 1> g{};
  g[0] = 1;
  std::size_t deg = 0;
  std::uint32_t e = j % F::order;
  do {
    const std::uint32_t a = F::Alpha(e);
    ++deg;
    for (std::size_t k = deg; k > 0; --k) g[k] = g[k - 1] ^ F::Mul(a, g[k]);
    g[0] = F::Mul(a, g[0]);
    e = (e * 2) % F::order;
  } while (e != j % F::order);
  std::uint32_t bits = 0;
  for (std::size_t k = 0; k <= deg; ++k) {
    if (g[k] > 1) return 0;  // not binary: cannot happen for a coset product
    bits |= g[k] << k;
  }
  return bits;
}

// Smallest member of j's cyclotomic coset (identifies the coset).
template <class F>
constexpr std::uint32_t CosetLeader(std::uint32_t j) {
  std::uint32_t best = j % F::order;
  std::uint32_t e = best;
  do {
    e = (e * 2) % F::order;
    best = std::min(best, e);
  } while (e != j % F::order);
  return best;
}

// Narrow-sense binary BCH generator for correction level t: the product of the
// distinct minimal polynomials of alpha^1 to alpha^2t.
template <class F, std::size_t W>
constexpr Poly2<W> BchGenerator(unsigned t) {
  Poly2<W> g = FromU64<W>(1);
  std::array<std::uint32_t, 64> leaders{};
  std::size_t nLeaders = 0;
  for (std::uint32_t j = 1; j <= 2 * t; ++j) {
    const std::uint32_t lead = CosetLeader<F>(j);
    bool seen = false;
    for (std::size_t i = 0; i < nLeaders; ++i) seen = seen || leaders[i] == lead;
    if (seen) continue;
    leaders[nLeaders++] = lead;
    g = Mul2<W>(g, FromU64<W>(MinimalPolynomial<F>(lead)));
  }
  return g;
}

// Every exponent of the cyclotomic cosets of alpha^1 to alpha^2t, ascending:
// the roots of the narrow-sense BCH generator.
template <class F, std::size_t N>
constexpr std::array<std::uint32_t, N> BchRootExponents(unsigned t) {
  std::array<std::uint32_t, N> r{};
  std::size_t n = 0;
  for (std::uint32_t j = 1; j <= 2 * t; ++j) {
    std::uint32_t e = j % F::order;
    do {
      bool seen = false;
      for (std::size_t i = 0; i < n; ++i) seen = seen || r[i] == e;
      if (!seen && n < N) r[n++] = e;
      e = (e * 2) % F::order;
    } while (e != j % F::order);
  }
  std::sort(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(n));
  return r;
}

// Parses a generator string of '0' and '1' characters, g0 first, at compile
// time. Any other character yields an all-ones word 0 as a marker of failure.
template <std::size_t W, std::size_t N>
constexpr Poly2<W> ParseCoefficientString(const char (&s)[N]) {
  Poly2<W> p{};
  for (std::size_t k = 0; k + 1 < N; ++k) {
    const int c = s[k] - '0';
    if (c != 0 && c != 1) {
      Poly2<W> bad{};
      bad[0] = ~std::uint64_t{0};
      return bad;
    }
    if (c == 1) SetBit(p, k);
  }
  return p;
}

}  // namespace ecc::gf
