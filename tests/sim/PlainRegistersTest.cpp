// The plain register file: board presets, storage, and the accesses it
// refuses.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/AddressMap.h"
#include "sim/ViolationLog.h"
#include "sim/host/PlainRegisters.h"

namespace {

namespace addr = sim::addr;
using sim::BoardPreset;
using sim::PlainRegisters;
using sim::PlainRegistersConfig;

// Reads and writes a PlainRegisters object at the addresses of sim::addr and compares what comes
// back. Each test builds its own register files, so the violation log is the one state they share.
// SetUp empties that log and TearDown requires it to be empty again, so a test that provokes a
// refused access must take the entry out with Expect. The config given at construction decides the
// board values and the FPGA version.
class PlainRegistersTest : public ::testing::Test {
 protected:
  void SetUp() override { sim::Violations().Clear(); }
  void TearDown() override {
    EXPECT_EQ(sim::Violations().Count(), 0u) << sim::Violations().Describe();
    sim::Violations().Clear();
  }
};

TEST_F(PlainRegistersTest, BoardPresets) {
  struct Case {
    const char* name;
    PlainRegistersConfig config;
    std::uint32_t br0, or0, br3, or3;
  };
  PlainRegistersConfig type1, type1ws7patch, type2, unknown;
  // Wait states show in bits 4 to 7 of OR3: 3 gives 0xFF800030 and 7 gives 0xFF800070. The patch
  // bit adds 0x8000, which makes 0xFF808070.
  type1ws7patch.wait_states = 7;
  type1ws7patch.or3_patch_bit = true;
  // Type 2 has its values in BR0 and OR0 and leaves the BR3 pair 0, the reverse of type 1.
  type2.board = BoardPreset::kType2;
  type2.wait_states = 2;
  unknown.board = BoardPreset::kUnknown;
  const Case cases[] = {
      {"type 1, 3 wait states", type1, 0, 0, 0xFA400001, 0xFF800030},
      {"type 1, 7, patch bit", type1ws7patch, 0, 0, 0xFA400001, 0xFF808070},
      {"type 2", type2, 0xFA400001, 0xFF800020, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlainRegisters r(c.config);
    EXPECT_EQ(r.Read32(addr::kBR0), c.br0);
    EXPECT_EQ(r.Read32(addr::kOR0), c.or0);
    EXPECT_EQ(r.Read32(addr::kBR3), c.br3);
    EXPECT_EQ(r.Read32(addr::kOR3), c.or3);
  }
  PlainRegisters r(unknown);
  // For an unknown board the test asks just that neither base register has 0xFA4 in its upper 12
  // bits.
  EXPECT_NE(r.Read32(addr::kBR0) & 0xFFF00000u, 0xFA400000u);
  EXPECT_NE(r.Read32(addr::kBR3) & 0xFFF00000u, 0xFA400000u);
}

TEST_F(PlainRegistersTest, StoredRegisters) {
  PlainRegisters r;
  // Pin control and the FPGA version are not in these lists, as they do not give back everything
  // written.
  const hw::BusAddr r16[] = {addr::kScopePin, addr::kSktMode, addr::kDutStatus, addr::kNandMode,
                             addr::kGangData, addr::kSingleData, addr::kCompareData,
                             addr::kCompareMask};
  for (hw::BusAddr a : r16) {
    r.Write16(a, 0xBEEF);
    EXPECT_EQ(r.Read16(a), 0xBEEF) << std::hex << a;
  }
  for (hw::BusAddr a : {addr::kOscCtrl, addr::kOscFreq, addr::kBR0, addr::kOR3}) {
    r.Write32(a, 0xCAFEF00D);
    EXPECT_EQ(r.Read32(a), 0xCAFEF00Du) << std::hex << a;
  }
}

TEST_F(PlainRegistersTest, PinControlHighByteIsFixed) {
  PlainRegisters r;
  EXPECT_EQ(r.Read16(addr::kPinCtrl), 0xA500);
  r.Write16(addr::kPinCtrl, 0x1234);
  // Only the low byte is stored: 0x34 of 0x1234 joins the fixed 0xA5.
  EXPECT_EQ(r.Read16(addr::kPinCtrl), 0xA534);
  r.Write16(addr::kPinCtrl, 0xFFFF);
  EXPECT_EQ(r.Read16(addr::kPinCtrl), 0xA5FF);
}

TEST_F(PlainRegistersTest, FpgaVersionIsReadOnly) {
  PlainRegistersConfig c;
  c.fpga_version = 0x0A1B;
  c.fpga_revision = 4;
  PlainRegisters r(c);
  // The revision goes into the top byte, the version into the low half: 4 << 24 | 0x0A1B.
  EXPECT_EQ(r.Read32(addr::kFpgaVer), 0x04000A1Bu);
  r.Write32(addr::kFpgaVer, 0);
  EXPECT_TRUE(sim::Violations().Expect(sim::kViolationBus, "read-only"));
  EXPECT_EQ(r.Read32(addr::kFpgaVer), 0x04000A1Bu);
  EXPECT_EQ(PlainRegisters().Read32(addr::kFpgaVer), 0x0000000Cu);  // the standard FPGA
}

TEST_F(PlainRegistersTest, FrequencyRegisterHalvesAreBigEndian) {
  PlainRegisters r;
  r.Write32(addr::kOscFreq, 0x11223344);
  // The upper half sits at the lower address, and writing one half leaves the other as it was.
  EXPECT_EQ(r.Read16(addr::kOscFreq), 0x1122);
  EXPECT_EQ(r.Read16(addr::kOscFreq + 2), 0x3344);
  r.Write16(addr::kOscFreq, 0xAABB);
  EXPECT_EQ(r.Read32(addr::kOscFreq), 0xAABB3344u);
  r.Write16(addr::kOscFreq + 2, 0xCCDD);
  EXPECT_EQ(r.Read32(addr::kOscFreq), 0xAABBCCDDu);
}

TEST_F(PlainRegistersTest, RefusedAccessesAreViolations) {
  PlainRegisters r;
  struct Case {
    const char* name;
    void (*access)(PlainRegisters&);
    const char* text;
  };
  const Case cases[] = {
      {"unmapped read", [](PlainRegisters& p) { EXPECT_EQ(p.Read16(0xFA800100), 0); }, "unmapped"},
      {"unmapped write", [](PlainRegisters& p) { p.Write32(0x00000000, 1); }, "unmapped"},
      {"16-bit register read as 32", [](PlainRegisters& p) { EXPECT_EQ(p.Read32(addr::kDutStatus), 0u); },
       "32-bit read of the 16-bit register"},
      {"32-bit register written as 16", [](PlainRegisters& p) { p.Write16(addr::kOscCtrl, 1); },
       "16-bit write of the 32-bit register"},
      {"odd half of a 16-bit register", [](PlainRegisters& p) { p.Read16(addr::kSktMode + 1); }, "unmapped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.access(r);
    EXPECT_TRUE(sim::Violations().Expect(sim::kViolationBus, c.text)) << sim::Violations().Describe();
    // Nothing is left after one Expect, so each access recorded exactly one entry.
    EXPECT_EQ(sim::Violations().Count(), 0u);
  }
  // The refused 16-bit write of 1 has not reached the register.
  EXPECT_EQ(r.Peek(addr::kOscCtrl), 0u);
}

TEST_F(PlainRegistersTest, HostSideSettingsReachTheRegisters) {
  PlainRegisters r;
  r.Write16(addr::kDutStatus, 0x0ABC);
  r.SetActiveDutMask(0x5);
  // The mask fills bits 12 to 15, so 0x0ABC becomes 0x5ABC. Socket 1 then goes into bits 8 and 9,
  // which turns the digit A (1010) into 9 (1001).
  EXPECT_EQ(r.Read16(addr::kDutStatus), 0x5ABC);
  r.SetSingleSocketRead(true, 1);
  EXPECT_EQ(r.Read16(addr::kDutStatus), 0x59BC);
  EXPECT_EQ(r.Read16(addr::kSktMode) & 0x200, 0x200);
  r.SetSingleSocketRead(false, 0);
  EXPECT_EQ(r.Read16(addr::kSktMode) & 0x200, 0);
  r.Write16(addr::kScopePin, 0x80);
  r.Write16(addr::kScopePin, 0x00);
  EXPECT_EQ(r.ScopePinHistory(), (std::vector<bool>{true, false}));
}

}  // namespace
