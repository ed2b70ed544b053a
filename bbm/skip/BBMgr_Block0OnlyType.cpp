// Classic skip restricted to block 0: Initialize deselects every other block
// of the job's data selection.
#include "bbm/BBMgr_Skip.h"
#include "bbm/BBSchemeRecord.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kBuildTime = __DATE__ " " __TIME__;

class BBMgr_Block0OnlyType : public BBMgr_Skip {
 public:
  BBMgr_Block0OnlyType(BB_SCHEME_CTOR_PARAMS) : BBMgr_Skip(BB_SCHEME_CTOR_ARGS) {
    dbgprintf("BBMgr_Block0OnlyType: construct\n");
  }
  ~BBMgr_Block0OnlyType() override { dbgprintf("BBMgr_Block0OnlyType: dtor\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_Block0OnlyType>(params); }

  void Initialize() override {
    dbgprintf("*******StdNand was built at %s*******************\n", kBuildTime);
    BBMgr_Skip::Initialize();
    // Every block but 0 leaves the selection, the last one included: a last
    // block kept selected would be programmed too, and on a socket with any
    // bad block its translation runs past the device.
    m_flashapi_p->SectorSelectSet(1, 0, 1);
    for (std::uint32_t i = 1; i < m_dev_blocks; ++i) m_flashapi_p->SectorSelectSet(1, i, 0);
    m_flashapi_p->SectorSelectUpdate();
  }
  std::uint32_t NumBlocksProgGet() override {
    return m_dev_blocks < m_img_blocks ? m_dev_blocks : m_img_blocks;
  }
};

}  // namespace

BB_SCHEME_RECORD(0xD1, "Block 0 Only", "..\\BBMgr_Block0OnlyType",
                 &BBMgr_Block0OnlyType::Construct);
