// Registry record of BBMgrRBALGE25. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x113, "RBALGE25", "..\\BBMgr_RBA_LGE25");
