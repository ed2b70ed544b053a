#include "ecc_ref/ReedSolomonRef.h"

namespace ecc_ref {

std::uint32_t GfRef::Mul(std::uint32_t a, std::uint32_t b) const {
  // Carry-less product, then reduction from the top bit down.
  std::uint64_t p = 0;
  for (unsigned i = 0; i < m; ++i)
    if ((b >> i) & 1u) p ^= std::uint64_t{a} << i;
  for (int i = static_cast<int>(2 * m); i >= static_cast<int>(m); --i)
    if ((p >> i) & 1u) p ^= std::uint64_t{poly} << (i - static_cast<int>(m));
  return static_cast<std::uint32_t>(p);
}

std::uint32_t GfRef::Pow(std::uint32_t a, std::uint64_t e) const {
  std::uint32_t r = 1;
  e %= (1u << m) - 1;
  for (std::uint64_t i = 0; i < e; ++i) r = Mul(r, a);
  return r;
}

std::vector<std::uint32_t> RsGenerator(const GfRef& f, unsigned first, unsigned count) {
  std::vector<std::uint32_t> g{1};
  for (unsigned i = 0; i < count; ++i) {
    const std::uint32_t a = f.Alpha(first + i);
    std::vector<std::uint32_t> n(g.size() + 1, 0);
    for (std::size_t k = 0; k < g.size(); ++k) {
      n[k + 1] ^= g[k];         // x * g
      n[k] ^= f.Mul(a, g[k]);   // a * g
    }
    g = n;
  }
  return g;
}

std::vector<std::uint32_t> RsRemainder(const GfRef& f, const std::vector<std::uint32_t>& g,
                                       const std::vector<std::uint32_t>& msg) {
  const std::size_t r = g.size() - 1;
  // c holds M(x) x^r, index = degree.
  std::vector<std::uint32_t> c(msg.size() + r, 0);
  for (std::size_t i = 0; i < msg.size(); ++i) c[msg.size() + r - 1 - i] = msg[i];
  for (std::size_t j = c.size(); j-- > r;) {
    const std::uint32_t q = c[j];
    if (q == 0) continue;
    for (std::size_t k = 0; k <= r; ++k) c[j - r + k] ^= f.Mul(q, g[k]);
  }
  return {c.begin(), c.begin() + static_cast<std::ptrdiff_t>(r)};
}

std::uint32_t Evaluate(const GfRef& f, const std::vector<std::uint32_t>& highFirst, std::uint32_t x) {
  std::uint32_t acc = 0;
  for (const std::uint32_t c : highFirst) acc = f.Mul(acc, x) ^ c;
  return acc;
}

bool LeBit(std::span<const std::uint8_t> bytes, std::size_t k) { return (bytes[k / 8] >> (k % 8)) & 1u; }

std::vector<std::uint32_t> ImxNfcSymbols(std::span<const std::uint8_t> msg519) {
  std::vector<std::uint8_t> inv(msg519.begin(), msg519.end());
  for (auto& b : inv) b = static_cast<std::uint8_t>(~b);
  std::vector<std::uint32_t> s(462, 0);
  for (std::size_t k = 0; k < 8 * inv.size(); ++k)
    if (LeBit(inv, k)) s[k / 9] |= 1u << (k % 9);
  return s;
}

std::vector<std::uint8_t> ImxNfcRef(std::span<const std::uint8_t> msg519) {
  const GfRef f{9, 0x211};
  const auto rem = RsRemainder(f, RsGenerator(f, 1, 8), ImxNfcSymbols(msg519));
  // r7 .. r0, each lowest bit first, as one little-endian stream; complemented.
  std::vector<std::uint8_t> out(9, 0);
  std::size_t k = 0;
  for (int reg = 7; reg >= 0; --reg)
    for (int bit = 0; bit < 9; ++bit, ++k)
      if ((rem[static_cast<std::size_t>(reg)] >> bit) & 1u) out[k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
  for (auto& b : out) b = static_cast<std::uint8_t>(~b);
  return out;
}

std::vector<std::uint8_t> Rbalge14Ref(std::span<const std::uint8_t> msg518) {
  const GfRef f{10, 0x409};
  std::vector<std::uint32_t> sym;
  for (std::size_t j = 0; j < 259; ++j) {
    sym.push_back(msg518[2 * j + 1]);
    sym.push_back(msg518[2 * j]);
  }
  const auto rem = RsRemainder(f, RsGenerator(f, 1, 8), sym);
  // R7 .. R0 most significant bit first: 80 bits, five 16-bit words, low byte first.
  std::vector<int> bits;
  for (int reg = 7; reg >= 0; --reg)
    for (int bit = 9; bit >= 0; --bit) bits.push_back((rem[static_cast<std::size_t>(reg)] >> bit) & 1);
  std::vector<std::uint8_t> out;
  for (int w = 0; w < 5; ++w) {
    unsigned v = 0;
    for (int i = 0; i < 16; ++i) v = (v << 1) | static_cast<unsigned>(bits[static_cast<std::size_t>(16 * w + i)]);
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return out;
}

std::vector<std::uint8_t> MixedStyleRef(std::span<const std::uint8_t> data512) {
  const GfRef f{10, 0x409};
  const auto rem = RsRemainder(f, RsGenerator(f, 1, 8), std::vector<std::uint32_t>(data512.begin(), data512.end()));
  std::vector<std::uint8_t> out(10, 0);
  std::size_t k = 0;
  for (std::size_t reg = 0; reg < 8; ++reg)
    for (int bit = 0; bit < 10; ++bit, ++k)
      if ((rem[reg] >> bit) & 1u) out[k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
  return out;
}

std::vector<std::uint8_t> PantechRef(std::span<const std::uint8_t> msg520) {
  const GfRef f{10, 0x409};
  std::vector<std::uint8_t> out(528, 0);
  for (std::size_t i = 0; i < 520; i += 4)
    for (std::size_t j = 0; j < 4; ++j) out[i + j] = msg520[i + 3 - j];
  std::vector<std::uint32_t> sym;
  for (std::size_t i = 0; i < 520; ++i) {
    std::uint32_t s = 0;
    for (int b = 0; b < 8; ++b)
      if ((out[i] >> b) & 1u) s |= 1u << (9 - b);
    sym.push_back(s);
  }
  const auto rem = RsRemainder(f, RsGenerator(f, 0, 6), sym);  // rem[5] is Q0
  std::vector<int> bits{0, 0, 0, 0};
  for (int q = 0; q < 6; ++q)
    for (int b = 0; b < 10; ++b) bits.push_back((rem[static_cast<std::size_t>(5 - q)] >> b) & 1);
  for (std::size_t i = 0; i < 64; ++i)
    if (bits[i]) out[520 + i / 8] |= static_cast<std::uint8_t>(0x80u >> (i % 8));
  return out;
}

}  // namespace ecc_ref
