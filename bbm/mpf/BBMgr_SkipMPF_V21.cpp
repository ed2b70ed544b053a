// The SMP layout of up to 28 partitions; inside the "SWP:" special range
// logical blocks go in pairs of good blocks.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/mpf/BBMgr_SmpLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_SmpLayout::Policy kPolicy{
    .file = "..\\BBMgr_SkipMPF_V21",
    .mark_table = true,
    .gaps = true,
    .paired_range = true,
};

BB_POLICY_SCHEME(BBMgr_SkipMPF_V21, BBMgr_SmpLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0xD7, "Skip with Partition V21 style", "..\\BBMgr_SkipMPF_V21", &BBMgr_SkipMPF_V21::Construct);
