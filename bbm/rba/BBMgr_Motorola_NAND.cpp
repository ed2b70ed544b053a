// Registry record of BBMgr_Motorola_NAND. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xAE, "Motorola NAND", "..\\BBMgr_Motorola_NAND");
