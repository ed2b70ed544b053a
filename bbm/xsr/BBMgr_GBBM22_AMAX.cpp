// GBBM v2.2 for AMAX targets: the control pages are built again from the
// current bad-block lists whenever logical block 0, page 0 is asked for.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/xsr/Gbbm22Layout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_Gbbm22Layout::Policy kPolicy{
    "BBMgr_GBBM22_AMAX",
    "..\\BBMgr_GBBM22_AMAX",
    true,
    7,
    true,
    false,
    bbm::xsr::LpcbCompanion::kSecondLpcb,
    bbm::xsr::LargeSpare::kMark,
    4,
    254,
};

BB_POLICY_SCHEME(BBMgr_GBBM22_AMAX, BBMgr_Gbbm22Layout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0x70, "AMAX GBBM v2.2", "..\\BBMgr_GBBM22_AMAX", &BBMgr_GBBM22_AMAX::Construct);
