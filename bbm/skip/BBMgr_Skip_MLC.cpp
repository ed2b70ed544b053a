// Registry record of BBMgr_Skip_MLC. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x62, "Skip Bad Blocks for MLC", "..\\BBMgr_Skip_MLC");
