// Registry record of BBMgr_InfinionMPF. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x88, "Infinion Multiple Partitions style", "..\\BBMgr_InfinionMPF");
