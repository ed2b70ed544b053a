// As the Thales skip, with a 64-entry special bad-block mark table for the
// scan. The table marks spare byte 5 and also byte 0, where this device's
// factory mark is: without it the scan would find no factory bad block.
#include "bbm/BBSchemeRecord.h"
#include "bbm/skip/SkipVariants.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Magellan_Nav_Skip";
}

BB_SCHEME_RECORD(0x96, "Magellan Navigation large blocks", kFile,
                 &BBMgr_Magellan_Nav_Skip::Construct);

BadBlockMgr* BBMgr_Magellan_Nav_Skip::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_Magellan_Nav_Skip>(params);
}

BBMgr_Magellan_Nav_Skip::~BBMgr_Magellan_Nav_Skip() {
  dbgprintf("BBMgr_Magellan_Nav_Skip: dtor\n");
  table_.Free(m_flashapi_p);
}

void BBMgr_Magellan_Nav_Skip::Initialize() {
  if (!table_.Built()) {
    if (m_dev_word_size == 2) {
      // The table's positions are defined for a byte bus only.
      const char* text = "Only 8-bit devices are supported by this BBM";
      LM_Phapi::Post2EvtLog(text);
      Raise(EXC_RUNTIME, __LINE__, kFile, text);
    }
    if (m_dev_word_size != 1) {
      Raise(EXC_RUNTIME, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
    }
    const bbm::BlockMarkMaskTable::MarkAt marks[] = {{0, bbm::kMarkByte}, {5, bbm::kMarkByte}};
    table_.BuildCodes(m_flashapi_p, 64, marks, 2, kFile);
  }
  BadBlockMgr::Initialize();
}

void BBMgr_Magellan_Nav_Skip::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  SkipTranslate(logical, out, 0, __LINE__, kFile);
}

std::uint32_t BBMgr_Magellan_Nav_Skip::NumBlocksProgGet() { return bbm::ClassicProgBlocks(*this); }

std::uint32_t BBMgr_Magellan_Nav_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }
