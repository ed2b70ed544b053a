// The accelerated paths: program, verify and blank check a page at a time
// through the FPGA's page state machine. The block and page loops are the
// CPU path's; only the page step is here.
#include <cstdio>

#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "include/SmAddressLayout.h"
#include "nand/NANDAPI.h"
#include "nand/StdNand.h"
#include "platform/ose/ose.h"

int StdNand::Program_SM(ImagePageInfo& info) { return ProgramBlocks(info, true); }
int StdNand::ProgramBlock_SM(ImagePageInfo& info, std::uint32_t logicalBlock, std::uint32_t* physBlocks) {
  return ProgramPages(info, logicalBlock, physBlocks, true);
}
// VerifyBlocks comes back to VerifyBlock_SM for each block because of the true flag, and
// VerifyPages then chooses PageVerifySM for the pages that qualify.
int StdNand::Verify_SM(ImagePageInfo& info) { return VerifyBlocks(info, true); }
int StdNand::VerifyBlock_SM(ImagePageInfo& info, std::uint32_t logicalBlock, std::uint32_t* physBlocks) {
  return VerifyPages(info, logicalBlock, physBlocks, true);
}
int StdNand::BlankCheck_SM() { return BlankCheckWalk(true); }

// A caller's out pointer is cleared before anything else, so it is null on every return, also when
// the bus is missing.
bool StdNand::IsSupported(ALG_SUPPORT_QUERY_E query, void** out) {
  if (out != nullptr) *out = nullptr;
  if (m_NandAPI_p == nullptr) {
    LM_Phapi::ExceptionThrow(EXC_CONFIG, __LINE__, kFile, "NAND bus not initialized");
    return false;
  }
  switch (query) {
    case ALG_QUERY_BASIC:
      return true;
    case ALG_QUERY_SUPERBOOST:
      return !bDisable_SB && m_NandAPI_p->IsSBSupported();
    default:
      return false;
  }
}

// Builds the address words for one page, one byte per socket in each word, so sockets can sit on
// different physical blocks. With 64 pages per block, block 5 and page 3 give row 323, or 0x143:
// the socket's byte is 0x43 in addr[2], 0x01 in addr[3] and 0 in addr[4].
int StdNand::GenerateDevAddr(std::uint32_t logicalBlock, const std::uint32_t* blocks, std::uint32_t page,
                             std::uint32_t* addr) {
  (void)logicalBlock;
  // The loop below skips sockets not taking part and does not write the column words, so their
  // bytes are right only because of this clearing.
  for (unsigned k = 0; k < sm_layout::kAddrWordsPerSet; ++k) addr[k] = 0;
  const std::uint8_t active = ActiveDuts();
  for (int d = 0; d < 4; ++d) {
    if ((active & (1u << d)) == 0) continue;
    if (blocks[d] >= m_DevBlocks) {
      // No address past the device ever reaches a socket taking part.
      LM_Phapi::ExceptionThrow(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
      return ALG_ADDRESS_FAIL;
    }
    const std::uint32_t row = blocks[d] * PagesPerBlock + page;
    // Cycles 0 and 1: the column, 0.
    for (unsigned cycle = 0; cycle < 3; ++cycle) {
      addr[2 + cycle] = sm_layout::AddrWordPut(addr[2 + cycle], d, static_cast<std::uint8_t>(row >> (8 * cycle)));
    }
  }
  // With no socket active nothing was addressed, and the failure keeps the caller from starting
  // the machine.
  return active != 0 ? ALG_OK : ALG_ADDRESS_FAIL;
}

// A false answer is no error: VerifyPages then reads and compares the page on the CPU path. Words
// equal bytes here, since only the 8-bit bus passes.
bool StdNand::SmPageFits(std::uint32_t words) {
  // The machine moves bytes; the wide bus keeps the CPU path.
  if (m_DataWidth != 8 || words == 0) return false;
  return words <= m_NandAPI_p->SM_BufferBytes(false);
}

// Folds the two nibbles of a raw result into one bit per socket and drops sockets no longer
// active. With all four active, raw 0x21 becomes 0x03, sockets 0 and 1.
std::uint8_t StdNand::SmFailSockets(std::uint8_t raw) {
  return static_cast<std::uint8_t>((raw | (raw >> 4)) & ActiveDuts() & 0x0F);
}

// Runs one page through the machine and returns the raw result with both nibbles intact, because
// PageVerifySM has to tell them apart. The address and the page data have to be in place before
// the operation starts.
std::uint8_t StdNand::SmPageRun(const std::uint32_t* addr, const std::uint8_t* data, std::uint32_t bytes,
                                bool program) {
  m_NandAPI_p->SM_Clear();
  m_NandAPI_p->SM_SetNandAddr(addr, false);
  std::uint8_t raw = 0;
  // A negative m_SbPageAddr means the page is not in the page RAM. Otherwise the data pointer is
  // not used at all.
  if (m_SbPageAddr >= 0) {
    // A streamed page: the machine takes it from the page RAM.
    m_NandAPI_p->SM_SetSwitchMask(0, 1);
    m_NandAPI_p->SB_StartOp(program ? PROGRAM : VERIFY, bytes, static_cast<std::uint32_t>(m_SbPageAddr), true, false,
                            false);
    raw = program ? m_NandAPI_p->SM_ProgData_GetResult() : m_NandAPI_p->SM_VerData_GetResult();
  } else {
    m_NandAPI_p->CopyData2BRAM(data, false, bytes);
    m_NandAPI_p->SM_SetSwitchMask(0, 0);
    if (program) {
      m_NandAPI_p->SM_DataWriteBuff8(bytes, false);
      raw = m_NandAPI_p->SM_ProgData_GetResult();
    } else {
      m_NandAPI_p->SM_DataCompareBuff8(bytes, false, true);
      raw = m_NandAPI_p->SM_VerData_GetResult();
    }
  }
  // The CPU owns the bus again for whatever follows.
  m_NandAPI_p->SM_ResetSwitchMask();
  return raw;
}

// ALG_OK does not mean that every socket programmed the page. After a reported failure the job
// goes on as long as the answer is not 0 and a socket is still active.
int StdNand::PageProgramSM(std::uint32_t logicalBlock, const std::uint32_t* blocks, std::uint32_t page,
                           const std::uint8_t* data, std::uint32_t words) {
  std::uint32_t addr[sm_layout::kAddrWordsPerSet];
  if (m_bResetBeforeProg && ResetDevice() != ALG_OK) return ALG_ADDRESS_FAIL;
  if (GenerateDevAddr(logicalBlock, blocks, page, addr) != ALG_OK) return ALG_ADDRESS_FAIL;
  const std::uint8_t before = ActiveDuts();
  const std::uint8_t raw = SmPageRun(addr, data, words, true);
  const std::uint8_t failed = SmFailSockets(raw);
  if (failed == 0) return ALG_OK;
  dbgprintf("Program fail, log_blk %d, page %d\n", static_cast<int>(logicalBlock), static_cast<int>(page));
  const auto expected = static_cast<std::uint16_t>(m_ReadyBitMask | 0x80u);
  const int answer = MisCompareAddr(PROGRAM, failed, DeviceAddrCompute(logicalBlock, page), expected);
  if (answer == 0) return ALG_DEVICE_FAIL;
  if (before != 0 && ActiveDuts() == 0) return ALG_DEVICE_FAIL;
  return ALG_OK;
}

int StdNand::PageVerifySM(std::uint32_t logicalBlock, const std::uint32_t* blocks, std::uint32_t page,
                          const std::uint8_t* data, std::uint32_t words) {
  std::uint32_t addr[sm_layout::kAddrWordsPerSet];
  if (m_bResetBeforeRead && ResetDevice() != ALG_OK) return ALG_ADDRESS_FAIL;
  if (GenerateDevAddr(logicalBlock, blocks, page, addr) != ALG_OK) return ALG_ADDRESS_FAIL;
  const std::uint8_t raw = SmPageRun(addr, data, words, false);
  std::uint8_t mask = raw;
  if ((raw & 0x0F) != 0) {
    // RecountBitErrors reads this page again through m_SmPage, which is valid only during the call
    // below, so a later recount cannot pick up an old page.
    m_SmPage = SmComparedPage{true, logicalBlock, blocks, page, data, words};
    // Low-nibble bits within the allowance are cleared and high-nibble bits stay. With 3 bit
    // errors allowed 4, raw 0x01 becomes 0 and passes, while raw 0x11 still fails.
    mask = ProcessVerifyBitFail(logicalBlock, page, raw, nullptr);
    m_SmPage.valid = false;
  }
  const std::uint8_t failed = SmFailSockets(mask);
  if (failed == 0) return ALG_OK;
  const std::uint16_t last = words > 0 ? data[words - 1] : 0;
  const int answer = MisCompareAddr(VERIFY, failed, DeviceAddrCompute(logicalBlock, page), last);
  return (answer == 0 || ActiveDuts() == 0) ? ALG_FAIL_STOP : ALG_OK;
}

// A blank check is a verify against the page in m_BlankPage_p, but no bit error is forgiven: the
// raw result goes straight to SmFailSockets.
int StdNand::PageBlankSM(std::uint32_t logicalBlock, const std::uint32_t* blocks, std::uint32_t page) {
  std::uint32_t addr[sm_layout::kAddrWordsPerSet];
  if (m_bResetBeforeRead && ResetDevice() != ALG_OK) return ALG_DEVICE_FAIL;
  if (GenerateDevAddr(logicalBlock, blocks, page, addr) != ALG_OK) return ALG_DEVICE_FAIL;
  const std::uint8_t failed = SmFailSockets(SmPageRun(addr, m_BlankPage_p, m_PageWords, false));
  if (failed == 0) return ALG_OK;
  const int answer = MisCompareAddr(BLANK_CHECK, failed, DeviceAddrCompute(logicalBlock, page), 0xFF);
  return (answer == 0 || ActiveDuts() == 0) ? ALG_DEVICE_FAIL : ALG_OK;
}

// Finds the bit errors of one socket's page when the 4-bit field has stopped at 15. It narrows the
// job to that socket, compares the page again at chosen limits and puts the earlier socket set
// back before returning.
unsigned StdNand::RecountBitErrors(int dut) {
  // Below 15 allowed bits the saturated field fails the page on its own.
  if (!m_SmPage.valid || m_PageAllowance < sm_layout::kBitErrSaturated) return sm_layout::kBitErrSaturated;
  const std::uint8_t before = ActiveDuts();
  const auto bit = static_cast<std::uint8_t>(1u << dut);
  SetDutsState(bit);
  // The counting compare tells only whether a page exceeds its limit: the
  // first pass at the allowance, then (at most one more for an allowance
  // of 16) the limits between 15 and it.
  unsigned n = m_PageAllowance + 1;
  // Each try needs a fresh PageRead, since a compare reads the page out of the device. A failed
  // read counts as one error more than allowed, so the page fails.
  auto exceeds = [&](std::uint32_t limit, unsigned& count) {
    if (PageRead(m_SmPage.block, m_SmPage.blocks, m_SmPage.page) != ALG_OK) {
      count = m_PageAllowance + 1;
      return true;
    }
    m_CompareMaskReg_p.Write(m_IDCompMask);
    std::uint32_t out[4] = {0, 0, 0, 0};
    const std::uint16_t flags =
        m_NandAPI_p->DataCompareBuff8(m_SmPage.data, m_SmPage.words, static_cast<int>(limit), out);
    count = out[dut] >> 24;
    return (flags & bit) != 0;
  };
  unsigned count = 0;
  if (!exceeds(m_PageAllowance, count)) {
    n = m_PageAllowance;
    // The limits rise, so the first one that passes is the count. With 18 allowed, 15, 16 and 17
    // are tried; if only 17 passes, n is 17, and if none does it stays 18. With 15 allowed the
    // loop does not run.
    for (std::uint32_t limit = sm_layout::kBitErrSaturated; limit < m_PageAllowance; ++limit) {
      if (!exceeds(limit, count)) {
        n = limit;
        break;
      }
    }
  } else {
    n = count;
  }
  SetDutsState(before);
  return n;
}
