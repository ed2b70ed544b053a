// Registry record of BBMgr_Skip_MPF_OMAP. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xD9, "Qualcomm Multiple Partition style", "..\\BBMgr_Skip_MPF_OMAP");
