// The device algorithm's set-up on the accelerated FPGAs: the state
// machine's parameters before the pins, and the pin configuration the
// defaults put back at every power-up.
#include <gtest/gtest.h>

#include "NandJobRig.h"
#include "frame/NandDevice.h"

namespace nandtest {
namespace {

sim::FpgaConfig Accelerated() {
  sim::FpgaConfig fpga;
  fpga.version = 0xF110;
  fpga.revision = 6;
  return fpga;
}

TEST(StdNandAccelerated, StateMachineParametersComeBeforeThePins) {
  NoViolations check;
  NandRig rig(Accelerated());
  rig.Set("Bad block handling type", "1");
  std::uint32_t count_at_pins = 0, start_at_pins = 0;
  rig.host->on_init_pins = [&] {
    count_at_pins = rig.Fpga().Accel().Count();
    start_at_pins = rig.Fpga().Accel().StartAddr();
  };
  rig.Load();
  auto r = rig.Initialize();
  ASSERT_FALSE(r.exception) << r.error.message;
  // Page transfer 2112 bytes; five address cycles, the two-cycle read
  // (device flags 0x01), wait states 3 in bits 12 to 14.
  EXPECT_EQ(start_at_pins, 2112u);
  EXPECT_EQ(count_at_pins & 0x7u, 5u);
  EXPECT_EQ((count_at_pins >> 12) & 0x7u, 3u);
  EXPECT_EQ(rig.Strobes(), 0u);
}

TEST(StdNandAccelerated, PowerUpKeepsTheWiringsPinConfiguration) {
  NoViolations check;
  NandRig rig(Accelerated());
  rig.Set("Bad block handling type", "1");
  rig.Up();
  EXPECT_EQ(rig.Fpga().PinCfgRegister(), 0x0E000000u);  // ALE 188, CLE 189
  EXPECT_EQ(rig.host->FailedMask(), 0u);
  rig.PowerDown();
}

TEST(StdNandAccelerated, AnotherAddressStyleIsRefusedNamingIt) {
  NoViolations check;
  NandParamsPins.m_AleStyle = 2;
  NandRig rig(Accelerated());
  rig.Set("Bad block handling type", "1");
  rig.Load();
  auto r = rig.Initialize();
  ASSERT_TRUE(r.exception);
  EXPECT_EQ(r.error.code, 552u);
  EXPECT_STREQ(r.error.message, "Unsupported address style 2");
  EXPECT_EQ(rig.Strobes(), 0u);
}

}  // namespace
}  // namespace nandtest
