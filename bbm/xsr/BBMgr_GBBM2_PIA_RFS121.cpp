// Registry record of BBMgr_GBBM2_PIA_RFS121. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x4D, "Samsung GBBM2.2 For PIA File", "..\\BBMgr_GBBM2_PIA_RFS121");
