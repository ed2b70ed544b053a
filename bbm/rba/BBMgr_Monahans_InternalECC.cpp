// Registry record of BBMgr_Monahans_InternalECC. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xE6, "Monahans with InternalECC", "..\\BBMgr_Monahans_InternalECC");
