// Registry record of BBMgr_EMP_SDKR2A. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x92, "EMP File System for SDKR2A", "..\\BBMgr_EMP_SDKR2A");
