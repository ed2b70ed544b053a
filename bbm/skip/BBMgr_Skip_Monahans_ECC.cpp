// The classic skip layout under its own record and source.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/skip/BBMgr_SkipLayout.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_Skip_Monahans_ECC";

const BBMgr_SkipLayout::Policy kPolicy{.file = kFile, .lines = {.translate = 20}};

BB_POLICY_SCHEME(BBMgr_Skip_Monahans_ECC, BBMgr_SkipLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0xC0, "Skip With Monahans ECC", kFile, &BBMgr_Skip_Monahans_ECC::Construct);
