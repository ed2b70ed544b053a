// Files for simprog jobs on the MediaTek file-transfer layouts: the
// settings file with every partition key, and images over the pattern pages
// of SimprogPages.h with the region table in its block.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "SimprogPages.h"

namespace simprog_test {

inline constexpr std::uint32_t kNoPartition = 0xFFFFFFFFu;

// One partition's keys: `flag` is "MFlag" (0x63) or "MRFlag" (0x9D), `max`
// "Max blocks" (0x9D only).
struct FtfPartition {
  std::uint32_t start = kNoPartition, size = 0, code = 0, flag = 0, max = 0;
};

// Every key of the sixteen partitions, the unused ones with Start
// 0xFFFFFFFF and 0 for the rest; with `fdm` the 0x9D keys, "Version" and
// "Feature set". `skip` leaves one key out.
inline std::string FtfSettings(const std::vector<FtfPartition>& parts, bool fdm = false, std::uint32_t version = 0,
                               std::uint32_t features = 0, const std::string& skip = "") {
  std::ostringstream s;
  auto line = [&](const std::string& key, std::uint32_t value) {
    if (key != skip) s << key << "=" << value << "\n";
  };
  for (std::size_t n = 1; n <= 16; ++n) {
    const FtfPartition p = n <= parts.size() ? parts[n - 1] : FtfPartition{};
    const std::string key = "MTK Partition " + std::to_string(n) + " ";
    line(key + "Start", p.start);
    line(key + "Size", p.size);
    line(key + "CodeFlag", p.code);
    line(key + (fdm ? "MRFlag" : "MFlag"), p.flag);
    if (fdm) line(key + "Max blocks", p.max);
  }
  if (fdm) {
    line("Version", version);
    line("Feature set", features);
  }
  return s.str();
}

// The region table's values, 32-bit little-endian, from a block's first
// byte; the rest of the block 0xFF.
inline std::string TableBlock(const std::vector<std::uint32_t>& table) {
  std::string block(kBlockBytes, static_cast<char>(0xFF));
  for (std::size_t k = 0; k < table.size(); ++k) {
    for (int i = 0; i < 4; ++i) block[4 * k + i] = static_cast<char>(table[k] >> (8 * i));
  }
  return block;
}

// Blocks 0 to blocks - 1: pattern blocks in the ranges given (first and
// last block), 0xFF elsewhere, and the region table in `table_block`.
inline std::string FtfImage(std::uint32_t blocks, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& data,
                            std::uint32_t table_block, const std::vector<std::uint32_t>& table) {
  std::string img;
  img.reserve(blocks * kBlockBytes);
  for (std::uint32_t b = 0; b < blocks; ++b) {
    bool pattern = false;
    for (const auto& [first, last] : data) pattern = pattern || (b >= first && b <= last);
    if (b == table_block) {
      img += TableBlock(table);
    } else if (pattern) {
      img += PatternBlock(b);
    } else {
      img.append(kBlockBytes, static_cast<char>(0xFF));
    }
  }
  return img;
}

}  // namespace simprog_test
