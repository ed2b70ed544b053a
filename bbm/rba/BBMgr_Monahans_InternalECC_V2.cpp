// Registry record of BBMgr_Monahans_InternalECC_V2. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xE9, "Monahans with InternalECC V2", "..\\BBMgr_Monahans_InternalECC_V2");
