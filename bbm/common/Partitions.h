// Pieces the multi-partition schemes share: one partition of the layout,
// the per-socket block maps (their mapping, translation and the sockets a
// block has data on), the walk that maps a partition's logical blocks onto
// its good blocks, the "over range" refusal of a setting and the rule that a
// socket gets no page data for a block the layout did not assign it.
#pragma once

#include <cstdint>
#include <span>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/SocketFailReport.h"

namespace bbm::mpf {

inline constexpr std::uint32_t kUnmapped = 0xFFFFFFFFu;

// A partition in device blocks: first and last block (inclusive), the
// blocks of image data from the first on, and end - start + 1.
struct Partition {
  std::uint32_t start;
  std::uint32_t end;
  std::uint32_t length;
  std::uint32_t size;
};

// Raises 553 "the value of '<key>' is over range!" with the scheme's line
// and file, after posting the same text to the event log.
[[noreturn]] void RaiseOverRange(FlashProgAPI* host, const char* key, std::uint16_t line,
                                 const char* file);
// Raises 553 with the text.
[[noreturn]] void RaiseRuntime(FlashProgAPI* host, const char* text, std::uint16_t line,
                               const char* file);

// Allocates each of the four maps still absent (`blocks` entries each) and
// fills it with kUnmapped; 553 "No enough memory for the block maps" when
// the host has no memory. Maps allocated before a failure stay for FreeMaps.
void AllocMaps(FlashProgAPI* host, std::uint32_t* maps[4], std::uint32_t blocks,
               std::uint16_t line, const char* file);
void FreeMaps(FlashProgAPI* host, std::uint32_t* maps[4]);

// True when `block` is among the first n entries of the list.
bool Listed(const BadBlockMgr::BadBlkTable* list, std::uint32_t n, std::uint32_t block);
// Listed entries with start <= block <= end.
std::uint32_t CountListed(const BadBlockMgr::BadBlkTable* list, std::uint32_t n,
                          std::uint32_t start, std::uint32_t end);

// Maps logical blocks start..end of one partition onto the blocks from
// start on that are not listed. Inside [pair_first, pair_last] (used only
// when the range lies inside the partition) logical blocks go in pairs onto
// two consecutive good blocks; a pair holding a listed block is passed over
// whole. Entries of the map outside start..end are left as they are.
void WalkPartition(const BadBlockMgr::BadBlkTable* list, std::uint32_t n, const Partition& part,
                   std::uint32_t* map, bool pairs = false, std::uint32_t pair_first = 0,
                   std::uint32_t pair_last = 0);

// Whether the data blocks (start to start + length - 1) all map inside the
// partition.
bool DataInside(const Partition& part, const std::uint32_t* map);

// One partition of one socket's map: the listed bad blocks inside it
// counted, then its blocks walked as WalkPartition walks them. `fits` is
// false when the partition has fewer good blocks than data blocks, or when
// its data does not all map inside it (a pair costs two blocks for one bad
// block, so the count alone does not show every partition that ran short).
struct PartitionFit {
  std::uint32_t bad;
  bool fits;
};
PartitionFit MapPartition(const BadBlockMgr::BadBlkTable* list, std::uint32_t n, const Partition& part,
                          std::uint32_t* map, bool pairs = false, std::uint32_t pair_first = 0,
                          std::uint32_t pair_last = 0);

// Keeps the page data only for the sockets whose bit is set in `sockets`:
// the others get a null pointer, in data mode 1 when the sockets differ.
void KeepPageData(unsigned sockets, BadBlockMgr::DATA_MODE_E& mode, std::uint8_t* data[4]);

// The partitions a layout maps, in its order: each one's number in the
// settings (the failure line shows it) and the partition where the layout
// keeps it.
struct PartitionOrder {
  static constexpr int kMax = 28;
  int count = 0;
  int number[kMax] = {};
  const Partition* part[kMax] = {};

  void Clear() { count = 0; }
  // Ignored past kMax partitions.
  void Add(int n, const Partition* p);
};

// out[d]: socket d's map entry for `logical`; kUnmapped for a socket without
// a map and for a block at or past `blocks`.
void TranslateByMaps(std::uint32_t* const maps[4], std::uint32_t blocks, std::uint32_t logical,
                     std::uint32_t* out);

// Bit d set: socket d gets data for `block`, which its map sends inside the
// first partition of `order` holding the block (at or before the
// partition's end).
unsigned SocketsInside(std::uint32_t* const maps[4], std::uint32_t blocks,
                       const PartitionOrder& order, std::uint32_t block);

// Where the guards of MapSocket raise: their lines and the scheme's file.
struct MapGuards {
  std::uint16_t end_line;    // a partition ending at or past the device
  std::uint16_t start_line;  // a start that is negative as a signed number
  const char* file;
};

// One socket's map: every entry cleared to kUnmapped and the bad counts to
// 0, then each partition of `order` mapped as MapPartition maps it (in pairs
// as there), the listed bad blocks inside it kept at bad[its number]. A
// partition that runs short fails the socket with `fail_line` (printf form
// with the partition's number and the socket as the event log numbers it).
// The layouts' settings checks keep every partition inside the device; the
// guards raise EXC_ASSERT through the scheme's host if one is not.
void MapSocket(const BadBlockMgr& s, int d, const PartitionOrder& order, std::uint32_t* map,
               std::span<std::uint32_t> bad, const char* fail_line, const MapGuards& guards,
               SocketFailReport& fail, bool pairs = false, std::uint32_t pair_first = 0,
               std::uint32_t pair_last = 0);

}  // namespace bbm::mpf
