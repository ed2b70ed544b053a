// Techsonic Mode5: the table-block skip with the "NAND002GMODE5" table page.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/skip/BBMgr_TableBlockSkip.h"

namespace {

const BBMgr_TableBlockSkip::Policy kPolicy{
    .file = "..\\BBMgr_MODE5",
    .name = "NAND002GMODE5",
    .wide_count = true,
    .list_at = 20,
};

BB_POLICY_SCHEME(BBMgr_MODE5, BBMgr_TableBlockSkip, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0x48, "Techsonic Mode5 style", "..\\BBMgr_MODE5", &BBMgr_MODE5::Construct);
