// Reads back what a Monahans-and-FlashFX device holds, apart from the
// scheme code: the boot ROM's relocation table in block 0's last page and
// the two FlashFX block-map copies below the Monahans reserve, decoded
// from their byte layouts. The same reader serves a simprog page store
// and the scheme driver's expected device (a DevicePageReader), and the
// consistency check holds the two tables against each other and against
// what each physical block holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "SchemeDriver.h"

namespace mixcheck {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kFree = 0xFFFFFFFFu;
inline constexpr std::uint32_t kBadEntry = 0x7FFFFFFEu;
inline constexpr std::uint32_t kCopyEntry = 0x7FFFFFFFu;
inline constexpr std::uint32_t kNoReplacement = 0xFFFF;

struct Geometry {
  std::uint32_t dev_blocks = 4096;
  std::uint32_t blk_pages = 64;
  std::uint32_t main_bytes = 2048;
  std::uint32_t spare_bytes = 64;
  std::uint32_t mon_blocks = 6;   // B
  std::uint32_t mon_rsv = 5;      // Rm
  std::uint32_t first_copy = 3996;  // logical block of block-map copy 0
  // The FlashFX device between the boot area and the Monahans reserve, and
  // its reserve (24/1024 of it) at its top.
  std::uint32_t FfxBlocks() const { return dev_blocks - mon_blocks - mon_rsv; }
  std::uint32_t FfxReserve() const { return FfxBlocks() * 24 / 1024; }
  // The physical block map entry k stands for.
  std::uint32_t EntryBlock(std::uint32_t k) const { return dev_blocks - mon_rsv - 1 - k; }
};

// Block 0's last page: 'N' 'R', the count, (bad, replacement) pairs of
// 16 bits each, little-endian, then 0xFF to the end of the table area.
struct RelocationTable {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
};
::testing::AssertionResult ReadRelocationTable(const Bytes& page, std::uint32_t reserved, RelocationTable& out);

// One block-map page: the header's fields (their parity bits checked and
// taken off) and every map entry.
struct BlockMap {
  std::uint32_t data_blocks = 0;  // D
  std::uint32_t block_code = 0;
  std::uint32_t reserve = 0;      // R
  int copy = -1;                  // 0 or 1, from the copy mark
  std::vector<std::uint32_t> entries;
};
::testing::AssertionResult ReadBlockMap(const Bytes& page, std::uint32_t main_bytes, BlockMap& out);

// A socket's two tables and where its copies were found.
struct SocketTables {
  RelocationTable table;
  std::uint32_t copy_block[2] = {0, 0};
  BlockMap map;
};
// Block 0's last page, and page 0 of each block of the FlashFX reserve:
// exactly two adjacent blocks hold copy 0 (below) and copy 1, the same map.
::testing::AssertionResult ReadSocket(const bbmtest::DevicePageReader& read, int dut, const Geometry& g,
                                      SocketTables& out);

// What a physical block holds, as a tag of its content (the logical block
// itself, or the image block its pages name); none for an erased block, a
// factory-marked one or a block-map block whose other pages are erased.
using TagAt = std::function<std::optional<std::uint32_t>(std::uint32_t physical)>;
// The tag a logical block of the job carries.
using TagOf = std::function<std::uint32_t(std::uint32_t logical)>;

// Per socket:
// - every logical block of the job lies in exactly one physical block, the
//   one the tables give it, and no physical block holds what the tables put
//   elsewhere;
// - each table entry of a boot block names a block of the Monahans reserve
//   that holds that boot block; entries of the reserve's own bad blocks
//   name none; no FlashFX-area block is listed;
// - map entry k stands for block dev - Rm - 1 - k; a replacement entry for
//   FlashFX block b is a block that holds logical block b + B; the copies'
//   entries are where the copies are; the header describes the FlashFX
//   device;
// - no physical block is named by both tables.
::testing::AssertionResult CheckSocket(const SocketTables& t, const Geometry& g,
                                       const std::set<std::uint32_t>& job_blocks, const TagAt& tag_at,
                                       const TagOf& tag_of = [](std::uint32_t logical) { return logical; });

}  // namespace mixcheck
