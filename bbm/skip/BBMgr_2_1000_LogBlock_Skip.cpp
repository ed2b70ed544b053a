// Zoned skip, second version: zones of 1024 physical blocks holding 1000
// logical blocks each (zone z: logical 1000 z to 1000 z + 999), bad blocks
// skipped from the zone's first block. A zone with more than 24 listed bad
// blocks would push its last blocks onto the next zone's, so it fails its
// socket.
#include "bbm/BBSchemeRecord.h"
#include "bbm/skip/SkipVariants.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_2_1000_LogBlock_Skip";
constexpr std::uint32_t kZoneLimit = 24;
}  // namespace

BB_SCHEME_RECORD(0x36, "1000 Logical Block Skip 2.0", kFile,
                 &BBMgr_2_1000_LogBlock_Skip::Construct);

BadBlockMgr* BBMgr_2_1000_LogBlock_Skip::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_2_1000_LogBlock_Skip>(params);
}

BBMgr_2_1000_LogBlock_Skip::~BBMgr_2_1000_LogBlock_Skip() {
  dbgprintf("BBMgr_2_1000_LogBlock_Skip: dtor\n");
}

void BBMgr_2_1000_LogBlock_Skip::Initialize() {
  m_zones = m_dev_blocks / 1024;
  if ((m_dev_blocks & 0x03FFFC00u) == 0) {
    Raise(EXC_RUNTIME, __LINE__, kFile,
          "Device does not contain the correct number of blocks for this method");
  }
  BadBlockMgr::Initialize();
}

void BBMgr_2_1000_LogBlock_Skip::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  const std::uint32_t zone = logical / 1000;
  const std::uint32_t start = zone == 0 ? logical : logical + 24 * zone;
  SkipTranslate(start, out, 1024 * zone, __LINE__, kFile);
}

std::uint32_t BBMgr_2_1000_LogBlock_Skip::NumBlocksProgGet() {
  const std::uint32_t usable = m_dev_blocks - 24u * m_zones;
  return m_img_blocks < usable ? m_img_blocks : usable;
}

std::uint32_t BBMgr_2_1000_LogBlock_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_2_1000_LogBlock_Skip::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return bbm::CheckZones(*this, m_zones, kZoneLimit, fails_);
}
