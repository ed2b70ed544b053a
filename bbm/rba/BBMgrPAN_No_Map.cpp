// Registry record of BBMgrPAN_No_Map. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x7F, "PAN No Map style", "..\\BBMgr_PAN_No_Map");
