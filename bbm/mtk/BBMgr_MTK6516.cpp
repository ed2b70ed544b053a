// Registry record of BBMgr_MTK6516. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xEE, "MTK Android Nand Writer 6516", "..\\BBMgr_MTK_Android_NAND_6516");
