// Classic skip for the EMP file system: blocks 0 (MBBS) and 1 (IFBS) must be
// good on every socket; a 9-entry special bad-block mark table for the scan.
#include <cstdio>

#include "bbm/BBSchemeRecord.h"
#include "bbm/skip/SkipVariants.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_EMP_SDKR2A";
}

BB_SCHEME_RECORD(0x92, "EMP File System for SDKR2A", kFile, &BBMgr_EMP_SDKR2A::Construct);

BadBlockMgr* BBMgr_EMP_SDKR2A::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_EMP_SDKR2A>(params);
}

BBMgr_EMP_SDKR2A::~BBMgr_EMP_SDKR2A() {
  dbgprintf("BBMgr_EMP_SDKR2A: dtor\n");
  table_.Free(m_flashapi_p);
}

void BBMgr_EMP_SDKR2A::Initialize() {
  BadBlockMgr::Initialize();
  if (table_.Built()) return;
  if (m_dev_word_size != 1 && m_dev_word_size != 2) {
    Raise(EXC_RUNTIME, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
  }
  // The same codes on either bus; entry 6 ends the table, 7 and 8 are unused.
  const bbm::BlockMarkMaskTable::MarkAt marks[] = {
      {0, bbm::kMarkByte}, {1, bbm::kMarkByte}, {5, bbm::kMarkByte}, {6, bbm::kMarkEnd}};
  table_.BuildCodes(m_flashapi_p, 9, marks, 4, kFile);
}

void BBMgr_EMP_SDKR2A::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  SkipTranslate(logical, out, 0, __LINE__, kFile);
}

std::uint32_t BBMgr_EMP_SDKR2A::NumBlocksProgGet() { return bbm::ClassicProgBlocks(*this); }

std::uint32_t BBMgr_EMP_SDKR2A::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_EMP_SDKR2A::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  fails_.Clear();
  for (int d = 0; d < kSockets; ++d) {
    const std::uint32_t n = ListedCount(d);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t blk = m_bad_blk_table[d][i].blk;
      if (blk > 1) continue;
      char text[64] = {};
      std::snprintf(text, sizeof text,
                    blk == 0 ? " MBBS block of DUT%d is bad\n" : " IFBS block of DUT%d is bad\n",
                    d + 1);
      fails_.Fail(m_flashapi_p, d, text, 0, 0);
    }
  }
  const bool stop = fails_.StopAnswered();
  fails_.Clear();
  return stop;
}
