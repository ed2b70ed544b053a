// Registry record of BBMgr_GBBM2. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x21, "Samsung GBBM2", "..\\BBMgr_GBBM2");
