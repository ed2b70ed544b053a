// Registry record of BBMgr_Skip_with_Check_image_ECC. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0xFE, "Skip with Check image ECC", "..\\BBMgr_Skip_with_Check_image_ECC");
