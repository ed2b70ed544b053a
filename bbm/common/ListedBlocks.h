// A socket's listed bad blocks as schemes that replace them look them up:
// the replacement word of the first entry that holds a block.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "bbm/common/TablePages.h"

namespace bbm {

// The replacement word (repl_blk) of the first entry of socket d's list
// that holds `block`, or `otherwise` when none does.
inline std::uint32_t ReplacementOf(const BadBlockMgr& s, int d, std::uint64_t block, std::uint32_t otherwise) {
  const std::uint32_t n = InUse(s, d);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (s.m_bad_blk_table[d][i].blk == block) return s.m_bad_blk_table[d][i].repl_blk;
  }
  return otherwise;
}

}  // namespace bbm
