// Registry record of BBMgr_Skip_Atmel_BBM_Largepage. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xB5, "Skip with Atmel BBM Largepage", "..\\BBMgr_Skip_Atmel_BBM_Largepage");
