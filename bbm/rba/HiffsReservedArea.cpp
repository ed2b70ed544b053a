#include "bbm/rba/HiffsReservedArea.h"

#include "bbm/common/Partitions.h"
#include "bbm/rba/HiffsMapSector.h"

namespace bbm::rba {

void LayOutHiffsArea(const HiffsArea& area, BadBlockMgr::BadBlkTable* list, std::uint32_t n,
                     std::uint32_t* entries, std::uint32_t* maps) {
  const std::uint64_t first = area.first;
  const std::uint64_t end = first + area.blocks;
  const auto entry = [&](std::uint64_t block) -> std::uint32_t* {
    return block >= first && block < end ? &entries[block - first] : nullptr;
  };
  for (std::uint32_t k = 0; k < area.blocks; ++k) entries[k] = HiffsMapSector::kFree;
  for (std::uint32_t j = 0; j < n; ++j) list[j].repl_blk = 0;

  // The map blocks: the first C good blocks from R.
  std::uint64_t b = first;
  for (std::uint32_t c = 0; c < area.map_blocks; ++c) {
    while (b < end && mpf::Listed(list, n, static_cast<std::uint32_t>(b))) ++b;
    maps[c] = b < end ? static_cast<std::uint32_t>(b) : 0xFFFFFFFFu;
    if (std::uint32_t* e = entry(b)) *e = HiffsMapSector::kMapBlock;
    ++b;
  }

  // Replacements from the device's last block down, each one lowered past
  // the listed blocks it meets (the list scanned from its top).
  std::int64_t next = static_cast<std::int64_t>(end) - 1;
  for (std::uint32_t j = 0; j < n; ++j) {
    const std::uint32_t bad = list[j].blk;
    if (bad < area.user_from || bad >= first) continue;
    std::int64_t candidate = next;
    for (std::uint32_t i = n; i-- > 0;) {
      if (list[i].blk == candidate) --candidate;
    }
    std::uint32_t* e = entry(static_cast<std::uint64_t>(candidate < 0 ? end : candidate));
    if (!e || *e != HiffsMapSector::kFree) break;
    list[j].repl_blk = static_cast<std::uint32_t>(candidate);
    *e = bad;
    next = candidate - 1;
  }

  // Every listed block of the area is bad, whether the walk met it or not.
  for (std::uint32_t j = 0; j < n; ++j) {
    if (std::uint32_t* e = entry(list[j].blk)) *e = HiffsMapSector::kBad;
  }
}

}  // namespace bbm::rba
