/*
 * Computes CRCs bit by bit from a parameter set, with the register kept in its MSB-first form and
 * reflection applied only to input bytes and the final value. PalmOneRegisterForm is separate and
 * uses a byte table.
 */
#include "ecc_ref/CrcModel.h"

#include <array>

namespace ecc_ref {

std::uint32_t Reflect(std::uint32_t v, unsigned bits) {
  std::uint32_t r = 0;
  for (unsigned i = 0; i < bits; ++i) r |= ((v >> i) & 1u) << (bits - 1 - i);
  return r;
}

std::uint32_t CrcModel(const CrcParams& p, const std::vector<std::uint8_t>& data) {
  const std::uint64_t top = std::uint64_t{1} << (p.width - 1);
  // The 64-bit type keeps this shift defined for width 32. The width must be at least 8, since
  // each byte is aligned to the register's top.
  const std::uint64_t mask = (std::uint64_t{1} << p.width) - 1;
  std::uint64_t reg = p.init & mask;
  for (std::uint8_t byte : data) {
    const std::uint32_t b = p.refin ? Reflect(byte, 8) : byte;
    reg ^= static_cast<std::uint64_t>(b) << (p.width - 8);
    for (int k = 0; k < 8; ++k) reg = (reg & top) ? ((reg << 1) ^ p.poly) & mask : (reg << 1) & mask;
  }
  auto out = static_cast<std::uint32_t>(reg);
  if (p.refout) out = Reflect(out, p.width);
  return (out ^ p.xorout) & static_cast<std::uint32_t>(mask);
}

std::uint32_t PalmOneRegisterForm(const std::vector<std::uint8_t>& data) {
  std::array<std::uint32_t, 256> crctab{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i << 24;
    for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    crctab[i] = r;
  }
  // Needs at least four bytes. Later bytes enter at the low end of the register, so exactly four
  // bytes come back unchanged as a big-endian value.
  std::uint32_t reg = ~((std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) |
                        (std::uint32_t{data[2]} << 8) | data[3]);
  for (std::size_t i = 4; i < data.size(); ++i) reg = crctab[reg >> 24] ^ ((reg << 8) | data[i]);
  return ~reg;
}

}  // namespace ecc_ref
