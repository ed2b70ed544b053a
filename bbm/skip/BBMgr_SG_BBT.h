// Skip with two bad-block-table blocks: the image with the classic skip
// below the device less its bad-block allowance, and two copies of a
// bad-block table (BBT0, BBT1: a header page and a page of 2-bit block
// states, each with a Hamming code in spare bytes 0 to 15) in pages 0 and 1
// of each socket's two highest good blocks.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"

class BBMgr_SG_BBT : public BBMgr_Skip {
 public:
  BBMgr_SG_BBT(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_SG_BBT() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void NewDevicesNotify() override;
  bool BadBlocksReadNotify() override;
  std::uint32_t NumBlocksProgGet() override;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  using BBMgr_Skip::BlockNumTranslate;
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override;

  // Page i (0 BBT0 header, 1 BBT0 states, 2 BBT1 header, 3 BBT1 states) of
  // socket d in the work space.
  const std::uint8_t* TablePage(int d, int i) const;
  static constexpr std::uint32_t kWorkSpaceMin = 33792;

 private:
  std::uint8_t* Page(int d, int i) const;
  void FreeMaps();
  // Logical blocks from 0 that take the image with the skip translation.
  std::uint32_t ImageRange() const;
  void ClearCopies();
  void WriteCopies(int d);
  void SetHamming(std::uint8_t* page);

  std::uint32_t m_main_bytes;
  std::uint32_t m_spare_bytes;
  std::uint32_t m_page_bytes_bbt;
  std::uint32_t m_block_bytes;
  std::uint32_t* m_maps[kSockets] = {};
  std::uint8_t* m_work = nullptr;
  std::uint32_t m_work_size = 0;
  bool m_failed[kSockets] = {};
  bool m_built[kSockets] = {};
};
