// Registry record of BBMgr_GMPF_NFC_IMX27_BBT. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x10E, "Generic MPF IMX27 BBT", "..\\BBMgr_GMPF_NFC_IMX27_BBT");
