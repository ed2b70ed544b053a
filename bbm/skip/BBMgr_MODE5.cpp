#include "bbm/skip/BBMgr_MODE5.h"

#include "bbm/BBSchemeRecord.h"

BB_SCHEME_RECORD(0x48, "Techsonic Mode5 style", "..\\BBMgr_MODE5", &BBMgr_MODE5::Construct);

BadBlockMgr* BBMgr_MODE5::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_MODE5>(params);
}
