// The classic skip layout, translated from block 0 in the interface's form
// only; page data is the default's, one page for all sockets.
#include "bbm/BBSchemeRecord.h"
#include "bbm/skip/SkipVariants.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Thales_Nav_Skip";
}

BB_SCHEME_RECORD(0x17, "Thales Navigation Skip", kFile, &BBMgr_Thales_Nav_Skip::Construct);

BadBlockMgr* BBMgr_Thales_Nav_Skip::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_Thales_Nav_Skip>(params);
}

BBMgr_Thales_Nav_Skip::~BBMgr_Thales_Nav_Skip() { dbgprintf("BBMgr_Thales_Nav_Skip: dtor\n"); }

void BBMgr_Thales_Nav_Skip::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  SkipTranslate(logical, out, 0, __LINE__, kFile);
}

std::uint32_t BBMgr_Thales_Nav_Skip::NumBlocksProgGet() { return bbm::ClassicProgBlocks(*this); }

std::uint32_t BBMgr_Thales_Nav_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }
