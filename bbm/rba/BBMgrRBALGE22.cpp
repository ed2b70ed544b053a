// Registry record of BBMgrRBALGE22. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x118, "RBALGE22", "..\\BBMgr_RBA_LGE22");
