// Checksum and per-byte parity of the i.MX28 boot control blocks.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "ecc/EccCommon.h"
#include "ecc/LineSink.h"

namespace ecc {

// 5-bit parity of one byte d (bits d0 to d7):
// bit 0 = d6 ^ d5 ^ d3 ^ d2, bit 1 = d7 ^ d5 ^ d4 ^ d2 ^ d1,
// bit 2 = d7 ^ d6 ^ d5 ^ d1 ^ d0, bit 3 = d7 ^ d4 ^ d3 ^ d0,
// bit 4 = d6 ^ d4 ^ d3 ^ d2 ^ d1 ^ d0.
// A boot block's parity bytes cover its bytes 12 to 523, the checksum at 12 to
// 15 included: compute and store the checksum first, then the parities.
constexpr std::uint8_t Imx28Parity(std::uint8_t d) {
  auto b = [d](int k) { return (d >> k) & 1; };
  const int p0 = b(6) ^ b(5) ^ b(3) ^ b(2);
  const int p1 = b(7) ^ b(5) ^ b(4) ^ b(2) ^ b(1);
  const int p2 = b(7) ^ b(6) ^ b(5) ^ b(1) ^ b(0);
  const int p3 = b(7) ^ b(4) ^ b(3) ^ b(0);
  const int p4 = b(6) ^ b(4) ^ b(3) ^ b(2) ^ b(1) ^ b(0);
  return static_cast<std::uint8_t>(p0 | (p1 << 1) | (p2 << 2) | (p3 << 3) | (p4 << 4));
}

// The parity of every byte of bytes into parity[0..]; refuses a parity span
// shorter than bytes.
Status Imx28Parity(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> parity);

namespace BBMgr_GMPF_NFC_IMX28_BBT {
// checksum[0..3] = NOT (sum of block[pos] to block[pos + count - 1]), least
// significant byte first. Above debug level 1 the sink gets the
// "CheckSum32 : " line, above level 2 also one "Partity : " line per 10 bytes
// of the count with the parities of 16 bytes (0 for positions past the
// block's end). Refuses a pos or count outside the block.
Status ComputeCheckSum_IMX28(std::span<const std::uint8_t> block, std::span<std::uint8_t, 4> checksum, int pos,
                             int count, int debugLevel = 0, LineSink sink = {});
}  // namespace BBMgr_GMPF_NFC_IMX28_BBT

}  // namespace ecc
