// Reference Reed-Solomon encoders for the tests: polynomial long division of
// M(x) x^r by a generator rebuilt from its roots, over a field multiplied by
// shift and add, with each code's symbol order and packing worked bit by bit.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ecc_ref {

// GF(2^m) with a table-free multiply.
struct GfRef {
  unsigned m;
  std::uint32_t poly;
  std::uint32_t Mul(std::uint32_t a, std::uint32_t b) const;
  std::uint32_t Pow(std::uint32_t a, std::uint64_t e) const;
  std::uint32_t Alpha(std::uint64_t e) const { return Pow(2, e); }
};

// (x + alpha^first)(x + alpha^(first+1)) ... : coefficients g_0 first.
std::vector<std::uint32_t> RsGenerator(const GfRef& f, unsigned first, unsigned count);

// Remainder of M(x) x^r by g (r = deg g); msg[0] is the highest-degree
// coefficient. Result index = degree.
std::vector<std::uint32_t> RsRemainder(const GfRef& f, const std::vector<std::uint32_t>& g,
                                       const std::vector<std::uint32_t>& msg);

// Value at x of the polynomial with coefficients highest degree first.
std::uint32_t Evaluate(const GfRef& f, const std::vector<std::uint32_t>& highFirst, std::uint32_t x);

// Bit helpers over byte buffers.
bool LeBit(std::span<const std::uint8_t> bytes, std::size_t k);  // bit k%8 of byte k/8

// The codes, worked from their descriptions.
std::vector<std::uint8_t> ImxNfcRef(std::span<const std::uint8_t> msg519);                 // 9 bytes
std::vector<std::uint32_t> ImxNfcSymbols(std::span<const std::uint8_t> msg519);            // 462 symbols
std::vector<std::uint8_t> Rbalge14Ref(std::span<const std::uint8_t> msg518);               // spare[6..15]
std::vector<std::uint8_t> MixedStyleRef(std::span<const std::uint8_t> data512);            // spare[6..15]
std::vector<std::uint8_t> PantechRef(std::span<const std::uint8_t> msg520);                // 528 bytes

}  // namespace ecc_ref
