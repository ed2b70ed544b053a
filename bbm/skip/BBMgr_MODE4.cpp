#include "bbm/skip/BBMgr_MODE4.h"

#include "bbm/BBSchemeRecord.h"

BB_SCHEME_RECORD(0x35, "Techsonic Mode4 style", "..\\BBMgr_MODE4", &BBMgr_MODE4::Construct);

BadBlockMgr* BBMgr_MODE4::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_MODE4>(params);
}
