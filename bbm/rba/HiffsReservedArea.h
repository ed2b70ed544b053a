// The reserved area of a HiFFS target as its map sectors describe it: the
// device's last E blocks from R, their first C good blocks the map blocks,
// and every bad block below R (from a first user block on) replaced by a
// good block of the area taken from the device's last block down. Both
// HiFFS schemes lay a socket's area out here and write its entries into
// map sectors (HiffsMapSector.h) in their own pages.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

namespace bbm::rba {

struct HiffsArea {
  std::uint32_t first;       // R; the area runs from here to the device's last block
  std::uint32_t blocks;      // E, one entry per block of the area
  std::uint32_t map_blocks;  // C
  std::uint32_t user_from;   // listed blocks from here up to below R are replaced
};

// One socket's area from its sorted bad-block list (n entries):
// - entries[0..E): the map blocks 0x00FFFFFC, each listed block of the area
//   0x00FFFFF9, a replacement the number of the block it replaces, every
//   other block 0x00FFFFFF;
// - maps[0..C): the physical map blocks (0xFFFFFFFF where the area has too
//   few good blocks);
// - each listed entry's repl_blk: its replacement, 0 for none.
// A replacement never lies below R, on a listed block or on a map block
// while the list holds at most E - C blocks; one that would is not made.
void LayOutHiffsArea(const HiffsArea& area, BadBlockMgr::BadBlkTable* list, std::uint32_t n,
                     std::uint32_t* entries, std::uint32_t* maps);

}  // namespace bbm::rba
