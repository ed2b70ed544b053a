// Registry record of BBMgr_Skip_RGB. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x5E, "Skip with Required Good Blocks", "..\\BBMgr_Skip_RGB");
