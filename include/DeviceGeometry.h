// The geometry of the device this module programs, the Micron 29F4G08ABADA:
// 4096 blocks of 64 pages, each page 2048 main and 64 spare bytes on an
// 8-bit bus. The device records, the simulated chips and the tools all take
// it from here.
#pragma once

#include <cstdint>

namespace nanddev {

inline constexpr std::uint32_t kBlocks = 4096;
inline constexpr std::uint32_t kPagesPerBlock = 64;
inline constexpr std::uint32_t kPageMainBytes = 2048;
inline constexpr std::uint32_t kPageSpareBytes = 64;
inline constexpr std::uint32_t kPageBytes = kPageMainBytes + kPageSpareBytes;  // 2112
inline constexpr std::uint32_t kBlockBytes = kPageBytes * kPagesPerBlock;      // 135168

}  // namespace nanddev
