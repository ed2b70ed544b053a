// Zoned skip: zones of 1024 physical blocks, zone 0 holding logical blocks 0
// to 1000 and zone z >= 1 logical blocks 1000 z + 1 to 1000 z + 1000; bad
// blocks are skipped from the zone's first block, so one zone's bad blocks
// never shift another zone. A zone with more than 22 listed bad blocks
// fails its socket.
#include "bbm/BBSchemeRecord.h"
#include "bbm/skip/BBMgr_SkipLayout.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_1000_Logical_Block_Skip";

const BBMgr_SkipLayout::Policy kPolicy{
    .file = kFile,
    .lines = {.translate = 51},
    .zones = {.lead = 1, .limit = 22},
};

class BBMgr_1000_Logical_Block_Skip : public BBMgr_SkipLayout {
 public:
  // "Bad Block Marker Offset" 1 moves the mark to spare byte 53, on pages of
  // 2048 words only.
  BBMgr_1000_Logical_Block_Skip(BB_SCHEME_CTOR_PARAMS)
      : BBMgr_SkipLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {
    m_zones = static_cast<std::uint16_t>(m_dev_blocks / kZoneBlocks);
    std::uint32_t offset = 0;
    if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &offset) && offset == 1) {
      if (m_page_size != 2048) {
        Raise(EXC_RUNTIME, 26, kFile, "Invalid setting for \"BB Marker Offset\"");
      }
      m_bb_mark_offset = 53;
    }
  }
  ~BBMgr_1000_Logical_Block_Skip() override { dbgprintf("BBMgr_1000_Logical_Block_Skip: dtor\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
    return Place<BBMgr_1000_Logical_Block_Skip>(params);
  }

  void Initialize() override {
    if (m_zones == 0) {
      Raise(EXC_RUNTIME, 38, kFile,
            "Device does not contain the correct number of blocks for this method");
    }
    BBMgr_SkipLayout::Initialize();
  }
};

}  // namespace

BB_SCHEME_RECORD(0x15, "1000 Logical Block Skip", kFile, &BBMgr_1000_Logical_Block_Skip::Construct);
