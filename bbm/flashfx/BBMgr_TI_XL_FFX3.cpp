// Registry record of BBMgr_TI_XL_FFX3. The scheme is not built yet: choosing it ends
// set-up with "Error constructing BadBlocking Scheme" before anything is
// erased or programmed.
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_PLACEHOLDER(0x8D, "TI X-Loader and FFX3.0", "..\\BBMgr_TI_XL_FFX3");
