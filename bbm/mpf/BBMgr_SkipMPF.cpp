// Up to 28 partitions from the SMP settings (pages); gaps and tails deselected;
// 64-entry mark table.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/mpf/BBMgr_SmpLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_SmpLayout::Policy kPolicy{
    .file = "..\\BBMgr_SkipMPF",
    .mark_table = true,
    .gaps = true,
};

BB_POLICY_SCHEME(BBMgr_SkipMPF, BBMgr_SmpLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0x42, "Skip with Partition style", "..\\BBMgr_SkipMPF", &BBMgr_SkipMPF::Construct);
