// Registry record of BBMgr_MTK_WSP. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x94, "WSP NAND Training", "..\\BBMgr_MTK_WSP");
