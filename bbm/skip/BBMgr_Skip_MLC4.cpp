// Registry record of BBMgr_Skip_MLC4. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xB0, "Skip bad blocks MLC4", "..\\BBMgr_Skip_MLC4");
