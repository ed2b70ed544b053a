// PAN No Map Config style: the boot storage area without a map; a socket
// with more bad blocks inside the area than "# of Allowable Bad Blocks in
// Boot Area" fails.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/rba/BBMgr_PanBootAreaLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_PanBootAreaLayout::Policy kPolicy{"..\\BBMgr_PAN_No_Map_Config", 162, 351, true};

BB_POLICY_SCHEME(BBMgrPAN_No_Map_Config, BBMgr_PanBootAreaLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0xA9, "PAN No Map Config style", "..\\BBMgr_PAN_No_Map_Config",
                 &BBMgrPAN_No_Map_Config::Construct);
