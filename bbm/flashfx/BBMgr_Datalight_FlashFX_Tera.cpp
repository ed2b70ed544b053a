// Registry record of BBMgr_Datalight_FlashFX_Tera. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x107, "Datalight FlashFX Tera", "..\\BBMgr_Datalight_FlashFX_Tera");
