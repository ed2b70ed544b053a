// MediaTek four-byte Hamming code of a 512-byte sector and its complemented
// variant (byte units, 12 index bits).
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace ecc {

namespace BBMgr_MTK {
// {S0 & 0xFF, S0 >> 8, S1 & 0xFF, S1 >> 8}: two 16-bit little-endian values,
// even parities first; not complemented. All four bytes are written.
std::array<std::uint8_t, 4> GetECCVal(std::span<const std::uint8_t, 512> data);
}  // namespace BBMgr_MTK

namespace BBMgr_GBBM2_PIA_RFS121 {
// EccGen3(data, true) followed by 0xF0 for even and 0xA0 for odd total bit
// parity. All four bytes are written.
std::array<std::uint8_t, 4> GetECC(std::span<const std::uint8_t, 512> data);
}  // namespace BBMgr_GBBM2_PIA_RFS121

}  // namespace ecc
