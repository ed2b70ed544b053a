// The block walk shared by the program, verify, streamed and read paths.
#pragma once

#include "bbm/BadBlockMgr.h"
#include "nand/StdNand.h"

// Runs the caller's step over each selected logical block from start_blk up to but not including
// end, and ends at the first result other than ALG_OK. Each block is first translated per socket
// and its on-chip ECC state set; if that fails, the caller's own ecc_fail code is returned.
template <class Step>
int StdNand::WalkSelectedBlocks(const ImagePageInfo& info, std::uint32_t end, int ecc_fail, bool stop_first,
                                bool per_die, Step&& step) {
  // Bits 8 to 11 give the highest die index, not a count: 1 means dies 0 and 1.
  const std::uint32_t dies = m_DevParms_p != nullptr ? ((m_DevParms_p->AlgFlags >> 8) & 0xFu) : 0;
  int result = ALG_OK;
  for (std::uint32_t b = info.start_blk; b < end && result == ALG_OK; ++b) {
    if (stop_first && m_FlashAPI_p->SysEvtChk() != 0) return ALG_STOPPED;
    if (m_FlashAPI_p->SectorSelectGet(1, b + BlockIndexOffset) == 0) continue;
    if (!stop_first && m_FlashAPI_p->SysEvtChk() != 0) return ALG_STOPPED;
    std::uint32_t phys[4] = {0, 0, 0, 0};
    std::uint32_t die_blocks[4];
    std::uint32_t die_index[4];
    BlockNumTranslate(b, phys, die_blocks, die_index);
    if (SetChipECC(QueryExpOnChipECCState(b)) != ALG_OK) return ecc_fail;
    if (!per_die) {
      result = step(b, die_blocks);
      continue;
    }
    for (std::uint32_t j = 0; j <= dies && result == ALG_OK; ++j) {
      if (!CheckDieExist(j) || !SwitchToDie(j)) continue;
      result = step(b, die_blocks);
    }
  }
  return result;
}
