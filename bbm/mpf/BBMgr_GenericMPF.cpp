// Registry record of BBMgr_GenericMPF. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x74, "Generic Multiple Partition", "..\\BBMgr_GenericMPF");
