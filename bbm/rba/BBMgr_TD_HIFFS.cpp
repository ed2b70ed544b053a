// Registry record of BBMgr_TD_HIFFS. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xD6, "MTK_MTD_MP", "..\\BBMgr_TD_HIFFS");
