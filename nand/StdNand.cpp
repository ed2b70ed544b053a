#include "nand/StdNand.h"

#include <new>
#include <utility>

#include "bbm/BadBlockMgr.h"
#include "frame/AdapterTable.h"
#include "frame/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "platform/ose/ose.h"

namespace {

// The obsolete constructor's fixed pins on a legacy adapter.
constexpr PIN_NAME_E kLegacyPinWE = 166;
constexpr PIN_NAME_E kLegacyPinOE = 167;
constexpr PIN_NAME_E kLegacyPinALE = 165;
constexpr PIN_NAME_E kLegacyPinCLE = 164;
constexpr PIN_NAME_E kLegacyPinSE = 169;
constexpr PIN_NAME_E kLegacyPinCE = 8;
// The spare-enable pin the K417 adapter wires.
constexpr PIN_NAME_E kK417PinSE = 0xA9;

// Releases a pool block unless the object placed in it was handed out.
class PoolBlockGuard {
 public:
  explicit PoolBlockGuard(void* block) : block_(block) {}
  ~PoolBlockGuard() {
    if (block_ != nullptr) LM_Phapi::AlignedBufFree(block_);
  }
  PoolBlockGuard(const PoolBlockGuard&) = delete;
  PoolBlockGuard& operator=(const PoolBlockGuard&) = delete;
  void Keep() { block_ = nullptr; }

 private:
  void* block_;
};

StdNandParamsPins WithoutPins(const StdNandParams& p) {
  StdNandParamsPins q{};
  q.m_DevBlocks = p.m_DevBlocks;
  q.ImageBlocks = p.ImageBlocks;
  q.PagesPerBlock = p.PagesPerBlock;
  q.m_BlkBadMax = p.m_BlkBadMax;
  q.PageMainWords = p.PageMainWords;
  q.PageSpareWords = p.PageSpareWords;
  q.m_AleStyle = p.m_AleStyle;
  q.m_read_timeout = p.m_read_timeout;
  q.m_reset_timeout = p.m_reset_timeout;
  q.SchemeOptionName = p.SchemeOptionName;
  q.BlockIndexOffset = p.BlockIndexOffset;
  q.Flags = p.Flags;
  return q;
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

void StdNand::CopyParams(const StdNandParamsPins& p) {
  m_DevBlocks = p.m_DevBlocks;
  ImageBlocks = p.ImageBlocks;
  PagesPerBlock = p.PagesPerBlock;
  m_BlkBadMax = p.m_BlkBadMax;
  PageMainWords = p.PageMainWords;
  PageSpareWords = p.PageSpareWords;
  m_AleStyle = p.m_AleStyle;
  m_read_timeout = p.m_read_timeout;
  m_reset_timeout = p.m_reset_timeout;
  m_pinWE = p.PinWE;
  m_pinOE = p.PinOE;
  m_pinALE = p.PinALE;
  m_pinCLE = p.PinCLE;
  m_pinCE = p.PinCE;
  m_pinSE = p.m_pinSE;
  SchemeOptionName = p.SchemeOptionName;
  BlockIndexOffset = p.BlockIndexOffset;
  m_ParamsFlags = p.Flags;
  m_DataWidth = m_DevParms_p != nullptr ? m_DevParms_p->DataWidth : 0;
  m_VerifyPageStep = 1;
}

// With a host the raise ends the construction; without one it returns, and
// the object is marked so that the factory does not hand it out.
void StdNand::RaiseConfig(std::uint16_t line, const char* message) {
  m_bConstructFailed = true;
  LM_Phapi::ExceptionThrow(EXC_CONFIG, line, kFile, message);
}

void StdNand::CheckK417Pin() {
  if (m_bConstructFailed || m_DevParms_p == nullptr) return;
  if (adapters::IsK417(m_DevParms_p->AdapterNum) && m_pinSE != kK417PinSE) {
    RaiseConfig(__LINE__, "m_pinSE must be A9 on adapter K417");
  }
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* params,
                 bool use8BitMarking)
    : FlashAlg64(parms, pins, sectors, nullptr, nullptr, ALGO_TYPE_NAND, PROG_API_FLASH) {
  if (params != nullptr) CopyParams(WithoutPins(*params));
  m_bUse8BitBadBlockMarking = use8BitMarking;
  CtorInit();
  if (m_bLegacyAdapterMode) {
    m_pinWE = kLegacyPinWE;
    m_pinOE = kLegacyPinOE;
    m_pinALE = kLegacyPinALE;
    m_pinCLE = kLegacyPinCLE;
    m_pinSE = kLegacyPinSE;
    m_pinCE = kLegacyPinCE;
  } else {
    RaiseConfig(__LINE__, "Obsolete ctor used; please use Parameterset with Pins");
  }
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                 std::uint32_t dieAvailStart, std::uint32_t dieImageStart, std::uint32_t devAvailSize,
                 std::uint32_t dieAvailEnd, std::uint32_t dieImageEnd, bool use8BitMarking)
    : StdNand(parms, pins, sectors, params, nullptr, nullptr, dieAvailStart, dieImageStart, devAvailSize,
              dieAvailEnd, dieImageEnd, use8BitMarking) {}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                 NAND_OTP_Info* otp, std::uint32_t dieAvailStart, std::uint32_t dieImageStart,
                 std::uint32_t devAvailSize, std::uint32_t dieAvailEnd, std::uint32_t dieImageEnd,
                 bool use8BitMarking)
    : StdNand(parms, pins, sectors, params, otp, nullptr, dieAvailStart, dieImageStart, devAvailSize,
              dieAvailEnd, dieImageEnd, use8BitMarking) {}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                 NAND_OTP_Info* otp, NandDieInfo* dies, std::uint32_t dieAvailStart,
                 std::uint32_t dieImageStart, std::uint32_t devAvailSize, std::uint32_t dieAvailEnd,
                 std::uint32_t dieImageEnd, bool use8BitMarking)
    : FlashAlg64(parms, pins, sectors, nullptr, nullptr, ALGO_TYPE_NAND, PROG_API_FLASH) {
  CtorWithDies(params, otp, dies, dieAvailStart, dieImageStart, devAvailSize, dieAvailEnd, dieImageEnd,
               use8BitMarking);
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
                 NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64, ALGO_TYPE_E /*kind*/,
                 std::uint64_t dieAvailStart, std::uint64_t dieImageStart, std::uint64_t devAvailSize,
                 std::uint64_t dieAvailEnd, std::uint64_t dieImageEnd, bool use8BitMarking)
    : FlashAlg64(parms, pins, nullptr, groups, parms64, ALGO_TYPE_NAND, PROG_API_FLASH) {
  CtorWithDies(params, otp, dies, dieAvailStart, dieImageStart, devAvailSize, dieAvailEnd, dieImageEnd,
               use8BitMarking);
}

void StdNand::CtorWithDies(StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies,
                           std::uint64_t dieAvailStart, std::uint64_t dieImageStart, std::uint64_t devAvailSize,
                           std::uint64_t dieAvailEnd, std::uint64_t dieImageEnd, bool use8BitMarking) {
  if (params != nullptr) CopyParams(*params);
  m_DieAvailStart = dieAvailStart;
  m_DieImageStart = dieImageStart;
  m_DevAvailSize = devAvailSize;
  m_DieAvailEnd = dieAvailEnd;
  m_DieImageEnd = dieImageEnd;
  m_OTPInfo_p = otp;
  m_DieInfo_p = dies;
  m_bUse8BitBadBlockMarking = use8BitMarking;
  CtorInit();
  CheckK417Pin();
}

void StdNand::CtorInit() {
  dbgprintf("StdNand CtorInit\n");
  m_AlgoType |= ALGO_TYPE_POOL_MARK;

  m_BBHandlingType = 0;
  m_bFill00InitialBB = false;
  m_pPageFreeStatus = nullptr;
  m_pBlockLastFreeSpaceBgnPage = nullptr;
  m_BBMarkStyle = 0;
  m_BBDetection = 0;
  m_PreProgFlags_p = nullptr;
  m_bSafetyIDCheckOff = false;

  const std::uint32_t mark = m_DevParms_p != nullptr ? m_DevParms_p->BBMarkSpec : 0;
  if ((mark & 0x8000u) != 0) {
    m_IDCompMask = m_DataWidth == 8 ? 0xFF00 : 0;
    m_BadBlkmarkOffset = mark & 0x7FFFu;
  } else if (m_DataWidth == 8) {
    m_IDCompMask = 0xFF00;
    m_BadBlkmarkOffset = 5;
  } else if (m_bUse8BitBadBlockMarking) {
    m_IDCompMask = 0;
    m_BadBlkmarkOffset = 2;
  } else {
    m_IDCompMask = 0;
    m_BadBlkmarkOffset = 0;
  }

  const std::uint32_t timing = m_DevParms_p != nullptr ? m_DevParms_p->TimingFlags : 0;
  m_bResetBeforeProg = (timing & 0x1u) != 0;
  m_bResetBeforeRead = (timing & 0x4u) != 0;

  m_bLegacyAdapterMode = m_DevParms_p != nullptr && adapters::IsLegacy(m_DevParms_p->AdapterNum);

  m_PrimaryBadBlockInfo_p = nullptr;
  m_SecondaryBadBlockInfo_p = nullptr;
  m_ErrBitsAllowed = 0;
  m_ErrBitsAllowedPage = 0;
  m_ProgScratch_p.reset(new std::uint32_t[MAX_SOCKET_NUM]());
  m_VerifyScratch_p.reset(new std::uint32_t[MAX_SOCKET_NUM]());

  m_PageWords = PageMainWords + PageSpareWords;
  m_PageBytes = m_PageWords * (m_DataWidth / 8u);
  m_ExtraIDCount = 0;
  m_uSdelayBusyPoll = 0;

}

template <class... Args>
StdNand* StdNand::Place(Args&&... args) {
  void* block = LM_Phapi::AlignedBufGet(sizeof(StdNand));
  if (block == nullptr) return nullptr;
  PoolBlockGuard guard(block);
  StdNand* obj = ::new (block) StdNand(std::forward<Args>(args)...);
  if (obj->m_bConstructFailed) {
    obj->~StdNand();
    return nullptr;
  }
  guard.Keep();
  return obj;
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* params,
                            bool use8BitMarking) {
  return Place(parms, pins, sectors, params, use8BitMarking);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                            std::uint32_t dieAvailStart, std::uint32_t dieImageStart,
                            std::uint32_t devAvailSize, std::uint32_t dieAvailEnd,
                            std::uint32_t dieImageEnd, bool use8BitMarking) {
  return Place(parms, pins, sectors, params, dieAvailStart, dieImageStart, devAvailSize, dieAvailEnd,
               dieImageEnd, use8BitMarking);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, std::uint32_t dieAvailStart, std::uint32_t dieImageStart,
                            std::uint32_t devAvailSize, std::uint32_t dieAvailEnd,
                            std::uint32_t dieImageEnd, bool use8BitMarking) {
  return Place(parms, pins, sectors, params, otp, dieAvailStart, dieImageStart, devAvailSize, dieAvailEnd,
               dieImageEnd, use8BitMarking);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                            NAND_OTP_Info* otp, NandDieInfo* dies, std::uint32_t dieAvailStart,
                            std::uint32_t dieImageStart, std::uint32_t devAvailSize,
                            std::uint32_t dieAvailEnd, std::uint32_t dieImageEnd, bool use8BitMarking) {
  return Place(parms, pins, sectors, params, otp, dies, dieAvailStart, dieImageStart, devAvailSize,
               dieAvailEnd, dieImageEnd, use8BitMarking);
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups,
                            StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies,
                            DEVPARMS_64* parms64, ALGO_TYPE_E kind, std::uint64_t dieAvailStart,
                            std::uint64_t dieImageStart, std::uint64_t devAvailSize,
                            std::uint64_t dieAvailEnd, std::uint64_t dieImageEnd, bool use8BitMarking) {
  return Place(parms, pins, groups, params, otp, dies, parms64, kind, dieAvailStart, dieImageStart,
               devAvailSize, dieAvailEnd, dieImageEnd, use8BitMarking);
}

// ---------------------------------------------------------------------------
// Destruction

StdNand::~StdNand() {
  dbgprintf("StdNand dtor\n");
  if (m_NandAPI_p != nullptr) {
    m_NandAPI_p->DeleteObj();
    m_NandAPI_p = nullptr;
  }
  if (m_bb_mgr_p != nullptr) {
    m_bb_mgr_p->DeleteObj();
    m_bb_mgr_p = nullptr;
  }
  auto host_free = [this](auto*& block) {
    if (block != nullptr && m_FlashAPI_p != nullptr) m_FlashAPI_p->MemFree(block);
    block = nullptr;
  };
  host_free(m_PrimaryBadBlockInfo_p);
  host_free(m_SecondaryBadBlockInfo_p);
  host_free(m_BlankPage_p);
  host_free(m_ScanInfoCopy_p);
  m_ProgScratch_p.reset();
  m_VerifyScratch_p.reset();
  m_VerifyWords_p.reset();
  host_free(m_pPageFreeStatus);
  host_free(m_pBlockLastFreeSpaceBgnPage);
  host_free(m_PreProgFlags_p);
}

// ---------------------------------------------------------------------------
// Operations of this object

ALGO_TYPE_E StdNand::AlgoTypeGet() { return static_cast<ALGO_TYPE_E>(m_AlgoType & 0xFFFFu); }

int StdNand::Protect() {
  dbgprintf("StdNand::Protect()\n");
  SwitchToDie(0);
  return ALG_OK;
}

int StdNand::VerifySecProt() {
  SwitchToDie(0);
  return ALG_OK;
}

int StdNand::ReadSecProt() {
  SwitchToDie(0);
  return ALG_OK;
}

// One die: die 0 is always selected, no other exists.
bool StdNand::CheckDieExist(std::uint32_t die) { return die == 0; }
bool StdNand::SwitchToDie(std::uint32_t die) { return die == 0; }

// ---------------------------------------------------------------------------
// Operations not provided by this build yet: each refuses with 33 and never
// reports a success.

int StdNand::NotBuilt(std::uint16_t line) {
  LM_Phapi::ExceptionThrow(EXC_NOT_SUPPORTED, line, kFile, nullptr);
  return ALG_DEVICE_FAIL;
}


