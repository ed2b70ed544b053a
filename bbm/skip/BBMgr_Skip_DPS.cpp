// Registry record of BBMgr_Skip_DPS. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x54, "Skip with DPS", "..\\BBMgr_Skip_DPS");
