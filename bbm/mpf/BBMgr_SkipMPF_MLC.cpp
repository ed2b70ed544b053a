// The Qualcomm multi-partition layout with a 64-entry mark table.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/mpf/BBMgr_QmpLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_QmpLayout::Policy kPolicy{
    .file = "..\\BBMgr_SkipMPF_MLC",
    .table = BBMgr_QmpLayout::MarkTable::kFixed64,
};

BB_POLICY_SCHEME(BBMgr_SkipMPF_MLC, BBMgr_QmpLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0x99, "Multiple Parition Skip for MLC", "..\\BBMgr_SkipMPF_MLC", &BBMgr_SkipMPF_MLC::Construct);
