// Registry record of BBMgr_SG_BBT. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xE3, "Skip_SG_BBT", "..\\BBMgr_SG_BBT");
