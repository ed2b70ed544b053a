// Registry record of BBMgr_Skip_3ByteECC. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x116, "Skip With 3 ByteECC", "..\\BBMgr_Skip_3ByteECC");
