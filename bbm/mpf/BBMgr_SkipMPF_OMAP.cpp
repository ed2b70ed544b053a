// Registry record of BBMgr_SkipMPF_OMAP. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x78, "Skip with Partition style", "..\\BBMgr_SkipMPF_OMAP");
