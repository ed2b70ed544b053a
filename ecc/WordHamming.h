// Word-wise and even/odd Hamming codes: the 16-bit-bus codes, the even/odd
// syndrome forms, the complemented 512-byte form and the one-value-per-block
// form. E is the 12-bit S0 and O the 12-bit S1 of a 512-byte sector (byte
// units) unless a codec says otherwise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ecc/EccCommon.h"

namespace ecc {

// The interleaved code of a sector of 256 16-bit words: mode 1 takes each
// word little-endian (first byte = bits 7..0), mode 2 big-endian (first byte
// = bits 15..8). out[2j] / out[2j+1] = low / high byte of code word j. Any
// other mode is refused.
[[nodiscard]] Status ECC_Monahans_6BYTE(std::span<const std::uint8_t, 512> data,
                                        std::span<std::uint8_t, 6> out, std::uint8_t mode);

namespace BBMgr_Motorola_NAND {
// 256 16-bit words taken as in ECC_Monahans_6BYTE (12 index bits, 4 column
// bits). With rp/rpp = S1/S0 >> 4 and O4/E4 = S1/S0 & 0xF: out[0] = (rpp &
// 0xF) << 4 | E4, out[1] = (rp & 0xF) << 4 | O4, out[2] = (rp >> 4) << 4 |
// (rpp >> 4). Not complemented; modes other than 1 and 2 are refused.
[[nodiscard]] Status ECC_Hamming_3BYTE(std::span<const std::uint8_t, 512> data,
                                       std::span<std::uint8_t, 3> out, std::uint8_t mode);
}  // namespace BBMgr_Motorola_NAND

namespace BBMgr_EMP_SDKR2A {
// The same three bytes as EccGen3(data, true).
std::array<std::uint8_t, 3> LLCalculateECC512(std::span<const std::uint8_t, 512> data);
}  // namespace BBMgr_EMP_SDKR2A

// E << 12 | O, not complemented (its 9-bit line parities cover 512 bytes).
// The storing scheme keeps the complemented bytes.
std::uint32_t NANDCalcSwEcc(std::span<const std::uint8_t, 512> data);

namespace BBMgr_SG_BBT {
// One 16-bit value per 256-byte block, each block taken as 64 32-bit words
// formed little-endian from the bytes (11 index bits, 5 column bits): bit
// 15 = parity of (value & 0x27FE), bit 13/12 = S0 bits 1/0, bits 10..0 = S1.
// The count must be a multiple of 256 and `out` must hold one value per
// block; otherwise nothing is written and the call is refused.
// On the original target the value is stored in a 32-bit word whose bits 16
// to 23 go to spare byte 2m and bits 24 to 31 to spare byte 2m + 1: the
// value's low byte at 2m and its high byte at 2m + 1.
[[nodiscard]] Status NAND_m_Ecc1Calculate(std::span<const std::uint8_t> data,
                                          std::span<std::uint16_t> out);
}  // namespace BBMgr_SG_BBT

namespace BBMgr_MTK_WSP {
// For each 256-byte sector j of the 2048 bytes (11 index bits): spare bytes
// off_j .. off_j + 3 = S1 & 0xFF, S1 >> 8, S0 & 0xFF, S0 >> 8 with off_j =
// 8, 12, 24, 28, 40, 44, 56, 60. No other spare byte is touched.
void UpdateECCLargeBlk(std::span<const std::uint8_t, 2048> data, std::span<std::uint8_t, 64> spare);
}  // namespace BBMgr_MTK_WSP

struct EccAndCrc {
  std::uint32_t ecc;  // E << 16 | O, not complemented
  std::uint8_t crc;   // low byte of the reflected CRC-16 (0x8408, initial 0xFFFF)
};
EccAndCrc GenerateECCandCRC_512(std::span<const std::uint8_t, 512> data);

namespace BBMgr_MPF_MECC {
// Over the 512 bytes at buffer[offset]: out = NOT (O >> 8), NOT O & 0xFF,
// NOT (E >> 8), NOT E & 0xFF. An offset whose 512 bytes do not lie wholly
// inside the buffer is refused.
[[nodiscard]] Status ComputeECC_V1(std::span<const std::uint8_t> buffer, std::span<std::uint8_t, 4> out,
                                   std::ptrdiff_t offset);
}  // namespace BBMgr_MPF_MECC

}  // namespace ecc
