// The Harman layout; from the fifth used partition on, the last data block
// of a partition holds only its "validpagecnt" pages counted from the Start.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/mpf/BBMgr_QmpLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_QmpLayout::Policy kPolicy{
    .file = "..\\BBMgr_HarmanMPF_V2",
    .table = BBMgr_QmpLayout::MarkTable::kFixed64,
    .valid_page_counts = true,
};

BB_POLICY_SCHEME(BBMgr_HarmanMPF_V2, BBMgr_QmpLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0xDD, "Harman Multiple Partition V2 style", "..\\BBMgr_HarmanMPF_V2", &BBMgr_HarmanMPF_V2::Construct);
