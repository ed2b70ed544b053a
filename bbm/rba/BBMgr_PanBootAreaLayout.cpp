#include "bbm/rba/BBMgr_PanBootAreaLayout.h"

#include <cstdint>
#include <cstdio>

#include "bbm/common/Partitions.h"
#include "bbm/common/SocketFailReport.h"
#include "bbm/common/TablePages.h"

namespace {

struct BootGeometry {
  std::uint32_t main_words;
  std::uint32_t blk_pages;
  std::uint32_t area;
  std::uint32_t spare;
};

// Compared in this order.
constexpr BootGeometry kBootGeometries[] = {
    {512, 32, 1024, 32},
    {2048, 64, 512, 32},
    {4096, 64, 256, 16},
};

}  // namespace

bool BBMgr_PanBootAreaLayout::findNumBootBlocks(std::uint32_t main_words, std::uint32_t blk_pages,
                                                std::uint32_t& area, std::uint32_t& spare) {
  for (const BootGeometry& g : kBootGeometries) {
    if (g.main_words == main_words && g.blk_pages == blk_pages) {
      area = g.area;
      spare = g.spare;
      return true;
    }
  }
  return false;
}

BBMgr_PanBootAreaLayout::BlockMaps::~BlockMaps() { bbm::mpf::FreeMaps(host, map); }

BBMgr_PanBootAreaLayout::BBMgr_PanBootAreaLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_BootAreaBlocks(0),
      m_SpareBlocks(0),
      m_AllowedBadBlocks(0),
      m_policy(policy) {
  m_BlockMap.host = host;
  // The area must lie inside the device.
  if (!findNumBootBlocks(m_page_size, m_blk_pages, m_BootAreaBlocks, m_SpareBlocks) ||
      m_BootAreaBlocks > m_dev_blocks) {
    Raise(EXC_BBM_RANGE, m_policy.geometry_line, m_policy.file,
          "Device with these parameters is not found in table");
  }
  m_AllowedBadBlocks = m_SpareBlocks;
  bbm::mpf::AllocMaps(host, m_BlockMap.map, m_BootAreaBlocks, __LINE__, m_policy.file);
  for (int d = 0; d < kSockets; ++d) {
    for (std::uint32_t m = 0; m < m_BootAreaBlocks; ++m) m_BlockMap.map[d][m] = m;
  }
}

BBMgr_PanBootAreaLayout::~BBMgr_PanBootAreaLayout() = default;

void BBMgr_PanBootAreaLayout::Initialize() {
  BadBlockMgr::Initialize();
  if (m_policy.boot_area_allowance) {
    m_AllowedBadBlocks = m_SpareBlocks;
    m_flashapi_p->SFValueGet(m_spec_func_allowed_bad, &m_AllowedBadBlocks);
    // More would let the replacements run out of the spare blocks.
    if (m_AllowedBadBlocks > m_SpareBlocks) {
      bbm::mpf::RaiseOverRange(m_flashapi_p, m_spec_func_allowed_bad, __LINE__, m_policy.file);
    }
  }
  for (std::uint32_t b = m_BootAreaBlocks - m_SpareBlocks; b < m_dev_blocks; ++b) {
    m_flashapi_p->SectorSelectSet(1, b, 0);
  }
  m_flashapi_p->SectorSelectUpdate();
}

std::uint32_t BBMgr_PanBootAreaLayout::NumBlocksProgGet() {
  const std::uint32_t user = m_BootAreaBlocks - m_SpareBlocks;
  return m_img_blocks < user ? m_img_blocks : user;
}

std::uint32_t BBMgr_PanBootAreaLayout::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_PanBootAreaLayout::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  if (logical >= m_BootAreaBlocks) Raise(EXC_BBM_RANGE, __LINE__, m_policy.file, nullptr);
  for (int d = 0; d < kSockets; ++d) out[d] = m_BlockMap[d][logical];
}

bool BBMgr_PanBootAreaLayout::BadBlocksReadNotify() {
  bool stop = BadBlockMgr::BadBlocksReadNotify();
  bbm::SocketFailReport fails;
  for (int d = 0; d < kSockets; ++d) {
    const std::uint32_t n = bbm::InUse(*this, d);
    char text[100] = {};
    if (m_policy.boot_area_allowance) {
      const std::uint32_t in_area = bbm::mpf::CountListed(m_bad_blk_table[d], n, 0, m_BootAreaBlocks - 1);
      if (in_area > m_AllowedBadBlocks) {
        std::snprintf(text, sizeof text, "Too many bad blocks in Boot Storage Area of SKT%d (%d bad blks)",
                      static_cast<int>(SocketNumChange(d + 1)), static_cast<int>(in_area));
      }
    } else if (n > m_SpareBlocks) {
      std::snprintf(text, sizeof text, "Too many bad blocks in SKT%d (%d bad blks)",
                    static_cast<int>(SocketNumChange(d + 1)), static_cast<int>(n));
    }
    for (std::uint32_t m = 0; m < m_BootAreaBlocks; ++m) m_BlockMap.map[d][m] = m;
    if (text[0]) {
      // The socket keeps the identity map and takes no further part.
      fails.Fail(m_flashapi_p, d, text);
      continue;
    }
    BuildMap(d);
  }
  return stop || fails.StopAnswered();
}

void BBMgr_PanBootAreaLayout::BuildMap(int d) {
  const BadBlkTable* list = m_bad_blk_table[d];
  const std::uint32_t n = bbm::InUse(*this, d);
  const std::uint32_t area = m_BootAreaBlocks;
  const std::uint32_t user = area - m_SpareBlocks;
  for (std::uint32_t k = 0; k < n; ++k) {
    const std::uint32_t m = list[k].blk;
    if (m >= user) continue;
    std::int64_t r = static_cast<std::int64_t>(area) - 1 - k;
    for (std::uint32_t i = n; i-- > 0;) {
      if (list[i].blk < area && list[i].blk >= r) --r;
    }
    if (r < static_cast<std::int64_t>(user)) {
      Raise(EXC_BBM_RANGE, m_policy.spare_out_line, m_policy.file, "Too many bad blocks in Device");
    }
    m_BlockMap.map[d][m] = static_cast<std::uint32_t>(r);
  }
}
