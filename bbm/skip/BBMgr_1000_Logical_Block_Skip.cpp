// Zoned skip: zones of 1024 physical blocks, zone 0 holding logical blocks 0
// to 1000 and zone z >= 1 logical blocks 1000 z + 1 to 1000 z + 1000; bad
// blocks are skipped from the zone's first block, so one zone's bad blocks
// never shift another zone. A zone with more than 22 listed bad blocks
// fails its socket.
#include "bbm/BBSchemeRecord.h"
#include "bbm/skip/SkipVariants.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_1000_Logical_Block_Skip";
constexpr std::uint32_t kZoneLimit = 22;
}  // namespace

BB_SCHEME_RECORD(0x15, "1000 Logical Block Skip", kFile, &BBMgr_1000_Logical_Block_Skip::Construct);

BadBlockMgr* BBMgr_1000_Logical_Block_Skip::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_1000_Logical_Block_Skip>(params);
}

BBMgr_1000_Logical_Block_Skip::BBMgr_1000_Logical_Block_Skip(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS), m_zones(static_cast<std::uint16_t>(m_dev_blocks / 1024)) {
  std::uint32_t offset = 0;
  if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &offset) && offset == 1) {
    if (m_page_size != 2048) {
      Raise(EXC_RUNTIME, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
    }
    m_bb_mark_offset = 53;
  }
}

BBMgr_1000_Logical_Block_Skip::~BBMgr_1000_Logical_Block_Skip() {
  dbgprintf("BBMgr_1000_Logical_Block_Skip: dtor\n");
}

void BBMgr_1000_Logical_Block_Skip::Initialize() {
  if (m_zones == 0) {
    Raise(EXC_RUNTIME, __LINE__, kFile,
          "Device does not contain the correct number of blocks for this method");
  }
  BadBlockMgr::Initialize();
}

void BBMgr_1000_Logical_Block_Skip::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  std::uint32_t zone = 0;
  std::uint32_t start = 0;
  if (logical != 0) {
    zone = (logical - 1) / 1000;
    start = zone == 0 ? logical : logical + 24 * zone - 1;
  }
  SkipTranslate(start, out, 1024 * zone, __LINE__, kFile);
}

std::uint32_t BBMgr_1000_Logical_Block_Skip::NumBlocksProgGet() {
  const std::uint32_t usable = m_dev_blocks - 24u * m_zones + 1;
  return m_img_blocks < usable ? m_img_blocks : usable;
}

std::uint32_t BBMgr_1000_Logical_Block_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_1000_Logical_Block_Skip::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return bbm::CheckZones(*this, m_zones, kZoneLimit, fails_);
}
