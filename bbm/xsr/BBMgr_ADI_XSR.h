// XSR with ADI solution: boot code in blocks 0 to 7, placed by skipping the
// socket's bad blocks (block 0 never skipped) without replacements; the XSR
// area from block 8 up to the RBA programmed one to one, a bad block there
// replaced from the RBA; six control blocks per socket from the RBA's
// start: two blank blocks, the first UPCB block (header page and UBMP), the
// second UPCB block, the first LPCB block (header page, "XSRPARTI" page and
// LBMP) and the second LPCB block. Boot-area bad blocks are in no map.
#pragma once

#include <cstdint>

#include "bbm/xsr/Gbbm2Layout.h"

class BBMgr_ADI_XSR : public BBMgr_Gbbm2Layout {
 public:
  static constexpr std::uint32_t kBootBlocks = 8;
  static constexpr std::uint32_t kAdiControlBlocks = 6;

  BBMgr_ADI_XSR(BB_SCHEME_CTOR_PARAMS);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_ADI_XSR>(params); }

  void Initialize() override;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  std::uint32_t NumBlocksProgGet() override { return m_usUBABlkAmount + kAdiControlBlocks; }
  std::uint32_t NumBlocksReadGet() override { return m_usUBABlkAmount + kAdiControlBlocks; }
  bool BadBlocksReadNotify() override;
  ~BBMgr_ADI_XSR() override;

  // The XSR main-area code of a 512-byte sector, in the bus's arrangement.
  void GetECC(const std::uint8_t* data, std::uint8_t* out) const;
  // Reverses the bytes of each 2- or 4-byte group; a count that is not a
  // whole number of groups is refused with 39.
  void SwapEndianBuff(std::uint8_t* buffer, std::uint32_t length, unsigned width);

  std::uint32_t m_dwBootLoaderBlks;

 protected:
  Role ControlRole(std::uint32_t k) const override;
  // Page 0 the header page (with the partition page beside the LPCB one),
  // page 1 the map and the empty map; no image data.
  std::uint8_t* LargePage(Role role, std::uint32_t block, std::uint32_t page, int d, ImagePageInfo& info) override;

 private:
  // Boot block L on socket d: the (L + 1)-th block from block 0 that is not
  // listed, block 0 always counted as good.
  std::uint32_t BootBlock(int d, std::uint32_t logical) const;
};
