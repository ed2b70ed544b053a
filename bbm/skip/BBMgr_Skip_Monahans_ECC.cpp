// The classic skip layout under its own record and source.
#include "bbm/BBSchemeRecord.h"
#include "bbm/skip/SkipVariants.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_Monahans_ECC";
}

BB_SCHEME_RECORD(0xC0, "Skip With Monahans ECC", kFile, &BBMgr_Skip_Monahans_ECC::Construct);

BadBlockMgr* BBMgr_Skip_Monahans_ECC::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_Skip_Monahans_ECC>(params);
}

BBMgr_Skip_Monahans_ECC::~BBMgr_Skip_Monahans_ECC() {
  dbgprintf("BBMgr_Skip_Monahans_ECC: dtor\n");
}

BB_SKIP_OWN_TRANSLATION_DEFS(BBMgr_Skip_Monahans_ECC, kFile);
