#include "bbm/mtk/MtkRegionSpread.h"

#include <cstdio>

namespace bbm::mtk {

RegionFault SpreadRegions(const RegionArea& area, const RegionSocket& socket,
                          const std::function<std::uint32_t(std::uint32_t j)>& value, std::uint32_t* counts,
                          std::uint32_t* patterns, std::uint32_t* data) {
  const std::uint32_t regions = area.regions;
  auto region_start = [&](std::uint32_t r) { return area.first_block + kSpreadRegionBlocks * r; };
  for (std::uint32_t r = 0; r < regions; ++r) {
    counts[r] = socket.bad_in(region_start(r), region_start(r) + kSpreadRegionBlocks - 1);
  }
  for (std::uint32_t r = 0; r < regions; ++r) {
    const std::uint64_t p = socket.good_block(region_start(r), 0);
    if (p >= region_start(r) + std::uint64_t{kSpreadRegionBlocks}) return {RegionFault::Kind::kNoGoodBlock, 0, r};
    patterns[r] = static_cast<std::uint32_t>(p);
  }
  // A region with more bad blocks than its allowance takes the room of the
  // regions before it down.
  auto region_of = [&](std::uint32_t v) {
    std::int64_t room = 0;
    std::uint32_t t = 0;
    for (std::uint32_t r = 0; r < regions; ++r) {
      room += static_cast<std::int64_t>(kSpreadRegionRoom) - counts[r];
      if (room <= static_cast<std::int64_t>(v)) ++t;
    }
    return t;
  };
  std::uint32_t cur = 0;
  std::uint32_t placed = 0;  // data blocks placed in the current region
  for (std::uint32_t j = 0; j < area.data_blocks; ++j) {
    const std::uint32_t t = region_of(value(j));
    if (t < cur) return {RegionFault::Kind::kGoesBack, j, t};
    if (t >= regions) return {RegionFault::Kind::kDoesNotFit, j, t};
    if (t > cur) placed = 0;
    cur = t;
    placed += 1;
    // The region's good block number `placed`, its pattern block being 0.
    const std::uint64_t end = region_start(t) + std::uint64_t{kSpreadRegionBlocks};
    const std::uint64_t p = placed < kSpreadRegionBlocks ? socket.good_block(region_start(t), placed) : end;
    if (p >= end) return {RegionFault::Kind::kDoesNotFit, j, t};
    data[j] = static_cast<std::uint32_t>(p);
  }
  return {};
}

void FaultText(const RegionFault& fault, unsigned socket, const char* table, char* text, std::size_t size) {
  const int block = static_cast<int>(fault.block);
  const int region = static_cast<int>(fault.region);
  switch (fault.kind) {
    case RegionFault::Kind::kNone:
      if (size > 0) text[0] = '\0';
      return;
    case RegionFault::Kind::kNoGoodBlock:
      std::snprintf(text, size, "No good block in region %d on DUT%d \n", region, static_cast<int>(socket));
      return;
    case RegionFault::Kind::kGoesBack:
      std::snprintf(text, size, "Image Error: %s entry %d goes back to region %d", table, block, region);
      return;
    case RegionFault::Kind::kDoesNotFit:
      std::snprintf(text, size, "FS block %d does not fit region %d on DUT%d \n", block, region,
                    static_cast<int>(socket));
      return;
  }
}

void CheckAreaBadBlocks(SocketFailReport& fail, FlashProgAPI* host, int dut, unsigned socket, std::uint32_t count,
                        std::uint64_t allowed) {
  if (count <= allowed) return;
  char text[100];
  std::snprintf(text, sizeof text, "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n",
                static_cast<int>(count), static_cast<int>(socket), static_cast<int>(allowed));
  fail.Fail(host, dut, text);
}

}  // namespace bbm::mtk
