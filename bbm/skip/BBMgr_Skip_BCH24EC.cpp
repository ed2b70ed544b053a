// The classic skip scheme under its own record: nothing beyond BBMgr_Skip.
#include "bbm/BBSchemeRecord.h"
#include "bbm/skip/SkipVariants.h"
#include "platform/ose/ose.h"

BB_SCHEME_RECORD(0xFB, "Skip BCH24-EC", "..\\BBMgr_Skip_BCH24EC", &BBMgr_Skip_BCH24EC::Construct);

BadBlockMgr* BBMgr_Skip_BCH24EC::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_Skip_BCH24EC>(params);
}

BBMgr_Skip_BCH24EC::~BBMgr_Skip_BCH24EC() { dbgprintf("BBMgr_Skip_BCH24EC: dtor\n"); }
