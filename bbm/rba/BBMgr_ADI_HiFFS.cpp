// Registry record of BBMgr_ADI_HiFFS. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xA3, "ADI With HiFFS System", "..\\BBMgr_HiFFS_ADI");
