// Techsonic Mode5: the table-block skip with the "NAND002GMODE5" table page.
#pragma once

#include "bbm/skip/BBMgrTableBlockSkip.h"

struct BBMgr_MODE5Traits {
  static constexpr const char* kName = "NAND002GMODE5";
  static constexpr bool kWideCount = true;
  static constexpr std::uint32_t kListAt = 20;
  static constexpr const char* kClass = "BBMgr_MODE5";
  static constexpr const char* kFile = "..\\BBMgr_MODE5";
};

class BBMgr_MODE5 : public BBMgrTableBlockSkip<BBMgr_MODE5Traits> {
 public:
  using BBMgrTableBlockSkip::BBMgrTableBlockSkip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
