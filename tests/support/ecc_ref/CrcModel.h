// A generic bit-serial CRC model (width, polynomial, initial value,
// reflection of input and output, final XOR), and the step-by-step forms of
// the CRCs that follow no catalogue model. For the tests only.
#pragma once

#include <cstdint>
#include <vector>

namespace ecc_ref {

struct CrcParams {
  unsigned width;
  std::uint32_t poly;  // normal (MSB-first) form
  std::uint32_t init;  // in the normal orientation
  bool refin;
  bool refout;
  std::uint32_t xorout;
};

std::uint32_t Reflect(std::uint32_t v, unsigned bits);
std::uint32_t CrcModel(const CrcParams& p, const std::vector<std::uint8_t>& data);

inline constexpr CrcParams kCrc32Bzip2{32, 0x04C11DB7u, 0xFFFFFFFFu, false, false, 0xFFFFFFFFu};
inline constexpr CrcParams kCrc32Jamcrc{32, 0x04C11DB7u, 0xFFFFFFFFu, true, true, 0u};
// The standard CRC-32: the JAMCRC register complemented at the end.
inline constexpr CrcParams kCrc32{32, 0x04C11DB7u, 0xFFFFFFFFu, true, true, 0xFFFFFFFFu};
inline constexpr CrcParams kCrc16Mcrf4xx{16, 0x1021u, 0xFFFFu, true, true, 0u};
// The HCC register starts at 1 in its shifted-right form.
inline constexpr CrcParams kCrcHcc{32, 0x00011021u, 0x80000000u, true, true, 0u};

// PalmOne CRC by its register form: table built bit by bit, the register
// started from the first four bytes, then one table step per byte.
std::uint32_t PalmOneRegisterForm(const std::vector<std::uint8_t>& data);

}  // namespace ecc_ref
