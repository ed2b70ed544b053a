// The Qualcomm multi-partition layout under its own record.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/mpf/BBMgr_QmpLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_QmpLayout::Policy kPolicy{
    .file = "..\\BBMgr_Skip_MixedECC",
    .fail_line = BBMgr_QmpLayout::kSktFailLine,
};

BB_POLICY_SCHEME(BBMgr_Skip_MixedECC, BBMgr_QmpLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0x103, "Skip with mixed ECC", "..\\BBMgr_Skip_MixedECC", &BBMgr_Skip_MixedECC::Construct);
