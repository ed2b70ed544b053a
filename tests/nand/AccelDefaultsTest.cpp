// The accelerated FPGA's hardware defaults, the extended per-DUT pins, and
// the defaults restored when the bus object goes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "nand/NANDAPI.h"
#include "sim/AddressMap.h"
#include "support/AccelFixture.h"

namespace {

using testsupport::AccelVariant;
using testsupport::BusScope;
using testsupport::Catch;
using testsupport::FpgaFixture;
using testsupport::FpgaRig;
using testsupport::Raised;
using testsupport::RecordingBus;
namespace a = sim::addr;

class AccelDefaultsTest : public FpgaFixture {
 protected:
  NANDHardwareAPI* bus = nullptr;
  void Start(const sim::FpgaConfig& c) {
    Build(c);
    bus = rig().MakeBus(true);
  }
  void TearDown() override {
    if (bus) {
      fpga().Accel().Knobs().faults = {};
      bus->DeleteObj();
    }
    FpgaFixture::TearDown();
  }
};

TEST_F(AccelDefaultsTest, SetFpgaDefaultsWritesInOrderAndKeepsThePins) {
  Start(AccelVariant(0xF110, 6));
  fpga().Write32(a::kSmCount, 0x315);
  fpga().Write32(a::kSmSwitchMask1, 0x30000000);
  fpga().Write16(a::kSktMode, 0x4000);
  RecordingBus rec(fpga());
  {
    BusScope scope(rec, fpga());
    bus->SetFPGADefaults();
  }
  std::vector<hw::BusAddr> sm_writes;
  for (const auto& w : rec.Writes()) sm_writes.push_back(w.addr);
  const std::vector<hw::BusAddr> head = {a::kSmCount,      a::kSmStartAddr,    a::kSmSwitchMask0,
                                         a::kSmSwitchMask1, a::kSmSwitchMask2, a::kSmStartAddr,
                                         a::kSmPinCfg,     a::kSmCtrl};
  ASSERT_GE(sm_writes.size(), head.size());
  EXPECT_EQ(std::vector<hw::BusAddr>(sm_writes.begin(), sm_writes.begin() + static_cast<long>(head.size())), head);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(rec.Writes()[i].value, 0u) << i;
  // The extended pins are switched off, and InitPins' configuration is back.
  EXPECT_EQ(fpga().SocketMode() & 0x4000, 0);
  EXPECT_EQ(rec.Writes().back().addr, a::kSmPinCfg);
  EXPECT_EQ(fpga().PinCfgRegister(), 0x0E000000u);
  EXPECT_EQ(fpga().Accel().Count(), 0u);
  EXPECT_EQ(fpga().Accel().SwitchMask(1), 0u);
}

TEST_F(AccelDefaultsTest, SetFpgaDefaultsWithAStuckRegisterRaises) {
  struct Case {
    hw::BusAddr reg;
    std::uint32_t value;
  };
  for (const Case& k : {Case{a::kSmCount, 0x40}, Case{a::kSmStartAddr, 0x840}, Case{a::kSmSwitchMask0, 0xFF},
                        Case{a::kSmSwitchMask1, 0x1}, Case{a::kSmSwitchMask2, 0x3}}) {
    SCOPED_TRACE(testing::Message() << std::hex << k.reg);
    Start(AccelVariant(0xF111, 5));
    fpga().Accel().Knobs().faults.stuck_registers[k.reg] = k.value;
    const Raised r = Catch([&] { bus->SetFPGADefaults(); });
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 32u);
    EXPECT_EQ(r.error.line, 1713);
    EXPECT_EQ(r.Message(), "SetFPGADefaults: Register reset fail");
    fpga().Accel().Knobs().faults = {};
    bus->DeleteObj();
    bus = nullptr;
    FpgaRig::CheckNoViolations();
  }
}

TEST_F(AccelDefaultsTest, ExtPinSetFieldsAndLevels) {
  struct Case {
    PIN_NAME_E pin;
    unsigned shift;
  };
  const std::vector<Case> cases = {{225, 0}, {226, 4}, {227, 8}, {228, 12}, {4, 16}, {8, 16}, {26, 20}};
  Start(AccelVariant(0xF110, 5));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.pin);
    fpga().Write32(a::kSmExtPins, 0x0F0F0F0F);
    const std::uint32_t before = fpga().Read32(a::kSmExtPins);
    bus->ExtPinSet(k.pin, PIN_HIGH, 0x5);
    EXPECT_EQ(fpga().Accel().ExtPins(), before | (0x5u << k.shift));
    bus->ExtPinSet(k.pin, PIN_LOW, 0x3);
    EXPECT_EQ(fpga().Accel().ExtPins(), (before | (0x5u << k.shift)) & ~(0x3u << k.shift));
  }
}

TEST_F(AccelDefaultsTest, ExtPinSetRejections) {
  struct Case {
    std::uint8_t revision;
    PIN_NAME_E pin;
    int level;
    std::uint32_t code;
    int line;
    const char* message;
  };
  const std::vector<Case> cases = {
      {5, 9, PIN_HIGH, 39, 345, ""},
      {5, 229, PIN_HIGH, 39, 345, ""},
      {5, 225, 2, 39, 360, ""},
      {5, 225, -1, 39, 360, ""},
      {4, 225, PIN_HIGH, 32, 334, "assert failed: IsDUTSpecificCESupported()==true"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "rev " << int(k.revision) << " pin " << k.pin << " level " << k.level);
    Start(AccelVariant(0xF110, k.revision));
    fpga().Write32(a::kSmExtPins, 0x12345678);
    const Raised r = Catch([&] { bus->ExtPinSet(k.pin, static_cast<PIN_LEVEL_E>(k.level), 0xF); });
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, k.code);
    EXPECT_EQ(r.error.line, k.line);
    EXPECT_EQ(r.Message(), k.message);
    EXPECT_EQ(fpga().Accel().ExtPins(), 0x12345678u);
    bus->DeleteObj();
    bus = nullptr;
    FpgaRig::CheckNoViolations();
  }
}

TEST_F(AccelDefaultsTest, ExtPinEnableFromTheSocketModePresets) {
  struct Case {
    std::uint16_t preset;
    std::uint32_t pins;
  };
  const std::vector<Case> cases = {
      {0x0004, 0x000F0000}, {0x0008, 0x0000000F}, {0x0010, 0x000000F0}, {0x0020, 0x00000F00},
      {0x0040, 0x0000F000}, {0x8000, 0x00F00000}, {0x807C, 0x00FFFFFF}, {0x0000, 0x00000000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.preset);
    sim::FpgaConfig c = AccelVariant(0xF111, 6);
    c.skt_mode_preset = k.preset;
    Start(c);
    fpga().Write16(a::kSktMode, 0x0280);
    fpga().Write32(a::kSmExtPins, 0xFF000000);
    bus->ExtPinEnable(true);
    EXPECT_EQ(fpga().Accel().ExtPins(), k.pins);
    EXPECT_EQ(fpga().SocketMode(), 0x4280 | k.preset);
    bus->ExtPinEnable(false);
    EXPECT_EQ(fpga().SocketMode(), 0x0280 | k.preset);
    EXPECT_EQ(fpga().Accel().ExtPins(), k.pins);  // off clears the mode bit only
    bus->DeleteObj();
    bus = nullptr;
    FpgaRig::CheckNoViolations();
  }
}

TEST_F(AccelDefaultsTest, ExtPinEnableNeedsRevisionFive) {
  for (bool on : {true, false}) {
    Start(AccelVariant(0xF110, 4));
    const Raised r = Catch([&] { bus->ExtPinEnable(on); });
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 32u);
    EXPECT_EQ(r.error.line, 372);
    EXPECT_EQ(r.Message(), "assert failed: IsDUTSpecificCESupported()==true");
    bus->DeleteObj();
    bus = nullptr;
  }
}

TEST_F(AccelDefaultsTest, EachDutsChipEnableFollowsItsExtendedPin) {
  sim::FpgaConfig c = AccelVariant(0xF110, 6);
  c.skt_mode_preset = 0x0004;  // CE among the extended pins
  Start(c);
  rig().PowerUp();
  bus->ExtPinEnable(true);  // every DUT's CE high
  bus->ExtPinSet(8, PIN_LOW, 0x4);  // DUT 2 selected
  fpga().TraceStrobes(true);
  rig().Driver().Command(0x70);
  ASSERT_EQ(fpga().StrobeTrace().size(), 1u);
  EXPECT_EQ(fpga().StrobeTrace()[0].dut, 2);
  bus->ExtPinEnable(false);  // the host's CE again
  fpga().ClearStrobeTrace();
  rig().Driver().Command(0x70);
  EXPECT_EQ(fpga().StrobeTrace().size(), 4u);
}

TEST_F(AccelDefaultsTest, RestoreDefaultsResetsTheMachine) {
  Start(AccelVariant(0xF110, 6));
  bus->SetFPGADefaults();
  bus->SM_SetSwitchMask(2, 1);
  EXPECT_TRUE(fpga().Accel().MasksLoaded());
  bus->RestoreHWDefaults();
  EXPECT_FALSE(fpga().Accel().MasksLoaded());
  EXPECT_EQ(fpga().Accel().CtrlStored(), 0u);             // page-RAM input off, reset released
  EXPECT_EQ(fpga().Accel().MsCtrlStored() & 0xC0000000u, 0u);  // multiplexer 0
}

}  // namespace
