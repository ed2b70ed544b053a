// Registry record of BBMgr_Skip_HCC_EFFS. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xA6, "Skip HCC EFFS", "..\\BBMgr_Skip_HCC_EFFS");
