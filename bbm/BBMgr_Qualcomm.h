// The skip rule under its own registry record; base of the Qualcomm-style
// multi-partition schemes.
#pragma once

#include "bbm/BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
 public:
  BBMgr_Qualcomm(BB_SCHEME_CTOR_PARAMS);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E query, void** out);

  void NewImageDataNotify() override {}
  ~BBMgr_Qualcomm() override;
};
