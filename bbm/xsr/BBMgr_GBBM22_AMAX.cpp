// Registry record of BBMgr_GBBM22_AMAX. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x70, "AMAX GBBM v2.2", "..\\BBMgr_GBBM22_AMAX");
