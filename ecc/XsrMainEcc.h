// Samsung XSR-style codes: the three-byte main-area code of a 512-byte
// sector in its arrangements, and the spare codes.
//
// The XSR value M over n index bits with c column bits (c = 3 for an 8-bit
// bus, 4 for a 16-bit bus) holds the row pairs c .. n-1 in pair order from
// bit 0, then the column pairs 0 .. c-1. The stored codes are its
// complement K.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace ecc {

// The bus width against which ECC_GenM and ECC_GenS select the 8-bit
// arrangement; every other width (0 included) selects the 16-bit one.
inline constexpr int BW_X08 = 8;

namespace BBMgr_ADI_XSR {
// Each 4-byte group A B C D is the word (D << 24) | (C << 16) | (B << 8) | A;
// c = 3 for word size 1, else 4. out[0] = K bits 11..4, out[1] = K bits
// 19..12, out[2] = (K bits 3..0) << 4 | K bits 23..20. The input is not
// modified.
std::array<std::uint8_t, 3> GetECC(std::span<const std::uint8_t, 512> data, unsigned word_size);
}  // namespace BBMgr_ADI_XSR

namespace BBMgr_ADI_HiFFS {
// The same code as BBMgr_ADI_XSR::GetECC.
inline std::array<std::uint8_t, 3> MakeECC(std::span<const std::uint8_t, 512> data, unsigned word_size) {
  return BBMgr_ADI_XSR::GetECC(data, word_size);
}

// HiFFS spare code of six spare bytes: out[0] the six mask parities of h =
// low half XOR high half of the little-endian word of bytes 0..3, out[1]
// the byte parities of bytes 0..3, out[2] the number of 0 bits in bytes
// 0..5. Bytes 4 and 5 enter only out[2].
std::array<std::uint8_t, 3> ECC_SpareGen(std::span<const std::uint8_t, 6> spare);
}  // namespace BBMgr_ADI_HiFFS

// 128 word values as the caller forms them (bit index g = 32 * word + bit):
// out = K & 0xFF, (K >> 8) & 0xFF, K >> 16; c = 3 when bus_width is BW_X08.
std::array<std::uint8_t, 3> ECC_GenM(std::span<const std::uint32_t, 128> words, std::uint8_t bus_width);

namespace BBMgrHYUNDAI {
// The words are the little-endian values of the data; always c = 3; out as
// ECC_GenM. Equals EccGen3(data, true).
std::array<std::uint8_t, 3> Calculate_ECC(std::span<const std::uint8_t, 512> data);
}  // namespace BBMgrHYUNDAI

// Spare code of 3 bytes (5 index bits): out[0] = K & 0xFF, out[1] = (K >> 8)
// | 0xFC. Exactly two bytes.
std::array<std::uint8_t, 2> ECC_GenS(std::span<const std::uint8_t, 3> spare, std::uint8_t bus_width);

}  // namespace ecc
