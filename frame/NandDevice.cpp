#include "frame/NandDevice.h"

#include "include/ByteOrder.h"
#include "nand/StdNand.h"

DEVPARMS NandDevParms = {
    1,                   // 0x00
    adapters::kStandard, // AdapterNum
    0x6400,              // 0x08
    0x002C,              // MakerID
    0x00DC,              // DeviceID
    8,                   // DataWidth
    0,                   // 0x0F
    0x21000000,          // 0x10
    nanddev::kBlocks,    // NumSectors
    0x0030,              // 0x18
    330,                 // Supply1Level
    800,                 // Supply2Level
    300,                 // Supply3Level
    0,                   // 0x20
    30000,               // EraseTimeout
    750,                 // ProgTimeout
    3,                   // 0x2C
    0x8000,              // BBMarkSpec: mark at spare byte 0
    1,                   // DevFlags
    0,                   // TimingFlags
    0,                   // AlgFlags
    {},
};

namespace {
constexpr DEVPINS MakePins() {
  // Function codes and kinds as DeviceRecords.h lists them.
  constexpr std::uint32_t NC = 0, VCC = 1, VSS = 2, CE = 10, RE = 11, WE = 12, CLE = 13, ALE = 14,
                          WP = 15, RB = 16, IO0 = 20;
  constexpr std::uint32_t kNone = 0, kSupply = 1, kGround = 2, kIn = 3, kOut = 4, kBidir = 5;
  DEVPINS p{};
  for (DEVPIN& pin : p.Pin) pin = {NC, kNone};
  p.Pin[7 - 1] = {RB, kOut};
  p.Pin[8 - 1] = {RE, kIn};
  p.Pin[9 - 1] = {CE, kIn};
  p.Pin[12 - 1] = {VCC, kSupply};
  p.Pin[13 - 1] = {VSS, kGround};
  p.Pin[16 - 1] = {CLE, kIn};
  p.Pin[17 - 1] = {ALE, kIn};
  p.Pin[18 - 1] = {WE, kIn};
  p.Pin[19 - 1] = {WP, kIn};
  for (std::uint32_t n = 0; n < 4; ++n) p.Pin[29 - 1 + n] = {IO0 + n, kBidir};
  p.Pin[36 - 1] = {VSS, kGround};
  p.Pin[37 - 1] = {VCC, kSupply};
  for (std::uint32_t n = 0; n < 4; ++n) p.Pin[41 - 1 + n] = {IO0 + 4 + n, kBidir};
  p.Pin[48 - 1] = {VSS, kGround};
  return p;
}
}  // namespace

DEVPINS NandDevPins = MakePins();

constinit std::array<DEVSECTORS, nanddev::kBlocks> NandDevSectors = nanddev::MakeSectors();

StdNandParamsPins NandParamsPins = {
    nanddev::kBlocks,         // m_DevBlocks
    nanddev::kBlocks,         // ImageBlocks
    nanddev::kPagesPerBlock,  // PagesPerBlock
    80,                       // m_BlkBadMax
    nanddev::kPageMainBytes,  // PageMainWords
    nanddev::kPageSpareBytes, // PageSpareWords
    3,                        // m_AleStyle
    30,                       // m_read_timeout
    500,                      // m_reset_timeout
    10,                       // WE
    9,                        // OE
    188,                      // ALE
    189,                      // CLE
    8,                        // CE
    0,                        // m_pinSE
    nullptr,                  // SchemeOptionName
    0,                        // BlockIndexOffset
    0,
    0,
    {0, 0},
};

void DevParmsSerialize(const DEVPARMS& p, std::uint8_t (&out)[kDevParmsBytes]) {
  for (std::uint8_t& b : out) b = 0;
  bo::StoreBE32(out + 0x00, p.HostField00);
  bo::StoreBE32(out + 0x04, p.AdapterNum);
  bo::StoreBE16(out + 0x08, p.HostField08);
  bo::StoreBE16(out + 0x0A, p.MakerID);
  bo::StoreBE16(out + 0x0C, p.DeviceID);
  out[0x0E] = p.DataWidth;
  out[0x0F] = p.HostField0F;
  bo::StoreBE32(out + 0x10, p.HostField10);
  bo::StoreBE32(out + 0x14, p.NumSectors);
  bo::StoreBE16(out + 0x18, p.HostField18);
  bo::StoreBE16(out + 0x1A, p.Supply1Level);
  bo::StoreBE16(out + 0x1C, p.Supply2Level);
  bo::StoreBE16(out + 0x1E, p.Supply3Level);
  bo::StoreBE32(out + 0x20, p.HostField20);
  bo::StoreBE32(out + 0x24, p.EraseTimeout);
  bo::StoreBE32(out + 0x28, p.ProgTimeout);
  bo::StoreBE32(out + 0x2C, p.HostField2C);
  bo::StoreBE32(out + 0x30, p.BBMarkSpec);
  bo::StoreBE32(out + 0x34, p.DevFlags);
  bo::StoreBE32(out + 0x38, p.TimingFlags);
  bo::StoreBE32(out + 0x3C, p.AlgFlags);
  for (int i = 0; i < 20; ++i) out[0x40 + i] = p.Reserved[i];
}

MoxAlgorithm* AlgoCreate() {
  StdNand* alg = StdNand::CreateObj(&NandDevParms, &NandDevPins, NandDevSectors.data(), &NandParamsPins,
                                    0, 0, 0, 0, 0, false);
  if (alg == nullptr) return nullptr;
  return static_cast<FlashAlg*>(alg);
}
