// RBALGE22: RBALGE25 with a user area of 3952 blocks, table blocks chosen
// among blocks 3952 to 3967 and the reserved area from block 3968.
#include <cstdint>

#include "bbm/BBSchemeRecord.h"
#include "bbm/rba/BBMgrRBALGE25.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_RBA_LGE22";

class BBMgrRBALGE22 : public BBMgrRBALGE25 {
 public:
  BBMgrRBALGE22(BB_SCHEME_CTOR_PARAMS) : BBMgrRBALGE25(BB_SCHEME_CTOR_ARGS) {}
  ~BBMgrRBALGE22() override = default;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgrRBALGE22>(params); }

  void Initialize() override { InitializeLayout(LayoutFor(kFile, {261, 264, 267, 270}, 3952, 3968)); }
};

}  // namespace

BB_SCHEME_RECORD(0x118, "RBALGE22", kFile, &BBMgrRBALGE22::Construct);
