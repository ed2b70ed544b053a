// FlashFX Pro 3.0: the reserve is the top 24/1024 of the device, the two
// block-map copies go to the first two adjacent good reserved blocks from
// the top and the replacements fill the free reserved blocks from the top
// down. The base of the Pro 4.1 schemes.
#pragma once

#include <cstdint>

#include "bbm/flashfx/BBMgr_FfxBmpLayout.h"

class BBMgrDatalight_v3 : public BBMgr_FfxBmpLayout {
 public:
  BBMgrDatalight_v3(BB_SCHEME_CTOR_PARAMS);
  ~BBMgrDatalight_v3() override;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgrDatalight_v3>(params); }

  // Marks the bad reserved blocks of socket s, finds its pair and places
  // its replacements (from the top, or from below the pair); returns the
  // higher block of the pair.
  virtual std::uint32_t BlockMapGenerate(int s, std::uint32_t* map, bool from_top);

 protected:
  std::uint32_t PlaceBlocks(int s, std::uint32_t* map) override {
    return BlockMapGenerate(s, map, true);
  }
};

inline constexpr const char* kDatalightV3File = "..\\BBMgr_Datalight_v3";
