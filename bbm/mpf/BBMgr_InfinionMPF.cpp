// The Qualcomm multi-partition layout on the IMP settings; fixed 55-entry mark
// table, used for main areas above 512 words.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/mpf/BBMgr_QmpLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_QmpLayout::Policy kPolicy{
    .file = "..\\BBMgr_InfinionMPF",
    .family = "IMP",
    .table = BBMgr_QmpLayout::MarkTable::kInfinion,
    .mark_use = BBMgr_QmpLayout::MarkUse::kMainAbove512Words,
};

BB_POLICY_SCHEME(BBMgr_InfinionMPF, BBMgr_QmpLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0x88, "Infinion Multiple Partitions style", "..\\BBMgr_InfinionMPF", &BBMgr_InfinionMPF::Construct);
