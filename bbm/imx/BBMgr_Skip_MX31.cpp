// Registry record of BBMgr_Skip_MX31. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x86, "Skip_MX31", "..\\BBMgr_Skip_MX31");
