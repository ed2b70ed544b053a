// Registry record of BBMgrPAN_No_Map_Config. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xA9, "PAN No Map Config style", "..\\BBMgr_PAN_No_Map_Config");
