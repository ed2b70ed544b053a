// Up to 16 SMP partitions; every block of partition 1 but its last holds a
// copy of the image's first block, read into the host's work space.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/mpf/BBMgr_SmpLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_SmpLayout::Policy kPolicy{
    .file = "..\\BBMgr_SkipMPF_OMAP",
    .partitions = 16,
    .first = BBMgr_SmpLayout::FirstPartition::kBootCopies,
};

BB_POLICY_SCHEME(BBMgr_SkipMPF_OMAP, BBMgr_SmpLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0x78, "Skip with Partition style", "..\\BBMgr_SkipMPF_OMAP", &BBMgr_SkipMPF_OMAP::Construct);
