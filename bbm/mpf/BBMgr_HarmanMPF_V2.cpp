// Registry record of BBMgr_HarmanMPF_V2. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xDD, "Harman Multiple Partition V2 style", "..\\BBMgr_HarmanMPF_V2");
