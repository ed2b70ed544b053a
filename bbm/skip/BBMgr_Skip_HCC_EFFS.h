// Skip with an HCC EFFS bad-block page: the classic skip layout, with the
// last page of logical block 0 holding, per socket, the bad-block page an
// HCC EFFS file system reads.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"

class BBMgr_Skip_HCC_EFFS : public BBMgr_Skip {
 public:
  BBMgr_Skip_HCC_EFFS(BB_SCHEME_CTOR_PARAMS);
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
