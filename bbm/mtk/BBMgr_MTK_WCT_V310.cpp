// Registry record of BBMgr_MTK_WCT_V310. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xE8, "MTK WCT/SE2/CS5 Style V310", "..\\BBMgr_MTK_WCT_V310");
