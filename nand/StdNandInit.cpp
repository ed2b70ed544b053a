// StdNand::Initialize: the bus object, the device-level settings, the
// bad-block scheme and the decision on the streamed path, once per job
// before power-up. Each step is a function of its own, in the order the
// job needs them.
#include <cstdio>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "nand/StdNand.h"
#include "platform/ose/ose.h"

bool bDisable_SB = false;

namespace {

constexpr const char* kBuildTime = __DATE__ " " __TIME__;
// Wait states the page state machine runs the bus with.
constexpr std::uint32_t kSmWaitStates = 3;
// Address style 3: two column and three row cycles.
constexpr std::uint32_t kAleStyleFiveCycles = 3;

// Raise lines of this source, as the host reports them.
constexpr std::uint16_t kLineAddressStyle = 31;
constexpr std::uint16_t kLinePrimaryInfo = 72;
constexpr std::uint16_t kLineSecondaryInfo = 78;
constexpr std::uint16_t kLineScanInfoCopy = 83;
constexpr std::uint16_t kLineBusObject = 94;
constexpr std::uint16_t kLineMarkOffset = 174;
constexpr std::uint16_t kLineNotInitialized = 182;
constexpr std::uint16_t kLineErrorBits = 196;
constexpr std::uint16_t kLineFill00 = 214;
constexpr std::uint16_t kLineVerifyAfter = 236;
constexpr std::uint16_t kLineVerifyLevel = 253;
constexpr std::uint16_t kLineBlankPage = 258;
constexpr std::uint16_t kLinePageFreeStatus = 273;
constexpr std::uint16_t kLineLastFreeSpace = 278;
constexpr std::uint16_t kLineMarkStyle = 297;
constexpr std::uint16_t kLineDieInfo = 303;
constexpr std::uint16_t kLinePreProgFlags = 327;

void Log(const char* text) { LM_Phapi::Post2EvtLog(text); }

bool Setting(FlashProgAPI* api, const char* key, std::uint32_t* out) {
  return api != nullptr && api->SFValueGet(key, out) != 0;
}

std::uint8_t* HostAlloc(FlashProgAPI* api, std::uint32_t bytes) {
  return api != nullptr ? static_cast<std::uint8_t*>(api->MemAlloc(bytes)) : nullptr;
}

int Raise(std::uint32_t code, std::uint16_t at, const char* msg) {
  LM_Phapi::ExceptionThrow(code, at, StdNand::kFile, msg);
  return ALG_DEVICE_FAIL;
}

}  // namespace

void StdNand::InitAPIParams() {
  if (m_AleStyle != kAleStyleFiveCycles) {
    char msg[80];
    std::snprintf(msg, sizeof msg, "Unsupported address style %u", static_cast<unsigned>(m_AleStyle));
    LM_Phapi::ExceptionThrow(EXC_CONFIG, kLineAddressStyle, kFile, msg);
    return;
  }
  m_NandApiParms = NAND_API_PARMS{};
  m_NandApiParms.PageSize = m_PageBytes & 0xFFFFu;
  m_NandApiParms.NumAddrBytes = 5;
  m_NandApiParms.BusWidth = m_DataWidth;
  m_NandApiParms.WaitStates = kSmWaitStates;
  m_NandApiParms.TwoByteReadCmd = m_DevParms_p != nullptr && (m_DevParms_p->DevFlags & 0x11u) != 0;
  m_NandApiParms.uSdelayBusyPoll = m_uSdelayBusyPoll;
}

std::uint8_t StdNand::QueryExpOnChipECCState(std::uint32_t block) {
  if (m_bb_mgr_p == nullptr) return 0;
  return static_cast<std::uint8_t>(m_bb_mgr_p->QueryExpOnChipECCState(static_cast<int>(block)) & 0x0F);
}

int StdNand::Initialize() {
  dbgprintf("*******StdNand was built at %s*******************\n", kBuildTime);
  for (int (StdNand::*step)() : {&StdNand::InitBadBlockInfo, &StdNand::InitBusObject, &StdNand::InitMarkSettings,
                                 &StdNand::InitBusTiming, &StdNand::InitScheme, &StdNand::InitJobSettings,
                                 &StdNand::InitStatusReads, &StdNand::InitVerifySettings,
                                 &StdNand::InitPageBuffers, &StdNand::InitMarkStyle, &StdNand::InitDies,
                                 &StdNand::InitPreProgFlags, &StdNand::InitSafetySettings,
                                 &StdNand::InitStreamedPath, &StdNand::InitExtraIDs}) {
    if (const int result = (this->*step)(); result != ALG_OK) return result;
  }
  return ALG_OK;
}

// The three per-block tables of the scan, allocated once and cleared on
// every job.
int StdNand::InitBadBlockInfo() {
  FlashProgAPI* api = m_FlashAPI_p;
  if (m_PrimaryBadBlockInfo_p == nullptr) {
    m_PrimaryBadBlockInfo_p = HostAlloc(api, m_DevBlocks);
    if (m_PrimaryBadBlockInfo_p == nullptr) {
      return Raise(EXC_RUNTIME, kLinePrimaryInfo, "No enough memory m_PrimaryBadBlockInfo_p");
    }
  }
  if (m_SecondaryBadBlockInfo_p == nullptr) {
    m_SecondaryBadBlockInfo_p = HostAlloc(api, m_DevBlocks);
    if (m_SecondaryBadBlockInfo_p == nullptr) {
      return Raise(EXC_RUNTIME, kLineSecondaryInfo, "No enough memory m_SecondaryBadBlockInfo_p");
    }
  }
  if (m_ScanInfoCopy_p == nullptr) {
    m_ScanInfoCopy_p = HostAlloc(api, m_DevBlocks);
    if (m_ScanInfoCopy_p == nullptr) return Raise(EXC_RUNTIME, kLineScanInfoCopy, "No enough memory m_ScanInfoCopy_p");
  }
  std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
  std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
  std::memset(m_ScanInfoCopy_p, 0, m_DevBlocks);
  return ALG_OK;
}

// The frame's part, the compare mask register and the bus object.
int StdNand::InitBusObject() {
  FlashProgAPI* api = m_FlashAPI_p;
  MoxAlgorithm::Initialize();
  if (api != nullptr) m_CompareMaskReg_p = hw::Reg16(api->CompareMaskRegGet());
  if (m_NandAPI_p == nullptr) m_NandAPI_p = NANDHardwareAPI::CreateObj();
  if (m_NandAPI_p == nullptr || m_NandAPI_p->Initialize(api, m_bLegacyAdapterMode) != 0) {
    return Raise(EXC_CONFIG, kLineBusObject, "NandAPI initialize failed");
  }
  return ALG_OK;
}

// The bad-block limit, the mark's position and mask (and, for small pages
// on a 16-bit bus, the mark table that follows from them).
int StdNand::InitMarkSettings() {
  FlashProgAPI* api = m_FlashAPI_p;
  std::uint32_t value = 0;
  if (Setting(api, "BB: max allowed", &value) && value < m_DevBlocks) m_BlkBadMax = value;
  // 32 entries and the end entry after them; the readers stop at the end
  // entry or the spare's words, whichever comes first.
  for (std::uint32_t i = 0; i < kSmallPageMarkEntries; ++i) m_SmallPageMarkTable[i] = 0;
  m_SmallPageMarkTable[kSmallPageMarkEntries] = 15;
  const bool small_page16 = m_DataWidth == 16 && PageMainWords < 1024;
  if (Setting(api, "BB: mark position", &value) && value < PageSpareWords) {
    m_BadBlkmarkOffset = value;
    if (small_page16 && value < kSmallPageMarkEntries) m_SmallPageMarkTable[value] = 2;
  }
  m_BBMarkCompMask = m_IDCompMask;
  if (Setting(api, "BB: mark mask", &value) && value != 0xFFFF && m_DataWidth > 8 && !m_bUse8BitBadBlockMarking) {
    m_BBMarkCompMask = static_cast<std::uint16_t>(value);
    if (small_page16) {
      const std::uint16_t mask = m_BBMarkCompMask;
      for (std::uint32_t i = 0; i < kSmallPageMarkEntries; ++i) {
        std::uint16_t& e = m_SmallPageMarkTable[i];
        const bool writes = e == 2 || e == 4 || e == 6;
        const bool reads = e == 1 || e == 3 || e == 5;
        if (!writes && !reads) continue;
        if (mask == 0) {
          e = writes ? 2 : 1;
        } else if (mask == 0xFF00) {
          e = writes ? 4 : 3;
        } else if (mask == 0x00FF) {
          e = writes ? 6 : 5;
        }
      }
    }
  }
  dbgprintf("m_BlkBadMax = #%d, m_BadBlkmarkOffset = #%d, m_BBMarkCompMask = 0x%X\n", static_cast<int>(m_BlkBadMax),
            static_cast<int>(m_BadBlkmarkOffset), static_cast<unsigned>(m_BBMarkCompMask));
  return ALG_OK;
}

// The busy-poll delay, the state machine's parameters and the pins.
int StdNand::InitBusTiming() {
  const std::uint32_t timing = m_DevParms_p != nullptr ? m_DevParms_p->TimingFlags : 0;
  const std::uint32_t n = (timing >> 8) & 0xFu;
  m_uSdelayBusyPoll = 50u * ((1u << n) - 1u);
  dbgprintf("m_uSdelayBusyPoll = #%d(uS)\n", static_cast<int>(m_uSdelayBusyPoll));
  if (m_NandAPI_p->SpeedUpInstalled()) {
    InitAPIParams();
    m_NandAPI_p->SetFPGADefaults();
    m_NandAPI_p->SM_InitNandParameters(&m_NandApiParms);
  }
  m_NandAPI_p->InitPins(m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE);
  return ALG_OK;
}

// The bad-block scheme the job names, built once; its mark offset must lie
// inside the spare area the scan reads.
int StdNand::InitScheme() {
  BadBlockMgr::GetAllBBSchemes();
  if (m_bb_mgr_p == nullptr) {
    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blocks = m_DevBlocks;
    p.img_blocks = ImageBlocks;
    p.blk_pages = PagesPerBlock;
    p.blk_bad_max = m_BlkBadMax;
    p.page_size = PageMainWords;
    p.spare_size = PageSpareWords;
    p.flashapi_p = m_FlashAPI_p;
    p.bus_bits = m_DevParms_p != nullptr ? m_DevParms_p->DataWidth : m_DataWidth;
    p.die_avail_start = static_cast<std::uint32_t>(m_DieAvailStart);
    p.die_img_start = static_cast<std::uint32_t>(m_DieImageStart);
    p.die_avail_end = static_cast<std::uint32_t>(m_DieAvailEnd);
    p.die_img_end = static_cast<std::uint32_t>(m_DieImageEnd);
    p.dev_avail_size = static_cast<std::uint32_t>(m_DevAvailSize);
    m_bb_mgr_p = BadBlockMgr::Construct(&p, SchemeOptionName);
    if (m_bb_mgr_p != nullptr) {
      const std::uint32_t offset = m_bb_mgr_p->GetBadBlockMarkOffset() & 0xFFu;
      if (offset != 0) m_BadBlkmarkOffset = offset;
      // The scan reads the mark inside the spare area; an offset past it
      // would read beyond the page.
      if (m_BadBlkmarkOffset >= PageSpareWords) {
        char line[160];
        std::snprintf(line, sizeof line, "Bad block mark offset %u is outside the spare area (%u words)",
                      static_cast<unsigned>(m_BadBlkmarkOffset), static_cast<unsigned>(PageSpareWords));
        Log(line);
        return Raise(EXC_CONFIG, kLineMarkOffset, "Bad block mark offset out of range");
      }
      m_bb_mgr_p->Initialize();
      m_bb_mgr_p->NewImageDataNotify();
      m_bInitialized = true;
    }
  }
  if (!m_bInitialized) return Raise(EXC_RUNTIME, kLineNotInitialized, "Initialization failed");
  return ALG_OK;
}

// The image marks check, the error bits a page may have, the OTP blank
// check, the bad block handling type and the zero fill of initial bad
// blocks.
int StdNand::InitJobSettings() {
  FlashProgAPI* api = m_FlashAPI_p;
  std::uint32_t value = 0;
  if (api != nullptr) (void)api->SysInfoStrGet(19);
  m_bCheckBBMarkInImage = true;
  if (Setting(api, "Check BB Marker In DataFile", &value) && value == 0) m_bCheckBBMarkInImage = false;
  m_ErrBitsAllowed = 0;
  m_ErrBitsAllowedPage = 0;
  if (Setting(api, "Error bits allowed in one page", &value)) {
    m_ErrBitsAllowed = value;
    m_ErrBitsAllowedPage = value;
    char line[160];
    std::snprintf(line, sizeof line, "Error bits allowed in one page=%d", static_cast<int>(value));
    Log(line);
    if (value > 16) return Raise(EXC_RUNTIME, kLineErrorBits, "Error bits allowed in one page exceeds maximum of 16");
  }
  value = 0;
  if (Setting(api, "Force OTP Blank Check", &value)) {
    m_bForceOTPBlankCheck = value != 0;
    if (m_bForceOTPBlankCheck) dbgprintf("Force OTP Blank Check Enabled \n");
  }
  m_BBHandlingType = 1;
  if (Setting(api, "Bad block handling type", &value)) m_BBHandlingType = value;
  if (m_BBHandlingType == 0) {
    dbgprintf("Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n");
  }
  value = 0;
  if (Setting(api, "Fill00 to Initial BB", &value) && value != 0) {
    if (api->JobTypeGet() != 1) {
      return Raise(EXC_RUNTIME, kLineFill00, "\"Fill00 to Initial BB\" can only be used in Program Job");
    }
    m_bFill00InitialBB = true;
    dbgprintf("For intial bad blocks, Fill main area of the pages which exist BB mark to 0x00\n");
  }
  return ALG_OK;
}

// The sockets' read registers and the status bit that means ready.
int StdNand::InitStatusReads() {
  FlashProgAPI* api = m_FlashAPI_p;
  const std::uint32_t alg_flags = m_DevParms_p != nullptr ? m_DevParms_p->AlgFlags : 0;
  for (int d = 0; d < 4; ++d) {
    m_DutReadReg_p[d] = hw::Reg16(api != nullptr ? api->HWRegGet(13 + d) : 0);
  }
  m_ReadyBitMask = 0x40;
  if ((alg_flags & (1u << 23)) != 0) {
    m_ReadyBitMask = static_cast<std::uint16_t>(1u << ((alg_flags >> 20) & 0x7u));
    dbgprintf("Ready Bit status is 0x%X\n", static_cast<unsigned>(m_ReadyBitMask));
  }
  return ALG_OK;
}

// Verify after programming, and which pages a verify reads.
int StdNand::InitVerifySettings() {
  FlashProgAPI* api = m_FlashAPI_p;
  std::uint32_t value = 0;
  char line[160];
  const char* const verify_key = "Verify After Programming";
  if (Setting(api, verify_key, &value)) {
    std::snprintf(line, sizeof line, "%s=%d", verify_key, static_cast<int>(value));
    Log(line);
    if (value > 1) {
      std::snprintf(line, sizeof line, "Unexpected setting for %s", verify_key);
      return Raise(EXC_RUNTIME, kLineVerifyAfter, line);
    }
    m_bVerifyAfterProg = value == 1;
  }
  const char* const level_key = "Verify Level";
  m_VerifyPageStep = 1;
  if (Setting(api, level_key, &value)) {
    std::snprintf(line, sizeof line, "%s=%d", level_key, static_cast<int>(value));
    Log(line);
    switch (value) {
      case 10: m_VerifyPageStep = 10; break;
      case 25: m_VerifyPageStep = 4; break;
      case 50: m_VerifyPageStep = 2; break;
      case 100: m_VerifyPageStep = 1; break;
      default:
        std::snprintf(line, sizeof line, "Unexpected setting for %s", level_key);
        return Raise(EXC_RUNTIME, kLineVerifyLevel, line);
    }
  }
  return ALG_OK;
}

// The blank page, and the free-page tables when free pages are skipped.
// Allocated once, filled on every job.
int StdNand::InitPageBuffers() {
  FlashProgAPI* api = m_FlashAPI_p;
  std::uint32_t value = 0;
  if (m_BlankPage_p == nullptr) m_BlankPage_p = HostAlloc(api, m_PageBytes);
  if (m_BlankPage_p == nullptr) return Raise(EXC_RUNTIME, kLineBlankPage, "No enough memory m_BlankPage_p");
  std::memset(m_BlankPage_p, 0xFF, m_PageBytes);
  m_bSkipFreePages = Setting(api, "Skip Free Pages", &value) && value != 0;
  if (m_bSkipFreePages) dbgprintf("Within a block, Free Pages which is filled with all 0xFF will skip programming\n");
  value = 0;
  m_bSkipLastFreeSpace = Setting(api, "Skip Last Free Space", &value) && value != 0;
  if (m_bSkipLastFreeSpace) {
    dbgprintf("Within a block, The last Free spaces which all pages are filled with all 0xFF will skip programming\n");
  }
  if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
    const std::uint32_t bitmap_bytes = ImageBlocks * PagesPerBlock / 8;
    if (m_pPageFreeStatus == nullptr) {
      m_pPageFreeStatus = HostAlloc(api, bitmap_bytes);
      if (m_pPageFreeStatus == nullptr) {
        return Raise(EXC_RUNTIME, kLinePageFreeStatus, "No enough space for m_pPageFreeStatus");
      }
    }
    if (m_pBlockLastFreeSpaceBgnPage == nullptr) {
      m_pBlockLastFreeSpaceBgnPage = reinterpret_cast<std::uint16_t*>(HostAlloc(api, ImageBlocks * 2));
      if (m_pBlockLastFreeSpaceBgnPage == nullptr) {
        return Raise(EXC_RUNTIME, kLineLastFreeSpace, "No enough space for m_pBlockLastFreeSpaceBgnPage");
      }
    }
    std::memset(m_pPageFreeStatus, 0, bitmap_bytes);
    s_FreeCheckBlock = 0;
    std::memset(m_pBlockLastFreeSpaceBgnPage, 0xFF, ImageBlocks * 2);
  }
  return ALG_OK;
}

// With bad block detection set, the scheme's own mark style.
int StdNand::InitMarkStyle() {
  std::uint32_t value = 0;
  m_BBMarkStyle = BBMARK_DEFAULT;
  m_BBDetection = 0;
  if (Setting(m_FlashAPI_p, "bad block detection", &value)) m_BBDetection = value;
  if (m_BBDetection != 0) {
    m_BBMarkStyle = static_cast<std::uint32_t>(m_bb_mgr_p->BB_QueryStyle());
    Log("WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!\n");
    Log("Please NOT put on programmed chips and blank chips together!\n");
    switch (m_BBMarkStyle) {
      case BBMARK_DEFAULT: Log("BBM Use BBMARK_DEFAULT BB mark style\n"); break;
      case BBMARK_PAGECHECK: Log("BBM Use BBMARK_PAGECHECK BB mark style\n"); break;
      case BBMARK_TABLE: Log("BBM Use BBMARK_TABLE BB mark style\n"); break;
      default: return Raise(EXC_RUNTIME, kLineMarkStyle, "Error: Unknown BB MARK STYLE");
    }
  }
  return ALG_OK;
}

// The dies: one default die unless the device lists its dies.
int StdNand::InitDies() {
  const DEVPARMS* parms = m_DevParms_p;
  const std::uint32_t alg_flags = parms != nullptr ? parms->AlgFlags : 0;
  m_DieCount = ((alg_flags >> 8) & 0xFu) + 1;
  if (m_DieInfo_p == nullptr) {
    if (m_DieCount > 1) return Raise(EXC_RUNTIME, kLineDieInfo, "Error: No die info while die numbers > 1");
    m_DefaultDie.id = parms != nullptr ? parms->DeviceID : 0;
    m_DefaultDie.ce = m_pinCE;
    m_DefaultDie.first = 0;
    m_DefaultDie.last = m_DevBlocks - 1;
  }
  dbgprintf("bad block detection is #%d\n", static_cast<int>(m_BBDetection));
  dbgprintf("StdNand::Initialize DieNumber = #%d\n", static_cast<int>(m_DieCount));
  if ((alg_flags & (1u << 12)) != 0) dbgprintf("SUBTRACT_STARTBLK for die block translate = true\n");
  if ((alg_flags & (1u << 2)) != 0) dbgprintf("Force VekII to use std mode\n");
  if (m_PageBytes % 4 != 0) dbgprintf("Warnning, pagesize = #%dB not 4bytes aligned!\n", static_cast<int>(m_PageBytes));
  if (m_bb_mgr_p->BBMDisturbBlankCheck()) {
    dbgprintf("BBMDisturbBlankCheck return true, Please note it might not work properly while multi-die supportted!\n");
  }
  return ALG_OK;
}

// The flags of the blocks the scheme wants programmed first.
int StdNand::InitPreProgFlags() {
  FlashProgAPI* api = m_FlashAPI_p;
  const int preprog = m_bb_mgr_p->GetNumBlocksPreProg();
  if (preprog > 0) {
    if (m_PreProgFlags_p != nullptr && api != nullptr) api->MemFree(m_PreProgFlags_p);
    m_PreProgFlags_p = nullptr;
    m_PreProgFlagsSize = 0;
    const std::uint32_t bytes = static_cast<std::uint32_t>(preprog) + 5;
    m_PreProgFlags_p = HostAlloc(api, bytes);
    if (m_PreProgFlags_p == nullptr) return Raise(EXC_RUNTIME, kLinePreProgFlags, "No enough memory m_PreProgFlags_p");
    m_PreProgFlagsSize = bytes;
    std::memset(m_PreProgFlags_p, 0, bytes);
    dbgprintf("#%d blocks needs to be pre-programmed!\n", preprog);
  }
  return ALG_OK;
}

// The address form of error reports, the safety ID check and the
// hardware ECC.
int StdNand::InitSafetySettings() {
  FlashProgAPI* api = m_FlashAPI_p;
  std::uint32_t value = 0;
  Log("While an addressed error report, The address is formatted as:\n");
  Log("BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n");
  if (Setting(api, "forcely close safety ID check", &value) && value != 0) {
    m_bSafetyIDCheckOff = true;
    Log("safety ID check(what is designed to make sure the chip is properly working while detect BB) had been "
        "forcely closed, NOT recommend!\n");
  }
  value = 0;
  m_bHardwareECC = Setting(api, "Hardware ECC", &value) && value == 1;
  return ALG_OK;
}

// Whether the streamed path may be used. Every cause is looked at and each
// one that applies is logged.
int StdNand::InitStreamedPath() {
  FlashProgAPI* api = m_FlashAPI_p;
  std::uint32_t value = 0;
  bDisable_SB = false;
  if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
    bDisable_SB = true;
    Log("Disable SB as Skip Free Pages enabled.\n");
  }
  const std::uint32_t prog_blocks = m_bb_mgr_p->NumBlocksProgGet();
  for (std::uint32_t b = 0; b < prog_blocks && api != nullptr; ++b) {
    if (api->SectorSelectGet(1, b + BlockIndexOffset) != 0 && QueryExpOnChipECCState(b) != 0) {
      bDisable_SB = true;
      Log("Disable SB as On-Chip ECC enabled.\n");
      break;
    }
  }
  if (m_DieCount > 1) {
    bDisable_SB = true;
    Log("Disable SB as Multi-Dies not supported yet\n");
  }
  if (Setting(api, "Disable Dodur-Udiro", &value) && value != 0) {
    bDisable_SB = true;
    Log("Disable SB as special feature disabled it\n");
  }
  if (!bDisable_SB) {
    Log("WARNNING: Dodur-Udiro can't fully support checking BB mark within data file\n");
    Log("Dodur-Udiro can be disabled via speical feature [Disable Dodur-Udiro]\n");
  }
  return ALG_OK;
}

// The extra IDs the ID check compares.
int StdNand::InitExtraIDs() {
  FlashProgAPI* api = m_FlashAPI_p;
  std::uint32_t value = 0;
  m_ExtraIDCount = 0;
  if (Setting(api, "extra ID: check extra IDs", &value) && value >= 1 && value <= 10) m_ExtraIDCount = value;
  for (std::uint32_t i = 0; i < 10; ++i) m_ExtraID[i] = 0xFFFF;
  if (m_ExtraIDCount > 0) {
    char line[160];
    std::size_t len = static_cast<std::size_t>(
        std::snprintf(line, sizeof line, "check #%d extra IDs: ", static_cast<int>(m_ExtraIDCount)));
    for (std::uint32_t i = 1; i <= m_ExtraIDCount; ++i) {
      char key[48];
      std::snprintf(key, sizeof key, "extra ID: %dth ID value", static_cast<int>(i));
      std::uint32_t id = 0xFFFF;
      if (Setting(api, key, &id)) m_ExtraID[i - 1] = static_cast<std::uint16_t>(id);
      if (len < sizeof line) {
        len += static_cast<std::size_t>(
            std::snprintf(line + len, sizeof line - len, "_0x%X", static_cast<unsigned>(m_ExtraID[i - 1])));
      }
    }
    Log(line);
  }
  return ALG_OK;
}
