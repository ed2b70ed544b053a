// Registry record of BBMgr_SAMSUNG_Pocketmory. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x6F, "Samsung PocketMory Filesystem", "..\\BBMgr_SAM_PocketMory");
