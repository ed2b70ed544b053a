// FlashFX Pro 3.0 for a Marvell PXA3xx target: the block-map pair directly
// below the bad top blocks (a good block above a bad one set aside), the
// replacements directly below the pair, and the 6-byte Marvell code of each
// sector in the copies' spare area from byte 40.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/flashfx/BBMgr_FfxBmpLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_FfxBmpLayout::Policy kPolicy{
    "..\\BBMgr_Datalight_v3_MVECC", BBMgr_FfxBmpLayout::MapRule::kBelowTopBad,
    BBMgr_FfxBmpLayout::EntryForm::kA, true, true, true, true,
};

BB_POLICY_SCHEME(BBMgrDatalight_v3MVECC, BBMgr_FfxBmpLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0x8E, "FlashFX Pro 3.0 with MarvelECC", "..\\BBMgr_Datalight_v3_MVECC",
                 &BBMgrDatalight_v3MVECC::Construct);
