// Block addressing and socket control, erase, blank check, on-die ECC
// control and the OTP guard of the device algorithm.
#include <cstdio>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "nand/NandCommands.h"
#include "nand/StdNand.h"
#include "platform/hw/Cpu.h"
#include "platform/ose/ose.h"

namespace {

using namespace nand_cmd;

constexpr std::uint8_t kFeatArrayMode = 0x90;
constexpr std::uint8_t kFeatEccOn = 0x08;
// Mode register bit that GetDutsValue sets while it reads one value per socket.
constexpr std::uint16_t kNandModeDutRead = 0x8;
constexpr std::uint32_t kFeatWait = 10;

}  // namespace

// A short busy loop between bus phases.
void StdNand::Spin(int n) {
  // The volatile access keeps the compiler from removing the loop.
  volatile int sink = 0;
  for (int i = 0; i < n; ++i) sink = sink + 1;
}

// ---------------------------------------------------------------------------
// Block addressing and socket control

int StdNand::BlockNumTranslate(std::uint32_t logicalBlock, std::uint32_t* physBlocks, std::uint32_t* dieBlocks,
                               std::uint32_t* dies) {
  // For the block number 0xFFFFFFFF the caller's physBlocks are taken as they are, so they must be
  // filled in beforehand; just the die arrays are derived.
  if (logicalBlock != 0xFFFFFFFFu) {
    const std::uint32_t prog = m_bb_mgr_p->NumBlocksProgGet();
    const std::uint32_t read = m_bb_mgr_p->NumBlocksReadGet();
    // A block is mapped to itself only when it lies past both counts. With 1000 program and 1010
    // read blocks, block 1005 still goes through the manager, while 1010 stays 1010.
    if (logicalBlock >= prog && logicalBlock >= read) {
      for (int d = 0; d < 4; ++d) physBlocks[d] = logicalBlock;
    } else {
      m_bb_mgr_p->BlockNumTranslate(logicalBlock, physBlocks);
    }
  }
  // One die: die-relative blocks are the physical ones.
  for (int d = 0; d < 4; ++d) {
    // Both die arrays are optional; null skips them.
    if (dieBlocks != nullptr) dieBlocks[d] = physBlocks[d];
    if (dies != nullptr) dies[d] = 0;
  }
  return ALG_OK;
}

// Turns page buffers into a mask of the sockets that have data. In mode 0 the first buffer speaks
// for all four sockets, giving 0x0F or 0. In other modes each socket has its own entry: buffers 0
// and 2 present give 0x05.
std::uint8_t StdNand::CheckDutlife(int mode, std::uint8_t* const* buffers) {
  if (buffers == nullptr) return 0;
  if (mode == 0) return buffers[0] != nullptr ? 0x0F : 0;
  std::uint8_t mask = 0;
  for (int d = 0; d < 4; ++d) {
    if (buffers[d] != nullptr) mask = static_cast<std::uint8_t>(mask | (1u << d));
  }
  return mask;
}

// Narrows the job to the sockets in mask, or widens it again. Sockets outside the job or with a
// recorded failure are left alone, so restoring an earlier mask cannot bring back one that failed
// meanwhile. With job 0x0F, failed 0x02 and mask 0x05, sockets 0 and 2 get state 1, socket 3 gets
// state 4 and socket 1 is not touched.
void StdNand::SetDutsState(std::uint8_t mask) {
  if (m_FlashAPI_p == nullptr) return;
  for (int d = 0; d < 4; ++d) {
    const auto bit = static_cast<std::uint8_t>(1u << d);
    if ((m_JobDuts & bit) == 0 || (m_FailedDuts & bit) != 0) continue;
    m_FlashAPI_p->DutStateSet((mask & bit) != 0 ? 1 : 4, d);
  }
}

// Fills saved with four flags of 0 or 1, which EnableDutsExcept needs to undo this. The chosen
// socket is not switched on if it was inactive.
void StdNand::DisableAllDutsExcept(int dut, std::uint8_t* saved) {
  const std::uint8_t active = ActiveDuts();
  for (int d = 0; d < 4; ++d) {
    saved[d] = static_cast<std::uint8_t>((active >> d) & 1u);
    if (d != dut && saved[d] != 0) m_FlashAPI_p->DutStateSet(4, d);
  }
}

// Brings back the sockets that were active at the time of saving, except those that have failed
// since.
void StdNand::EnableDutsExcept(int dut, const std::uint8_t* saved) {
  for (int d = 0; d < 4; ++d) {
    if (d == dut || saved[d] == 0 || (m_FailedDuts & (1u << d)) != 0) continue;
    m_FlashAPI_p->DutStateSet(1, d);
  }
}

// ---------------------------------------------------------------------------
// Erase

int StdNand::Erase() {
  // Both objects are used without further checks from here on.
  if (m_NandAPI_p == nullptr || m_bb_mgr_p == nullptr) {
    LM_Phapi::ExceptionThrow(EXC_RUNTIME, __LINE__, kFile, "Initialization failed");
    return ALG_DEVICE_FAIL;
  }
  SwitchToDie(0);
  if (ResetDevice() != ALG_OK) return ALG_DEVICE_FAIL;
  CESet(true);
  const std::uint32_t alg_flags = m_DevParms_p != nullptr ? m_DevParms_p->AlgFlags : 0;
  // Bit 0 of AlgFlags or the bad-block manager selects the erase by logical blocks. Without device
  // parameters the flags count as 0, and the manager alone decides.
  int result = ((alg_flags & 0x1u) != 0 || m_bb_mgr_p->NeedBBMStyleErase()) ? EraseUsingBBM() : EraseFullDevice();
  // The closing reset runs only after success, so an earlier error or stop code is passed on
  // unchanged.
  if (result == ALG_OK && ResetDevice() != ALG_OK) result = ALG_DEVICE_FAIL;
  return result;
}

// Walks physical blocks over the whole device, with no translation and no sector selection; each
// socket gets the same block number.
int StdNand::EraseFullDevice() {
  dbgprintf("StdNand::EraseFullDevice()\n");
  int result = ALG_OK;
  for (std::uint32_t b = 0; b < m_DevBlocks && result == ALG_OK; ++b) {
    if (m_FlashAPI_p->SysEvtChk() != 0) return ALG_STOPPED;
    const std::uint8_t active = ActiveDuts();
    if (active == 0) return ALG_DEVICE_FAIL;
    std::uint8_t sockets = active;
    // A socket's own bad blocks keep their marks unless no bad-block
    // handling is selected.
    if (m_BBHandlingType != 0 && m_PrimaryBadBlockInfo_p != nullptr) {
      // Each entry holds one bit per socket. With active sockets 0x0F and an entry of 0x04, the
      // erase goes to 0x0B and socket 2 keeps its block.
      sockets = static_cast<std::uint8_t>(sockets & ~m_PrimaryBadBlockInfo_p[b]);
    }
    if (sockets == 0) continue;
    // EraseBlock asks for the active sockets itself, so the narrowing has to come before the call.
    // The restore afterwards leaves out a socket that failed in this erase.
    if (sockets != active) SetDutsState(sockets);
    const std::uint32_t blocks[4] = {b, b, b, b};
    result = EraseBlock(b, blocks);
    if (sockets != active) SetDutsState(active);
  }
  return result;
}

// Erases the selected logical blocks below the manager's program count, each at the place its
// translation gives per socket. Blocks that are not selected are passed over without a check for a
// stop request.
int StdNand::EraseUsingBBM() {
  dbgprintf("StdNand::EraseUsingBBM()\n");
  const std::uint32_t end = m_bb_mgr_p->NumBlocksProgGet();
  int result = ALG_OK;
  for (std::uint32_t b = 0; b < end && result == ALG_OK; ++b) {
    if (m_FlashAPI_p->SectorSelectGet(0, b + BlockIndexOffset) == 0) continue;
    if (m_FlashAPI_p->SysEvtChk() != 0) return ALG_STOPPED;
    std::uint32_t phys[4] = {0, 0, 0, 0};
    std::uint32_t die_blocks[4];
    std::uint32_t dies[4];
    BlockNumTranslate(b, phys, die_blocks, dies);
    const std::uint8_t active = ActiveDuts();
    if (active == 0) return ALG_DEVICE_FAIL;
    // A socket whose translation leaves the device takes no part.
    std::uint8_t sockets = active;
    for (int d = 0; d < 4; ++d) {
      // This has to happen before the erase, because EraseBlock throws and fails the whole job if
      // an active socket has a block outside the device.
      if (die_blocks[d] >= m_DevBlocks) sockets = static_cast<std::uint8_t>(sockets & ~(1u << d));
    }
    if (sockets == 0) continue;
    if (sockets != active) SetDutsState(sockets);
    result = EraseBlock(b, die_blocks);
    if (sockets != active) SetDutsState(active);
  }
  return result;
}

// Erases one block on all active sockets at once, though it may be a different physical block on
// each. The block is addressed by the row of its first page in three cycles, with no column
// cycles.
int StdNand::EraseBlock(std::uint32_t logicalBlock, const std::uint32_t* physBlocks) {
  const std::uint8_t active = ActiveDuts();
  if (active == 0) return ALG_DEVICE_FAIL;
  std::uint32_t rows[4] = {0, 0, 0, 0};
  bool same = true;
  int first = -1;
  for (int d = 0; d < 4; ++d) {
    if ((active & (1u << d)) == 0) continue;
    if (physBlocks[d] >= m_DevBlocks) {
      LM_Phapi::ExceptionThrow(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
      return ALG_DEVICE_FAIL;
    }
    rows[d] = physBlocks[d] * PagesPerBlock;
    if (first < 0) {
      first = d;
    } else if (rows[d] != rows[first]) {
      same = false;
    }
  }
  CmdWrite(kCmdErase);
  for (int cycle = 0; cycle < 3; ++cycle) {
    const int shift = 8 * cycle;
    if (same) {
      AddrWrite(static_cast<std::uint8_t>((rows[first] >> shift) & 0xFFu));
    } else {
      // The rows differ, so each socket gets its own byte per cycle; inactive ones are given row
      // 0.
      std::uint16_t values[4];
      for (int d = 0; d < 4; ++d) values[d] = static_cast<std::uint16_t>((rows[d] >> shift) & 0xFFu);
      m_NandAPI_p->AddrWriteSet(values);
    }
  }
  CmdWrite(kCmdEraseConfirm);
  // The compare wants the ready bit and bit 7 set and bit 0, the NAND fail bit, clear; the rest is
  // ignored. With a ready mask of 0x40 the expected value is 0xC0, so status 0xE0 passes and 0xE1
  // does not. A socket with a failed erase never matches, so the poll uses up its budget before
  // reporting it.
  const auto expected = static_cast<std::uint16_t>(m_ReadyBitMask | 0x80u);
  // Without device parameters the budget is 0, which still gives one status read.
  const std::uint32_t budget = m_DevParms_p != nullptr ? m_DevParms_p->EraseTimeout : 0;
  const std::uint8_t failed =
      StatusPoll(expected, static_cast<std::uint16_t>(~(m_ReadyBitMask | 0x81u)), budget);
  if (failed == 0) return ALG_OK;
  dbgprintf("Erase fail, log_blk %d\n", static_cast<int>(logicalBlock));
  const int answer = MisCompareAddr(HostOp(), failed, DeviceAddrCompute(logicalBlock, 0), expected);
  // The erase goes on with the remaining sockets if the host allows it.
  return (answer == 0 || ActiveDuts() == 0) ? ALG_DEVICE_FAIL : ALG_OK;
}

// ---------------------------------------------------------------------------
// Blank check

int StdNand::BlankCheck() {
  if (m_NandAPI_p == nullptr || m_bb_mgr_p == nullptr) {
    LM_Phapi::ExceptionThrow(EXC_RUNTIME, __LINE__, kFile, "Initialization failed");
    return ALG_DEVICE_FAIL;
  }
  SwitchToDie(0);
  // The OTP guard runs before the main array is read, so a device record with an OTP area ends the
  // check here.
  int result = BlankCheckOTP();
  if (result != ALG_OK) return result;
  if (UsesCpuPaths()) {
    result = BlankCheck_Std();
  } else {
    result = BlankCheck_SM();
  }
  if (result == ALG_OK && ResetDevice() != ALG_OK) result = ALG_DEVICE_FAIL;
  return result;
}

int StdNand::PageRead(std::uint32_t logicalBlock, const std::uint32_t* physBlocks, std::uint32_t page) {
  const std::uint32_t dev_flags = m_DevParms_p != nullptr ? m_DevParms_p->DevFlags : 0;
  const std::uint32_t alg_flags = m_DevParms_p != nullptr ? m_DevParms_p->AlgFlags : 0;
  // With neither flag bit set, the address phase and the wait are one call and no confirm command
  // is sent.
  if ((dev_flags & 0x11u) == 0) {
    return BlkAddSet(kCmdRead, true, logicalBlock, physBlocks, page, m_read_timeout) == ALG_OK ? ALG_OK
                                                                                               : ALG_ADDRESS_FAIL;
  }
  {
    // External interrupts stay masked from the address phase to the confirm.
    if ((alg_flags & (1u << 30)) != 0) {
      // The guard lives until the end of this branch, so the mask covers the address cycles and
      // the confirm and is lifted before the wait. The early return releases it too.
      [[maybe_unused]] hw::IrqMaskGuard guard;
      if (BlkAddSet(kCmdRead, false, logicalBlock, physBlocks, page, m_read_timeout) != ALG_OK) {
        return ALG_ADDRESS_FAIL;
      }
      CmdWrite(kCmdReadConfirm);
    } else {
      if (BlkAddSet(kCmdRead, false, logicalBlock, physBlocks, page, m_read_timeout) != ALG_OK) {
        return ALG_ADDRESS_FAIL;
      }
      CmdWrite(kCmdReadConfirm);
    }
  }
  if (BusyWait(m_read_timeout, READ, DeviceAddrCompute(logicalBlock, page)) != ALG_OK) return ALG_ADDRESS_FAIL;
  // The wait left the device putting out its status. The read command switches it back to page
  // data without a new address; bit 4 of DevFlags asks for a confirm after it as well.
  CmdWrite(kCmdRead);
  if ((dev_flags & 0x10u) != 0) CmdWrite(kCmdReadConfirm);
  Spin(10);
  return ALG_OK;
}

int StdNand::BlankCheck_Std() { return BlankCheckWalk(false); }

// The blank-check walk of both paths; the state machine compares each page
// against the blank page itself.
int StdNand::BlankCheckWalk(bool sm) {
  const std::uint32_t end = m_bb_mgr_p->NumBlocksProgGet();
  // When set, the manager's page data decides for each page which sockets are checked, so the
  // image has to be loaded block by block.
  const bool disturb = m_bb_mgr_p->BBMDisturbBlankCheck();
  dbgprintf("StdNand::BlankCheck() blk 0 to %d\n", static_cast<int>(end) - 1);
  const std::uint32_t block_bytes = m_PageBytes * PagesPerBlock;
  std::uint8_t* buffer = nullptr;
  // The one-block request the scheme's page data is asked through.
  ImagePageInfo request{};
  // Declared outside the branch because the walk below still uses the buffer obtained through it.
  HostBlock held{m_FlashAPI_p};
  if (disturb) {
    buffer = HostBlockAlloc(held, block_bytes, __LINE__);
    if (buffer == nullptr) return ALG_DEVICE_FAIL;
    request.buf_start = buffer;
    // The end pointer is inclusive: a block of 131072 bytes ends at offset 131071.
    request.buf_end = buffer + block_bytes - 1;
    request.num_blks = 1;
  }
  CESet(true);
  int result = ALG_OK;
  for (std::uint32_t b = 0; b < end && result == ALG_OK; ++b) {
    if (m_FlashAPI_p->SectorSelectGet(1, b + BlockIndexOffset) == 0) continue;
    if (m_FlashAPI_p->SysEvtChk() != 0) return ALG_STOPPED;
    std::uint32_t phys[4] = {0, 0, 0, 0};
    std::uint32_t die_blocks[4];
    std::uint32_t dies[4];
    BlockNumTranslate(b, phys, die_blocks, dies);
    if (disturb) {
      std::uint8_t* out = buffer;
      const std::uint32_t got = m_FlashAPI_p->ImageBufGet(b * block_bytes, &out, block_bytes);
      // An image that ends inside or before this block is filled up with the erased value, so no
      // bytes of the previous block remain. If 100000 of 131072 bytes arrive, the last 31072
      // become 0xFF.
      if (got < block_bytes) std::memset(buffer + got, 0xFF, block_bytes - got);
      // The request has to move along with the buffer, since PageDataGet is given both the block
      // number and this description of what the buffer holds.
      request.start_blk = b;
      request.buf_img_offset = b * block_bytes;
    }
    for (std::uint32_t p = 0; p < PagesPerBlock && result == ALG_OK; ++p) {
      // Asked again for each page, because a mismatch on the page before may have taken sockets
      // out.
      const std::uint8_t active = ActiveDuts();
      if (active == 0) return ALG_DEVICE_FAIL;
      std::uint8_t sockets = active;
      if (disturb) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
        std::uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
        m_bb_mgr_p->PageDataGet(b, p, mode, data, request);
        // Sockets for which the manager has no data on this page are not checked. If none is left,
        // the page is skipped before any socket state has changed, so there is nothing to restore.
        sockets = static_cast<std::uint8_t>(sockets & CheckDutlife(mode, data));
        if (sockets == 0) continue;
      }
      // A socket whose translation leaves the device takes no part, as in
      // the erase: the layout assigned it nothing there.
      for (int d = 0; d < 4; ++d) {
        if (die_blocks[d] >= m_DevBlocks) sockets = static_cast<std::uint8_t>(sockets & ~(1u << d));
      }
      if (sockets == 0) continue;
      if (sockets != active) SetDutsState(sockets);
      // The state machine path is taken only for page sizes it can handle; other pages are read by
      // the CPU even when sm is set.
      if (sm && SmPageFits(m_PageWords)) {
        result = PageBlankSM(b, die_blocks, p);
      } else if (PageRead(b, die_blocks, p) != ALG_OK) {
        result = ALG_DEVICE_FAIL;
      } else {
        // Every word against the one latched erased value.
        m_CompareMaskReg_p.Write(0xFF00);
        // Mask and compare value have to be written after PageRead, because its status poll loads
        // the same registers. Only the low byte is compared, and it must be 0xFF.
        m_NandAPI_p->m_GangCompare_p.Write(0xFF);
        const std::uint16_t flags = hw::ReadEach(m_NandAPI_p->m_GangData_p, m_PageWords);
        // Keeps just the flags of sockets that are taking part; the others may differ without
        // counting as a failure.
        const auto failed = static_cast<std::uint8_t>(flags & ActiveDuts() & 0x0F);
        if (failed != 0) {
          const int answer = MisCompareAddr(BLANK_CHECK, failed, DeviceAddrCompute(b, p), 0xFF);
          if (answer == 0 || ActiveDuts() == 0) result = ALG_DEVICE_FAIL;
        }
      }
      // Brings back the job's sockets for the next page, without those that have failed, including
      // one that failed on this page.
      if (sockets != active) SetDutsState();
    }
  }
  return result;
}



// ---------------------------------------------------------------------------
// On-die ECC

void StdNand::GetDutsValue(std::uint8_t address, std::uint8_t* values) {
  CmdWrite(kCmdGetFeatures);
  AddrWrite(address);
  // tFEAT (at most 1 us) passes before the parameters are read; a status
  // read would end the parameter output.
  m_FlashAPI_p->WaitShort(kFeatWait);
  // The mode is saved so that the per-socket read can be undone at the end; otherwise later gang
  // reads would run in the changed mode.
  const std::uint16_t mode = m_NandAPI_p->m_ModeReg_p.Read();
  m_NandAPI_p->m_ModeReg_p.Write(static_cast<std::uint16_t>(mode | kNandModeDutRead));
  // With all bits masked, the reads below are not compared with anything. They only clock out the
  // parameter bytes.
  m_CompareMaskReg_p.Write(0xFFFF);
  (void)m_NandAPI_p->m_GangData_p.Read();
  // The gang read before this loop clocks out the first parameter byte, which is then picked up
  // from each socket's own register.
  for (int d = 0; d < 4; ++d) values[d] = static_cast<std::uint8_t>(m_DutReadReg_p[d].Read() & 0xFFu);
  // The other three parameter bytes.
  for (int i = 0; i < 3; ++i) (void)m_NandAPI_p->m_GangData_p.Read();
  m_NandAPI_p->m_ModeReg_p.Write(mode);
}

// Bit d of duts asks for ECC on in socket d, a clear bit for off. The state last confirmed is kept
// in m_ChipEccState, so calling this before each block costs no bus cycles while nothing changes.
int StdNand::SetChipECC(std::uint8_t duts) {
  const std::uint8_t active = ActiveDuts();
  const auto wanted = static_cast<std::uint8_t>(duts & 0x0F);
  // Active sockets whose recorded state differs from the wanted one. With wanted 0x05, recorded
  // 0x03 and all four active, change is 0x06: socket 2 is switched on and socket 1 off.
  const auto change = static_cast<std::uint8_t>((wanted ^ m_ChipEccState) & active);
  if (change == 0) return ALG_OK;
  // A page still programming finishes (and is checked) first: SET FEATURES
  // is no command for a busy device.
  if (m_ProgPending && ProgStatusCheck() != ALG_OK) return ALG_DEVICE_FAIL;
  // Sockets switching on, then those switching off: each group gets its
  // own SET FEATURES.
  for (int on = 1; on >= 0; --on) {
    const auto group = static_cast<std::uint8_t>(change & (on != 0 ? wanted : static_cast<std::uint8_t>(~wanted)));
    if (group == 0) continue;
    // The bus is shared, so the sockets outside this group must be shut out before the command, or
    // they would take over the same setting.
    SetDutsState(group);
    CmdWrite(kCmdSetFeatures);
    AddrWrite(kFeatArrayMode);
    m_NandAPI_p->m_GangData_p.Write(on != 0 ? kFeatEccOn : 0x00);
    // SET FEATURES takes four parameter bytes; the last three are sent as zero.
    for (int i = 0; i < 3; ++i) m_NandAPI_p->m_GangData_p.Write(0x00);
    // The poll only gives the device time to finish. Its result is not used, as the value read
    // back next decides about success.
    StatusPoll(m_ReadyBitMask, static_cast<std::uint16_t>(~m_ReadyBitMask), m_read_timeout);
    std::uint8_t values[4] = {0, 0, 0, 0};
    GetDutsValue(kFeatArrayMode, values);
    std::uint8_t wrong = 0;
    for (int d = 0; d < 4; ++d) {
      if ((group & (1u << d)) == 0) continue;
      // The recorded state changes only when the value read back confirms it. A socket that did
      // not switch keeps its old bit, so a later call tries again if it is still active.
      if ((values[d] & kFeatEccOn) != (on != 0 ? kFeatEccOn : 0)) {
        wrong = static_cast<std::uint8_t>(wrong | (1u << d));
      } else {
        m_ChipEccState = static_cast<std::uint8_t>(on != 0 ? (m_ChipEccState | (1u << d))
                                                           : (m_ChipEccState & ~(1u << d)));
      }
    }
    // Restored before a failure is handled, so that the test for remaining sockets also counts the
    // good ones outside this group.
    SetDutsState(active);
    if (wrong != 0) {
      char line[80];
      std::snprintf(line, sizeof line, "On-chip ECC could not be switched %s\n", on != 0 ? "on" : "off");
      LM_Phapi::Post2EvtLog(line);
      const int answer = MisCompareAddr(HostOp(), wrong, 0, on != 0 ? kFeatEccOn : 0);
      if (answer == 0 || ActiveDuts() == 0) return ALG_DEVICE_FAIL;
    }
  }
  return ALG_OK;
}

// ---------------------------------------------------------------------------
// The OTP area: this device's record has none. A record with one needs the
// OTP support this build does not have.

namespace {

// A null record means there is no OTP area, and the caller's operation continues. The line is
// passed in so that the exception names the calling method, not this helper.
int OtpNotSupported(const NAND_OTP_Info* otp, std::uint16_t line) {
  if (otp == nullptr) return ALG_OK;
  LM_Phapi::ExceptionThrow(EXC_NOT_SUPPORTED, line, StdNand::kFile, "OTP area not supported");
  return ALG_DEVICE_FAIL;
}

}  // namespace

int StdNand::BlankCheckOTP() { return OtpNotSupported(m_OTPInfo_p, __LINE__); }
int StdNand::ProgramOTP() { return OtpNotSupported(m_OTPInfo_p, __LINE__); }
int StdNand::VerifyOTP() { return OtpNotSupported(m_OTPInfo_p, __LINE__); }
int StdNand::ReadOTP() { return OtpNotSupported(m_OTPInfo_p, __LINE__); }
