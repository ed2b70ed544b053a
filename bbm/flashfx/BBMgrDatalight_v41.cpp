// Registry record of BBMgrDatalight_v41. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xD2, "Datalight FlashFX Pro 4.1", "..\\BBMgr_Datalight_v41");
