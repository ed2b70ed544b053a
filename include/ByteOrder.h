// Explicit byte packing. The original processor is big-endian; every word
// that the system keeps in memory as bytes is packed and unpacked here,
// never by casting a byte buffer to a wider type.
#pragma once

#include <cstdint>

namespace bo {

// The first byte is the high one: 0x12, 0x34 gives 0x1234. Two bytes must be readable at p, with
// no alignment needed.
constexpr std::uint16_t LoadBE16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}
constexpr std::uint32_t LoadBE32(const std::uint8_t* p) {
  // Each byte is widened to unsigned before its shift; as a promoted int, a first byte of 0x80 or
  // more would be shifted into the sign bit.
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}
constexpr std::uint16_t LoadLE16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// The bytes 0x78, 0x56, 0x34, 0x12 give 0x12345678, whatever the byte order of the machine running
// this.
constexpr std::uint32_t LoadLE32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
constexpr void StoreBE16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
// Each cast keeps the low eight bits of the shifted value, so 0x12345678 is stored as 0x12, 0x34,
// 0x56, 0x78.
constexpr void StoreBE32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}
constexpr void StoreLE16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
constexpr void StoreLE32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
constexpr std::uint16_t Swap16(std::uint16_t v) {
  // The shift works on a promoted int, so 0x1234 first becomes 0x123412; the cast drops the upper
  // bits and leaves 0x3412.
  return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}
constexpr std::uint32_t Swap32(std::uint32_t v) {
  // The masks keep just the two middle bytes after their shifts; 0x11223344 becomes 0x44332211.
  return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}

}  // namespace bo
