// Registry record of BBMgr_Monahans_FX41_MIX. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xEC, "Monahans_FX41_MIX", "..\\BBMgr_Monahans_FX41_MIX");
