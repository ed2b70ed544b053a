// Registry record of BBMgr_Skip_MLC2. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x8A, "Skip bad blocks MLC2", "..\\BBMgr_Skip_MLC2");
