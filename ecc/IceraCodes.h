// Codes of the ICERA header pages and data: the 32-bit header checksum, the
// word Hamming code and the 4-bit-correcting BCH code over GF(2^13) (field
// 0x25AF) kept in a reflected register.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ecc/EccCommon.h"

namespace ecc {

namespace BBMgr_ICERA {
// Checksum of the whole 4-byte groups b0 b1 b2 b3: the sum of
// (b1 << 16) | (b0 << 8) | b2, folded by OR to 16 bits, complemented. Trailing
// bytes past the last whole group are ignored.
std::uint32_t CalculateChecksumI4(std::span<const std::uint8_t> data);

// Code word of the whole 4-byte groups of data (little-endian words).
std::uint32_t mphalnand_ECCCalculate(std::span<const std::uint8_t> data);
}  // namespace BBMgr_ICERA

namespace BBMgr_ICERA_4bitECC {

inline std::uint32_t CalculateChecksumI4(std::span<const std::uint8_t> data) {
  return BBMgr_ICERA::CalculateChecksumI4(data);
}

// g(x) of degree 52 (bit k = coefficient of x^k) and the feedback mask of the
// reflected register (register bit i stands for x^(51 - i)).
inline constexpr std::uint64_t kGenerator = 0x1000061B19E2E9ull;
inline constexpr std::uint64_t kReflectedMask = 0x974798D860000ull;

// Runs the reflected register over the words in order, bit 0 of each first;
// returns R0 (register bits 0 to 31) and R1 (bits 32 to 51, upper 12 bits 0).
std::array<std::uint32_t, 2> CalculateParity(std::span<const std::uint32_t> words);

// Codes every 528-byte chunk c of the page (the last one over its first 520
// bytes) and stores R0 and R1 at page bytes mainBytes + 16c + 8 to + 15, chunk
// by chunk, so a chunk that holds an earlier chunk's stored parity codes it.
// busWordSize is 1 (8-bit bus: each byte lowest bit first, words stored
// little-endian) or 2 (16-bit bus: per 4-byte group b0 b1 b2 b3 the stream is
// b1, b0, b3, b2, and each stored word has the bytes of its 16-bit halves
// exchanged). Refuses a page under 528 bytes, another bus word size and a
// parity field that would not lie wholly inside the page.
Status Calculate4bitECC(std::span<std::uint8_t> page, std::size_t mainBytes, int busWordSize);

}  // namespace BBMgr_ICERA_4bitECC

}  // namespace ecc
