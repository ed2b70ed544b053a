// The bus object on the FPGA model: construction, FPGA identification, pins,
// chip enables, data pins, hardware defaults and destruction.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "sim/AddressMap.h"
#include "support/FpgaFixture.h"

namespace {

using testsupport::FpgaFixture;
using testsupport::FpgaRig;
using testsupport::kPinAle;
using testsupport::kPinCe;
using testsupport::kPinCle;
using testsupport::kPinOe;
using testsupport::kPinWe;

// Checks the bus object from creation to deletion against the FPGA model: how Initialize
// classifies a version and derives addresses, how InitPins turns pin numbers into masks and host
// pin modes, and what deletion restores and frees. A test typically configures a model, makes the
// bus through the rig, acts on it, and compares its fields with the model's registers and the
// host's records. Catch turns a HostError into a value, so a test can inspect the state a refused
// call leaves behind.
sim::FpgaConfig Variant(std::uint16_t version, std::uint8_t revision = 0) {
  sim::FpgaConfig c;
  c.version = version;
  c.revision = revision;
  return c;
}

// Outcome of a guarded call. error has a meaning only when raised is true; otherwise it is a
// default HostError.
struct Raised {
  bool raised = false;
  HostError error;
};

// Copies a HostError out of the handler, so its details can be checked after the exception is
// gone. Exceptions of other types pass through and fail the test.
template <class F>
Raised Catch(F f) {
  Raised r;
  try {
    f();
  } catch (const HostError& e) {
    r.raised = true;
    r.error = e;
  }
  return r;
}

// Gives the tests their suite name. Tests that do not call Build run on the model the fixture sets
// up by default.
class NandApiTest : public FpgaFixture {};

TEST_F(NandApiTest, ConstructorDefaults) {
  LM_Phapi::LMRegisterAPI(&host());
  // The object is made directly and Initialize is not called, so the values below come from
  // construction, not from the FPGA.
  NANDHardwareAPI* bus = NANDHardwareAPI::CreateObj();
  ASSERT_NE(bus, nullptr);
  EXPECT_EQ(bus->m_FpgaVersion, 12);
  EXPECT_EQ(bus->m_FpgaRevision, 0);
  EXPECT_EQ(bus->m_SBRevision, 0);
  EXPECT_EQ(bus->m_BusWidth, 8);
  EXPECT_EQ(bus->m_CtrlReg_p.Addr(), 0u);
  // ORing the four fields checks them in one comparison, since a single set bit in one of them
  // makes the result nonzero.
  EXPECT_EQ(bus->m_CleMask | bus->m_AleMask | bus->m_PinCfg | bus->m_OeWeFlags, 0u);
  EXPECT_FALSE(bus->m_bSpeedUp);
  EXPECT_FALSE(bus->m_bLegacyAdapter);
  EXPECT_EQ(bus->m_pAPI, nullptr);
  bus->DeleteObj();
}

TEST_F(NandApiTest, NullHostReturnsOneAndTouchesNothing) {
  LM_Phapi::LMRegisterAPI(&host());
  NANDHardwareAPI* bus = NANDHardwareAPI::CreateObj();
  // The model's clock moves when registers are accessed, so an unchanged time is the evidence used
  // here and again after the deletion.
  const std::uint64_t t0 = fpga().Now();
  EXPECT_EQ(bus->Initialize(nullptr, false), 1);
  EXPECT_EQ(fpga().Now(), t0);  // no register access
  EXPECT_TRUE(host().EventLog().empty());
  // Taken while the bus exists, so the count includes its block and has to drop by one on
  // deletion.
  const int held = LM_Phapi::PoolBlocksHeld();
  bus->DeleteObj();  // restores nothing either
  EXPECT_EQ(fpga().Now(), t0);
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), held - 1);
  EXPECT_TRUE(host().Notifies().empty());
}

TEST_F(NandApiTest, InitializeDerivesEveryAddress) {
  NANDHardwareAPI* bus = rig().MakeBus(false);
  EXPECT_EQ(bus->m_SingleData_p.Addr(), 0xFA800054u);
  EXPECT_EQ(bus->m_GangData_p.Addr(), 0xFA800050u);
  EXPECT_EQ(bus->m_GangCompare_p.Addr(), 0xFA800058u);
  EXPECT_EQ(bus->m_CtrlReg_p.Addr(), 0xFA800000u);
  // The per-device registers lie 2 bytes apart: for device 3 they are at 0xFA800016 and
  // 0xFA800046.
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(bus->m_DutDataReg_p[d].Addr(), 0xFA800010u + 2 * d);
    EXPECT_EQ(bus->m_DutReadReg_p[d].Addr(), 0xFA800040u + 2 * d);
  }
  EXPECT_EQ(bus->m_LaneSelReg_p.Addr(), 0xFA800024u);
  EXPECT_EQ(bus->m_ModeReg_p.Addr(), 0xFA80004Cu);
  EXPECT_EQ(bus->m_PinDrvReg_p.Addr(), 0xFA800048u);  // upper half of id 21
  EXPECT_EQ(bus->m_OscReg_p.Addr(), 0xFA800028u);
  EXPECT_EQ(bus->m_AuxReg_p.Addr(), 0xFA80002Cu);
  EXPECT_EQ(bus->m_DutModeReg_p.Addr(), 0xFA800020u);
  EXPECT_EQ(bus->m_ExtPinReg_p.Addr(), 0xFA8000A8u);
  // The three RAM windows lie 0x2000 apart on this model; the Nand-SB FPGA has them elsewhere, as
  // the version table further down shows.
  EXPECT_EQ(bus->m_FPGA_BRAM_p.Base(), 0xFA810000u);
  EXPECT_EQ(bus->m_FPGA_BRAM2_p.Base(), 0xFA812000u);
  EXPECT_EQ(bus->m_FPGA_BRAM3_p.Base(), 0xFA814000u);
  // Paired by position with sm_expected: a register added here needs its address at the same index
  // there, and the loop bound of 10 has to grow with them.
  const hw::BusAddr sm[] = {bus->m_SM_CTRL_REG.Addr(),       bus->m_SM_COUNT_REG.Addr(),
                            bus->m_SM_START_ADDR_REG.Addr(), bus->m_SM_SWITCH_REG[0].Addr(),
                            bus->m_SM_SWITCH_REG[1].Addr(),  bus->m_SM_SWITCH_REG[2].Addr(),
                            bus->m_SM_PINCFG_REG.Addr(),     bus->m_SM_COMP_Q_REG.Addr(),
                            bus->m_SM_BITERR_REG.Addr(),     bus->m_SM_BUSYWAIT_REG.Addr()};
  const hw::BusAddr sm_expected[] = {0xFA800080, 0xFA800084, 0xFA800088, 0xFA800090, 0xFA800094,
                                     0xFA800098, 0xFA8000A0, 0xFA80008C, 0xFA8000A4, 0xFA8000AC};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(sm[i], sm_expected[i]) << i;
  const hw::BusAddr ms[] = {bus->m_SD_MS_CTRL_REG.Addr(),  bus->m_SB_Unused1_REG.Addr(),
                            bus->m_SB_PAGESIZE_REG.Addr(), bus->m_SB_Unused2_REG.Addr(),
                            bus->m_SB_Unused3_REG.Addr(),  bus->m_SB_Unused4_REG.Addr(),
                            bus->m_SB_PAGESIZE2_REG.Addr(), bus->m_SB_Unused5_REG.Addr(),
                            bus->m_SB_Unused6_REG.Addr()};
  const hw::BusAddr ms_expected[] = {0xFA800218, 0xFA800224, 0xFA800228, 0xFA800230, 0xFA800234,
                                     0xFA80023C, 0xFA800240, 0xFA800248, 0xFA80024C};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(ms[i], ms_expected[i]) << i;
  EXPECT_EQ(bus->m_SB_BRAM_ADDR_REG.Addr(), 0xFA800250u);
  EXPECT_EQ(bus->m_SM_BRAM_ADDR_REG.Addr(), 0xFA8000B0u);
  bus->DeleteObj();
}

// Builds its own rig for each row instead of using the fixture, so one version's state cannot
// carry over to the next.
TEST(NandApiVariants, ClassificationByVersion) {
  // The expected fields also apply to rows that raise, where they show how far Initialize got
  // before it stopped.
  struct Case {
    std::uint16_t version;
    std::uint8_t revision;
    std::vector<std::string> log;
    std::uint32_t code;  // 0: no raise
    std::uint16_t line;
    std::string message;
    bool speedup;
    std::uint8_t fpga_rev, sb_rev;
    bool sb, dut_ce;
    hw::BusAddr bram, bram3;
  };
  // The revision lands in one of two fields: 0xF112 stores it as the SB revision and leaves the
  // FPGA revision 0, while 0xF110 and 0xF111 do the reverse. The obsolete rows stop at different
  // points: 0xF110 revision 2 with the speed-up flag still clear, 0xF112 revision 1 with it set.
  // For 0xF112 revision 2 the third RAM window lies 0x2400 above the first; in the other rows it
  // is 0x4000.
  const std::vector<Case> cases = {
      {0x0007, 0,
       {"FPGA version (0x7; revision 0)",
        "I expect to see a standard FPGA version 8 or higher, but this is version 0x7"},
       553, 215, "wrong FPGA version", false, 0, 0, false, false, 0xFA810000, 0xFA814000},
      {0x0000, 0,
       {"FPGA version (0x0; revision 0)",
        "I expect to see a standard FPGA version 8 or higher, but this is version 0x0"},
       553, 215, "wrong FPGA version", false, 0, 0, false, false, 0xFA810000, 0xFA814000},
      {0x0008, 0, {"FPGA version (0x8; revision 0)", "Using standard FPGA (0x8)"}, 0, 0, "", false,
       0, 0, false, false, 0xFA810000, 0xFA814000},
      {0x000C, 1, {"FPGA version (0xC; revision 1)", "Using standard FPGA (0xC)"}, 0, 0, "", false,
       1, 0, false, false, 0xFA810000, 0xFA814000},
      {0x0FFF, 0, {"FPGA version (0xFFF; revision 0)", "Using standard FPGA (0xFFF)"}, 0, 0, "",
       false, 0, 0, false, false, 0xFA810000, 0xFA814000},
      {0xF019, 0, {"FPGA version (0xF019; revision 0)", "Using Nandx16 TSOP FPGA (0xF019)"}, 0, 0,
       "", false, 0, 0, false, false, 0xFA810000, 0xFA814000},
      {0xF110, 2,
       {"FPGA version (0xF110; revision 2)", "Using Nand accelerated FPGA (0xF110; revision 2)"},
       32, 244, "obsolete FPGA revision 0x2", false, 2, 0, false, false, 0xFA810000, 0xFA814000},
      {0xF110, 3,
       {"FPGA version (0xF110; revision 3)", "Using Nand accelerated FPGA (0xF110; revision 3)"},
       0, 0, "", true, 3, 0, false, false, 0xFA810000, 0xFA814000},
      {0xF111, 5,
       {"FPGA version (0xF111; revision 5)", "Using Nand accelerated FPGA (0xF111; revision 5)"},
       0, 0, "", true, 5, 0, false, true, 0xFA810000, 0xFA814000},
      {0xF112, 2, {"FPGA version (0xF112; revision 2)", "Using Nand-SB FPGA (0xF112; revision 2)"},
       0, 0, "", true, 0, 2, true, false, 0xFA818000, 0xFA81A400},
      {0xF112, 1, {"FPGA version (0xF112; revision 1)", "Using Nand-SB FPGA (0xF112; revision 1)"},
       32, 260, "obsolete FPGA revision 0x1", true, 0, 1, false, false, 0xFA810000, 0xFA814000},
      // Unlisted versions with a high bit set: no variant line, a standard FPGA.
      {0x8001, 0, {"FPGA version (0x8001; revision 0)"}, 0, 0, "", false, 0, 0, false, false,
       0xFA810000, 0xFA814000},
      {0xF113, 9, {"FPGA version (0xF113; revision 9)"}, 0, 0, "", false, 9, 0, false, false,
       0xFA810000, 0xFA814000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.version << " rev " << int(k.revision));
    FpgaRig rig(Variant(k.version, k.revision));
    NANDHardwareAPI* bus = nullptr;
    Raised r = Catch([&] { bus = rig.MakeBus(false); });
    // When MakeBus raises, the assignment above does not happen and bus stays null. The object is
    // then taken from the rig so it can be inspected and deleted.
    if (bus == nullptr) bus = rig.bus;
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(rig.host.EventLog(), k.log);
    EXPECT_EQ(r.raised, k.code != 0);
    if (r.raised) {
      EXPECT_EQ(r.error.code, k.code);
      EXPECT_EQ(r.error.line, k.line);
      EXPECT_STREQ(r.error.file, "NANDAPI");
      EXPECT_EQ(std::string(r.error.message), k.message);
      // A raise with code 32 must also leave its message in the debug text; the 553 rows are not
      // held to that.
      if (k.code == 32) {
        EXPECT_NE(rig.debug.Text().find(k.message + "\n"), std::string::npos) << rig.debug.Text();
      }
    }
    // The version line goes to the debug output as well as the event log, even for versions that
    // are refused.
    EXPECT_NE(rig.debug.Text().find(k.log[0] + "\n"), std::string::npos) << rig.debug.Text();
    EXPECT_EQ(bus->m_FpgaVersion, k.version);
    EXPECT_EQ(bus->SpeedUpInstalled(), k.speedup);
    EXPECT_EQ(bus->m_FpgaRevision, k.fpga_rev);
    EXPECT_EQ(bus->m_SBRevision, k.sb_rev);
    EXPECT_EQ(bus->IsSBSupported(), k.sb);
    EXPECT_EQ(bus->IsDUTSpecificCESupported(), k.dut_ce);
    EXPECT_EQ(bus->m_FPGA_BRAM_p.Base(), k.bram);
    EXPECT_EQ(bus->m_FPGA_BRAM3_p.Base(), k.bram3);
    // Deleted before the violation check, so faulty accesses during cleanup count as well.
    bus->DeleteObj();
    rig.host.ClearEventLog();
    FpgaRig::CheckNoViolations();
  }
}

TEST_F(NandApiTest, InitPinsForTheDevicesPins) {
  // The oscillator register has a value before and after the call, because InitPins must change
  // part of it in one setup and leave it alone in another.
  struct Case {
    std::uint16_t version;
    std::uint8_t revision;
    PIN_NAME_E we, oe, ale, cle;
    std::uint32_t pin_cfg, oe_we, pincfg_reg, ale_mask, cle_mask;
    std::uint32_t osc_freq_before, osc_freq_after;
    std::size_t role_violations = 0;  // pins this adapter does not wire
  };
  // An ALE or CLE mask is bit pin - 160: pin 160 gives 0x1, 191 gives 0x80000000. On the 0xF110
  // and 0xF111 rows pin_cfg combines these bits: pins 186, 187, 178 and 177 set bits 26, 27, 18
  // and 17, together 0x0C060000. With kPinWe and kPinOe, oe_we is 3 instead and pin_cfg holds just
  // the ALE and CLE bits.
  const std::vector<Case> cases = {
      {0x000C, 0, kPinWe, kPinOe, kPinAle, kPinCle, 0, 3, 0, 0x10000000, 0x20000000, 0xFFFF1234,
       0xFFFF1234},
      {0x000C, 0, 6, 5, 160, 191, 0, 3, 0, 0x1, 0x80000000, 0, 0, 2},
      {0xF111, 3, kPinWe, kPinOe, kPinAle, kPinCle, 0x30000000, 3, 0x0E000000, 0x10000000,
       0x20000000, 0, 0},
      {0xF111, 3, 186, 187, 178, 177, 0x0C060000, 0, 0x00400000, 0x40000, 0x20000, 0xFFFF1234,
       0xF9001234},
      {0xF110, 4, kPinWe, kPinOe, 190, kPinCle, 0x60000000, 3, 0x2C000000, 0x40000000, 0x20000000,
       0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.version << " ale " << std::dec << k.ale);
    Build(Variant(k.version, k.revision));
    NANDHardwareAPI* bus = rig().MakeBus(false);
    // The registers start with known nonzero bits, so a cleared or replaced value can be told from
    // one that InitPins left alone.
    fpga().Write32(sim::addr::kNandCtrl, 0xFFFFFFFF);
    fpga().Write32(sim::addr::kSmPinCfg, 0x12345678);
    fpga().Write32(sim::addr::kOscFreq, k.osc_freq_before);
    bus->InitPins(kPinCe, k.we, k.oe, k.ale, k.cle);
    EXPECT_EQ(bus->m_PinCfg, k.pin_cfg);
    EXPECT_EQ(bus->m_OeWeFlags, k.oe_we);
    EXPECT_EQ(fpga().PinCfgRegister(), k.pincfg_reg);
    EXPECT_EQ(bus->m_AleMask, k.ale_mask);
    EXPECT_EQ(bus->m_CleMask, k.cle_mask);
    EXPECT_EQ(fpga().OscFreqRegister(), k.osc_freq_after);
    // m_Pins keeps the argument order CE, WE, OE, ALE, CLE, which differs from the order of the
    // host calls checked below.
    const PIN_NAME_E pins[5] = {kPinCe, k.we, k.oe, k.ale, k.cle};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(bus->m_Pins[i], pins[i]);
    // CLE and ALE low, every other control bit untouched.
    EXPECT_EQ(fpga().ControlRegister(), 0xFFFFFFFFu & ~(k.ale_mask | k.cle_mask));
    ASSERT_EQ(host().PinModes().size(), 5u);
    // Entries are pin, mode and idle level, in the order in which InitPins calls the host. ALE and
    // CLE idle low, the other three high.
    const std::vector<std::array<int, 3>> roles = {
        {k.ale, 1, 0}, {k.cle, 1, 0}, {kPinCe, 1, 1}, {k.we, 4, 1}, {k.oe, 4, 1}};
    for (std::size_t i = 0; i < 5; ++i) {
      EXPECT_EQ(host().PinModes()[i].pin, roles[i][0]) << i;
      EXPECT_EQ(host().PinModes()[i].mode, roles[i][1]) << i;
      EXPECT_EQ(host().PinModes()[i].idle, roles[i][2]) << i;
    }
    ASSERT_FALSE(host().Notifies().empty());
    EXPECT_STREQ(host().Notifies()[0].which, "InitPinsNotify");
    EXPECT_EQ(host().Notifies()[0].arg, 16);
    bus->DeleteObj();
    // Takes out the expected complaints and checks their exact number, so the check that follows
    // fails on whatever is left.
    EXPECT_EQ(FpgaRig::TakeAll(sim::kViolationHost, "PinModeSet"), k.role_violations);
    FpgaRig::CheckNoViolations();
  }
}

TEST_F(NandApiTest, InitPinsRejections) {
  // A code of 0 marks a row that must be accepted; line and message are then not compared.
  struct Case {
    std::uint16_t version;
    std::uint8_t revision;
    PIN_NAME_E we, oe, ale, cle;
    std::uint32_t code;
    std::uint16_t line;
    const char* message;
  };
  // Pins 159 and 192 sit just outside the range 160 to 191. Pin 170 is inside it but is refused as
  // ALE on 0xF111, and the last row gives CLE the pin already used for ALE.
  const std::vector<Case> cases = {
      {0x000C, 0, kPinWe, 11, kPinAle, kPinCle, 33, 586, "unsupported setting for OE pin"},
      {0x000C, 0, kPinWe, 187, kPinAle, kPinCle, 0, 0, ""},  // OE on ADX 27 is fine
      {0x000C, 0, kPinWe, 186, kPinAle, kPinCle, 33, 586, "unsupported setting for OE pin"},
      {0x000C, 0, 11, kPinOe, kPinAle, kPinCle, 33, 606, "unsupported setting for WE pin"},
      {0x000C, 0, kPinWe, kPinOe, 159, kPinCle, 33, 616, "unsupported setting for ALE pin"},
      {0x000C, 0, kPinWe, kPinOe, 192, kPinCle, 33, 616, "unsupported setting for ALE pin"},
      {0x000C, 0, kPinWe, kPinOe, kPinAle, 159, 33, 622, "unsupported setting for CLE pin"},
      {0x000C, 0, kPinWe, kPinOe, kPinAle, 192, 33, 622, "unsupported setting for CLE pin"},
      {0xF111, 3, kPinWe, kPinOe, 170, kPinCle, 33, 648, "unsupported setting for ALE pin"},
      {0xF111, 3, kPinWe, kPinOe, kPinAle, kPinAle, 33, 666, "unsupported setting for CLE pin"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "we " << k.we << " oe " << k.oe << " ale " << k.ale
                                    << " cle " << k.cle);
    Build(Variant(k.version, k.revision));
    NANDHardwareAPI* bus = rig().MakeBus(false);
    Raised r = Catch([&] { bus->InitPins(kPinCe, k.we, k.oe, k.ale, k.cle); });
    EXPECT_EQ(r.raised, k.code != 0);
    if (r.raised) {
      EXPECT_EQ(r.error.code, k.code);
      EXPECT_EQ(r.error.line, k.line);
      EXPECT_STREQ(r.error.file, "NANDAPI");
      EXPECT_STREQ(r.error.message, k.message);
      // A refused set must not be half applied, so the pins have to be checked before the first
      // mode is sent to the host.
      EXPECT_TRUE(host().PinModes().empty());
    }
    bus->DeleteObj();
    // Complaints about pin roles are drained without a count, since this test is about the raises.
    FpgaRig::TakeAll(sim::kViolationHost, "PinModeSet");
    FpgaRig::CheckNoViolations();
  }
}

TEST_F(NandApiTest, LegacyAdapterPins) {
  sim::FpgaConfig c;
  c.wiring = sim::AdapterWiring::kLegacy;
  Build(c);
  NANDHardwareAPI* bus = rig().MakeBus(false);
  EXPECT_TRUE(bus->m_bLegacyAdapter);
  fpga().Write16(sim::addr::kPinCtrl, 0x00FF);
  // Starts with bits 6 and 7 set and the low six clear, the reverse of the 0x3F expected after the
  // call.
  fpga().Write32(sim::addr::kOscCtrl, 0x000000C0);
  fpga().Write32(sim::addr::kNandCtrl, 0x3F);
  // Passed as CE, WE, OE, ALE, CLE. Pins 164 to 167 map to bits 4 to 7, so CLE is 0x10, ALE is
  // 0x20, and the four together make 0xF0 in m_PinCfg.
  bus->InitPins(kPinCe, 166, 167, 165, 164);
  // On this adapter the setup goes through FPGA registers, and the host gets no pin mode calls.
  EXPECT_TRUE(host().PinModes().empty());
  EXPECT_EQ(bus->m_CleMask, 0x10u);
  EXPECT_EQ(bus->m_AleMask, 0x20u);
  EXPECT_EQ(bus->m_PinCfg, 0xF0u);
  EXPECT_EQ(bus->m_OeWeFlags, 0u);
  EXPECT_EQ(fpga().OscCtrlRegister(), 0x3Fu);
  EXPECT_EQ(fpga().PinCtrlRegister(), 0xA5FC);
  EXPECT_EQ(fpga().NandModeRegister() & 0x100, 0x100);
  EXPECT_EQ(fpga().ControlRegister(), 0x0Fu);  // CLE and ALE low, chip enables untouched
  bus->DeleteObj();
  // Deletion clears the mode bit that InitPins set.
  EXPECT_EQ(fpga().NandModeRegister() & 0x100, 0);

  // Any pin but the fixed ones (CE excepted) raises 32 at line 561, no text.
  for (const std::array<PIN_NAME_E, 5>& pins :
       {std::array<PIN_NAME_E, 5>{kPinCe, 166, 167, 165, 163},
        std::array<PIN_NAME_E, 5>{kPinCe, 166, 167, 188, 164},
        std::array<PIN_NAME_E, 5>{kPinCe, 10, 167, 165, 164},
        std::array<PIN_NAME_E, 5>{kPinCe, 166, 9, 165, 164}}) {
    Build(c);
    bus = rig().MakeBus(false);
    // The four sets change CLE, ALE, WE and OE in turn, one pin at a time, so a raise can be
    // traced to that pin.
    Raised r = Catch([&] { bus->InitPins(pins[0], pins[1], pins[2], pins[3], pins[4]); });
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 32u);
    EXPECT_EQ(r.error.line, 561);
    EXPECT_STREQ(r.error.message, "");
    EXPECT_TRUE(host().PinModes().empty());
    bus->DeleteObj();
  }
  Build(c);
  bus = rig().MakeBus(false);
  // Called without Catch, so a raise for pin 200 would fail the test.
  bus->InitPins(200, 166, 167, 165, 164);  // CE may be any pin
  bus->DeleteObj();
}

TEST_F(NandApiTest, LegacyChipEnableTouchesOnlyActiveDuts) {
  sim::FpgaConfig c;
  c.wiring = sim::AdapterWiring::kLegacy;
  Build(c);
  NANDHardwareAPI* bus = rig().MakeBus(true);
  // 0x05 puts devices 0 and 2 in the job, so pulling CE low clears bits 0 and 2 and 0x0F becomes
  // 0x0A. The enables of devices 1 and 3 stay high.
  host().SetSocketsInJob(0x05);
  fpga().Write32(sim::addr::kNandCtrl, 0x0F);
  bus->PinSet(kPinCe, PIN_LOW);
  EXPECT_EQ(fpga().ControlRegister(), 0x0Au);
  bus->PinSet(kPinCe, PIN_HIGH);
  EXPECT_EQ(fpga().ControlRegister(), 0x0Fu);
  EXPECT_TRUE(host().Pins().empty());  // not forwarded
  // A level that is neither low nor high must raise and not be taken for one of the two.
  Raised r = Catch([&] { bus->PinSet(kPinCe, static_cast<PIN_LEVEL_E>(2)); });
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.error.code, 553u);
  EXPECT_EQ(r.error.line, 420);
  EXPECT_STREQ(r.error.file, "NANDAPI");
  EXPECT_STREQ(r.error.message, "");
  // Other pins go to the host.
  bus->PinSet(169, PIN_HIGH);
  ASSERT_EQ(host().Pins().size(), 1u);
  EXPECT_EQ(host().Pins()[0].pin, 169);
  bus->DeleteObj();
}

TEST_F(NandApiTest, StandardChipEnableGoesToTheHost) {
  NANDHardwareAPI* bus = rig().MakeBus(true);
  bus->PinSet(kPinCe, PIN_LOW);
  EXPECT_FALSE(fpga().CeHigh());
  bus->PinSet(kPinCe, PIN_HIGH);
  EXPECT_TRUE(fpga().CeHigh());
  ASSERT_EQ(host().Pins().size(), 2u);
  EXPECT_EQ(host().Pins()[0].level, 0);
  EXPECT_EQ(host().Pins()[1].level, 1);
  // The low four control bits, which carry the chip enables on the legacy adapter, stay clear
  // here.
  EXPECT_EQ(fpga().ControlRegister() & 0x0F, 0u);
  bus->DeleteObj();
}

TEST_F(NandApiTest, SetDataPinsDrivesTheBusInLegacyModeOnly) {
  sim::FpgaConfig c;
  c.wiring = sim::AdapterWiring::kLegacy;
  Build(c);
  NANDHardwareAPI* bus = rig().MakeBus(true);
  rig().PowerUp();
  fpga().TraceStrobes(true);
  fpga().Write32(sim::addr::kOscCtrl, 0);
  bus->SetDataPins(0x5A, true);
  EXPECT_EQ(fpga().ControlRegister() & 0x40, 0x40u);  // stays set
  EXPECT_EQ(fpga().OscCtrlRegister() & 0x40, 0u);
  ASSERT_EQ(fpga().StrobeTrace().size(), 4u);
  for (const auto& s : fpga().StrobeTrace()) {
    EXPECT_EQ(s.cycle, sim::FpgaModel::Cycle::kDataIn);
    EXPECT_EQ(s.byte, 0x5A);
  }
  // The devices are not expecting data at this point, so the model reports the strobes: exactly
  // four reports for the four strobes.
  EXPECT_EQ(FpgaRig::TakeAll(sim::kViolationDevice, "data input 0x5A"), 4u);
  // Without this, the count after the next call would still include the four input strobes.
  fpga().ClearStrobeTrace();
  bus->SetDataPins(0, false);
  ASSERT_EQ(fpga().StrobeTrace().size(), 4u);
  EXPECT_EQ(fpga().StrobeTrace()[0].cycle, sim::FpgaModel::Cycle::kDataOut);
  FpgaRig::TakeAll(sim::kViolationDevice, "data output");
  bus->DeleteObj();

  // The old bus is deleted before this point because Build replaces the model it works on. The new
  // model has the default wiring.
  Build();
  bus = rig().MakeBus(true);
  const std::uint64_t t0 = fpga().Now();
  bus->SetDataPins(0x5A, true);
  EXPECT_EQ(fpga().Now(), t0);  // not a legacy adapter: nothing
  bus->DeleteObj();
}

TEST_F(NandApiTest, RestoreHardwareDefaults) {
  NANDHardwareAPI* bus = rig().MakeBus(true);
  // 0x0118 sets bits 8, 4 and 3. Restoring must clear bit 8 without rewriting the whole register,
  // so bit 3 has to survive.
  fpga().Write16(sim::addr::kNandMode, 0x0118);
  bus->RestoreHWDefaults();
  EXPECT_EQ(fpga().NandModeRegister() & 0x100, 0);
  EXPECT_EQ(fpga().NandModeRegister() & 0x008, 0x008);  // other bits untouched
  ASSERT_FALSE(host().Notifies().empty());
  EXPECT_STREQ(host().Notifies().back().which, "HWDefaultsNotify");
  EXPECT_EQ(host().Notifies().back().arg, 0);
  bus->DeleteObj();
}

TEST_F(NandApiTest, DestructionRestoresDefaultsAndReleasesTheBlock) {
  LM_Phapi::LMRegisterAPI(&host());
  // The baseline is read before the bus exists, so the count must rise by one with the bus and
  // return to this value on deletion.
  const int held = LM_Phapi::PoolBlocksHeld();
  NANDHardwareAPI* bus = rig().MakeBus(true);
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), held + 1);
  const std::size_t notifies = host().Notifies().size();
  bus->DeleteObj();
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), held);
  // Exactly one more notification, so the defaults are restored once and not twice.
  ASSERT_EQ(host().Notifies().size(), notifies + 1);
  EXPECT_STREQ(host().Notifies().back().which, "HWDefaultsNotify");
}

TEST_F(NandApiTest, DestructorCatchesARaiseOfTheDefaults) {
  // An accelerated FPGA on a board the services cannot identify: restoring
  // the wait states raises, inside the destructor.
  sim::FpgaConfig c = Variant(0xF111, 3);
  c.board = sim::BoardPreset::kUnknown;
  Build(c);
  // Registration raises on this board as well; catching it lets the test go on to the object
  // itself.
  Raised reg = Catch([&] { LM_Phapi::LMRegisterAPI(&host()); });
  EXPECT_TRUE(reg.raised);
  const int held = LM_Phapi::PoolBlocksHeld();
  // Created directly, because Initialize will raise and the pointer is still needed afterwards for
  // the deletion.
  NANDHardwareAPI* bus = NANDHardwareAPI::CreateObj();
  ASSERT_NE(bus, nullptr);
  Raised init = Catch([&] { bus->Initialize(&host(), false); });
  ASSERT_TRUE(init.raised);
  EXPECT_EQ(init.error.code, 37u);
  // Drops the output of the failed Initialize, so the text searched below comes from the deletion.
  rig().debug.Clear();
  // An exception that leaves a destructor normally ends the program, so the raise has to be caught
  // inside and reported as text. The pool block must be released all the same.
  Raised del = Catch([&] { bus->DeleteObj(); });
  EXPECT_FALSE(del.raised);
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), held);
  EXPECT_NE(rig().debug.Text().find("Error at "), std::string::npos) << rig().debug.Text();
  EXPECT_NE(rig().debug.Text().find("Controller Board type"), std::string::npos);
}

// Pins 160 to 191 map to one bit, 1 << (pin - 160): 164 gives 0x10 and 188 gives 0x10000000.
// Numbers outside that range must give 0, tested with the neighbours 159 and 192, a small pin
// number and a negative one.
TEST(NandApiFreeFunctions, AdxRegisterValue) {
  struct Case {
    PIN_NAME_E pin;
    std::uint32_t value;
  };
  for (const Case& k : {Case{159, 0}, Case{160, 0x1}, Case{164, 0x10}, Case{188, 0x10000000},
                        Case{189, 0x20000000}, Case{191, 0x80000000}, Case{192, 0}, Case{8, 0},
                        Case{-1, 0}}) {
    EXPECT_EQ(GetAdxRegValue(k.pin), k.value) << k.pin;
  }
}

}  // namespace
