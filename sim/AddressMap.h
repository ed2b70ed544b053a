// The simulated programmer's address map, shared by the simulated host (which
// hands these addresses out through HWRegGet and the socket getters) and by
// the FPGA model (which decodes them). Product code never includes this
// file: it gets its addresses from the host and from the fixed offsets the
// programmer defines.
#pragma once

#include <cstdint>

namespace sim::addr {

using BusAddr = std::uint32_t;

// Controller internal memory map (IMMR). Special-purpose register 638 reads
// kImmrSpr; product code masks it to its upper 16 bits.
inline constexpr std::uint32_t kImmrSpr = 0xFA200550;
inline constexpr BusAddr kImmrBase = 0xFA200000;
inline constexpr BusAddr kBR0 = kImmrBase + 0x100;
inline constexpr BusAddr kOR0 = kImmrBase + 0x104;
inline constexpr BusAddr kBR3 = kImmrBase + 0x118;
inline constexpr BusAddr kOR3 = kImmrBase + 0x11C;
inline constexpr BusAddr kTimerCount = kImmrBase + 0x99C;  // 16-bit, +1 per read

// Programmer and NAND registers.
inline constexpr BusAddr kBlockBase = 0xFA800000;
inline constexpr BusAddr kNandCtrl = kBlockBase + 0x00;     // id 4, 32-bit
inline constexpr BusAddr kScopePin = kBlockBase + 0x0C;     // 16-bit
inline constexpr BusAddr kDutWData0 = kBlockBase + 0x10;    // ids 0-3, 16-bit, +2 per DUT
inline constexpr BusAddr kSktMode = kBlockBase + 0x20;      // id 5, 16-bit
inline constexpr BusAddr kDutStatus = kBlockBase + 0x22;    // id 6, 16-bit
inline constexpr BusAddr kStrobe = kBlockBase + 0x24;       // id 7, 16-bit lane select
inline constexpr BusAddr kOscCtrl = kBlockBase + 0x28;      // id 8, 32-bit
inline constexpr BusAddr kPinCtrl = kBlockBase + 0x2C;      // id 9, 16-bit
inline constexpr BusAddr kFpgaVer = kBlockBase + 0x30;      // id 12, 32-bit, read-only
inline constexpr BusAddr kDutRData0 = kBlockBase + 0x40;    // ids 13-16, 16-bit, read-only
inline constexpr BusAddr kOscFreq = kBlockBase + 0x48;      // id 21, 32-bit (16 at +0/+2)
inline constexpr BusAddr kNandMode = kBlockBase + 0x4C;     // id 26, 16-bit
inline constexpr BusAddr kGangData = kBlockBase + 0x50;     // 16-bit
inline constexpr BusAddr kSingleData = kBlockBase + 0x54;   // 16-bit
inline constexpr BusAddr kCompareData = kBlockBase + 0x58;  // 16-bit
inline constexpr BusAddr kCompareMask = kBlockBase + 0x5C;  // 16-bit

// State machine (accelerated FPGAs), 32-bit registers.
inline constexpr BusAddr kSmCtrl = kBlockBase + 0x80;
inline constexpr BusAddr kSmCount = kBlockBase + 0x84;
inline constexpr BusAddr kSmStartAddr = kBlockBase + 0x88;
inline constexpr BusAddr kSmCompQ = kBlockBase + 0x8C;
inline constexpr BusAddr kSmSwitchMask0 = kBlockBase + 0x90;
inline constexpr BusAddr kSmSwitchMask1 = kBlockBase + 0x94;
inline constexpr BusAddr kSmSwitchMask2 = kBlockBase + 0x98;
inline constexpr BusAddr kSmPinCfg = kBlockBase + 0xA0;  // plain storage on every FPGA
inline constexpr BusAddr kSmBitErr = kBlockBase + 0xA4;
inline constexpr BusAddr kSmExtPins = kBlockBase + 0xA8;
inline constexpr BusAddr kSmBusyWait = kBlockBase + 0xAC;
inline constexpr BusAddr kSmBramAddr = kBlockBase + 0xB0;

// Mass storage (every accelerated FPGA).
inline constexpr BusAddr kMsCtrl = 0xFA800218;
inline constexpr BusAddr kMsPageSize0 = 0xFA800228;
inline constexpr BusAddr kMsPageSize1 = 0xFA800240;
inline constexpr BusAddr kSbBramAddr = 0xFA800250;
inline constexpr BusAddr kMsNeverAccessed[] = {0xFA800224, 0xFA800230, 0xFA800234,
                                               0xFA80023C, 0xFA800248, 0xFA80024C};

// Block RAM windows.
inline constexpr BusAddr kBramFirst = kBlockBase + 0x10000;   // 8 KiB
inline constexpr BusAddr kBramAddrRam = kBlockBase + 0x12000; // 16 words
inline constexpr BusAddr kBramSecond = kBlockBase + 0x14000;  // 8 KiB, revision >= 4
inline constexpr BusAddr kPageRam = kBlockBase + 0x18000;     // 0x4800 bytes, Nand-SB
inline constexpr BusAddr kPageRamRing = 0xFA824000;           // alias of kPageRam
inline constexpr std::uint32_t kPageRamBytes = 0x4800;

// HWRegGet ids.
inline constexpr BusAddr RegisterForId(int id) {
  switch (id) {
    case 0: case 1: case 2: case 3: return kDutWData0 + 2 * static_cast<BusAddr>(id);
    case 4: return kNandCtrl;
    case 5: return kSktMode;
    case 6: return kDutStatus;
    case 7: return kStrobe;
    case 8: return kOscCtrl;
    case 9: return kPinCtrl;
    case 12: return kFpgaVer;
    case 13: case 14: case 15: case 16: return kDutRData0 + 2 * static_cast<BusAddr>(id - 13);
    case 21: return kOscFreq;
    case 26: return kNandMode;
    default: return 0;
  }
}

}  // namespace sim::addr
