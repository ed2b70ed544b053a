// MediaTek WCT/SE2/CS5 targets: the WCT layout with the U-Image as the last
// code partition and one extended header per socket, built after each scan.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/mtk/BBMgr_MtkWctLayout.h"

namespace {

const BBMgr_MtkWctLayout::Policy kPolicy{"..\\BBMgr_MTK_WCT", false, false};

BB_POLICY_SCHEME(BBMgr_MTK_WCT, BBMgr_MtkWctLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0xB2, "MTK WCT/SE2/CS5 Style", "..\\BBMgr_MTK_WCT", &BBMgr_MTK_WCT::Construct);
