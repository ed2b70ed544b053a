// Registry record of BBMgr_Thales_Nav_Skip. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x17, "Thales Navigation Skip", "..\\BBMgr_Thales_Nav_Skip");
