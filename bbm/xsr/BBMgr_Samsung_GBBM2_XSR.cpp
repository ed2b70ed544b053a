// Registry record of BBMgr_Samsung_GBBM2_XSR. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x106, "Samsung GBBM2 XSR", "..\\BBMgr_Samsung_GBBM2_XSR");
