// Registry record of BBMgr_1000_Logical_Block_Skip. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x15, "1000 Logical Block Skip", "..\\BBMgr_1000_Logical_Block_Skip");
