// Control pages of MediaTek targets with FOTA partitions, in the first block
// of a code partition: the list header page (a signature over the image's
// page) and the space page (the partitions' blocks and reserved room).
// Multi-byte values are little-endian.
//
// Space page: bytes 0 to 3 as they are; 4 to 7 the count; from byte 8 the
// 12-byte records of ten partitions, the 16-byte slot at 128 to 143, from
// byte 144 the records of four more partitions; zeros from 192 to 267; and
// at 268 the sum, modulo 2^32, of the 67 words at bytes 0 to 267. A record
// is the partition's first block, its last block and the end of its
// reserved room; a partition without one has 12 zero bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace bbm::mtk {

// Writes "MTK_FOTA_SUPER_BLOCK_HEADER_V01" (31 bytes, no terminator) at
// byte 0.
void WriteFotaSignature(std::uint8_t* page);

struct SpaceRecord {
  std::uint32_t first, last, end;
};

// A record from a partition's first and last block values and its reserved
// blocks: the room ends max_blocks - 1 blocks after its first block, or at
// its last block when it has none. Computed modulo 2^32, as stored.
constexpr SpaceRecord RecordOf(std::uint32_t first, std::uint32_t last, std::uint32_t max_blocks) {
  return {first, last, max_blocks != 0 ? first + max_blocks - 1 : last};
}

inline constexpr std::uint32_t kSpaceRecords = 14;
inline constexpr std::uint32_t kSpaceSlotBytes = 16;
inline constexpr std::uint32_t kSpacePageBytes = 272;

// The space page over `page` (at least kSpacePageBytes of main area).
void WriteSpacePage(std::uint8_t* page, std::uint32_t count,
                    const std::array<std::optional<SpaceRecord>, kSpaceRecords>& records,
                    const std::array<std::uint8_t, kSpaceSlotBytes>& slot);

}  // namespace bbm::mtk
