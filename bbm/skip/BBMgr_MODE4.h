// Techsonic Mode4: the table-block skip with the "NAND128MMODE4" table page.
#pragma once

#include "bbm/skip/BBMgrTableBlockSkip.h"

struct BBMgr_MODE4Traits {
  static constexpr const char* kName = "NAND128MMODE4";
  static constexpr bool kWideCount = false;
  static constexpr std::uint32_t kListAt = 19;
  static constexpr const char* kClass = "BBMgr_MODE4";
  static constexpr const char* kFile = "..\\BBMgr_MODE4";
};

class BBMgr_MODE4 : public BBMgrTableBlockSkip<BBMgr_MODE4Traits> {
 public:
  using BBMgrTableBlockSkip::BBMgrTableBlockSkip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
