// Registry record of BBMgrDatalight_v3. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x4C, "Datalight FlashFX Pro 3.0", "..\\BBMgr_Datalight_v3");
