// Registry record of BBMgr_MTK. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x63, "MTK File Trans format", "..\\BBMgr_MTK");
