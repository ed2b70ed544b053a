// FlashFX Pro 3.0 block-map scheme.
#include "bbm/flashfx/BBMgrDatalight_v3.h"

#include "bbm/BBSchemeRecord.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_FfxBmpLayout::Policy kPolicy{
    kDatalightV3File, BBMgr_FfxBmpLayout::MapRule::kFirstFreePair, BBMgr_FfxBmpLayout::EntryForm::kA,
    true, false, true, true,
};

}  // namespace

BBMgrDatalight_v3::BBMgrDatalight_v3(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_FfxBmpLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {}

BBMgrDatalight_v3::~BBMgrDatalight_v3() { dbgprintf("BBMgrDatalight_v3: dtor\n"); }

std::uint32_t BBMgrDatalight_v3::BlockMapGenerate(int s, std::uint32_t* map, bool from_top) {
  return PlaceFirstFreePair(s, map, from_top);
}

BB_SCHEME_RECORD(0x4C, "Datalight FlashFX Pro 3.0", kDatalightV3File, &BBMgrDatalight_v3::Construct);
