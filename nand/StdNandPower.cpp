// Power-up, the ID check and power-down of the device algorithm.
#include <cstdio>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "nand/NandCommands.h"
#include "nand/StdNand.h"
#include "platform/ose/ose.h"

namespace {

using namespace nand_cmd;

// READ ID attempts before a socket counts as not matching.
constexpr int kIdAttempts = 256;

}  // namespace

int StdNand::SetUpPrePowerUp() {
  m_NewDevFlags = 0xFF;
  // Fresh devices: on-die ECC off, no program status outstanding.
  m_ChipEccState = 0;
  m_ProgPending = false;
  if (m_NandAPI_p != nullptr && m_NandAPI_p->SpeedUpInstalled()) {
    // The defaults put the pin configuration back as well.
    m_NandAPI_p->SetFPGADefaults();
    m_NandAPI_p->SM_InitNandParameters(&m_NandApiParms);
  }
  return ALG_OK;
}

int StdNand::PowerUp() {
  if (m_NandAPI_p == nullptr || m_bb_mgr_p == nullptr) {
    LM_Phapi::ExceptionThrow(EXC_RUNTIME, __LINE__, kFile, "Initialization failed");
    return ALG_DEVICE_FAIL;
  }
  if (SetUpPrePowerUp() != ALG_OK) return ALG_DEVICE_FAIL;
  if (MoxAlgorithm::PowerUp() != ALG_OK) return ALG_DEVICE_FAIL;
  return SetUpPostPowerUp() == ALG_OK ? ALG_OK : ALG_DEVICE_FAIL;
}

int StdNand::SetUpPostPowerUp() {
  if (m_FlashAPI_p == nullptr || m_NandAPI_p == nullptr || m_bb_mgr_p == nullptr) {
    LM_Phapi::ExceptionThrow(EXC_RUNTIME, __LINE__, kFile, "Initialization failed");
    return ALG_DEVICE_FAIL;
  }
  m_JobDuts = ActiveDuts();
  m_FailedDuts = 0;
  m_FlashAPI_p->SignalsEnable(true);
  if (ResetDevice() != ALG_OK) return ALG_DEVICE_FAIL;
  if (!m_bSafetyIDCheckOff && IDCheckLoop() != ALG_OK) return ALG_DEVICE_FAIL;
  if (BadBlockMemUpdate() != ALG_OK) return ALG_DEVICE_FAIL;
  if (ReportBadBlocksToScheme() != ALG_OK) return ALG_DEVICE_FAIL;
  PreProgVeriBlocksFlagRestore();
  return ImageBlocksProgrammedCheck();
}

int StdNand::IDCheckLoop() {
  // Byte 0 the maker, byte 1 the device, byte 1 + i extra ID i.
  std::uint16_t expected[12];
  std::uint32_t bytes = 2 + m_ExtraIDCount;
  expected[0] = m_DevParms_p != nullptr ? m_DevParms_p->MakerID : 0;
  expected[1] = m_DevParms_p != nullptr ? m_DevParms_p->DeviceID : 0;
  for (std::uint32_t i = 1; i <= m_ExtraIDCount; ++i) expected[1 + i] = m_ExtraID[i - 1];

  std::uint8_t pending = ActiveDuts();
  std::uint8_t first_bad[4] = {0, 0, 0, 0};  // per DUT: the first differing byte of the last attempt
  for (int attempt = 0; attempt < kIdAttempts && pending != 0; ++attempt) {
    CESet(true);
    CmdWrite(kCmdReadId);
    AddrWrite(0x00);
    std::uint8_t differ = 0;
    for (std::uint32_t j = 0; j < bytes; ++j) {
      const bool compared = expected[j] != 0xFFFF;
      m_CompareMaskReg_p.Write(compared ? m_IDCompMask : 0xFFFF);
      m_NandAPI_p->m_GangCompare_p.Write(compared ? expected[j] : 0);
      const auto flags = static_cast<std::uint8_t>(m_NandAPI_p->m_GangData_p.Read() & pending & 0x0F);
      for (int d = 0; d < 4; ++d) {
        if ((flags & (1u << d)) != 0 && (differ & (1u << d)) == 0) first_bad[d] = static_cast<std::uint8_t>(j);
      }
      differ = static_cast<std::uint8_t>(differ | flags);
    }
    pending = differ;
  }
  if (pending == 0) return ALG_OK;
  // One report per expected byte, for the sockets that first differed there.
  int answer = 1;
  for (std::uint32_t j = 0; j < bytes; ++j) {
    std::uint8_t mask = 0;
    for (int d = 0; d < 4; ++d) {
      if ((pending & (1u << d)) != 0 && first_bad[d] == j) mask = static_cast<std::uint8_t>(mask | (1u << d));
    }
    if (mask != 0) answer = MisCompareAddr(HostOp(), mask, 0, expected[j]);
  }
  return (answer == 0 || ActiveDuts() == 0) ? ALG_DEVICE_FAIL : ALG_OK;
}

int StdNand::IDCheck() {
  if (m_NandAPI_p == nullptr) {
    LM_Phapi::ExceptionThrow(EXC_RUNTIME, __LINE__, kFile, "Initialization failed");
    return ALG_DEVICE_FAIL;
  }
  if (ResetDevice() != ALG_OK) return ALG_DEVICE_FAIL;
  return IDCheckLoop() == ALG_OK ? ALG_OK : ALG_DEVICE_FAIL;
}

int StdNand::PowerDown() {
  if (m_bUsedSB && m_NandAPI_p != nullptr) {
    m_NandAPI_p->SB_Reset();
    m_bUsedSB = false;
  }
  if (m_FlashAPI_p != nullptr) m_FlashAPI_p->SignalsEnable(false);
  if (m_bb_mgr_p != nullptr) m_bb_mgr_p->CleanUpGetBlocksToMarkBad(&m_MarkBadCount, &m_MarkBadBlocks_p);
  if (m_PrimaryBadBlockInfo_p != nullptr && m_ScanInfoCopy_p != nullptr) {
    char line[96];
    for (std::uint32_t b = 0; b < m_DevBlocks; ++b) {
      if (m_PrimaryBadBlockInfo_p[b] == m_ScanInfoCopy_p[b]) continue;
      std::snprintf(line, sizeof line, "Inconsistent Bad Block Info: Block %d was 0x%X, now it's 0x%X\n",
                    static_cast<int>(b), static_cast<unsigned>(m_ScanInfoCopy_p[b]),
                    static_cast<unsigned>(m_PrimaryBadBlockInfo_p[b]));
      LM_Phapi::Post2EvtLog(line);
    }
  }
  return MoxAlgorithm::PowerDown();
}

int StdNand::PreProgVeriBlocksFlagRestore() {
  if (m_bb_mgr_p == nullptr) return 0;
  const int count = m_bb_mgr_p->GetNumBlocksPreProg();
  if (count <= 0) return count;
  // The answer may have grown since Initialize sized the flags.
  const std::uint32_t needed = static_cast<std::uint32_t>(count) + 5;
  if (needed > m_PreProgFlagsSize && m_FlashAPI_p != nullptr) {
    auto* grown = static_cast<std::uint8_t*>(m_FlashAPI_p->MemAlloc(needed));
    if (grown == nullptr) {
      LM_Phapi::ExceptionThrow(EXC_RUNTIME, __LINE__, kFile, "No enough memory m_PreProgFlags_p");
      return count;
    }
    std::memset(grown, 0, needed);
    if (m_PreProgFlags_p != nullptr) {
      std::memcpy(grown, m_PreProgFlags_p, m_PreProgFlagsSize);
      m_FlashAPI_p->MemFree(m_PreProgFlags_p);
    }
    m_PreProgFlags_p = grown;
    m_PreProgFlagsSize = needed;
  }
  bool restored = false;
  for (int i = 0; i < count && static_cast<std::uint32_t>(i) < m_PreProgFlagsSize; ++i) {
    std::uint32_t blocks[4] = {0, 0, 0, 0};
    const int j = m_bb_mgr_p->GetPreProgBlock(i, blocks);
    if (j < 0 || static_cast<std::uint32_t>(j) >= ImageBlocks || m_PreProgFlags_p[i] == 0) continue;
    m_FlashAPI_p->SectorSelectSet(1, static_cast<std::uint32_t>(j) + BlockIndexOffset, 1);
    m_PreProgFlags_p[i] = 0;
    restored = true;
  }
  // The host plans its ranges with the published selection.
  if (restored) m_FlashAPI_p->SectorSelectUpdate();
  return count;
}
