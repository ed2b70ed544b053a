// The check that a reserved area the settings place does not overlap the
// blocks the job programs as image data. Schemes that keep replacement or
// table blocks in an area of their own run it in Initialize, after their own
// selection changes and before anything is erased or programmed:
//
//   bbm::rba::ReservedAreaGuard guard{first, {kKeyCount, kKeyStart}};
//   guard.Check(m_flashapi_p, NumBlocksProgGet(), __LINE__, kFile);
//
// It looks at the data selection (SectorSelectGet(1, b): changes not yet
// published count) of every block from the area's first block up to the end
// of the programmed range, except the blocks the scheme programs there
// itself. At the first selected one it posts
//   "Reserved area starts at block #<first>, but block #<b> is selected"
//   "check '<key>' and '<key>'"        (or "check '<key>'" for one key)
// and raises 552 "Reserved area overlaps the image".
#pragma once

#include <cstdint>
#include <initializer_list>

#include "include/FlashProgAPI.h"

namespace bbm::rba {

class ReservedAreaGuard {
 public:
  static constexpr int kMaxOwnBlocks = 8;

  // `keys`: the one or two settings that place the area.
  ReservedAreaGuard(std::uint32_t first, std::initializer_list<const char*> keys);

  // A block inside the area that the scheme programs itself (a table or map
  // block); at most kMaxOwnBlocks.
  ReservedAreaGuard& Own(std::uint32_t block);

  // Raises 552 at the scheme's line and file when a block from the area's
  // first one up to prog_blocks - 1 is selected for data.
  void Check(FlashProgAPI* host, std::uint32_t prog_blocks, std::uint16_t line,
             const char* file) const;

 private:
  bool IsOwn(std::uint32_t block) const;

  std::uint32_t m_first;
  const char* m_keys[2] = {};
  std::uint32_t m_own[kMaxOwnBlocks] = {};
  int m_own_count = 0;
};

inline constexpr const char* kReservedAreaOverlaps = "Reserved area overlaps the image";

// The programmed range of a scheme that keeps the device's last `reserved`
// blocks out of it: the smaller of the image's blocks and the blocks below.
inline std::uint32_t BlocksBelowArea(std::uint32_t img_blocks, std::uint32_t dev_blocks,
                                     std::uint32_t reserved) {
  const std::uint32_t room = dev_blocks > reserved ? dev_blocks - reserved : 0;
  return img_blocks < room ? img_blocks : room;
}

}  // namespace bbm::rba
