// Registry record of BBMgr_Skip_BCH24EC. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xFB, "Skip BCH24-EC", "..\\BBMgr_Skip_BCH24EC");
