// RBALGE25: the reserved-block-area layout (BBMgr_RbaLgeLayout.h) with a
// user area of 1976 blocks, two table blocks chosen among blocks 1976 to
// 1983 and the reserved area from block 1984. The table page is big-endian
// and each 512-byte sector's spare slice carries its BCH parity; the table
// blocks' other pages get the filler page. BBMgrRBALGE22 is this scheme with
// a larger user area.
#pragma once

#include <array>
#include <cstdint>

#include "bbm/rba/BBMgr_RbaLgeLayout.h"

class BBMgrRBALGE25 : public BBMgr_RbaLgeLayout {
 public:
  BBMgrRBALGE25(BB_SCHEME_CTOR_PARAMS);
  ~BBMgrRBALGE25() override;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgrRBALGE25>(params); }

  void Initialize() override;
  std::uint32_t NumBlocksProgGet() override { return m_usUBASize + 2; }

  // Writes each 512-byte sector's BCH parity into its spare slice: the
  // message is the sector and the slice's first nine bytes, the seven parity
  // bytes go to slice bytes 9 to 15.
  void SetSpareAreaValues(std::uint8_t* main, std::uint8_t* spare);

 protected:
  using CheckLines = std::array<std::uint16_t, 4>;
  // The constants of a user area of `user_blocks` from block 0, the two
  // logical table blocks right behind it and the reserved area from
  // `rba_start` to the last block.
  Constants LayoutFor(const char* file, const CheckLines& lines, std::uint32_t user_blocks,
                      std::uint32_t rba_start) const;

  void PlaceTableBlocks(int d) override;
  void BuildTablePage(int d) override;
  void BuildFiller() override;
  void PutHeader(int d, std::uint8_t* at) const override;
  void PutEntry(std::uint8_t* at, std::uint32_t bad, std::uint32_t replacement) const override;
};
