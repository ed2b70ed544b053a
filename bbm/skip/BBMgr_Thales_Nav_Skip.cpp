// The classic skip layout under its own record and source; page data is the
// default's, one page for all sockets.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/skip/BBMgr_SkipLayout.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_Thales_Nav_Skip";

const BBMgr_SkipLayout::Policy kPolicy{.file = kFile, .lines = {.translate = 20}};

BB_POLICY_SCHEME(BBMgr_Thales_Nav_Skip, BBMgr_SkipLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0x17, "Thales Navigation Skip", kFile, &BBMgr_Thales_Nav_Skip::Construct);
