// Skip with an HCC EFFS bad-block page: the classic skip layout, with the
// last page of logical block 0 holding, per socket, the bad-block page an
// HCC EFFS file system reads.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_HCC_EFFS : public BBMgr_Skip {
 public:
  BBMgr_Skip_HCC_EFFS(std::uint32_t dev_blocks, std::uint32_t img_blocks, std::uint32_t blk_pages,
                      std::uint32_t blk_bad_max, std::uint32_t page_size,
                      std::uint32_t spare_size, FlashProgAPI* host, std::uint8_t bus_bits,
                      std::uint32_t die_avail_start, std::uint32_t die_img_start,
                      std::uint32_t die_avail_end, std::uint32_t die_img_end,
                      std::uint32_t dev_avail_size, std::uint32_t bb_mark_offset);
  ~BBMgr_Skip_HCC_EFFS() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;

  // Listed blocks the page holds.
  static constexpr std::uint32_t kTableCapacity = (2048 - 10) / 2;
  const std::uint8_t* TablePage(int d) const { return m_pages[d]; }

 private:
  void FreePages();
  void BuildPage(int d, std::uint32_t listed);

  std::uint32_t m_page_bytes_hcc;  // bytes of a page with its spare area
  std::uint8_t* m_pages[kSockets] = {};
  bool m_table_ok[kSockets] = {};
};
