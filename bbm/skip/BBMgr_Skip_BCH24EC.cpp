// The classic skip scheme under its own record: nothing beyond BBMgr_Skip.
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBSchemeRecord.h"
#include "platform/ose/ose.h"

namespace {

class BBMgr_Skip_BCH24EC : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  ~BBMgr_Skip_BCH24EC() override { dbgprintf("BBMgr_Skip_BCH24EC: dtor\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_Skip_BCH24EC>(params); }
};

}  // namespace

BB_SCHEME_RECORD(0xFB, "Skip BCH24-EC", "..\\BBMgr_Skip_BCH24EC", &BBMgr_Skip_BCH24EC::Construct);
