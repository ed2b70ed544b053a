// GBBM v2.2 for SMD image files: the control pages are built once per
// bad-block scan.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/xsr/Gbbm22Layout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_Gbbm22Layout::Policy kPolicy{
    "BBMgr_GBBM22_SMDImageFormat",
    "..\\BBMgr_GBBM22_SMDImageFormat",
    false,
    7,
    true,
    false,
    bbm::xsr::LpcbCompanion::kSecondLpcb,
    bbm::xsr::LargeSpare::kMark,
    4,
    254,
};

BB_POLICY_SCHEME(BBMgr_GBBM22_SMDImageFormat, BBMgr_Gbbm22Layout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0x5F, "GBBM v2.2 for SMD Image Format", "..\\BBMgr_GBBM22_SMDImageFormat",
                 &BBMgr_GBBM22_SMDImageFormat::Construct);
