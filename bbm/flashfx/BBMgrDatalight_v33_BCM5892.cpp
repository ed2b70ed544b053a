// Registry record of BBMgrDatalight_v33_BCM5892. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xD0, "FlashFX Pro 3.3 with BCM5892", "..\\BBMgr_Datalight_v33_BCM5892");
