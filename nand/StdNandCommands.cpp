// The command layer of the device algorithm: chip enable, command and
// address cycles, the status poll, block addressing and socket control.
#include <cstdio>

#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "nand/NandCommands.h"
#include "nand/StdNand.h"
#include "platform/ose/ose.h"

namespace {

using namespace nand_cmd;

}  // namespace

void StdNand::CESet(bool low) { m_NandAPI_p->PinSet(m_pinCE, low ? PIN_LOW : PIN_HIGH); }

void StdNand::CmdWrite(std::uint8_t command) {
  m_NandAPI_p->SetCLE(true);
  m_NandAPI_p->m_GangData_p.Write(command);
  m_NandAPI_p->SetCLE(false);
}

void StdNand::AddrWrite(std::uint8_t address) {
  m_NandAPI_p->SetALE(true);
  m_NandAPI_p->m_GangData_p.Write(address);
  m_NandAPI_p->SetALE(false);
}

// One bit per socket in the low nibble. The mask is fetched anew on each call, so a caller that
// asks again after a failure report sees which sockets are left.
std::uint8_t StdNand::ActiveDuts() { return static_cast<std::uint8_t>(theLM_Phapi.ActiveDUTMaskGet() & 0x0Fu); }

DEV_OP_E StdNand::HostOp() {
  const std::uint32_t* word = m_FlashAPI_p != nullptr ? m_FlashAPI_p->DevOpGet() : nullptr;
  return word != nullptr ? static_cast<DEV_OP_E>(*word) : DEV_OP_NONE;
}

// Mask bits that are set are left out of the compare. Each data read returns the sockets that
// still differ, and the AND drops a socket for good once it has matched: pending 0x0F with reads
// of 0x0C and then 0x04 leaves 0x04. The result is the sockets that never matched within the
// budget.
std::uint8_t StdNand::StatusPoll(std::uint16_t data, std::uint16_t mask, std::uint32_t budget) {
  CmdWrite(kCmdReadStatus);
  m_CompareMaskReg_p.Write(mask);
  m_NandAPI_p->m_GangCompare_p.Write(data);
  std::uint8_t pending = ActiveDuts();
  // At least one look, however small the budget.
  for (std::uint32_t i = 0; pending != 0 && (i == 0 || i < budget); ++i) {
    pending = static_cast<std::uint8_t>(pending & m_NandAPI_p->m_GangData_p.Read());
  }
  return pending;
}

// ALG_OK does not mean that every socket became ready. Stuck sockets are reported and taken out,
// and the job goes on with the others unless the host answers 0 or no socket is left.
int StdNand::BusyWait(std::uint32_t budget, DEV_OP_E op, std::uint32_t address) {
  const std::uint8_t stuck =
      StatusPoll(m_ReadyBitMask, static_cast<std::uint16_t>(~m_ReadyBitMask), budget);
  if (stuck == 0) return ALG_OK;
  const int answer = MisCompareAddr(op, stuck, address, m_ReadyBitMask);
  return (answer == 0 || ActiveDuts() == 0) ? ALG_ADDRESS_FAIL : ALG_OK;
}

// Leaves chip enable low, so commands can follow directly. A timeout is handled as in BusyWait,
// but gives ALG_DEVICE_FAIL.
int StdNand::ResetDevice() {
  CESet(true);
  CmdWrite(kCmdReset);
  const std::uint8_t stuck =
      StatusPoll(m_ReadyBitMask, static_cast<std::uint16_t>(~m_ReadyBitMask), m_reset_timeout);
  if (stuck == 0) return ALG_OK;
  const int answer = MisCompareAddr(HostOp(), stuck, 0, m_ReadyBitMask);
  return (answer == 0 || ActiveDuts() == 0) ? ALG_DEVICE_FAIL : ALG_OK;
}

// This device has one die.
int StdNand::ResetDie(std::uint32_t die) {
  (void)die;
  return ResetDevice();
}

int StdNand::BlkAddSet(std::uint8_t command, bool wait, std::uint32_t logicalBlock, const std::uint32_t* physBlocks,
                       std::uint32_t page, std::uint32_t timeout, std::uint32_t column) {
  (void)logicalBlock;
  if (m_AleStyle != 3) {
    char msg[80];
    std::snprintf(msg, sizeof msg, "Unsupported address style %u", static_cast<unsigned>(m_AleStyle));
    LM_Phapi::ExceptionThrow(EXC_CONFIG, __LINE__, kFile, msg);
    return ALG_ADDRESS_FAIL;
  }
  // The reset has its own command and status poll, so it must be finished before this command and
  // its address cycles begin.
  const bool reset_first = (command == kCmdProgram && m_bResetBeforeProg) ||
                           ((command == kCmdRead || command == kCmdReadConfirm) && m_bResetBeforeRead);
  if (reset_first && ResetDevice() != ALG_OK) return ALG_ADDRESS_FAIL;

  // Taken after the reset, which may have dropped sockets.
  const std::uint8_t active = ActiveDuts();
  std::uint32_t rows[4] = {0, 0, 0, 0};
  bool same = true;
  int first = -1;
  for (int d = 0; d < 4; ++d) {
    if ((active & (1u << d)) == 0) continue;
    if (physBlocks[d] >= m_DevBlocks) {
      // No address past the device ever reaches a socket taking part.
      LM_Phapi::ExceptionThrow(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
      return ALG_ADDRESS_FAIL;
    }
    // The row counts pages from the start of the device. With 64 pages per block, block 5 page 3
    // is row 323 (0x143), sent low byte first as 0x43, 0x01, 0x00.
    rows[d] = physBlocks[d] * PagesPerBlock + page;
    if (first < 0) {
      first = d;
    } else if (rows[d] != rows[first]) {
      same = false;
    }
  }
  // With no active socket the call fails before any bus cycle.
  if (first < 0) return ALG_ADDRESS_FAIL;

  CmdWrite(command);
  AddrWrite(static_cast<std::uint8_t>(column & 0xFFu));
  AddrWrite(static_cast<std::uint8_t>((column >> 8) & 0xFFu));
  for (int cycle = 0; cycle < 3; ++cycle) {
    const int shift = 8 * cycle;
    if (same) {
      AddrWrite(static_cast<std::uint8_t>((rows[first] >> shift) & 0xFFu));
    } else {
      // Sockets on different rows get their own byte in the same address cycle. Inactive sockets
      // keep row 0 and have no say in whether the rows count as equal.
      std::uint16_t values[4];
      for (int d = 0; d < 4; ++d) values[d] = static_cast<std::uint16_t>((rows[d] >> shift) & 0xFFu);
      m_NandAPI_p->AddrWriteSet(values);
    }
  }
  // Without wait the device is left after its address cycles, and the caller must send the next
  // command. A timeout is reported with the block of the first active socket.
  if (wait && BusyWait(timeout, static_cast<DEV_OP_E>(HostOp()), DeviceAddrCompute(physBlocks[first], page)) != 0) {
    return ALG_ADDRESS_FAIL;
  }
  return ALG_OK;
}

// Records a failure with the frame and the host, moves the sockets to state 4 and adds them to
// m_FailedDuts, which keeps both SetDutsState versions from enabling them again. Without a host
// interface the answer stays 0, which callers take as the order to give up.
int StdNand::MisCompareAddr(DEV_OP_E op, std::uint8_t dutMask, std::uint32_t address, std::uint16_t expected) {
  const auto mask = static_cast<std::uint8_t>(dutMask & 0x0Fu);
  theLM_Phapi.SocketFailStatusSet(op, mask, address);
  int answer = 0;
  if (m_FlashAPI_p != nullptr) answer = m_FlashAPI_p->MisCompareReport(op, mask, address, expected);
  for (int d = 0; d < 4; ++d) {
    if ((mask & (1u << d)) == 0) continue;
    if (m_FlashAPI_p != nullptr) m_FlashAPI_p->DutStateSet(4, d);
  }
  m_FailedDuts = static_cast<std::uint8_t>(m_FailedDuts | mask);
  return answer;
}

int StdNand::MisCompare(DEV_OP_E op, std::uint8_t dutMask, std::uint32_t block, std::uint32_t page) {
  return MisCompareAddr(op, dutMask, DeviceAddrCompute(block, page), 0);
}

// Puts the job's sockets back to state 1, leaving out those with a recorded failure.
void StdNand::SetDutsState() {
  if (m_FlashAPI_p == nullptr) return;
  for (int d = 0; d < 4; ++d) {
    const auto bit = static_cast<std::uint8_t>(1u << d);
    if ((m_JobDuts & bit) != 0 && (m_FailedDuts & bit) == 0) m_FlashAPI_p->DutStateSet(1, d);
  }
}
