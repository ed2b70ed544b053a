// The file-system area of the MediaTek layouts with 256-block regions (the
// file-transfer format, and the WCT layout under FMD 4). The area is split
// into regions of 256 physical blocks from its first block; each region
// starts with its pattern block, the region's first good block, and has
// room for 244 data blocks less its bad blocks. The image gives every data
// block a value: its region is the number of regions whose cumulative room
// (over regions 0 to r) lies at or below the value, and inside its region
// the data blocks take the good blocks after the pattern block in order.
//
// The values must not go back to an earlier region; a block whose region
// is past the last, or that does not fit its region, stops the spread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "bbm/common/SocketFailReport.h"

namespace bbm::mtk {

inline constexpr std::uint32_t kSpreadRegionBlocks = 256;
inline constexpr std::uint32_t kSpreadRegionRoom = 244;

struct RegionArea {
  std::uint32_t first_block;  // physical block of region 0's start
  std::uint32_t regions;
  std::uint32_t data_blocks;  // the values the image gives
};

struct RegionFault {
  enum class Kind {
    kNone,
    kNoGoodBlock,  // `region` has no good block for its pattern block
    kGoesBack,     // data block `block`'s value names the earlier `region`
    kDoesNotFit,   // data block `block` does not fit `region` (or it is past the last)
  };
  Kind kind = Kind::kNone;
  std::uint32_t block = 0;
  std::uint32_t region = 0;
};

struct RegionSocket {
  // Bad blocks of one socket from `first` to `last` (inclusive).
  std::function<std::uint32_t(std::uint32_t first, std::uint32_t last)> bad_in;
  // The socket's k-th good block (0-based) at or after `first`.
  std::function<std::uint64_t(std::uint32_t first, std::uint32_t k)> good_block;
};

// Spreads one socket's area: counts[r] the region's bad blocks, patterns[r]
// its pattern block and data[j] data block j's block, for every region and
// block before a fault. `value` gives the image's value of data block j.
RegionFault SpreadRegions(const RegionArea& area, const RegionSocket& socket,
                          const std::function<std::uint32_t(std::uint32_t j)>& value, std::uint32_t* counts,
                          std::uint32_t* patterns, std::uint32_t* data);

// The text of a fault: for kNoGoodBlock and kDoesNotFit the operator's line
// with the socket as the event log numbers it, for kGoesBack the image
// error naming the image's table ("region table", "map table").
void FaultText(const RegionFault& fault, unsigned socket, const char* table, char* text, std::size_t size);

// The area's bad-block check: DUT `dut` (the operator's socket `socket`)
// with `count` bad blocks in the area, more than the `allowed` its regions
// can spare, is failed with its line.
void CheckAreaBadBlocks(SocketFailReport& fail, FlashProgAPI* host, int dut, unsigned socket, std::uint32_t count,
                        std::uint64_t allowed);

}  // namespace bbm::mtk
