// Verify and read on the CPU-driven path, with the bit-error allowances.
#include <bit>
#include <cstdio>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "include/SmAddressLayout.h"
#include "frame/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "nand/StdNand.h"
#include "nand/StdNandBlockWalk.h"
#include "platform/ose/ose.h"

int StdNand::Verify(ImagePageInfo& info) {
  if (m_NandAPI_p == nullptr || m_bb_mgr_p == nullptr) {
    LM_Phapi::ExceptionThrow(EXC_RUNTIME, __LINE__, kFile, "Initialization failed");
    return ALG_FAIL_STOP;
  }
  SwitchToDie(0);
  const int result = RunChosenPath(info, VERIFY);
  m_NewDevFlags = static_cast<std::uint8_t>(m_NewDevFlags & ~0x2u);
  return result;
}

// The false flag keeps VerifyBlocks and VerifyPages on the CPU path for every page.
int StdNand::Verify_Std(ImagePageInfo& info) { return VerifyBlocks(info, false); }
int StdNand::VerifyBlock_Std(ImagePageInfo& info, std::uint32_t logicalBlock, std::uint32_t* physBlocks) {
  return VerifyPages(info, logicalBlock, physBlocks, false);
}

// The block loop of both paths; the state machine's differs only in the
// page step and the per-block totals.
int StdNand::VerifyBlocks(ImagePageInfo& info, bool sm) {
  dbgprintf("StdNand::Verify() blk %d to %d\n", static_cast<int>(info.start_blk),
            static_cast<int>(info.start_blk + info.num_blks) - 1);
  std::uint32_t end = info.start_blk + info.num_blks;
  // A verify after a read covers the blocks the scheme reads, any other the blocks it programs.
  // The end of the range is cut to that number.
  const std::uint32_t limit =
      HostOp() == READ_VERIFY ? m_bb_mgr_p->NumBlocksReadGet() : m_bb_mgr_p->NumBlocksProgGet();
  if (end > limit) end = limit;
  CESet(true);
  int result =
      WalkSelectedBlocks(info, end, ALG_FAIL_STOP, false, true, [&](std::uint32_t b, std::uint32_t* blocks) {
        const int block = sm ? VerifyBlock_SM(info, b, blocks) : VerifyBlock_Std(info, b, blocks);
        // The page steps return several failure codes; the walk sees only ALG_FAIL_STOP for all of
        // them.
        return block == ALG_OK ? ALG_OK : ALG_FAIL_STOP;
      });
  // The reset runs after a failed walk as well, and its own failure turns a good result into a bad
  // one.
  if (ResetDevice() != ALG_OK) result = ALG_FAIL_STOP;
  return result;
}

// For each page this gets the data, narrows the sockets to those that have some, compares by one
// of three ways and widens the set again. The loop ends at the first page that does not return
// ALG_OK.
int StdNand::VerifyPages(ImagePageInfo& info, std::uint32_t logicalBlock, std::uint32_t* physBlocks, bool sm) {
  const std::uint32_t b = logicalBlock;
  const auto scheme_page = static_cast<std::uint32_t>(m_bb_mgr_p->ErrorBitsAllowedPerSector(static_cast<int>(b)));
  // The stricter limit wins: 4 from the settings and 8 from the scheme give 4. A scheme value of
  // -1 turns into the largest unsigned number and so leaves the 4 in force.
  m_PageAllowance = m_ErrBitsAllowedPage < scheme_page ? m_ErrBitsAllowedPage : scheme_page;
  // The scheme's total per block, unsigned: its default -1 is no limit.
  const auto scheme_block =
      static_cast<std::uint32_t>(m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(b)));
  if (sm) {
    // Each socket gets the full block total again at every block. ProcessVerifyBitFail then draws
    // it down page by page.
    for (std::uint32_t& a : m_BlockAllowance) a = scheme_block;
  } else {
    if (scheme_block < 0x0FFFFFFFu) {
      dbgprintf("TotallyErrorBitsAllowedInBlock needs to run with FPGA.\n");
      LM_Phapi::ExceptionThrow(EXC_CONFIG, 8374, "stdnand", "TotallyErrorBitsAllowedInBlock not supported on VekI");
      return ALG_FAIL_STOP;
    }
    // No per-block totals on this path.
    for (std::uint32_t& a : m_BlockAllowance) a = 0xFFFFFFFFu;
  }
  const bool spare_excluded = QueryExpOnChipECCState(b) != 0;
  const std::uint32_t timing = m_DevParms_p != nullptr ? m_DevParms_p->TimingFlags : 0;
  int result = ALG_OK;
  for (std::uint32_t p = 0; p < PagesPerBlock && result == ALG_OK; ++p) {
    // Mode and pointers are set anew for each page, so nothing is carried over from the page
    // before.
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
    std::uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
    const std::uint32_t length = PageGet(info, b, p, mode, data);
    const std::uint8_t with_data = CheckDutlife(mode, data);
    // A page without data is skipped and is no failure.
    if (with_data == 0) continue;
    const std::uint8_t active = ActiveDuts();
    const auto sockets = static_cast<std::uint8_t>(with_data & m_JobDuts & ~m_FailedDuts & 0x0F);
    if (sockets == 0) continue;
    const bool narrowed = sockets != active;
    // The narrowing comes before the address cycles, so sockets without data are neither read nor
    // compared.
    if (narrowed) SetDutsState(sockets);
    // The machine compares all sockets with a single buffer, so pages with data per socket take
    // the CPU path even when sm is set.
    if (sm && mode == BadBlockMgr::DATA_MODE_ALL_DUTS && SmPageFits(length)) {
      std::uint32_t words = length;
      // With 2048 main words, a page of 2112 words is compared only up to word 2047.
      if (spare_excluded && words > PageMainWords) words = PageMainWords;
      result = PageVerifySM(b, physBlocks, p, data[0], words);
    } else if (PageRead(b, physBlocks, p) != ALG_OK) {
      result = ALG_ADDRESS_FAIL;
    } else {
      // With the device's own ECC in the spare area only the main area is
      // compared.
      std::uint32_t words = length;
      if (spare_excluded && words > PageMainWords) words = PageMainWords;
      if (mode == BadBlockMgr::DATA_MODE_ALL_DUTS) {
        result = PageVerifyGang(b, p, data[0], words);
      } else {
        result = PageVerifySet(b, p, data, words);
      }
    }
    if (narrowed) SetDutsState();
  }
  // This reset runs after a failed page too.
  if ((timing & 0x10u) != 0 && ResetDie(0) != ALG_OK) result = ALG_FAIL_STOP;
  return result;
}

namespace {

// Each out word packs two values: the top 8 bits are the bit errors and the low 24 the position.
// 0x05000040 is logged as 5 errors up to byte 64.
void LogBitErrors(std::uint8_t fail, const std::uint32_t* out, std::uint32_t block, std::uint32_t page) {
  char line[128];
  for (int d = 0; d < 4; ++d) {
    if ((fail & (1u << d)) == 0) continue;
    std::snprintf(line, sizeof line, "Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page=#%d\n", d,
                  static_cast<int>(out[d] >> 24), static_cast<int>(out[d] & 0xFFFFFFu), static_cast<int>(block),
                  static_cast<int>(page));
    LM_Phapi::Post2EvtLog(line);
  }
}

}  // namespace

// Compares one buffer with all active sockets at once. The page has to stand ready in the devices,
// so PageRead comes first.
int StdNand::PageVerifyGang(std::uint32_t block, std::uint32_t page, const std::uint8_t* data, std::uint32_t length) {
  m_CompareMaskReg_p.Write(m_IDCompMask);
  std::uint32_t out[4] = {0, 0, 0, 0};
  std::uint8_t fail = 0;
  const bool wide = m_DataWidth == 16;
  std::uint16_t last = 0;
  // The last expected word is what the failure report shows. An empty page reports 0, and the test
  // keeps length - 1 from wrapping around.
  if (length > 0) {
    last = wide ? static_cast<std::uint16_t>((data[2 * (length - 1)] << 8) | data[2 * (length - 1) + 1])
                : data[length - 1];
  }
  // On the wide bus the page's bus words, as the image holds them (most
  // significant byte first), go to the compare in one call: the bit errors
  // are counted over the whole page.
  const std::uint16_t* words = nullptr;
  if (wide) {
    // The buffer below holds exactly m_PageWords words.
    if (length > m_PageWords) LM_Phapi::ExceptionThrow(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
    // Allocated at the first page on the wide bus and then used again for every later one.
    if (m_VerifyWords_p == nullptr) m_VerifyWords_p.reset(new std::uint16_t[m_PageWords]);
    for (std::uint32_t i = 0; i < length; ++i) {
      m_VerifyWords_p[i] = static_cast<std::uint16_t>((data[2 * i] << 8) | data[2 * i + 1]);
    }
    words = m_VerifyWords_p.get();
  }
  std::uint16_t flags = 0;
  if (m_PageAllowance != 0) {
    const int allowed = static_cast<int>(m_PageAllowance);
    flags = wide ? m_NandAPI_p->DataCompareBuff16(words, length, allowed, out)
                 : m_NandAPI_p->DataCompareBuff8(data, length, allowed, out);
    std::uint32_t counts[4];
    for (int d = 0; d < 4; ++d) counts[d] = out[d] >> 24;
    // This call serves the log and the block totals. Its return value is not used, since the
    // compare has already applied the page limit in flags.
    ProcessVerifyBitFail(block, page, 0, counts);
  } else {
    flags = wide ? m_NandAPI_p->DataCompareBuff16(words, length) : m_NandAPI_p->DataCompareBuff8(data, length);
  }
  fail = static_cast<std::uint8_t>(flags & ActiveDuts() & 0x0F);
  if (fail == 0) return ALG_OK;
  const int answer = MisCompareAddr(VERIFY, fail, DeviceAddrCompute(block, page), last);
  if (m_PageAllowance != 0) LogBitErrors(fail, out, block, page);
  // An answer of 0 ends the verify, and so does losing the last socket. Otherwise the remaining
  // sockets go on to the next page.
  return (answer == 0 || ActiveDuts() == 0) ? ALG_FAIL_STOP : ALG_OK;
}

// Compares each socket with its own buffer, word by word. One gang read moves all sockets forward
// together, so the loop over the words has to be the outer one.
int StdNand::PageVerifySet(std::uint32_t block, std::uint32_t page, std::uint8_t* const* buffers,
                           std::uint32_t length) {
  const std::uint16_t mask = m_IDCompMask;
  m_CompareMaskReg_p.Write(mask);
  const bool wide = m_DataWidth == 16;
  const std::uint8_t sockets = ActiveDuts();
  std::uint32_t count[4] = {0, 0, 0, 0};
  std::uint32_t out[4] = {0, 0, 0, 0};
  std::uint8_t fail = 0;
  std::uint16_t last = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    (void)m_NandAPI_p->m_GangData_p.Read();  // one read strobe on every socket
    for (int d = 0; d < 4; ++d) {
      const std::uint8_t* buf = buffers[d];
      if (buf == nullptr || (sockets & (1u << d)) == 0) continue;
      const std::uint16_t want =
          wide ? static_cast<std::uint16_t>((buf[2 * i] << 8) | buf[2 * i + 1]) : static_cast<std::uint16_t>(buf[i]);
      last = want;
      // Every set bit left in diff is one bit error: 0xF1 read where 0xF0 is wanted gives 0x01.
      const auto diff = static_cast<std::uint16_t>((m_DutReadReg_p[d].Read() ^ want) & ~mask);
      if (diff == 0) continue;
      if (m_PageAllowance == 0) {
        fail = static_cast<std::uint8_t>(fail | (1u << d));
        continue;
      }
      // A socket past its limit is not counted further, so out keeps the place where the limit was
      // crossed.
      if (count[d] > m_PageAllowance) continue;
      count[d] += static_cast<std::uint32_t>(std::popcount(diff));
      if (count[d] > m_PageAllowance) {
        // With 2 errors allowed and one wrong bit each in words 10, 20 and 30, the third is stored
        // as 0x0300001E. A socket within its limit keeps 0 here, and ProcessVerifyBitFail passes
        // over it.
        out[d] = i | (count[d] << 24);
        fail = static_cast<std::uint8_t>(fail | (1u << d));
      }
    }
  }
  if (m_PageAllowance != 0) {
    std::uint32_t counts[4];
    for (int d = 0; d < 4; ++d) counts[d] = out[d] >> 24;
    ProcessVerifyBitFail(block, page, 0, counts);
  }
  if (fail == 0) return ALG_OK;
  const int answer = MisCompareAddr(VERIFY, fail, DeviceAddrCompute(block, page), last);
  if (m_PageAllowance != 0) LogBitErrors(fail, out, block, page);
  return (answer == 0 || ActiveDuts() == 0) ? ALG_FAIL_STOP : ALG_OK;
}

// Weighs bit errors against the page limit and the rest of the block total, and returns failMask
// without the sockets that stay within both. With counts given they are used as they are; with
// null the counts come from the machine's register, 4 bits per socket.
std::uint8_t StdNand::ProcessVerifyBitFail(std::uint32_t block, std::uint32_t page, std::uint8_t failMask,
                                           const std::uint32_t* counts) {
  std::uint32_t reg = 0;
  if (counts == nullptr) {
    reg = m_NandAPI_p->m_SM_BITERR_REG.Read();
    // No counted errors means the failure has another cause, so the mask goes back unchanged.
    if (reg == 0) return failMask;
  }
  char line[128];
  for (int d = 0; d < 4; ++d) {
    std::uint32_t n = 0;
    if (counts != nullptr) {
      if (counts[d] == 0) continue;
      n = counts[d];
    } else {
      // A bit in the high nibble is a failure that bit errors cannot excuse, so that socket is
      // left failed.
      if ((failMask & (1u << d)) == 0 || (failMask & (1u << (4 + d))) != 0) continue;
      // A register value of 0x0300 gives 3 for socket 2 and 0 for the others.
      n = (reg >> (4 * d)) & 0xFu;
      // The field stops at 15: the socket's page is counted again.
      if (n == sm_layout::kBitErrSaturated) n = RecountBitErrors(d);
    }
    // Messages number the sockets the other way round: index 0 is Skt4 and index 3 is Skt1.
    const int socket = 4 - d;
    if (n <= m_PageAllowance && n <= m_BlockAllowance[d]) {
      dbgprintf("Verify blk %d page %d - pass Skt%d (%d bit-errors)", static_cast<int>(block), static_cast<int>(page),
                socket, static_cast<int>(n));
      failMask = static_cast<std::uint8_t>(failMask & ~(1u << d));
    } else {
      std::snprintf(line, sizeof line, "Verify blk %d page %d - fail Skt%d (%d bit-errors)", static_cast<int>(block),
                    static_cast<int>(page), socket, static_cast<int>(n));
      LM_Phapi::Post2EvtLog(line);
    }
    if (m_BlockAllowance[d] >= n) {
      // With a total of 10 and pages of 4 errors each, 6 and then 2 are left. The third page asks
      // for more than that and fails, and the total drops to 0, so any later page with an error in
      // this block fails too.
      m_BlockAllowance[d] -= n;
    } else {
      std::snprintf(line, sizeof line,
                    "Verify blk %d page %d - fail Skt%d (%d bit-errors, only %d bit-errors left allowed in this block)",
                    static_cast<int>(block), static_cast<int>(page), socket, static_cast<int>(n),
                    static_cast<int>(m_BlockAllowance[d]));
      LM_Phapi::Post2EvtLog(line);
      m_BlockAllowance[d] = 0;
    }
  }
  return failMask;
}

// ---------------------------------------------------------------------------
// Read: the selected socket's pages into the scheme's buffers.

int StdNand::Read(ImagePageInfo& info) {
  if (m_NandAPI_p == nullptr || m_bb_mgr_p == nullptr) {
    LM_Phapi::ExceptionThrow(EXC_RUNTIME, __LINE__, kFile, "Initialization failed");
    return ALG_DEVICE_FAIL;
  }
  SwitchToDie(0);
  std::uint32_t end = info.start_blk + info.num_blks;
  const std::uint32_t limit = m_bb_mgr_p->NumBlocksReadGet();
  if (end > limit) end = limit;
  if (ResetDevice() != ALG_OK) return ALG_DEVICE_FAIL;
  CESet(true);
  m_FlashAPI_p->SktModeSet(1);
  const bool wide = m_DataWidth == 16;
  int result = WalkSelectedBlocks(info, end, ALG_DEVICE_FAIL, false, false, [&](std::uint32_t b, std::uint32_t* blocks) {
    for (std::uint32_t p = 0; p < PagesPerBlock; ++p) {
      const std::uint32_t words = m_bb_mgr_p->NumWordsReadPerPageGet(b, p);
      std::uint8_t* dest = nullptr;
      m_bb_mgr_p->PageDataGetRead(b, p, dest, info);
      // The scheme gives no buffer for pages it does not want, and those are not read from the
      // device.
      if (dest == nullptr) continue;
      if (PageRead(b, blocks, p) != ALG_OK) return ALG_ADDRESS_FAIL;
      // Mode 2 is held only while the data words are taken. Mode 1 is set again before the next
      // page is addressed.
      m_FlashAPI_p->SktModeSet(2);
      for (std::uint32_t i = 0; i < words; ++i) {
        const std::uint16_t w = m_NandAPI_p->m_SingleData_p.Read();
        if (wide) {
          // The high byte goes first, the order in which the verify takes words from the image:
          // 0x1234 is stored as 0x12, 0x34.
          dest[2 * i] = static_cast<std::uint8_t>(w >> 8);
          dest[2 * i + 1] = static_cast<std::uint8_t>(w & 0xFFu);
        } else {
          dest[i] = static_cast<std::uint8_t>(w & 0xFFu);
        }
      }
      m_FlashAPI_p->SktModeSet(1);
    }
    return ALG_OK;
  });
  m_FlashAPI_p->SktModeSet(1);
  // The closing reset runs only after a good read, so an earlier failure code is kept.
  if (result == ALG_OK && ResetDevice() != ALG_OK) result = ALG_DEVICE_FAIL;
  return result;
}
