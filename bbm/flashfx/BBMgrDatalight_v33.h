// FlashFX Pro 3.3: the reserve is the top 24/1024 of the device, and the
// image's logical block two below the end of the range carries the header
// in the second-highest good block. The base of the BCM5892 variant.
#pragma once

#include "bbm/flashfx/BBMgr_FfxHeaderLayout.h"

class BBMgrDatalight_v33 : public BBMgr_FfxHeaderLayout {
 public:
  BBMgrDatalight_v33(BB_SCHEME_CTOR_PARAMS);
  ~BBMgrDatalight_v33() override;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgrDatalight_v33>(params); }
};

inline constexpr const char* kDatalightV33File = "..\\BBMgr_Datalight_v33";
