// Registry record of BBMgr_Skip_PRA. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x6B, "Skip Bad Blocks within PrivateArea", "..\\BBMgr_Skip_PRA");
