// Binary BCH codes over GF(2^13) of the controller and boot formats. Every
// member computes R(x) = M(x) x^r mod g(x) for its generator; the members
// differ in how the message bytes become the bit stream, in complement and in
// the layout of the check bytes. They are not interchangeable.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ecc/EccCommon.h"

namespace ecc {

namespace BBMgr_SAMSUNG_Pocketmory {
// len bytes (most significant bit first), generator G53 = (x + 1) G52: seven
// bytes, R52 .. R0 most significant first, then three zero bits. Refuses a
// negative len or one past the message.
Status enc_reg(int len, std::span<const std::uint8_t> msg, std::span<std::uint8_t, 7> out);
}  // namespace BBMgr_SAMSUNG_Pocketmory

namespace BBMgr_Skip_MX51 {
// 524 bytes as 16-bit little-endian words, complemented, generator G104: the
// 128-bit field [R103 .. R0, eight 1 bits, sixteen 0 bits] in 16-bit
// little-endian words. out[12] is 0xFF and out[14..15] are 0; the caller keeps
// out[0..13].
std::array<std::uint8_t, 16> ECC_Skip_MX51_14BYTE(std::span<const std::uint8_t, 524> msg);
}  // namespace BBMgr_Skip_MX51

namespace BBMgr_Skip_iMX51_2Kpage {
// 520 bytes as 16-bit little-endian words, complemented, generator G52: the
// 64-bit field [R51 .. R0, twelve 1 bits] in 16-bit little-endian words.
std::array<std::uint8_t, 8> ECC_Skip_iMX51_8BYTE(std::span<const std::uint8_t, 520> msg);
}  // namespace BBMgr_Skip_iMX51_2Kpage

namespace BBMgr_Skip_Partition_Table {
// len bytes as 16-bit little-endian words, each byte least significant bit
// first, generator G104: R as a little-endian 104-bit number. Refuses an odd
// len (the last byte would pair with one outside the message), a negative len
// and one past the message.
Status Ecc_13B_BCH(std::span<const std::uint8_t> msg, std::span<std::uint8_t, 13> out, int len);
}  // namespace BBMgr_Skip_Partition_Table

namespace BBMgr_MPF_BTTS {
// Byte table of the table-driven form: entry v = v(x) x^104 mod G104 as 13
// big-endian bytes.
extern const std::array<std::array<std::uint8_t, 13>, 256> bch_table;

// 512 bytes, most significant bit first, generator G104: R as a big-endian
// 104-bit number.
std::array<std::uint8_t, 13> Compute512_ECC_TYPE_18(std::span<const std::uint8_t, 512> msg);

// Four consecutive 512-byte sectors; their 13-byte codes go to out[0], out[14],
// out[28] and out[42]; out[13], out[27] and out[41] are left as they are.
void CalcECC(std::span<const std::uint8_t, 2048> msg, std::span<std::uint8_t, 55> out);
}  // namespace BBMgr_MPF_BTTS

// 512 bytes, most significant bit first, generator G52B (field 0x2E91): eight
// bytes, R51 .. R0 most significant first, four zero bits and a zero byte.
// Refuses a len other than 512, an eccBytes other than 8 and buffers shorter
// than those.
Status BCH_4bits_m13(std::span<const std::uint8_t> msg, std::span<std::uint8_t> out, int len, int eccBytes);

namespace BBMgr_Skip_Avaya {
// len bytes, most significant bit first, generator G104: the same code as
// Compute512_ECC_TYPE_18. Refuses m other than 13, t other than 8, a negative
// len, one past the message and an output under 13 bytes.
Status bch_ecc(std::span<const std::uint8_t> msg, int len, std::span<std::uint8_t> out, int m, int t);
}  // namespace BBMgr_Skip_Avaya

namespace BBMgr_MTK_WCT_V310 {
// In place: sector bytes 0 to 519, each least significant bit first,
// generator G52; R51 .. R0 go to bytes 520 to 526, each byte filled from bit 0
// upward (byte 526 bits 0 to 3 take R3 .. R0). The high nibble of byte 526,
// byte 527 and the data are left as they are.
void make_ecc_512_4bit_v31(std::span<std::uint8_t, 528> sector);
}  // namespace BBMgr_MTK_WCT_V310

}  // namespace ecc
