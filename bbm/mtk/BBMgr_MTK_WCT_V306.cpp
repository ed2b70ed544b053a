// Registry record of BBMgr_MTK_WCT_V306. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xB9, "MTK WCT/SE2/CS5 Style V306", "..\\BBMgr_MTK_WCT_V306");
