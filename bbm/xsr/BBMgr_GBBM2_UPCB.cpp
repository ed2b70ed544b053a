// Registry record of BBMgr_GBBM2_UPCB. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x1C, "Samsung GBBM2_UPCB", "..\\BBMgr_GBBM2_UPCB");
