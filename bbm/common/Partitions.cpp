#include "bbm/common/Partitions.h"

#include <cstdio>
#include <cstdlib>

#include "bbm/common/TablePages.h"
#include "frame/LM_Phapi.h"

namespace bbm::mpf {

namespace {

[[noreturn]] void RaiseWith(FlashProgAPI* host, std::uint32_t code, const char* text,
                            std::uint16_t line, const char* file) {
  if (host) host->ExceptionThrow(code, line, file, text);
  LM_Phapi::ExceptionThrow(code, line, file, text);
  std::abort();
}

}  // namespace

void RaiseRuntime(FlashProgAPI* host, const char* text, std::uint16_t line, const char* file) {
  RaiseWith(host, EXC_RUNTIME, text, line, file);
}

void RaiseOverRange(FlashProgAPI* host, const char* key, std::uint16_t line, const char* file) {
  char text[120];
  std::snprintf(text, sizeof text, "the value of '%s' is over range!", key);
  LM_Phapi::Post2EvtLog(text);
  RaiseRuntime(host, text, line, file);
}

void AllocMaps(FlashProgAPI* host, std::uint32_t* maps[4], std::uint32_t blocks,
               std::uint16_t line, const char* file) {
  if (blocks == 0 || blocks > 0x3FFFFFFFu) {
    RaiseRuntime(host, "No enough memory for the block maps", line, file);
  }
  for (int d = 0; d < 4; ++d) {
    if (maps[d]) continue;
    auto* map = static_cast<std::uint32_t*>(host->MemAlloc(blocks * 4u));
    if (!map) RaiseRuntime(host, "No enough memory for the block maps", line, file);
    for (std::uint32_t b = 0; b < blocks; ++b) map[b] = kUnmapped;
    maps[d] = map;
  }
}

void FreeMaps(FlashProgAPI* host, std::uint32_t* maps[4]) {
  for (int d = 0; d < 4; ++d) {
    if (maps[d] && host) host->MemFree(maps[d]);
    maps[d] = nullptr;
  }
}

bool Listed(const BadBlockMgr::BadBlkTable* list, std::uint32_t n, std::uint32_t block) {
  if (!list) return false;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (list[i].blk == block) return true;
  }
  return false;
}

std::uint32_t CountListed(const BadBlockMgr::BadBlkTable* list, std::uint32_t n,
                          std::uint32_t start, std::uint32_t end) {
  if (!list) return 0;
  std::uint32_t count = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (list[i].blk >= start && list[i].blk <= end) ++count;
  }
  return count;
}

void WalkPartition(const BadBlockMgr::BadBlkTable* list, std::uint32_t n, const Partition& part,
                   std::uint32_t* map, bool pairs, std::uint32_t pair_first,
                   std::uint32_t pair_last) {
  // Only the first n entries of the list are looked at: entries past the
  // socket's count are stale.
  const bool paired = pairs && part.start <= pair_first && pair_first <= pair_last &&
                      pair_last <= part.end;
  std::uint64_t p = part.start;
  auto clip = [](std::uint64_t v) {
    return v >= kUnmapped ? kUnmapped : static_cast<std::uint32_t>(v);
  };
  auto bad = [&](std::uint64_t b) {
    return b < kUnmapped && Listed(list, n, static_cast<std::uint32_t>(b));
  };
  for (std::uint64_t k = part.start; k <= part.end;) {
    if (paired && k >= pair_first && k + 1 <= pair_last) {
      while (bad(p) || bad(p + 1)) p += 2;
      map[k] = clip(p);
      map[k + 1] = clip(p + 1);
      k += 2;
      p += 2;
      continue;
    }
    while (bad(p)) ++p;
    map[k] = clip(p);
    ++k;
    ++p;
  }
}

bool DataInside(const Partition& part, const std::uint32_t* map) {
  for (std::uint64_t k = part.start;
       k < static_cast<std::uint64_t>(part.start) + part.length && k <= part.end; ++k) {
    if (map[k] == kUnmapped || map[k] > part.end) return false;
  }
  return true;
}

void KeepPageData(unsigned sockets, BadBlockMgr::DATA_MODE_E& mode, std::uint8_t* data[4]) {
  sockets &= 0xFu;
  if (sockets == 0xFu) return;
  if (sockets == 0) {
    mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
    for (int d = 0; d < 4; ++d) data[d] = nullptr;
    return;
  }
  std::uint8_t* shared = data[0];
  for (int d = 0; d < 4; ++d) {
    std::uint8_t* own = mode == BadBlockMgr::DATA_MODE_ALL_DUTS ? shared : data[d];
    data[d] = (sockets & (1u << d)) ? own : nullptr;
  }
  mode = BadBlockMgr::DATA_MODE_PER_DUT;
}

PartitionFit MapPartition(const BadBlockMgr::BadBlkTable* list, std::uint32_t n, const Partition& part,
                          std::uint32_t* map, bool pairs, std::uint32_t pair_first, std::uint32_t pair_last) {
  const std::uint32_t bad = CountListed(list, n, part.start, part.end);
  WalkPartition(list, n, part, map, pairs, pair_first, pair_last);
  return {bad, bad <= part.size - part.length && DataInside(part, map)};
}

void PartitionOrder::Add(int n, const Partition* p) {
  if (count >= kMax) return;
  number[count] = n;
  part[count] = p;
  ++count;
}

void TranslateByMaps(std::uint32_t* const maps[4], std::uint32_t blocks, std::uint32_t logical,
                     std::uint32_t* out) {
  for (int d = 0; d < 4; ++d) out[d] = (maps[d] && logical < blocks) ? maps[d][logical] : kUnmapped;
}

unsigned SocketsInside(std::uint32_t* const maps[4], std::uint32_t blocks,
                       const PartitionOrder& order, std::uint32_t block) {
  if (block >= blocks) return 0;
  for (int k = 0; k < order.count; ++k) {
    const Partition& p = *order.part[k];
    if (block < p.start || block > p.end) continue;
    unsigned sockets = 0;
    for (int d = 0; d < 4; ++d) {
      if (maps[d] && maps[d][block] != kUnmapped && maps[d][block] <= p.end) sockets |= 1u << d;
    }
    return sockets;
  }
  return 0;
}

void MapSocket(const BadBlockMgr& s, int d, const PartitionOrder& order, std::uint32_t* map,
               std::span<std::uint32_t> bad, const char* fail_line, const MapGuards& guards,
               SocketFailReport& fail, bool pairs, std::uint32_t pair_first,
               std::uint32_t pair_last) {
  for (std::uint32_t b = 0; b < s.m_dev_blocks; ++b) map[b] = kUnmapped;
  for (auto& c : bad) c = 0;
  const std::uint32_t listed = InUse(s, d);
  const BadBlockMgr::BadBlkTable* list = s.m_bad_blk_table[d];
  for (int k = 0; k < order.count; ++k) {
    const int n = order.number[k];
    const Partition& p = *order.part[k];
    char line[100];
    std::snprintf(line, sizeof line, fail_line, n,
                  static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<std::uint32_t>(d) + 1)));
    if (p.end >= s.m_dev_blocks) {
      RaiseWith(s.m_flashapi_p, EXC_ASSERT, "assert failed: endPart<m_dev_blocks", guards.end_line,
                guards.file);
    }
    if (static_cast<std::int32_t>(p.start) < 0) {
      RaiseWith(s.m_flashapi_p, EXC_ASSERT, "assert failed: logBlock>=0", guards.start_line,
                guards.file);
    }
    const PartitionFit fit = MapPartition(list, listed, p, map, pairs, pair_first, pair_last);
    if (n >= 0 && static_cast<std::size_t>(n) < bad.size()) bad[static_cast<std::size_t>(n)] = fit.bad;
    if (!fit.fits) fail.Fail(s.m_flashapi_p, d, line);
  }
}

}  // namespace bbm::mpf
