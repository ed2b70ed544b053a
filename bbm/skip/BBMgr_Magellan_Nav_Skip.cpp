// Registry record of BBMgr_Magellan_Nav_Skip. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x96, "Magellan Navigation large blocks", "..\\BBMgr_Magellan_Nav_Skip");
