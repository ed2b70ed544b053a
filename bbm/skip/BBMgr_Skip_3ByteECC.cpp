// Registry record only: the scheme is BBMgr_Skip in every respect but this
// record.
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_RECORD(0x116, "Skip With 3 ByteECC", "..\\BBMgr_Skip", &BBMgr_Skip::Construct);
