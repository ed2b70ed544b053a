// Registry record of BBMgr_MTK_WCT. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xB2, "MTK WCT/SE2/CS5 Style", "..\\BBMgr_MTK_WCT");
