// The Qualcomm multi-partition layout; partition 16's tail stays selected when
// partition 16 is used; fixed nine-entry mark table.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/mpf/BBMgr_QmpLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_QmpLayout::Policy kPolicy{
    .file = "..\\BBMgr_Marvell",
    .selection = BBMgr_QmpLayout::Selection::kKeepLastPartitionTail,
    .table = BBMgr_QmpLayout::MarkTable::kNine,
};

BB_POLICY_SCHEME(BBMgr_Marvell, BBMgr_QmpLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0x69, "Marvell File System", "..\\BBMgr_Marvell", &BBMgr_Marvell::Construct);
