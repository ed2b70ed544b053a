// Registry record of BBMgr_GBBM22_SMDImageFormat. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x5F, "GBBM v2.2 for SMD Image Format", "..\\BBMgr_GBBM22_SMDImageFormat");
