// The skip rule under its own registry record; base of the Qualcomm-style
// multi-partition schemes.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
 public:
  BBMgr_Qualcomm(std::uint32_t dev_blocks, std::uint32_t img_blocks, std::uint32_t blk_pages,
                 std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
                 FlashProgAPI* host, std::uint8_t bus_bits, std::uint32_t die_avail_start,
                 std::uint32_t die_img_start, std::uint32_t die_avail_end,
                 std::uint32_t die_img_end, std::uint32_t dev_avail_size,
                 std::uint32_t bb_mark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E query, void** out);

  void NewImageDataNotify() override {}
  ~BBMgr_Qualcomm() override;
};
