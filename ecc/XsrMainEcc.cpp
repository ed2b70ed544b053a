/*
 * Builds the stored codes of main and spare data. The XSR codes share one path: syndromes from the
 * bytes or words, arrangement by ix::XsrValue with 3 or 4 column bits, complement, then packing
 * into bytes. ECC_SpareGen stands apart and works from mask parities, byte parities and a count of
 * zero bits. The functions share only constant tables.
 */
#include "ecc/XsrMainEcc.h"

#include "ecc/IndexSyndrome.h"
#include "include/ByteOrder.h"

namespace ecc {

namespace ix = ecc::index;

namespace {

// Bits above 23 are dropped here, so callers may pass a complemented value without masking it
// first.
std::array<std::uint8_t, 3> LowFirst(std::uint32_t k) {
  return {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k >> 16)};
}

unsigned MaskParity(std::uint32_t h, std::uint32_t mask) { return ix::Parity32(h & mask); }

// Number of 0 bits of a byte.
constexpr std::array<std::uint8_t, 256> kZeroBits = [] {
  std::array<std::uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned z = 0;
    for (unsigned k = 0; k < 8; ++k) z += ((b >> k) & 1u) ? 0 : 1;
    t[b] = static_cast<std::uint8_t>(z);
  }
  return t;
}();

}  // namespace

namespace BBMgr_ADI_XSR {
std::array<std::uint8_t, 3> GetECC(std::span<const std::uint8_t, 512> data, unsigned word_size) {
  // Little-endian words number their bits as the bytes do.
  const ix::Syndromes s = ix::OfBytes(data.data(), data.size(), 12);
  // The mask matters for the last output byte: the ones that the complement leaves above bit 23
  // would spill into its upper half. K = 0x123456 gives 0x45, 0x23, 0x61.
  const std::uint32_t k = ~ix::XsrValue(s, 12, word_size == 1 ? 3 : 4) & 0xFFFFFFu;
  return {static_cast<std::uint8_t>(k >> 4), static_cast<std::uint8_t>(k >> 12),
          static_cast<std::uint8_t>(((k & 0xFu) << 4) | (k >> 20))};
}
}  // namespace BBMgr_ADI_XSR

namespace BBMgr_ADI_HiFFS {
std::array<std::uint8_t, 3> ECC_SpareGen(std::span<const std::uint8_t, 6> spare) {
  const std::uint32_t a = bo::LoadLE32(spare.data());
  const std::uint32_t h = (a & 0xFFFFu) ^ (a >> 16);
  constexpr std::uint32_t kMasks[6] = {0x993C, 0x3E8A, 0xEE60, 0xE1D1, 0x13C7, 0x443F};  // bits 5..0
  unsigned o0 = 0xC0;
  // Each parity is stored inverted. Six 0xFF bytes give h = 0 and the result 0xFF, 0xFF, 0.
  for (unsigned i = 0; i < 6; ++i) o0 |= (MaskParity(h, kMasks[i]) ^ 1u) << (5 - i);
  const unsigned p01 = ix::kByteParity[spare[0] ^ spare[1]];
  const unsigned p23 = ix::kByteParity[spare[2] ^ spare[3]];
  // The parity of two XORed bytes is that of all 16 bits. Bits 1-0 are set when the four bytes
  // together have even parity.
  const unsigned o1 = 0xCCu | ((p01 ^ 1u) << 5) | ((p23 ^ 1u) << 4) | ((p01 ^ p23) ? 0u : 3u);
  unsigned zeros = 0;
  for (unsigned i = 0; i < 6; ++i) zeros += kZeroBits[spare[i]];
  return {static_cast<std::uint8_t>(o0), static_cast<std::uint8_t>(o1), static_cast<std::uint8_t>(zeros)};
}
}  // namespace BBMgr_ADI_HiFFS

std::array<std::uint8_t, 3> ECC_GenM(std::span<const std::uint32_t, 128> words, std::uint8_t bus_width) {
  std::uint32_t lp = 0, x = 0;
  for (std::uint32_t w = 0; w < 128; ++w) {
    x ^= words[w];
    // Only words of odd parity add their number, because set bits in pairs cancel it out. If just
    // words 3 and 5 are odd, lp is 3 ^ 5 = 6.
    lp ^= w & (ix::Parity32(words[w]) ? 0xFFFFFFFFu : 0u);
  }
  const ix::Syndromes s = ix::FromSums(lp, x, 5, 12);
  return LowFirst(~ix::XsrValue(s, 12, bus_width == BW_X08 ? 3 : 4));
}

namespace BBMgrHYUNDAI {
std::array<std::uint8_t, 3> Calculate_ECC(std::span<const std::uint8_t, 512> data) {
  return LowFirst(~ix::XsrValue(ix::OfBytes(data.data(), data.size(), 12), 12, 3));
}
}  // namespace BBMgrHYUNDAI

std::array<std::uint8_t, 2> ECC_GenS(std::span<const std::uint8_t, 3> spare, std::uint8_t bus_width) {
  const ix::Syndromes s = ix::OfBytes(spare.data(), spare.size(), 5);
  // Five index bits give five pairs, so ten bits are kept; the six left over in the second byte
  // are set to 1.
  const std::uint32_t k = ~ix::XsrValue(s, 5, bus_width == BW_X08 ? 3 : 4) & 0x3FFu;
  return {static_cast<std::uint8_t>(k), static_cast<std::uint8_t>((k >> 8) | 0xFCu)};
}

}  // namespace ecc
