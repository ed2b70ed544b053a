// The Qualcomm multi-partition layout with the mark table sized by the page
// (16, 64 or 224 entries for 512, 2048 or 4096 main bytes).
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/mpf/BBMgr_QmpLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_QmpLayout::Policy kPolicy{
    .file = "..\\BBMgr_Skip_MPF_OMAP",
    .table = BBMgr_QmpLayout::MarkTable::kByPage,
    .fail_line = BBMgr_QmpLayout::kSktFailLine,
};

BB_POLICY_SCHEME(BBMgr_Skip_MPF_OMAP, BBMgr_QmpLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0xD9, "Qualcomm Multiple Partition style", "..\\BBMgr_Skip_MPF_OMAP", &BBMgr_Skip_MPF_OMAP::Construct);
