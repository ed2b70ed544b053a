// CRCs and checksums of table pages and headers: the PalmOne page CRC-32,
// the UBI-header CRC-32 update, the FlashFX header CRC-32, the HCC EFFS
// 32-bit CRC and spare code, the BTTS table CRC-16 and the HiFFS word sum.
// All CRCs run on slicing tables built at compile time; on an x86-64 host
// with the carry-less multiply, runs of 256 bytes and more first fold 64
// bytes a step.
//
// Where one code covers another (the HCC bad-block page holds the CRC of
// bytes 8 to 2047 at bytes 4 to 7, and the spare code of bytes 0 to 2047,
// that CRC included, at bytes 2052 to 2055), the codecs take the bytes as
// they stand: the page builder computes and stores the CRC first, then the
// spare code.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "ecc/EccCommon.h"

namespace ecc {

namespace BBMgr_Skip_PalmOne {
// The PalmOne table is constant data; nothing is left to prepare.
void crc32_init();

// PalmOne CRC-32 of n >= 4 bytes: the MSB-first CRC-32 register (polynomial
// 0x04C11DB7, initial 0xFFFFFFFF) over bytes 0 .. n-5, XOR the last four
// bytes as a big-endian word, complemented. Fewer than 4 bytes are refused.
[[nodiscard]] Status calc_crc(std::span<const std::uint8_t> data, std::uint32_t& crc);
}  // namespace BBMgr_Skip_PalmOne

namespace BBMgr_HUMAXUBI {
// Reflected CRC-32 (0xEDB88320) update: seed in, register out, no inversion.
std::uint32_t crc32(std::uint32_t crc, std::span<const std::uint8_t> data);
}  // namespace BBMgr_HUMAXUBI

namespace BBMgrDatalight_v33 {
// The standard CRC-32 of the FlashFX "dBBM5.00" header: the reflected
// register on the same table as BBMgr_HUMAXUBI::crc32, started at
// 0xFFFFFFFF and complemented at the end. Stored least significant byte
// first by the header writer.
std::uint32_t HeaderCrc32(std::span<const std::uint8_t> data);
}  // namespace BBMgrDatalight_v33

namespace BBMgr_Skip_HCC_EFFS {
// One byte step of the HCC reflected CRC (constant 0x84088000).
std::uint32_t CRC32Helper(std::uint32_t crc, std::uint8_t byte);

// HCC CRC from 1, no final XOR; stored least significant byte first in out
// and returned. An empty buffer gives 1.
std::uint32_t CalculateECC_Page63_CRC32(std::span<std::uint8_t, 4> out, std::span<const std::uint8_t> data);

// XOR of 0xFFFF * (g + 1) (modulo 2^32) over every 1 bit, g = 8 * byte +
// bit, of the first size rounded down to a multiple of 4 bytes; the code is
// returned least significant byte first.
std::array<std::uint8_t, 4> CalculateECC_SpareArea(std::span<const std::uint8_t> data);
}  // namespace BBMgr_Skip_HCC_EFFS

namespace BBMgr_MPF_BTTS {
// CRC-16, polynomial 0x8005, initial value 0x4F4E, most significant bit first,
// no final XOR, returned with its two bytes exchanged.
std::uint16_t CalcCRC(std::span<const std::uint8_t> data);
}  // namespace BBMgr_MPF_BTTS

namespace BBMgr_ADI_HiFFS {
// Sum modulo 2^32 of the little-endian 32-bit words of the buffer. A size
// that is not a multiple of 4 is refused.
[[nodiscard]] Status calc_checksum(std::span<const std::uint8_t> data, std::uint32_t& sum);
}  // namespace BBMgr_ADI_HiFFS

namespace detail {
// CRC-16 with the reflected polynomial 0x8408, initial value 0xFFFF, no
// final XOR.
std::uint16_t Crc16Mcrf4xx(std::span<const std::uint8_t> data);
}  // namespace detail

}  // namespace ecc
