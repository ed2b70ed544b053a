// Registry record of BBMgr_Monahans_with_BCH_ECC. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xF8, "Monahans with BCH ECC", "..\\BBMgr_Monahans_with_BCH_ECC");
