// WSP NAND Training: a full-device image for a target that keeps a reserved
// block area at the device's end, S replacement blocks ("Bad Block Table
// Size") and two table blocks. Each bad block of the user area below it
// goes to the next good replacement block, counted upward; the two highest
// good blocks of the device carry, in pages 0, 3 and 4 on, the first free
// replacement, a bit map of the user area's bad blocks and the list of
// those blocks, each page with the target's spare code.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/SocketFailReport.h"

class BBMgr_MTK_WSP : public BadBlockMgr {
 public:
  static constexpr const char* m_spec_func_bbt_size = "Bad Block Table Size";
  static constexpr const char* m_spec_func_bitmask_size = "Bit Mask Table Size";

  BBMgr_MTK_WSP(BB_SCHEME_CTOR_PARAMS);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_MTK_WSP>(params); }

  void Initialize() override;
  void BlockNumTranslate(std::uint32_t block, std::uint32_t* out) override;
  std::uint32_t NumBlocksProgGet() override;
  std::uint32_t NumBlocksReadGet() override;
  std::uint32_t NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t page) override;
  std::uint32_t NumWordsReadPerPageGet(std::uint32_t block, std::uint32_t page) override;
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override;
  void NewImageDataNotify() override {}
  ~BBMgr_MTK_WSP() override;
  // Each socket's table blocks, replacements, bit map and table; true when
  // the host answered stop to a socket's failure.
  virtual bool CalculateReplacementBlks();

  std::uint32_t m_rba_start;   // N - (S + 2)
  std::uint32_t m_rba_blocks;  // S + 2
  std::uint32_t m_uba_start;   // the user area's first block
  std::uint32_t m_usBitMaskSize;
  std::uint32_t m_usBBTSize;
  std::uint32_t m_wsp_page_bytes;
  std::uint32_t m_next_repl[kSockets];  // the first replacement block not used
  std::uint32_t m_user_blocks;
  std::uint8_t* m_bbt[kSockets];
  std::uint8_t* m_bitmask[kSockets];
  std::uint8_t* m_wsp_page[kSockets];
  std::uint32_t m_table_blk[kSockets][2];  // the first and the second table block

 private:
  void FreeBuffers();
  // Pages of the table from page 4 on.
  std::uint32_t TablePages() const;
  // Socket d's table page `page` from the image page into m_wsp_page[d].
  std::uint8_t* Compose(int d, std::uint32_t block, std::uint32_t page, const std::uint8_t* image);

  bool m_failed[kSockets];  // the socket's table did not fit: it takes no part
};
