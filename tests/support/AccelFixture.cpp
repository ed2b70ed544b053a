/*
 * Records bus traffic and prepares a bus object and test data for page operations. RecordingBus
 * appends to log in call order and passes each access to inner_, so Writes can later pick out what
 * was written. MakeAccelBus readies a rig's bus object with DeviceParms, while SmAddress and
 * PagePattern compute their results from their arguments alone.
 */
#include "support/AccelFixture.h"
#include "include/DeviceGeometry.h"

namespace testsupport {

std::uint16_t RecordingBus::Read16(hw::BusAddr a) {
  const auto v = inner_.Read16(a);
  log.push_back({false, a, v});
  return v;
}
std::uint32_t RecordingBus::Read32(hw::BusAddr a) {
  const auto v = inner_.Read32(a);
  log.push_back({false, a, v});
  return v;
}
void RecordingBus::Write16(hw::BusAddr a, std::uint16_t v) {
  // Logged before forwarding, so the entry exists even if the inner write throws; single reads are
  // logged afterwards because their value is not known earlier.
  log.push_back({true, a, v});
  inner_.Write16(a, v);
}
void RecordingBus::Write32(hw::BusAddr a, std::uint32_t v) {
  log.push_back({true, a, v});
  inner_.Write32(a, v);
}
void RecordingBus::WriteBlock32(hw::BusAddr a, const std::uint32_t* words, std::size_t n) {
  log.push_back({true, a, static_cast<std::uint32_t>(n), true});
  inner_.WriteBlock32(a, words, n);
}
void RecordingBus::ReadBlock32(hw::BusAddr a, std::uint32_t* words, std::size_t n) {
  log.push_back({false, a, static_cast<std::uint32_t>(n), true});
  inner_.ReadBlock32(a, words, n);
}
std::vector<RecordingBus::Access> RecordingBus::Writes() const {
  std::vector<Access> w;
  for (const auto& a : log) {
    if (a.write) w.push_back(a);
  }
  return w;
}

sim::FpgaConfig AccelVariant(std::uint16_t version, std::uint8_t revision) {
  sim::FpgaConfig c;
  c.version = version;
  c.revision = revision;
  return c;
}

NAND_API_PARMS DeviceParms() {
  NAND_API_PARMS p{};
  p.PageSize = nanddev::kPageBytes;
  p.NumAddrBytes = 5;
  p.BusWidth = 8;
  p.WaitStates = 0;
  p.TwoByteReadCmd = true;
  p.uSdelayBusyPoll = 0;
  return p;
}

std::array<std::uint32_t, 5> SmAddress(const std::array<std::uint32_t, 4>& blocks, std::uint32_t page,
                                       std::uint32_t column) {
  std::array<std::uint32_t, 5> w{};
  for (int d = 0; d < 4; ++d) {
    // A row of 0x012345 gives 0x45, 0x23 and 0x01 in words 2, 3 and 4; for DUT 1 they shift by 8
    // bits, so word 2 gains 0x4500. Row bits above 23 are dropped.
    const std::uint32_t row = blocks[static_cast<std::size_t>(d)] * nanddev::kPagesPerBlock + page;
    const std::uint8_t cycles[5] = {static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(column >> 8),
                                    static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(row >> 8),
                                    static_cast<std::uint8_t>(row >> 16)};
    for (int k = 0; k < 5; ++k) w[static_cast<std::size_t>(k)] |= static_cast<std::uint32_t>(cycles[k]) << (8 * d);
  }
  return w;
}

NANDHardwareAPI* MakeAccelBus(FpgaRig& rig, bool power_up) {
  NANDHardwareAPI* bus = rig.MakeBus(true);
  bus->SetFPGADefaults();
  const NAND_API_PARMS p = DeviceParms();
  bus->SM_InitNandParameters(&p);
  if (power_up) rig.PowerUp();
  return bus;
}

std::vector<std::uint8_t> PagePattern(std::uint32_t seed, std::size_t n) {
  std::vector<std::uint8_t> v(n);
  // The added 1 keeps seed 0 from starting at zero, and the unsigned arithmetic wraps: x starts at
  // 1, becomes 0x41C67EA6, and the first byte is 0xC6.
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return v;
}

}  // namespace testsupport
