// In-place byte reversal of 2- or 4-byte groups, and the 32-bit reversal.
#pragma once

#include <cstdint>
#include <span>

#include "ecc/EccCommon.h"
#include "include/ByteOrder.h"

namespace ecc {

namespace BBMgr_ADI_XSR {
// Width 2 exchanges the bytes of each pair, width 4 reverses each 4-byte
// group; any other width leaves the buffer as it is. For width 2 or 4 a
// count that is not a multiple of the width is refused and nothing changes:
// no byte at or past the count is ever touched.
[[nodiscard]] Status SwapEndianBuff(std::span<std::uint8_t> buf, unsigned width);
}  // namespace BBMgr_ADI_XSR

namespace BBMgr_ADI_HiFFS {
using BBMgr_ADI_XSR::SwapEndianBuff;
}  // namespace BBMgr_ADI_HiFFS

namespace BBMgrHYUNDAI {
// 0x11223344 gives 0x44332211.
constexpr std::uint32_t SwapEndian1(std::uint32_t v) { return bo::Swap32(v); }
}  // namespace BBMgrHYUNDAI

}  // namespace ecc
