// No bad-block handling: the image goes to the same block numbers on every
// socket, whatever is bad.
#pragma once

#include "bbm/BadBlockMgr.h"

class BBMgr_None : public BadBlockMgr {
 public:
  BBMgr_None(std::uint32_t dev_blocks, std::uint32_t img_blocks, std::uint32_t blk_pages,
             std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
             FlashProgAPI* host, std::uint8_t bus_bits, std::uint32_t die_avail_start,
             std::uint32_t die_img_start, std::uint32_t die_avail_end, std::uint32_t die_img_end,
             std::uint32_t dev_avail_size, std::uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E query, void** out);

  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  std::uint32_t NumBlocksProgGet() override;
  std::uint32_t NumBlocksReadGet() override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_None() override;
};
