// The boot descriptor (DPS) that i.MX boot loaders find in the first page
// of the device's top blocks: the signature B1 B1 0D 40, the first block of
// the reserve at 52, the socket's bad-block count at 68, and 16 records of a
// kind and a block (all little-endian 32-bit), record i at main-area offset
// 96 + 48 i. The page is raw as the NAND controller stores it: main-area
// offsets from the end of the first 512 data bytes on lie `gap` bytes
// further (the first sector's spare and code bytes: 16 on 2048-byte pages,
// 26 on the 4096-byte pages' 538-byte sectors).
#pragma once

#include <cstdint>

namespace bbm::dps {

inline constexpr std::uint8_t kSignature[4] = {0xB1, 0xB1, 0x0D, 0x40};
inline constexpr std::uint32_t kReserveField = 52;  // u32: a block number
inline constexpr std::uint32_t kCountField = 68;    // u32: the socket's listed count
inline constexpr std::uint32_t kRecords = 16;
inline constexpr std::uint32_t kEmptyKind = 255;    // a record without a block

// Main-area offset of record i.
constexpr std::uint32_t RecordOffset(std::uint32_t i) { return 96 + 48 * i; }
// Raw byte of main-area offset r (no record straddles the first sector's end).
constexpr std::uint32_t Raw(std::uint32_t r, std::uint32_t gap) { return r < 512 ? r : r + gap; }
// Raw bytes of record i's kind and block.
constexpr std::uint32_t KindAt(std::uint32_t i, std::uint32_t gap) { return Raw(RecordOffset(i), gap) + 4; }
constexpr std::uint32_t BlockAt(std::uint32_t i, std::uint32_t gap) { return Raw(RecordOffset(i), gap) + 8; }

}  // namespace bbm::dps
