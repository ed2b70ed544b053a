// Registry record of BBMgr_SamMS. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x10, "Samsung Windows CE style", "..\\BBMgr_SamMS");
