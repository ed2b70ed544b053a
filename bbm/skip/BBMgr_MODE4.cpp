// Registry record of BBMgr_MODE4. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x35, "Techsonic Mode4 style", "..\\BBMgr_MODE4");
