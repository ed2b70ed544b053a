// The device this module programs, the Micron 29F4G08ABADA in a 48-pin
// TSOP: its records and the factory of its algorithm object.
#pragma once

#include <array>
#include <cstdint>

#include "frame/AdapterTable.h"
#include "frame/DeviceRecords.h"
#include "include/DeviceGeometry.h"

class MoxAlgorithm;

namespace nanddev {

constexpr std::array<DEVSECTORS, kBlocks> MakeSectors() {
  std::array<DEVSECTORS, kBlocks> s{};
  for (std::uint32_t i = 0; i < kBlocks; ++i) {
    s[i].StartAddr = i * kBlockBytes;
    s[i].EndAddr = i * kBlockBytes + (kBlockBytes - 1);
  }
  return s;
}

}  // namespace nanddev

// The device's records, read-only after start-up.
extern DEVPARMS NandDevParms;
extern DEVPINS NandDevPins;
extern std::array<DEVSECTORS, nanddev::kBlocks> NandDevSectors;
extern StdNandParamsPins NandParamsPins;

// Creates the algorithm object; its MoxAlgorithm part, or null.
MoxAlgorithm* AlgoCreate();
