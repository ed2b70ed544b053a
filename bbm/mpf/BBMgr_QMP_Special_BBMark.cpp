// Registered so that the registry is complete. This build does not provide
// the scheme: choosing it ends set-up with "Error constructing BadBlocking
// Scheme" before anything is erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xDB, "QMP with Special BB Mark", "..\\BBMgr_QMP_Special_BBMark");
