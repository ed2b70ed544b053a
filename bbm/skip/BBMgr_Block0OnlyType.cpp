// Registry record of BBMgr_Block0OnlyType. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xD1, "Block 0 Only", "..\\BBMgr_Block0OnlyType");
