// Registry record of BBMgr_SkipMPF_MLC. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x99, "Multiple Parition Skip for MLC", "..\\BBMgr_SkipMPF_MLC");
