// The Qualcomm multi-partition layout with the mark table sized by the page
// (16, 64 or 224 entries for 512, 2048 or 4096 main bytes).
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/mpf/BBMgr_QmpLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_QmpLayout::Policy kPolicy{
    "..\\BBMgr_Skip_MPF_OMAP",
    "QMP",
    BBMgr_QmpLayout::Selection::kDeselectOutsideData,
    BBMgr_QmpLayout::MarkTable::kByPage,
    BBMgr_QmpLayout::MarkUse::kAlways,
    "Not enough blocks in partition %d on SKT %d \n",
    false,
    false,
};

BB_POLICY_SCHEME(BBMgr_Skip_MPF_OMAP, BBMgr_QmpLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0xD9, "Qualcomm Multiple Partition style", "..\\BBMgr_Skip_MPF_OMAP", &BBMgr_Skip_MPF_OMAP::Construct);
