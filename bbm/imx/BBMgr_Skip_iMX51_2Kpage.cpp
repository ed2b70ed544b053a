// Registry record of BBMgr_Skip_iMX51_2Kpage. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xC5, "Skip_iMX51_2Kpage", "..\\BBMgr_Skip_iMX51_2Kpage");
