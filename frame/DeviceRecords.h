// The records the host and the algorithm share about the device: its
// parameters, its package pins, its sectors, and the NAND algorithm's own
// parameter record. The host defines DEVPARMS, DEVPINS and DEVSECTORS; the
// field layout below is the host's, offsets checked at compile time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/AlgorithmTypes.h"

// Device parameters (84 bytes on the host's side, big-endian there).
struct DEVPARMS {
  std::uint32_t HostField00;   // 0x00
  std::uint32_t AdapterNum;    // 0x04 the socket adapter's number
  std::uint16_t HostField08;   // 0x08
  std::uint16_t MakerID;       // 0x0A
  std::uint16_t DeviceID;      // 0x0C
  std::uint8_t DataWidth;      // 0x0E bus width in bits
  std::uint8_t HostField0F;    // 0x0F
  std::uint32_t HostField10;   // 0x10
  std::uint32_t NumSectors;    // 0x14
  std::uint16_t HostField18;   // 0x18
  std::uint16_t Supply1Level;  // 0x1A
  std::uint16_t Supply2Level;  // 0x1C
  std::uint16_t Supply3Level;  // 0x1E
  std::uint32_t HostField20;   // 0x20
  std::uint32_t EraseTimeout;  // 0x24 busy polls
  std::uint32_t ProgTimeout;   // 0x28 busy polls
  std::uint32_t HostField2C;   // 0x2C
  std::uint32_t BBMarkSpec;    // 0x30 bit 15: bits 0-14 give the mark offset
  std::uint32_t DevFlags;      // 0x34
  std::uint32_t TimingFlags;   // 0x38
  std::uint32_t AlgFlags;      // 0x3C
  std::uint8_t Reserved[20];   // 0x40
};
static_assert(offsetof(DEVPARMS, AdapterNum) == 0x04);
static_assert(offsetof(DEVPARMS, HostField08) == 0x08);
static_assert(offsetof(DEVPARMS, MakerID) == 0x0A);
static_assert(offsetof(DEVPARMS, DeviceID) == 0x0C);
static_assert(offsetof(DEVPARMS, DataWidth) == 0x0E);
static_assert(offsetof(DEVPARMS, HostField0F) == 0x0F);
static_assert(offsetof(DEVPARMS, HostField10) == 0x10);
static_assert(offsetof(DEVPARMS, NumSectors) == 0x14);
static_assert(offsetof(DEVPARMS, HostField18) == 0x18);
static_assert(offsetof(DEVPARMS, Supply1Level) == 0x1A);
static_assert(offsetof(DEVPARMS, Supply2Level) == 0x1C);
static_assert(offsetof(DEVPARMS, Supply3Level) == 0x1E);
static_assert(offsetof(DEVPARMS, HostField20) == 0x20);
static_assert(offsetof(DEVPARMS, EraseTimeout) == 0x24);
static_assert(offsetof(DEVPARMS, ProgTimeout) == 0x28);
static_assert(offsetof(DEVPARMS, HostField2C) == 0x2C);
static_assert(offsetof(DEVPARMS, BBMarkSpec) == 0x30);
static_assert(offsetof(DEVPARMS, DevFlags) == 0x34);
static_assert(offsetof(DEVPARMS, TimingFlags) == 0x38);
static_assert(offsetof(DEVPARMS, AlgFlags) == 0x3C);
static_assert(offsetof(DEVPARMS, Reserved) == 0x40);
static_assert(sizeof(DEVPARMS) == 84);

inline constexpr std::size_t kDevParmsBytes = 84;
// The record as the host lays it out: every field big-endian at its offset.
void DevParmsSerialize(const DEVPARMS& parms, std::uint8_t (&out)[kDevParmsBytes]);

// One package pin: the host's function code and the pin's kind. The codes are
// the simulated programmer's own:
//   function: 0 not connected, 1 VCC, 2 VSS, 10 CE#, 11 RE#, 12 WE#, 13 CLE,
//             14 ALE, 15 WP#, 16 R/B#, 20 + n I/O n (n = 0..7)
//   kind:     0 none, 1 supply, 2 ground, 3 input, 4 output, 5 bidirectional
struct DEVPIN {
  std::uint32_t Function;
  std::uint32_t Kind;
};
inline constexpr std::uint32_t kDevPinCount = 48;
struct DEVPINS {
  DEVPIN Pin[kDevPinCount];  // package pin n at index n - 1
};
static_assert(sizeof(DEVPINS) == 384);

// One sector (a block here): its first and last byte address in the image.
struct DEVSECTORS {
  std::uint32_t StartAddr;
  std::uint32_t EndAddr;
};
static_assert(sizeof(DEVSECTORS) == 8);

// The sector table of the 64-bit form: runs of equal sectors, each with
// the word address of its first sector, the sectors' size in words and
// their count, in ascending order; a run of no sectors ends the table.
struct DEVSECTORGROUPS {
  std::uint64_t BaseAddr;
  std::uint64_t SectorSize;
  std::uint32_t NumSectors;
  std::uint32_t Reserved;
};
static_assert(sizeof(DEVSECTORGROUPS) == 24);

// Held by pointer only on this device.
struct DEVPARMS_64;
struct NAND_OTP_Info;
struct NandDieInfo;

// The NAND algorithm's device parameters, without pins (the obsolete form).
struct StdNandParams {
  std::uint32_t m_DevBlocks;
  std::uint32_t ImageBlocks;
  std::uint32_t PagesPerBlock;
  std::uint32_t m_BlkBadMax;
  std::uint32_t PageMainWords;
  std::uint32_t PageSpareWords;
  std::uint32_t m_AleStyle;
  std::uint32_t m_read_timeout;
  std::uint32_t m_reset_timeout;
  char* SchemeOptionName;
  std::uint32_t BlockIndexOffset;
  std::uint8_t Reserved0;
  std::uint8_t Flags;  // kept by the constructor for the bus set-up
  std::uint8_t Reserved1[2];
};

// The NAND algorithm's device parameters with the bus pins. On the target
// this is 72 bytes; here SchemeOptionName is pointer-wide.
struct StdNandParamsPins {
  std::uint32_t m_DevBlocks;
  std::uint32_t ImageBlocks;
  std::uint32_t PagesPerBlock;
  std::uint32_t m_BlkBadMax;
  std::uint32_t PageMainWords;
  std::uint32_t PageSpareWords;
  std::uint32_t m_AleStyle;  // 3: five address cycles
  std::uint32_t m_read_timeout;
  std::uint32_t m_reset_timeout;
  PIN_NAME_E PinWE;
  PIN_NAME_E PinOE;
  PIN_NAME_E PinALE;
  PIN_NAME_E PinCLE;
  PIN_NAME_E PinCE;
  PIN_NAME_E m_pinSE;  // 0: no SE pin
  char* SchemeOptionName;  // null: "Bad block handling type"
  std::uint32_t BlockIndexOffset;
  std::uint8_t Reserved0;
  std::uint8_t Flags;  // kept by the constructor for the bus set-up
  std::uint8_t Reserved1[2];
};
