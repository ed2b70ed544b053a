// Registry record of BBMgr_Monahans_AtmelECC. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xC9, "Monahans with AtmelECC", "..\\BBMgr_Monahans_AtmelECC");
