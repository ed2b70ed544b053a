// Broadcom-style spare BCH code: binary BCH over GF(2^14)
// (x^14 + x^12 + x^11 + x + 1), t = 4, over a 521-byte message (a sector's
// 512 data bytes and 9 spare bytes), seven check bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "ecc/EccCommon.h"

namespace ecc {

namespace BBMgrRBALGE25 {

// The code's configuration words and what follows from them.
inline constexpr int p_field_order = 14;
inline constexpr int p_bch_level = 4;
inline constexpr int p_oob_size = 16;
inline constexpr int p_partial_page_size = 512;

// Writes the seven check bytes of message[0..520] (most significant bit of
// byte 0 first; the remainder as a 56-bit big-endian number) to ecc[0..6].
// Accepts exactly m 14, n 4224, k 4168, t 4, messageBytes 521, eccBytes 7,
// with a message of at least 521 and an output of at least 7 bytes; refuses
// anything else.
Status nand_calculate_ecc_BRCM_bch(std::span<const std::uint8_t> message, std::span<std::uint8_t> ecc, int m, int n,
                                   int k, int t, int messageBytes, int eccBytes);

// The same code with its parameters derived from the configuration words.
void nand_calculate_ecc_BRCM(std::span<const std::uint8_t, 521> message, std::span<std::uint8_t, 7> ecc);

}  // namespace BBMgrRBALGE25

namespace BBMgr_HUMAXUBI {

// The same function as BBMgrRBALGE25::nand_calculate_ecc_BRCM_bch.
inline Status CalculateECC(std::span<const std::uint8_t> message, std::span<std::uint8_t> ecc, int m, int n, int k,
                           int t, int messageBytes, int eccBytes) {
  return BBMgrRBALGE25::nand_calculate_ecc_BRCM_bch(message, ecc, m, n, k, t, messageBytes, eccBytes);
}

// Codes each 512-byte sector i of the page data, followed by nine 0xFF bytes,
// into spare bytes 16i + 9 to 16i + 15, and writes nothing else. Refuses data
// that is empty or not a whole number of sectors, and a spare area under 16
// bytes per sector.
Status CalculateSpareData(std::span<const std::uint8_t> data, std::span<std::uint8_t> spare);

}  // namespace BBMgr_HUMAXUBI

}  // namespace ecc
