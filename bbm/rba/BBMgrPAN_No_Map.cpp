// PAN No Map style: the boot storage area without a map; a socket with
// more bad blocks on the whole device than the area has spare blocks fails.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/rba/BBMgr_PanBootAreaLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_PanBootAreaLayout::Policy kPolicy{"..\\BBMgr_PAN_No_Map", 158, 328, false};

BB_POLICY_SCHEME(BBMgrPAN_No_Map, BBMgr_PanBootAreaLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0x7F, "PAN No Map style", "..\\BBMgr_PAN_No_Map", &BBMgrPAN_No_Map::Construct);
