// Registry record of BBMgr_Skip_BBMark. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x3C, "Skip with Specail Bad Block Mark", "..\\BBMgr_Skip_BBMark");
