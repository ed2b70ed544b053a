// Techsonic Mode4: the table-block skip with the "NAND128MMODE4" table page.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/skip/BBMgr_TableBlockSkip.h"

namespace {

const BBMgr_TableBlockSkip::Policy kPolicy{
    .file = "..\\BBMgr_MODE4",
    .name = "NAND128MMODE4",
    .wide_count = false,
    .list_at = 19,
};

BB_POLICY_SCHEME(BBMgr_MODE4, BBMgr_TableBlockSkip, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0x35, "Techsonic Mode4 style", "..\\BBMgr_MODE4", &BBMgr_MODE4::Construct);
