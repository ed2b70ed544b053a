// The Qualcomm multi-partition layout under its own record.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/mpf/BBMgr_QmpLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_QmpLayout::Policy kPolicy{
    "..\\BBMgr_Skip_MixedECC",
    "QMP",
    BBMgr_QmpLayout::Selection::kDeselectOutsideData,
    BBMgr_QmpLayout::MarkTable::kPerSpareWord,
    BBMgr_QmpLayout::MarkUse::kAlways,
    "Not enough blocks in partition %d on SKT %d \n",
    false,
    false,
};

BB_POLICY_SCHEME(BBMgr_Skip_MixedECC, BBMgr_QmpLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0x103, "Skip with mixed ECC", "..\\BBMgr_Skip_MixedECC", &BBMgr_Skip_MixedECC::Construct);
