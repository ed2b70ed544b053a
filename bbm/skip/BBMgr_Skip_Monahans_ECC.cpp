// Registry record of BBMgr_Skip_Monahans_ECC. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xC0, "Skip With Monahans ECC", "..\\BBMgr_Skip_Monahans_ECC");
