// Registry record of BBMgr_2_1000_LogBlock_Skip. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x36, "1000 Logical Block Skip 2.0", "..\\BBMgr_2_1000_LogBlock_Skip");
