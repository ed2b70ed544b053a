// Registry record only: the scheme is BBMgr_Skip in every respect but this
// record.
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBSchemeRecord.h"

BB_SCHEME_RECORD(0xB5, "Skip with Atmel BBM Largepage", "..\\BBMgr_Skip", &BBMgr_Skip::Construct);
