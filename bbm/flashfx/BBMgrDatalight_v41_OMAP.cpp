// Registry record of BBMgrDatalight_v41_OMAP. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xD4, "FlashFX Pro 4.1 with OMAP", "..\\BBMgr_Datalight_v41_OMAP");
