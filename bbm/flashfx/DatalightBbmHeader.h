// The FlashFX Pro 3.3 "dBBM5.00" header: 48 bytes of fields, then one
// 32-bit entry per reserved block from the top of the device down (bits
// 0-27 a block, bits 28-31 its type), protected by the standard CRC-32 at
// bytes 44 to 47. Every field is little-endian; on a 16-bit bus the caller
// exchanges the pairs of the finished header.
#pragma once

#include <cstdint>
#include <span>

namespace bbm::flashfx {

inline constexpr std::uint32_t kHeaderEntryFree = 0xFFFFFFFFu;
inline constexpr std::uint32_t kHeaderTypeData = 0x00000000u;    // the bad block carried here
inline constexpr std::uint32_t kHeaderTypeHeader = 0x10000000u;  // a header block
inline constexpr std::uint32_t kHeaderBlockBits = 0x0FFFFFFFu;

class DatalightBbmHeader {
 public:
  struct Fields {
    std::uint32_t serial;
    std::uint32_t pages_per_block;
    std::uint32_t main_bytes;       // per page
    std::uint32_t reserved_blocks;  // blocks the entries describe
    std::uint32_t dev_blocks;
    std::uint32_t next_block;       // the good block that follows the header's
  };

  static constexpr std::uint64_t Bytes(std::uint32_t reserved_blocks) {
    return 4 * static_cast<std::uint64_t>(reserved_blocks) + 48;
  }

  // Writes the fields and free entries into the first Bytes() bytes of
  // `header`, bytes 44 to 47 zero; false, with nothing written, when it is
  // shorter.
  static bool Begin(std::span<std::uint8_t> header, const Fields& fields);
  // The entry of physical `block` (index dev_blocks - 1 - block); false for
  // a block the entries do not describe.
  static bool SetEntry(std::span<std::uint8_t> header, const Fields& fields, std::uint32_t block,
                       std::uint32_t word);
  // The CRC-32 of the Bytes() bytes with bytes 44 to 47 zero, stored there.
  static void Seal(std::span<std::uint8_t> header, const Fields& fields);
};

}  // namespace bbm::flashfx
