// References for the reserved-area schemes' tests: the relocation table page,
// the file-system map and the BFFI map built field by field from their
// layouts, the spare codes from the codec references, the replacement rule
// counted block by block, and the rig of the table-writing skips' tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bbm/skipbbt/TableRef.h"
#include "ecc_ref/BchRef.h"
#include "ecc_ref/HammingRef.h"

namespace rbaref {

using tblref::Bytes;
using tblref::Le16;
using tblref::Rig;
using tblref::SameBytes;

inline constexpr std::uint32_t kMain = 2048;
inline constexpr std::uint32_t kPage = 2112;
inline constexpr std::uint32_t kNone = 0xFFFF;  // the table's "no replacement"

// This device on a 16-bit bus: 1024 + 32 words of two bytes.
inline BadBlockMgr::BB_SCHEME_PARAMS WideParams(std::uint32_t img_blocks = 4096) {
  auto p = bbmtest::DeviceParams(img_blocks);
  p.page_size = 1024;
  p.spare_size = 32;
  p.bus_bits = 16;
  return p;
}

// The replacement of each listed block: the rank-th block of the area that is
// not listed, walking down from E - 1 (or up from F) one block at a time.
// Blocks at or above F show kNone in the table but still use up their rank.
inline std::uint32_t WalkReplacement(const std::vector<std::uint32_t>& listed, std::uint32_t bj,
                                     bool downward, std::int64_t first, std::int64_t end) {
  std::uint32_t rank = 0;
  for (std::uint32_t b : listed) rank += b <= bj ? 1 : 0;
  auto is_listed = [&](std::int64_t b) {
    for (std::uint32_t x : listed) {
      if (x == b) return true;
    }
    return false;
  };
  std::uint32_t seen = 0;
  if (downward) {
    for (std::int64_t b = end - 1; b >= 0; --b) {
      if (!is_listed(b) && ++seen == rank) return static_cast<std::uint32_t>(b);
    }
    return 0xFFFFFFFFu;
  }
  for (std::int64_t b = first;; ++b) {
    if (!is_listed(b) && ++seen == rank) return static_cast<std::uint32_t>(b);
  }
}

// The relocation table over an image page on an 8-bit bus: 'N' 'R', the
// count, (bad, replacement) pairs, 0xFF to 4 + 4R, then the image's bytes.
inline Bytes TablePage(const Bytes& image, std::uint32_t reserved,
                       const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries) {
  Bytes p = image;
  for (std::uint32_t i = 0; i < 4 + 4 * reserved; ++i) p[i] = 0xFF;
  p[0] = 0x4E;
  p[1] = 0x52;
  Le16(p, 2, static_cast<std::uint32_t>(entries.size()));
  for (std::size_t j = 0; j < entries.size(); ++j) {
    Le16(p, 4 + 4 * j, entries[j].first);
    Le16(p, 6 + 4 * j, entries[j].second);
  }
  return p;
}

// The same page as a 16-bit bus carries it: every word of the table area
// with its two bytes exchanged.
inline Bytes WideTable(Bytes p, std::uint32_t reserved) {
  for (std::uint32_t i = 0; i < 4 + 4 * reserved; i += 2) std::swap(p[i], p[i + 1]);
  return p;
}

// Spare codes at their places (8-bit order unless `exchange_pairs`).
inline void PutHamming6(Bytes& p, int mode, bool exchange_pairs) {
  for (std::uint32_t k = 0; k < 4; ++k) {
    const Bytes sector(p.begin() + 512 * k, p.begin() + 512 * (k + 1));
    auto c = ecc_ref::ECC_Monahans_6BYTE(sector, mode);
    for (std::uint32_t i = 0; i < 6; ++i) p[kMain + 40 + 6 * k + i] = c[exchange_pairs ? i ^ 1 : i];
  }
}
inline void PutAtmel(Bytes& p, bool exchange_pairs) {
  for (std::uint32_t k = 0; k < 4; ++k) {
    const Bytes sector(p.begin() + 512 * k, p.begin() + 512 * (k + 1));
    auto c = ecc_ref::ECC_Monahans_2_3BByte(sector);
    for (std::uint32_t i = 0; i < 6; ++i) p[kMain + 40 + 6 * k + i] = c[exchange_pairs ? i ^ 1 : i];
  }
}
inline void PutOnDieFF(Bytes& p) {
  for (std::uint32_t k = 0; k < 4; ++k) {
    for (std::uint32_t i = 8; i < 16; ++i) p[kMain + 16 * k + i] = 0xFF;
  }
}
// The BCH code of `input` bytes 0..2079, reversed into spare 32..61.
inline void PutBch(Bytes& p, const Bytes& input, bool exchange_pairs) {
  const auto c = ecc_ref::BootRomRef(std::span<const std::uint8_t>(input.data(), 2080));
  for (std::uint32_t m = 0; m < 30; ++m) {
    const std::uint32_t at = exchange_pairs ? m ^ 1 : m;
    p[kMain + 32 + at] = c[29 - m];
  }
}
inline Bytes Exchanged(Bytes p) {
  for (std::size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
  return p;
}

}  // namespace rbaref
