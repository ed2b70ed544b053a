// Registry record of BBMgr_MTK_FDM45. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x9D, "MTK NAND FDM 4.5", "..\\BBMgr_MTK_FDM45");
