// Up to 16 partitions from the QMP settings; each partition's data in its good
// blocks from its Start; one mark-table entry per spare byte.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/mpf/BBMgr_QmpLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_QmpLayout::Policy kPolicy{
    .file = "..\\BBMgr_QualcommMPF",
    .fail_line = BBMgr_QmpLayout::kSktFailLine,
};

BB_POLICY_SCHEME(BBMgr_QualcommMPF, BBMgr_QmpLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0x1A, "Qualcomm Multiple Partition style", "..\\BBMgr_QualcommMPF", &BBMgr_QualcommMPF::Construct);
