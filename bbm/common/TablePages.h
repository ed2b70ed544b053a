// Pieces shared by the skip schemes that write a bad-block table or place
// image blocks at the top of the device: the good blocks a socket has, the
// t-th highest of them, and the per-socket failure of a layout or a table
// that does not fit. Sockets a scheme fails here take no further part in
// the job; their translation gives no block (0xFFFFFFFF).
#pragma once

#include <cstdint>
#include <cstdio>

#include "bbm/common/SocketFailReport.h"
#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "include/FlashProgAPI.h"

namespace bbm {

inline constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;

// Listed entries of socket d that are in use.
inline std::uint32_t InUse(const BadBlockMgr& s, int d) {
  if (!s.m_bad_blk_table[d]) return 0;
  const std::uint64_t capacity = static_cast<std::uint64_t>(s.m_blk_bad_max) + 1;
  return s.m_bad_blk_listed[d] < capacity ? s.m_bad_blk_listed[d]
                                          : static_cast<std::uint32_t>(capacity);
}

// Good blocks of socket d: the device less its distinct listed blocks.
inline std::uint32_t GoodBlocks(const BadBlockMgr& s, int d) {
  const std::uint32_t n = InUse(s, d);
  std::uint32_t bad = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t b = s.m_bad_blk_table[d][i].blk;
    if (b >= s.m_dev_blocks) continue;
    bool seen = false;
    for (std::uint32_t j = 0; j < i && !seen; ++j) seen = s.m_bad_blk_table[d][j].blk == b;
    if (!seen) ++bad;
  }
  return s.m_dev_blocks - bad;
}

// The t-th highest good block of socket d (t from 1): from the device's
// t-th highest block, one lower for every listed block at or above it,
// walking the sorted list from its last entry. kNoBlock when the socket has
// fewer than t good blocks.
inline std::uint32_t HighGoodBlock(const BadBlockMgr& s, int d, std::uint32_t t) {
  if (t == 0 || t > GoodBlocks(s, d)) return kNoBlock;
  std::int64_t physical = static_cast<std::int64_t>(s.m_dev_blocks) - t;
  for (std::uint32_t i = InUse(s, d); i-- > 0;) {
    if (s.m_bad_blk_table[d][i].blk >= physical) --physical;
  }
  return physical < 0 ? kNoBlock : static_cast<std::uint32_t>(physical);
}

// Sockets still taking part in the job.
inline std::uint16_t ActiveDuts() {
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  return theLM_Phapi.ActiveDUTMaskGet() & 0x0F;
}

// Fails socket d with `format` (one %d: the socket as the event log numbers
// it, 4 - d).
inline void FailSocket(FlashProgAPI* host, SocketFailReport& fails, int d, const char* format) {
  char text[100] = {};
  std::snprintf(text, sizeof text, format, static_cast<int>(BadBlockMgr::SocketNumChange(d + 1)));
  fails.Fail(host, d, text);
}

inline constexpr const char* kTableDoesNotFit = "Bad block table does not fit on Skt%d";
inline constexpr const char* kLayoutDoesNotFit = "Not enough good blocks for the layout on Skt%d";
inline constexpr const char* kNoTableMemory = "No enough memory for the table pages";

}  // namespace bbm
