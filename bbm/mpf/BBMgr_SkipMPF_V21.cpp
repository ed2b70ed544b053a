// Registry record of BBMgr_SkipMPF_V21. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xD7, "Skip with Partition V21 style", "..\\BBMgr_SkipMPF_V21");
