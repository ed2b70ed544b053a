// Registry record of BBMgr_ICERA_4bitECC. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xF0, "BBM ICERA 4bit ECC", "..\\BBMgr_ICERA_4bitECC");
