// Classic skip that keeps logical block 0 in physical block 0 on every
// socket, whatever the bad-block lists say; erase goes through the scheme.
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBSchemeRecord.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_Skip_with_Check_image_ECC";

class BBMgr_Skip_with_Check_image_ECC : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  ~BBMgr_Skip_with_Check_image_ECC() override {
    dbgprintf("BBMgr_Skip_with_Check_image_ECC: dtor\n");
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
    return Place<BBMgr_Skip_with_Check_image_ECC>(params);
  }

  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out, std::uint32_t from) override {
    if (logical == 0) {
      for (int d = 0; d < kSockets; ++d) out[d] = 0;
      return;
    }
    // The other blocks count a bad block 0 like any listed block.
    SkipTranslate(logical, out, from, 35, kFile);
  }
  // The default check, with block 0 the image's own block 0.
  bool BadBlocksReadNotify() override { return CheckListedBlocks(true); }
  bool NeedBBMStyleErase() override { return true; }
};

}  // namespace

BB_SCHEME_RECORD(0xFE, "Skip with Check image ECC", kFile,
                 &BBMgr_Skip_with_Check_image_ECC::Construct);
