// FlashFX Pro 3.3 header scheme.
#include "bbm/flashfx/BBMgrDatalight_v33.h"

#include "bbm/BBSchemeRecord.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_FfxHeaderLayout::Policy kPolicy{kDatalightV33File, 24, 2, false};

}  // namespace

BBMgrDatalight_v33::BBMgrDatalight_v33(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_FfxHeaderLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {}

BBMgrDatalight_v33::~BBMgrDatalight_v33() { dbgprintf("BBMgrDatalight_v33: dtor\n"); }

BB_SCHEME_RECORD(0xCE, "Datalight FlashFX Pro 3.3", kDatalightV33File, &BBMgrDatalight_v33::Construct);
