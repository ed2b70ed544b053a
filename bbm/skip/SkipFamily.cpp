#include "bbm/skip/SkipFamily.h"

#include <cstdio>

#include "platform/ose/ose.h"

namespace bbm {
namespace {

// Entries of socket d's list that are in use.
std::uint32_t InUse(const BadBlockMgr& s, int d) {
  if (!s.m_bad_blk_table[d]) return 0;
  const std::uint64_t capacity = static_cast<std::uint64_t>(s.m_blk_bad_max) + 1;
  return s.m_bad_blk_listed[d] < capacity ? s.m_bad_blk_listed[d]
                                          : static_cast<std::uint32_t>(capacity);
}

}  // namespace

std::uint32_t ClassicProgBlocks(const BadBlockMgr& s) {
  const std::uint32_t usable = s.m_dev_blocks - s.m_blk_bad_max;
  return s.m_img_blocks < usable ? s.m_img_blocks : usable;
}

void NullBlock0Pages(std::uint32_t block, std::uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                     std::uint8_t* data[4], const std::uint8_t* pages, std::size_t count) {
  mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
  if (block != 0) return;
  for (std::size_t i = 0; i < count; ++i) {
    if (pages[i] == page) {
      for (int d = 0; d < BadBlockMgr::kSockets; ++d) data[d] = nullptr;
      return;
    }
  }
}

void ListOutsideArea(BadBlockMgr& s, std::uint16_t dut_mask, std::uint32_t block,
                     std::uint32_t start, std::uint32_t count, const char* cls,
                     SocketFailReport& fails) {
  const bool inside = block >= start && block - start < count;
  for (int d = 0; d < BadBlockMgr::kSockets; ++d) {
    if (!(dut_mask & (1u << d))) continue;
    s.m_bad_blk_found[d] += 1;
    if (!inside) {
      if (s.m_bad_blk_table[d] && s.m_bad_blk_listed[d] <= s.m_blk_bad_max) {
        s.m_bad_blk_table[d][s.m_bad_blk_listed[d]].blk = block;
        s.m_bad_blk_listed[d] += 1;
      }
      continue;
    }
    dbgprintf(
        "%s::ReportBadBlock() ERROR:  badblk#%u found within the block#%u~#%u is not "
        "allowed\n",
        cls, block, start, start + count - 1);
    fails.Fail(s.m_flashapi_p, d, nullptr, block * 4096u + 2048u, 0);
  }
}

bool CheckZones(BadBlockMgr& s, std::uint32_t zones, std::uint32_t limit, SocketFailReport& fails) {
  fails.Clear();
  for (int d = 0; d < BadBlockMgr::kSockets; ++d) {
    const std::uint32_t n = InUse(s, d);
    for (std::uint32_t j = 0; j < zones; ++j) {
      const std::uint64_t lo = 1024ull * j;
      const std::uint64_t hi = lo + 1024;
      std::uint32_t in_zone = 0;
      for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t b = s.m_bad_blk_table[d][i].blk;
        if (b >= lo && b < hi) ++in_zone;
      }
      if (in_zone <= limit) continue;
      char text[100] = {};
      std::snprintf(text, sizeof text, "Too many bad blocks in DUT%d (Zone %u: %u blks)", d + 1, j,
                    in_zone);
      fails.Fail(s.m_flashapi_p, d, text, 0, 1);
      break;
    }
  }
  const bool stop = fails.StopAnswered();
  fails.Clear();
  return stop;
}

}  // namespace bbm
