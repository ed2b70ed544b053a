// Registry record of BBMgr_Skip_MLC5. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xBA, "Skip bad blocks MLC5", "..\\BBMgr_Skip_MLC5");
