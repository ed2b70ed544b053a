// Registry record of BBMgrDatalight_v33. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xCE, "Datalight FlashFX Pro 3.3", "..\\BBMgr_Datalight_v33");
