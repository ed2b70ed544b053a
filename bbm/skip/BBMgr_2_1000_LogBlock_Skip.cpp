// Zoned skip, second version: zones of 1024 physical blocks holding 1000
// logical blocks each (zone z: logical 1000 z to 1000 z + 999), bad blocks
// skipped from the zone's first block. A zone with more than 24 listed bad
// blocks would push its last blocks onto the next zone's, so it fails its
// socket.
#include "bbm/BBSchemeRecord.h"
#include "bbm/skip/BBMgr_SkipLayout.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_2_1000_LogBlock_Skip";

const BBMgr_SkipLayout::Policy kPolicy{
    .file = kFile,
    .lines = {.translate = 38},
    .zones = {.lead = 0, .limit = 24},
};

class BBMgr_2_1000_LogBlock_Skip : public BBMgr_SkipLayout {
 public:
  BBMgr_2_1000_LogBlock_Skip(BB_SCHEME_CTOR_PARAMS) : BBMgr_SkipLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {}
  ~BBMgr_2_1000_LogBlock_Skip() override { dbgprintf("BBMgr_2_1000_LogBlock_Skip: dtor\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
    return Place<BBMgr_2_1000_LogBlock_Skip>(params);
  }

  // The zones are counted here, not at construction.
  void Initialize() override {
    m_zones = m_dev_blocks / kZoneBlocks;
    if ((m_dev_blocks & 0x03FFFC00u) == 0) {
      Raise(EXC_RUNTIME, 29, kFile,
            "Device does not contain the correct number of blocks for this method");
    }
    BBMgr_SkipLayout::Initialize();
  }
};

}  // namespace

BB_SCHEME_RECORD(0x36, "1000 Logical Block Skip 2.0", kFile,
                 &BBMgr_2_1000_LogBlock_Skip::Construct);
