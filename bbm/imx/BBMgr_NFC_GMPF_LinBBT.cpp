// Registry record of BBMgr_NFC_GMPF_LinBBT. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xA0, "Multi-Partition w NFC an BBT", "..\\BBMgr_NFC_GMPF_LinBBT");
