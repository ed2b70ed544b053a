// The HiFFS map sector: the 512 bytes at the start of a map block's page
// that describe the reserved area at the end of the device to a HiFFS
// target. Every field little-endian:
//
//   0    4    signature, the bytes 0E C7 B3 5D
//   4    4    dwSequence, the sector's number among the device's map sectors
//   8    4    the page of the sector within its map block
//   12   480  120 entries; entry k describes reserved block R + 120 * page + k
//   492  16   zero
//   508  4    checksum: the sum of the 127 words at bytes 0 to 507, mod 2^32
//
// The schemes that write it (0xD6, 0xA3) build their entries and hand them
// over here; the rest of the page is theirs.
#pragma once

#include <cstdint>
#include <span>

namespace bbm::rba {

struct HiffsMapSector {
  static constexpr std::uint32_t kBytes = 512;
  static constexpr std::uint32_t kEntries = 120;
  static constexpr std::uint32_t kSequenceAt = 4;
  static constexpr std::uint32_t kPageAt = 8;
  static constexpr std::uint32_t kEntriesAt = 12;
  static constexpr std::uint32_t kZeroAt = 492;
  static constexpr std::uint32_t kChecksumAt = 508;

  // Entry values.
  static constexpr std::uint32_t kFree = 0x00FFFFFFu;      // a free good reserved block
  static constexpr std::uint32_t kMapBlock = 0x00FFFFFCu;  // a map block
  static constexpr std::uint32_t kBad = 0x00FFFFF9u;       // a bad reserved block
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;      // past the reserved area
  // Any other value below kBad: the bad block the reserved block replaces.

  // Writes one sector: the first 120 of `entries` (kNone for those past
  // its end), the zero field and the checksum.
  static void Build(std::span<std::uint8_t, kBytes> sector, std::uint32_t sequence, std::uint32_t page,
                    std::span<const std::uint32_t> entries);
  // The checksum of bytes 0 to 507.
  static std::uint32_t Checksum(std::span<const std::uint8_t, kBytes> sector);
  static void StoreChecksum(std::span<std::uint8_t, kBytes> sector, std::uint32_t sum);
};

}  // namespace bbm::rba
