// Hamming codes over 256 bytes or fewer (8 line-parity pairs and 3 column
// pairs) in the arrangements of the SmartMedia, MediaTek ECC2, Datalight,
// Voicemate2 and i.MX software codes.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "ecc/EccCommon.h"

namespace ecc {

using Block256 = std::span<const std::uint8_t, 256>;

// SmartMedia 22-bit code of 256 bytes, all bits complemented: {hi, lo, cp}.
// hi = line pairs of byte-number bits 7..4 (bit 7's pair in bits 7-6), lo =
// those of bits 3..0, cp = column pairs in bits 7-2 with bits 1-0 set.
std::array<std::uint8_t, 3> SmartMediaEcc21(Block256 data);

// Bit interleaving of two bytes: {p, q}, p = b7 a7 b6 a6 b5 a5 b4 a4 and
// q = b3 a3 b2 a2 b1 a1 b0 a0 (most significant first).
std::array<std::uint8_t, 2> trans_result(std::uint8_t a, std::uint8_t b);

// The SmartMedia code of 256 bytes in out[0..2] order (hi, lo, cp).
std::array<std::uint8_t, 3> Compute256(Block256 data);

// Two SmartMedia codes of a 512-byte sector, one per 256-byte half, each
// over the half with the two bytes of every pair exchanged. The input is
// not modified.
std::array<std::uint8_t, 6> ECC_Monahans_2_3BByte(std::span<const std::uint8_t, 512> data);

namespace BBMgr_MTK_FDM45 {
// MediaTek ECC2 code of 256 bytes: (NOT S0 & 0x7FF) << 12 | (NOT S1 & 0x7FF),
// most significant byte first.
std::array<std::uint8_t, 3> make_ecc_256_ECC2(Block256 data);

// The same over 8 spare bytes (7 index bits): {NOT S0 & 0x7F, NOT S1 & 0x7F}.
std::array<std::uint8_t, 2> make_ecc_8_ECC2(std::span<const std::uint8_t, 8> data);
}  // namespace BBMgr_MTK_FDM45

// Also reachable without the class name.
using BBMgr_MTK_FDM45::make_ecc_256_ECC2;
using BBMgr_MTK_FDM45::make_ecc_8_ECC2;

namespace BBMgrDatalight_v3 {
// Datalight 32-bit code: bits 5..0 the complemented column pairs, bits
// 6+2k+1 / 6+2k the complemented line pair of byte-number bit k (k = 0..12).
// Counts above 8192 bytes are refused (byte numbers would exceed 13 bits).
inline constexpr std::size_t kDclMaxCount = 8192;
[[nodiscard]] Status DclEccGenerate(std::span<const std::uint8_t> data, std::uint32_t& code);
}  // namespace BBMgrDatalight_v3

namespace BBMgr_Voicemate2 {
// Short-record code, not complemented: bits 7..0 the line pairs of
// byte-number bits 0..3, bits 13..8 those of bits 4..6, bits 21..16 the
// column pairs. For 4 bytes or fewer only the pairs of bits 0 and 1 are
// formed. Lengths above 128 are refused (byte numbers would exceed 7 bits).
inline constexpr std::size_t kVoicemateMaxLen = 128;
[[nodiscard]] Status tools_calculate_ecc(std::span<const std::uint8_t> data, std::uint32_t& code);
}  // namespace BBMgr_Voicemate2

// i.MX software code of 512 bytes: NOT v within 24 bits, v = pairs of
// byte-number bits 1..8 (bits 15..0), column pairs (bits 21..16), pair of
// byte-number bit 0 (bits 23..22). The value is returned; stores keep the
// least significant byte first.
std::uint32_t make_ecc_512byte(std::span<const std::uint8_t, 512> data);

// The same over a 3-byte spare field, within 10 bits: pair of byte-number
// bit 1 (bits 1..0), column pairs (bits 7..2), pair of bit 0 (bits 9..8).
std::uint32_t make_ecc_3byte(std::span<const std::uint8_t, 3> data);

// Bits 0..7 of a byte (bit 0 first) and its parity as nine cells.
std::array<std::uint8_t, 9> parity_code(std::uint8_t byte);

}  // namespace ecc
