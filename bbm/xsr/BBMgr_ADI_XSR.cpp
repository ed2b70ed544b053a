// Registry record of BBMgr_ADI_XSR. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xAC, "XSR with ADI solution", "..\\BBMgr_ADI_XSR");
