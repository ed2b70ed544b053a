// Registry record of BBMgr_NFC_ECC_Multiple_Parition. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x81, "NFC MPF", "..\\BBMgr_NFC_ECC_Multiple_Partition");
