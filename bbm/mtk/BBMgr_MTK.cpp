// The MediaTek file-transfer format: the file-transfer layout with the
// "MTK Partition N MFlag" keys and every developer trace of the layout.
#include "bbm/BBSchemeRecord.h"
#include "bbm/mtk/BBMgr_MtkFtfLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_MtkFtfLayout::Policy kPolicy{"..\\BBMgr_MTK", true};

class BBMgr_MTK : public BBMgr_MtkFtfLayout {
 public:
  BBMgr_MTK(BB_SCHEME_CTOR_PARAMS) : BBMgr_MtkFtfLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {
    dbgprintf("BBMgr_MTK: ctor\n");
  }
  ~BBMgr_MTK() override { dbgprintf("BBMgr_MTK: dtor\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_MTK>(params); }
};

}  // namespace

BB_SCHEME_RECORD(0x63, "MTK File Trans format", "..\\BBMgr_MTK", &BBMgr_MTK::Construct);
