// Programming on the CPU-driven path: the block and page loops, the status
// checks, free pages and the blocks the scheme wants programmed first.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "nand/NandCommands.h"
#include "nand/StdNand.h"
#include "nand/StdNandBlockWalk.h"
#include "platform/hw/Cpu.h"
#include "platform/ose/ose.h"

// Writes an image to up to four NAND sockets at once, with the outcome of a page usually settled
// after the call that sent it. On new devices, bad blocks and the blocks due before the image are
// handled first, then a CPU, streamed or state-machine route is chosen. On the CPU route control
// runs from the block loop through the page loop to the page writers. The m_ProgPending fields
// remember the last confirmed page and its sockets until its status is read, before the next page
// or after the last block.
std::uint32_t s_FreeCheckBlock = 0;

namespace {

using namespace nand_cmd;

}  // namespace

// ---------------------------------------------------------------------------
// Program

int StdNand::Program(ImagePageInfo& info) {
  if (m_NandAPI_p == nullptr || m_bb_mgr_p == nullptr) {
    LM_Phapi::ExceptionThrow(EXC_RUNTIME, __LINE__, kFile, "Initialization failed");
    return ALG_DEVICE_FAIL;
  }
  SwitchToDie(0);
  // Bit 0 asks for the bad block work and the early blocks. It is cleared once RunChosenPath has
  // returned, whatever the result, so a return before that point leaves the work due again on the
  // next call.
  const bool new_devices = (m_NewDevFlags & 0x1u) != 0;
  if (new_devices && m_MarkBadQuery == 0) WriteNewBadBlocks();
  if (ResetDevice() != ALG_OK) return ALG_DEVICE_FAIL;
  CESet(true);
  if (new_devices) {
    std::uint32_t fill = 0;
    if (m_FlashAPI_p->SFValueGet("Fill bad block with zero", &fill) == 0) fill = 0;
    if (m_bb_mgr_p->FillBadBlocksWithZeros()) fill = 1;
    if (fill == 1 || m_bFill00InitialBB) FillBadBlock(fill == 1);
    if (m_BBHandlingType == kMarkBadBlocksHandlingType) MarkBadBlock();
    const int pre = PreProgVeriBlocks();
    if (pre != ALG_OK) return pre;
  }
  const int result = RunChosenPath(info, PROGRAM);
  m_NewDevFlags = static_cast<std::uint8_t>(m_NewDevFlags & ~0x1u);
  return result;
}

// Flag 0x4 forces the CPU route even where the speed-up is installed. RunChosenPath asks this
// first, so the streamed test is not reached when it holds.
bool StdNand::UsesCpuPaths() {
  const std::uint32_t alg_flags = m_DevParms_p != nullptr ? m_DevParms_p->AlgFlags : 0;
  return (alg_flags & 0x4u) != 0 || !m_NandAPI_p->SpeedUpInstalled();
}

bool StdNand::UsesStreamedPath(const ImagePageInfo& info) {
  return IsSupported(ALG_QUERY_SUPERBOOST, nullptr) && info.xfer_kind == IMAGE_XFER_STREAMED;
}

// Programming and verifying share one dispatch, so the same request takes the same route in both.
// The OTP step and the closing reset run only while the result is still ALG_OK, which keeps the
// first error code.
int StdNand::RunChosenPath(ImagePageInfo& info, DEV_OP_E op) {
  const bool program = op == PROGRAM;
  int result = ALG_OK;
  if (UsesCpuPaths()) {
    result = program ? Program_Std(info) : Verify_Std(info);
  } else if (UsesStreamedPath(info)) {
    result = PV_SB(info, op);
  } else {
    result = program ? Program_SM(info) : Verify_SM(info);
  }
  if (result == ALG_OK && m_OTPInfo_p != nullptr) result = program ? ProgramOTP() : VerifyOTP();
  if (result == ALG_OK && ResetDevice() != ALG_OK) result = program ? ALG_DEVICE_FAIL : ALG_FAIL_STOP;
  return result;
}

int StdNand::Program_Std(ImagePageInfo& info) { return ProgramBlocks(info, false); }
int StdNand::ProgramBlock_Std(ImagePageInfo& info, std::uint32_t logicalBlock, std::uint32_t* physBlocks) {
  return ProgramPages(info, logicalBlock, physBlocks, false);
}

// The block loop of both paths; the state machine's differs only in the
// page step.
int StdNand::ProgramBlocks(ImagePageInfo& info, bool sm) {
  dbgprintf("StdNand::Program() blk %d to %d\n", static_cast<int>(info.start_blk),
            static_cast<int>(info.start_blk + info.num_blks) - 1);
  std::uint32_t end = info.start_blk + info.num_blks;
  const std::uint32_t prog_blocks = m_bb_mgr_p->NumBlocksProgGet();
  if (end > prog_blocks) end = prog_blocks;
  int result = ALG_OK;
  if (ResetDevice() != ALG_OK) result = ALG_DEVICE_FAIL;
  CESet(true);
  m_bProgramPassed = false;
  m_ImageMarkReports = 0;
  if (result == ALG_OK) {
    result = WalkSelectedBlocks(info, end, ALG_DEVICE_FAIL, true, true, [&](std::uint32_t b, std::uint32_t* blocks) {
      const int block = sm ? ProgramBlock_SM(info, b, blocks) : ProgramBlock_Std(info, b, blocks);
      return block == ALG_OK ? ALG_OK : ALG_DEVICE_FAIL;
    });
  }
  // ProgramPages normally reads a page's status only when the next page is due. The very last page
  // has no successor, so without this call its failure would go unseen.
  if (result == ALG_OK) result = ProgStatusCheck();
  if (m_ImageMarkReports > kImageMarkLines) {
    char line[96];
    std::snprintf(line, sizeof line, "%d image pages in all carry a bad block mark\n",
                  static_cast<int>(m_ImageMarkReports));
    LM_Phapi::Post2EvtLog(line);
  }
  if (ResetDevice() != ALG_OK) result = ALG_DEVICE_FAIL;
  if (result == ALG_OK) m_bProgramPassed = true;
  return result;
}

// Each page is skipped if free, fetched, and sent only after the page before it is settled,
// because the device must be done with one page before it takes the next. With 64 pages, page 0 is
// checked just before page 1 is sent, and page 63 stays pending for the next block or for
// ProgStatusCheck.
int StdNand::ProgramPages(ImagePageInfo& info, std::uint32_t logicalBlock, std::uint32_t* physBlocks, bool sm) {
  const std::uint32_t b = logicalBlock;
  CheckBlockFreePages(info, b);
  const std::uint32_t dev_flags = m_DevParms_p != nullptr ? m_DevParms_p->DevFlags : 0;
  const std::uint32_t timeout = m_DevParms_p != nullptr ? m_DevParms_p->ProgTimeout : 0;
  int result = ALG_OK;
  for (std::uint32_t p = 0; p < PagesPerBlock && result == ALG_OK; ++p) {
    if (SkipPageAsFree(b, p)) continue;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
    std::uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
    const std::uint32_t length = PageGet(info, b, p, mode, data);
    const std::uint8_t with_data = CheckDutlife(mode, data);
    if (with_data == 0) continue;

    if (m_bCheckBBMarkInImage && !m_bProgramPassed) {
      const int pages = GetBBMarkPages(nullptr, 0);
      for (int k = 0; k < pages; ++k) {
        if (GetRealBBMarkPage(b, static_cast<std::uint32_t>(k)) != p) continue;
        const std::uint16_t* table = nullptr;
        if (m_bb_mgr_p->HasSpecialBBmark()) {
          table = m_bb_mgr_p->GetSpecialBBmark();
        } else if (m_DataWidth == 16 && PageMainWords < 1024) {
          table = m_SmallPageMarkTable;
        }
        CheckImageBadBlkmark(length, data, mode, b, p, table);
        break;
      }
    }

    // The previous page's status, read on the sockets it was programmed on.
    if (m_ProgPending) {
      result = GetProgResult(m_ProgPendingBlock, physBlocks, m_ProgPendingPage);
      if (result != ALG_OK) break;
    }

    const std::uint8_t active = ActiveDuts();
    // Leaves the sockets that have data, belong to the job and have not failed: data on 0x0F, job
    // 0x07 and failed 0x02 give 0x05. It is worked out after the status check, which may have
    // dropped a socket. If the active set is narrowed for this page, every way out below widens it
    // again.
    const auto sockets = static_cast<std::uint8_t>(with_data & m_JobDuts & ~m_FailedDuts & 0x0F);
    if (sockets == 0) continue;
    const bool narrowed = sockets != active;
    if (narrowed) SetDutsState(sockets);
    // One buffer for all sockets goes through the state machine; a buffer
    // per socket through the CPU.
    if (sm && mode == BadBlockMgr::DATA_MODE_ALL_DUTS && SmPageFits(length)) {
      result = PageProgramSM(b, physBlocks, p, data[0], length);
      if (narrowed) SetDutsState();
      continue;
    }
    if (BlkAddSet(kCmdProgram, false, b, physBlocks, p, timeout) != ALG_OK) {
      result = ALG_ADDRESS_FAIL;
      if (narrowed) SetDutsState();
      break;
    }
    if (mode == BadBlockMgr::DATA_MODE_ALL_DUTS) {
      PageProgramGang(data[0], length);
    } else if (mode == BadBlockMgr::DATA_MODE_PER_DUT) {
      PageProgramSet(data, length);
    }
    CmdWrite(kCmdProgramConfirm);
    Spin(10);
    m_ProgPending = true;
    m_ProgPendingBlock = b;
    m_ProgPendingPage = p;
    // Recorded before the set is widened again, so the later check asks just the sockets that took
    // this page and not the ones that sat it out.
    m_ProgPendingDuts = ActiveDuts();
    if ((dev_flags & 0x1000u) != 0) result = GetProgResult(b, physBlocks, p);
    if (narrowed) SetDutsState();
  }
  return result;
}

// length counts bus words, so a 16-bit device takes two bytes per step: 0x12 then 0x34 goes out as
// 0x1234, and the buffer must hold 2 * length bytes.
void StdNand::PageProgramGang(const std::uint8_t* data, std::uint32_t length) {
  if (m_DataWidth == 16) {
    // Bus words as the image holds them, most significant byte first.
    for (std::uint32_t i = 0; i < length; ++i) {
      m_NandAPI_p->m_GangData_p.Write(static_cast<std::uint16_t>((data[2 * i] << 8) | data[2 * i + 1]));
    }
    return;
  }
  const std::uint32_t dev_flags = m_DevParms_p != nullptr ? m_DevParms_p->DevFlags : 0;
  if ((dev_flags & 0x10u) != 0) {
    [[maybe_unused]] hw::IrqMaskGuard guard;
    m_NandAPI_p->DataWriteBuff8(data, length);
  } else {
    m_NandAPI_p->DataWriteBuff8(data, length);
  }
}

void StdNand::PageProgramSet(std::uint8_t* const* buffers, std::uint32_t length) {
  const bool wide = m_DataWidth == 16;
  for (std::uint32_t i = 0; i < length; ++i) {
    for (int d = 0; d < 4; ++d) {
      const std::uint8_t* buf = buffers[d];
      // A socket without a buffer gets all ones. Programming a NAND cell with 1 leaves it as it
      // is, so that socket's page is not changed while the others take data.
      std::uint16_t word = wide ? 0xFFFF : 0xFF;
      if (buf != nullptr) word = wide ? static_cast<std::uint16_t>((buf[2 * i] << 8) | buf[2 * i + 1]) : buf[i];
      m_NandAPI_p->m_DutDataReg_p[d].Write(word);
    }
    // The lane selection is changed just for the strobe and put back afterwards, so other bus
    // accesses find it as it was. The four data registers must be loaded first, as the strobe is
    // what passes their words on.
    const std::uint16_t saved = m_NandAPI_p->m_LaneSelReg_p.Read();
    m_NandAPI_p->m_LaneSelReg_p.Write(0xFFFF);
    m_NandAPI_p->m_GangData_p.Write(0);  // the strobe: each socket takes its lane
    m_NandAPI_p->m_LaneSelReg_p.Write(saved);
    for (int d = 0; d < 4; ++d) m_NandAPI_p->m_DutDataReg_p[d].Write(0);
  }
}

int StdNand::GetProgResult(std::uint32_t logicalBlock, const std::uint32_t* physBlocks, std::uint32_t page) {
  (void)physBlocks;
  return ProgStatusPoll(logicalBlock, page, true);
}

int StdNand::ProgStatusCheck() {
  // The last page written; with none outstanding the sockets taking part.
  const bool pending = m_ProgPending;
  return ProgStatusPoll(pending ? m_ProgPendingBlock : 0, pending ? m_ProgPendingPage : 0, false);
}

int StdNand::ProgStatusPoll(std::uint32_t logicalBlock, std::uint32_t page, bool withDelay) {
  // A finished, good page shows bit 7 set (not write protected), the ready bit set and the fail
  // bit 0 clear. With a ready mask of 0x40, expected is 0xC0 and mask is 0xFF3E, which has ones in
  // the bits that do not matter.
  const auto expected = static_cast<std::uint16_t>(m_ReadyBitMask | 0x80u);
  const auto mask = static_cast<std::uint16_t>(~(m_ReadyBitMask | 0x81u));
  const std::uint32_t timeout = m_DevParms_p != nullptr ? m_DevParms_p->ProgTimeout : 0;
  const std::uint32_t alg_flags = m_DevParms_p != nullptr ? m_DevParms_p->AlgFlags : 0;
  const bool reissue = withDelay && (alg_flags & 0x2u) != 0;
  // The sockets the page was programmed on, for as long as the check runs.
  const std::uint8_t before = ActiveDuts();
  const auto sockets =
      static_cast<std::uint8_t>((m_ProgPending ? m_ProgPendingDuts : before) & m_JobDuts & ~m_FailedDuts & 0x0F);
  // Cleared before any return, so one page is checked once. With a zero timeout or no socket left
  // nothing is polled and the answer is ALG_OK.
  m_ProgPending = false;
  if (timeout < 1 || sockets == 0) return ALG_OK;
  const bool narrowed = sockets != before;
  if (narrowed) SetDutsState(sockets);
  m_CompareMaskReg_p.Write(mask);
  m_NandAPI_p->m_GangCompare_p.Write(expected);
  if (withDelay && m_uSdelayBusyPoll != 0) Spin(static_cast<int>(m_uSdelayBusyPoll * 10));
  CmdWrite(kCmdReadStatus);
  std::uint8_t failed = 0;
  // Each read brings one bit per socket, set while its status differs from expected. Busy and
  // failed look alike here, so a failed page is known only when the count runs out. The timeout
  // counts passes, not clock time.
  for (std::uint32_t i = 0; i < timeout; ++i) {
    failed = static_cast<std::uint8_t>(m_NandAPI_p->m_GangData_p.Read() & sockets & 0x0F);
    if (failed == 0) break;
    if (reissue) CmdWrite(kCmdReadStatus);
    Spin(10);
  }
  int result = ALG_OK;
  if (failed != 0) {
    dbgprintf("Program fail, log_blk %d, page %d\n", static_cast<int>(logicalBlock), static_cast<int>(page));
    // An answer of 0 fails the run. With any other answer it can go on, without the sockets that
    // m_FailedDuts holds by then, as long as one is still active.
    const int answer = MisCompareAddr(PROGRAM, failed, DeviceAddrCompute(logicalBlock, page), expected);
    if (answer == 0) result = ALG_DEVICE_FAIL;
  }
  if (narrowed) SetDutsState(static_cast<std::uint8_t>(before & ~m_FailedDuts));
  if (result == ALG_OK && before != 0 && ActiveDuts() == 0) result = ALG_DEVICE_FAIL;
  return result;
}

// The scheme's page length; the page data is read for that many words, so
// a length past the device's page is refused before anything is read.
std::uint32_t StdNand::PageWordsGet(std::uint32_t block, std::uint32_t page) {
  const std::uint32_t length = m_bb_mgr_p->NumWordsProgPerPageGet(block, page);
  if (length > m_PageWords) LM_Phapi::ExceptionThrow(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
  return length;
}

std::uint32_t StdNand::PageGet(ImagePageInfo& info, std::uint32_t block, std::uint32_t page,
                               BadBlockMgr::DATA_MODE_E& mode, std::uint8_t** data) {
  if (m_bErasedPreProgBlock) {
    // The request holds the erased block: its page on every socket.
    mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
    for (int d = 0; d < 4; ++d) data[d] = info.buf_start + static_cast<std::size_t>(page) * m_PageBytes;
    return m_PageWords;
  }
  const std::uint32_t length = PageWordsGet(block, page);
  m_bb_mgr_p->PageDataGet(block, page, mode, data, info);
  return length;
}

// ---------------------------------------------------------------------------
// Free pages

int StdNand::CheckBlockFreePages(ImagePageInfo& info, std::uint32_t block) {
  // An erased block outside the image is no image block.
  if (m_bErasedPreProgBlock) return 1;
  if (block < s_FreeCheckBlock) {
    ++s_FreeCheckBlock;
    return 1;
  }
  s_FreeCheckBlock = block;
  if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return 1;
  // The tables hold the image blocks only; others are programmed in full.
  if (block >= ImageBlocks || m_pPageFreeStatus == nullptr || m_pBlockLastFreeSpaceBgnPage == nullptr) return 1;
  // The whole block is scanned before its first page is programmed, since the start of the free
  // tail depends on its last pages. A page whose data differs per socket is not marked.
  for (std::uint32_t p = 0; p < PagesPerBlock; ++p) {
    const std::uint32_t length = PageWordsGet(block, p);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
    std::uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
    m_bb_mgr_p->PageDataGet(block, p, mode, data, info);
    if (mode == BadBlockMgr::DATA_MODE_ALL_DUTS && data[0] != nullptr) CheckPageFree(data[0], block, p, length);
  }
  if (m_bSkipLastFreeSpace) {
    // Walks back from the last page and stops at the first one in use. With 64 pages and 60 to 63
    // free, the entry goes 63, 62, 61, 60 and stays at 60. If the last page is in use, the entry
    // is left untouched.
    for (std::uint32_t q = PagesPerBlock; q-- > 0;) {
      const std::uint32_t n = block * PagesPerBlock + q;
      if ((m_pPageFreeStatus[n / 8] & (1u << (n % 8))) == 0) break;
      m_pBlockLastFreeSpaceBgnPage[block] = static_cast<std::uint16_t>(q);
    }
  }
  return 1;
}

// Skipping every free page wins over skipping only the tail. In tail mode a start of 60 skips
// pages 60 and up, while a free page 10 is still programmed. Without the tables, or outside the
// image blocks, no page is skipped.
bool StdNand::SkipPageAsFree(std::uint32_t block, std::uint32_t page) {
  if (block >= ImageBlocks || m_pPageFreeStatus == nullptr || m_pBlockLastFreeSpaceBgnPage == nullptr) return false;
  if (m_bSkipFreePages) {
    const std::uint32_t n = block * PagesPerBlock + page;
    return (m_pPageFreeStatus[n / 8] & (1u << (n % 8))) != 0;
  }
  if (m_bSkipLastFreeSpace) return m_pBlockLastFreeSpaceBgnPage[block] <= page;
  return false;
}

// The finding is the bit in m_pPageFreeStatus; the return value is 1 either way. One byte other
// than 0xFF leaves the bit alone, and nothing here clears a bit that is already set.
int StdNand::CheckPageFree(const std::uint8_t* data, std::uint32_t block, std::uint32_t page, std::uint32_t length) {
  if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return 1;
  if (block >= ImageBlocks || m_pPageFreeStatus == nullptr || data == nullptr) return 1;
  const std::uint32_t bytes = length * (m_DataWidth / 8u);
  for (std::uint32_t i = 0; i < bytes; ++i) {
    if (data[i] != 0xFF) return 1;
  }
  // One bit per page: block 2, page 5 with 64 pages per block is bit 133, so byte 16, bit 5.
  const std::uint32_t n = block * PagesPerBlock + page;
  m_pPageFreeStatus[n / 8] = static_cast<std::uint8_t>(m_pPageFreeStatus[n / 8] | (1u << (n % 8)));
  return 1;
}

// ---------------------------------------------------------------------------
// One page on one socket

int StdNand::PageProgramDut(int dut, std::uint32_t logicalBlock, const std::uint32_t* physBlocks,
                            std::uint32_t page, const std::uint8_t* data, std::uint32_t length) {
  std::uint8_t saved[4] = {0, 0, 0, 0};
  const std::uint32_t timeout = m_DevParms_p != nullptr ? m_DevParms_p->ProgTimeout : 0;
  CESet(false);
  DisableAllDutsExcept(dut, saved);
  CESet(false);
  CESet(true);
  int result = ALG_OK;
  if (BlkAddSet(kCmdProgram, false, logicalBlock, physBlocks, page, timeout) != ALG_OK) {
    result = ALG_ADDRESS_FAIL;
  } else if (m_FlashAPI_p->SysEvtChk() != 0) {
    result = ALG_STOPPED;
  } else {
    PageProgramGang(data, length);
    CmdWrite(kCmdProgramConfirm);
    Spin(10);
    (void)BusyWait(timeout, PROGRAM, DeviceAddrCompute(logicalBlock, page));
  }
  EnableDutsExcept(dut, saved);
  CESet(false);
  CESet(true);
  return result;
}

// ---------------------------------------------------------------------------
// Image blocks the scheme does not program

std::uint8_t* StdNand::HostBlockAlloc(HostBlock& block, std::uint32_t bytes, std::uint16_t line) {
  block.p = static_cast<std::uint8_t*>(m_FlashAPI_p->MemAlloc(bytes));
  if (block.p == nullptr) LM_Phapi::ExceptionThrow(EXC_RUNTIME, line, kFile, "No Enough Memory!");
  return block.p;
}

// Looks for selected image blocks beyond the scheme's count that hold anything but 0xFF, since the
// block loop ends at that count and would not write them. The first one found fails the check;
// blank blocks and those programmed before the image are let through.
int StdNand::ImageBlocksProgrammedCheck() {
  if (m_FlashAPI_p->JobTypeGet() != 1) return ALG_OK;
  const std::uint32_t count = m_bb_mgr_p->NumBlocksProgGet();
  if (count >= ImageBlocks) return ALG_OK;
  const std::uint32_t size = m_PageBytes * PagesPerBlock;
  HostBlock held{m_FlashAPI_p};
  for (std::uint32_t b = count; b < ImageBlocks; ++b) {
    if (m_FlashAPI_p->SectorSelectGet(1, b + BlockIndexOffset) == 0) continue;
    std::uint32_t offset = 0;
    if (!ImageBlockOffset(b, &offset)) continue;
    std::uint8_t* buffer = held.p != nullptr ? held.p : HostBlockAlloc(held, size, __LINE__);
    if (buffer == nullptr) return ALG_DEVICE_FAIL;
    std::uint8_t* out = buffer;
    const std::uint32_t got = m_FlashAPI_p->ImageBufGet(offset, &out, size);
    bool data = false;
    for (std::uint32_t i = 0; i < got && i < size && !data; ++i) data = buffer[i] != 0xFF;
    // A block the scheme programs before the image takes its bytes there.
    if (!data || IsPreProgBlock(b)) continue;
    char line[96];
    std::snprintf(line, sizeof line, "Image block %d holds data past the %d blocks the scheme programs",
                  static_cast<int>(b), static_cast<int>(count));
    LM_Phapi::Post2EvtLog(line);
    LM_Phapi::ExceptionThrow(EXC_RUNTIME, __LINE__, kFile, line);
    return ALG_DEVICE_FAIL;
  }
  return ALG_OK;
}

bool StdNand::IsPreProgBlock(std::uint32_t block) {
  const int count = m_bb_mgr_p->GetNumBlocksPreProg();
  for (int i = 0; i < count; ++i) {
    std::uint32_t phys[4] = {0, 0, 0, 0};
    const int j = m_bb_mgr_p->GetPreProgBlock(i, phys);
    // The sign is tested before the cast, because a negative answer would otherwise turn into a
    // huge block number.
    if (j >= 0 && static_cast<std::uint32_t>(j) == block) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Blocks the scheme wants programmed before the image

bool StdNand::ImageEndsBy(std::uint64_t position) {
  const char* text = m_FlashAPI_p != nullptr ? m_FlashAPI_p->SysInfoStrGet(18) : nullptr;
  // strtoull would accept leading blanks or a minus sign, so the first character must be a digit.
  // Missing, unreadable or overflowing text gives false, which makes a short read count as a
  // failure in PreProgVeriBlocks.
  if (text == nullptr || *text < '0' || *text > '9') return false;
  errno = 0;
  const unsigned long long size = std::strtoull(text, nullptr, 10);
  return errno != ERANGE && size <= position;
}

// Turns a block number into its byte position in the image, from the sector list if there is one,
// else from the sector groups, else as equal blocks in a row. A block past the sector list falls
// back to the equal layout; one past the groups gives false and leaves offset unset.
bool StdNand::ImageBlockOffset(std::uint32_t block, std::uint32_t* offset) {
  const std::uint64_t size = static_cast<std::uint64_t>(m_PageBytes) * PagesPerBlock;
  const std::uint64_t word_bytes = m_DataWidth / 8u;
  std::uint64_t bytes = block * size;
  if (m_DevSectors_p != nullptr) {
    if (block < GetNumSectors()) bytes = m_DevSectors_p[block].StartAddr * word_bytes;
  } else if (m_DevSectorGroups_p != nullptr) {
    // The run that holds the block: every run before it has at least one
    // sector, so the walk ends at the block's run or at the table's end.
    std::uint64_t before = 0;
    const DEVSECTORGROUPS* g = m_DevSectorGroups_p;
    // With runs of 4 and then 8 sectors, block 5 passes the first run, so before is 4 and index is
    // 1 in the second.
    for (; g->NumSectors != 0 && block >= before + g->NumSectors; ++g) before += g->NumSectors;
    if (g->NumSectors == 0) return false;
    const std::uint64_t index = block - before;
    const std::uint64_t limit = 0xFFFFFFFFu;
    if (g->BaseAddr > limit || (g->SectorSize != 0 && index > limit / g->SectorSize)) return false;
    bytes = (g->BaseAddr + index * g->SectorSize) * word_bytes;
  }
  // The whole block must end within 4 GiB, so the cast below loses nothing: with a size of 0x20000
  // the last offset accepted is 0xFFFE0000.
  if (bytes + size > 0x100000000ull) return false;
  *offset = static_cast<std::uint32_t>(bytes);
  return true;
}

// Programs and reads back the early blocks one after another through the CPU routines, on each die
// in turn. One buffer serves them all and is refilled for each block, and the request around it
// describes just that block. Image blocks that are not selected are left out.
int StdNand::PreProgVeriBlocks() {
  const int count = m_bb_mgr_p->GetNumBlocksPreProg();
  if (count <= 0) return ALG_OK;
  dbgprintf("STDNAND::PreProgVeriBlocks()\n");
  SwitchToDie(0);
  const std::uint32_t size = m_PageBytes * PagesPerBlock;
  HostBlock held{m_FlashAPI_p};
  std::uint8_t* buffer = HostBlockAlloc(held, size, 5748);
  if (buffer == nullptr) return ALG_DEVICE_FAIL;
  ImagePageInfo request{};
  request.buf_start = buffer;
  request.buf_end = buffer + size - 1;
  request.num_blks = 1;
  request.xfer_kind = 0;
  // Bits 8 to 11 hold the highest die number, not a count: 0x300 gives 3, and the loop below tries
  // dies 0 to 3.
  const std::uint32_t dies = m_DevParms_p != nullptr ? ((m_DevParms_p->AlgFlags >> 8) & 0xFu) : 0;
  int result = ALG_OK;
  for (int i = 0; i < count && result == ALG_OK; ++i) {
    std::uint32_t phys[4] = {0, 0, 0, 0};
    const int answer = m_bb_mgr_p->GetPreProgBlock(i, phys);
    auto j = static_cast<std::uint32_t>(answer);
    // A block outside the image is programmed and verified with erased
    // pages, not with the scheme's page data for its label.
    bool erased = false;
    if (answer >= 0 && j < ImageBlocks) {
      if (m_FlashAPI_p->SectorSelectGet(1, j + BlockIndexOffset) == 0) continue;
      std::uint16_t line = 5773;
      if ((m_DataWidth % 8) != 0) {
        dbgprintf("STDNAND::PreProgVeriBlocks() (m_DataWidth %% 0x08) != 0x00, maybe cause problem\n");
        line = 5784;
      }
      std::uint32_t offset = 0;
      std::uint32_t got = 0;
      std::uint8_t* out = buffer;
      const bool placed = ImageBlockOffset(j, &offset);
      if (placed) got = m_FlashAPI_p->ImageBufGet(offset, &out, size);
      // The image may end inside or before the block: what lies past its
      // end is erased. Fewer bytes than the image holds there is a failed
      // read.
      if (!placed || (got < size && !ImageEndsBy(std::uint64_t{offset} + got))) {
        LM_Phapi::ExceptionThrow(EXC_CONFIG, line, kFile, "ImageBufGet Failed");
        return ALG_DEVICE_FAIL;
      }
      if (got < size) std::memset(buffer + got, 0xFF, size - got);
      m_FlashAPI_p->SectorSelectSet(1, j + BlockIndexOffset, 0);
      m_FlashAPI_p->SectorSelectUpdate();
      if (m_PreProgFlags_p != nullptr && static_cast<std::uint32_t>(i) < m_PreProgFlagsSize) m_PreProgFlags_p[i] = 1;
    } else {
      std::memset(buffer, 0xFF, size);
      j = m_DevBlocks - 1;
      erased = true;
    }
    if (m_FlashAPI_p->SysEvtChk() != 0) {
      result = ALG_STOPPED;
      break;
    }
    request.start_blk = j;
    request.buf_img_offset = j * size;
    std::uint32_t die_blocks[4];
    std::uint32_t die_index[4];
    BlockNumTranslate(0xFFFFFFFFu, phys, die_blocks, die_index);
    if (SetChipECC(QueryExpOnChipECCState(j)) != ALG_OK) {
      result = ALG_DEVICE_FAIL;
      break;
    }
    // Lowers the flag however the turn ends. Left raised, PageGet would hand out the request
    // buffer for ordinary image blocks and CheckBlockFreePages would do nothing.
    struct ErasedPages {
      bool& flag;
      ~ErasedPages() { flag = false; }
    } erased_pages{m_bErasedPreProgBlock};
    m_bErasedPreProgBlock = erased;
    for (std::uint32_t k = 0; k <= dies && result == ALG_OK; ++k) {
      if (!CheckDieExist(k) || !SwitchToDie(k)) continue;
      if (ProgramBlock_Std(request, j, die_blocks) != ALG_OK) {
        result = ALG_DEVICE_FAIL;
      } else if (ProgStatusCheck() != ALG_OK) {
        // The last page is done before it is read back.
        result = ALG_DEVICE_FAIL;
      } else if (VerifyBlock_Std(request, j, die_blocks) != ALG_OK) {
        result = ALG_FAIL_STOP;
      }
    }
  }
  if (result != ALG_OK) return result;
  if (ProgStatusCheck() != ALG_OK) return ALG_DEVICE_FAIL;
  // The loop may have ended on another die, so die 0 is chosen again before the reset.
  SwitchToDie(0);
  if (ResetDevice() != ALG_OK) return ALG_DEVICE_FAIL;
  CESet(true);
  return ALG_OK;
}
