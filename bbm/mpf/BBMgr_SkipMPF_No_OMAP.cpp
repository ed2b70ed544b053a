// Up to 16 SMP partitions; partition 1's tail stays selected.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/mpf/BBMgr_SmpLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_SmpLayout::Policy kPolicy{
    .file = "..\\BBMgr_SkipMPF_No_OMAP",
    .partitions = 16,
    .first = BBMgr_SmpLayout::FirstPartition::kTailKept,
};

BB_POLICY_SCHEME(BBMgr_SkipMPF_No_OMAP, BBMgr_SmpLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0x95, "Skip with Partition style", "..\\BBMgr_SkipMPF_No_OMAP", &BBMgr_SkipMPF_No_OMAP::Construct);
