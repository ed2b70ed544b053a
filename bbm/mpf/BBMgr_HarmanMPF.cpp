// The Qualcomm multi-partition layout with a 64-entry mark table.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/mpf/BBMgr_QmpLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_QmpLayout::Policy kPolicy{
    .file = "..\\BBMgr_HarmanMPF",
    .table = BBMgr_QmpLayout::MarkTable::kFixed64,
};

BB_POLICY_SCHEME(BBMgr_HarmanMPF, BBMgr_QmpLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0xBE, "Harman Multiple Partition style", "..\\BBMgr_HarmanMPF", &BBMgr_HarmanMPF::Construct);
