// The page state machine and its block RAM, driven through the bus object
// and checked on the FPGA model and the devices behind it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "sim/AddressMap.h"
#include "support/AccelFixture.h"
#include "include/DeviceGeometry.h"

namespace {

using testsupport::AccelVariant;
using testsupport::Catch;
using testsupport::FpgaFixture;
using testsupport::FpgaRig;
using testsupport::PagePattern;
using testsupport::Raised;
using testsupport::SmAddress;
namespace a = sim::addr;

using Blocks = std::array<std::uint32_t, 4>;
// One block per DUT, all different, so a page that lands on the wrong DUT or takes another DUT's
// address shows up when device d is read back at block kRows[d].
constexpr Blocks kRows = {7, 8, 9, 10};
constexpr std::uint32_t kPage = 3;
constexpr std::uint32_t kBytes = nanddev::kPageBytes;

// Fixture for one FPGA model and one bus object. Tests that loop over cases build a new pair each
// time: they call DeleteObj on the old bus first and set the pointer to null, because Start
// overwrites it without releasing it and TearDown deletes whatever it still points to.
class StateMachineTest : public FpgaFixture {
 protected:
  NANDHardwareAPI* bus = nullptr;

  void Start(const sim::FpgaConfig& c = AccelVariant(0xF110, 6)) {
    Build(c);
    bus = testsupport::MakeAccelBus(rig());
  }
  void TearDown() override {
    // The faults go first because deleting the bus clears the machine, and a stuck register or a
    // stuck busy flag would make that clear fail. The bus has to be gone before the base class
    // takes the rig down.
    if (bus) {
      accel().Knobs().faults = {};
      bus->DeleteObj();
    }
    FpgaFixture::TearDown();
  }
  sim::AccelUnit& accel() { return fpga().Accel(); }

  // Fills one page buffer and its address set but starts nothing. The same flag picks the address
  // set and the RAM window, so the two stay paired.
  void Load(const Blocks& rows, const std::vector<std::uint8_t>& data, bool second = false) {
    const auto addr = SmAddress(rows, kPage);
    bus->SM_SetNandAddr(addr.data(), second);
    bus->CopyData2BRAM(data.data(), second, static_cast<std::uint32_t>(data.size()));
  }
  // One whole program cycle: load, switch masks, start, result, masks off. The masks have to be
  // loaded before the start, which the model otherwise refuses, and they stay until the result is
  // in because the machine drives the bus up to then. Returns 0 on success; bits 0 to 3 name the
  // failed DUTs.
  std::uint8_t Program(const Blocks& rows, const std::vector<std::uint8_t>& data, bool second = false) {
    Load(rows, data, second);
    bus->SM_SetSwitchMask(0, 0);
    bus->SM_DataWriteBuff8(static_cast<std::uint32_t>(data.size()), second);
    const std::uint8_t r = bus->SM_ProgData_GetResult();
    bus->SM_ResetSwitchMask();
    return r;
  }
  // Same order as Program, with a compare start. The last argument of the start is true, so the
  // machine sends the read command and address itself; false would read on from where the last
  // compare stopped.
  std::uint8_t Compare(const Blocks& rows, const std::vector<std::uint8_t>& data, bool second = false) {
    Load(rows, data, second);
    bus->SM_SetSwitchMask(0, 0);
    bus->SM_DataCompareBuff8(static_cast<std::uint32_t>(data.size()), second, true);
    const std::uint8_t r = bus->SM_VerData_GetResult();
    bus->SM_ResetSwitchMask();
    return r;
  }
  // Looks at the device model directly instead of reading through the bus object, so a fault in
  // the read path cannot hide what was programmed.
  std::vector<std::uint8_t> OnDevice(int dut, std::uint32_t block) {
    return fpga().Device(dut)->PageContents(block, kPage);
  }
};

// Replaces the whole fault set of one socket. The configuration is taken by value, so the caller's
// copy keeps its old faults unless the result is assigned back.
sim::FpgaConfig WithFaults(sim::FpgaConfig c, int dut, const sim::NandFaults& f) {
  c.sockets[static_cast<std::size_t>(dut)].faults = f;
  return c;
}

// ---- Parameters ----

TEST_F(StateMachineTest, InitNandParametersDerivesTheSettings) {
  // Each row gives a variant and a bus width with the values that must follow. The width alone
  // decides the count register (0x0315 for 8 bits, 0x0415 for 16), the data mask and the half-page
  // offset (0x2400 halves to 0x1200). The second-buffer offset also depends on version and
  // revision: at 8 bits it is 0x1000 on 0xF110 revision 3 and 0x4000 on revision 6.
  struct Case {
    std::uint16_t version;
    std::uint8_t revision;
    std::uint32_t width;
    std::uint32_t busy_poll;
    std::uint32_t count;  // the count register as written
    std::uint32_t data_mask, bram2nd, sb_half;
    // The delay is given in microseconds and held in 48 MHz clocks: 10 us * 48 = 480. Among the
    // rows that ask for a delay only 0xF110 revision 6 takes it; the others keep 0 and trace a
    // warning.
    std::uint32_t busy_wait;  // register value afterwards
    const char* trace;        // a further trace line, or ""
  };
  const std::vector<Case> cases = {
      {0xF110, 3, 16, 0, 0x0415, 0xFFFF, 0x800, 0x1200, 0, ""},
      {0xF110, 3, 8, 0, 0x0315, 0xFF, 0x1000, 0x2400, 0, ""},
      {0xF111, 4, 8, 0, 0x0315, 0xFF, 0x4000, 0x2400, 0, ""},
      {0xF110, 4, 16, 0, 0x0415, 0xFFFF, 0x1000, 0x1200, 0, ""},
      {0xF110, 6, 8, 10, 0x0315, 0xFF, 0x4000, 0x2400, 480, "*m_SM_BUSYWAIT_REG = #480(clks at 48Mhz)\n"},
      {0xF110, 5, 8, 10, 0x0315, 0xFF, 0x4000, 0x2400, 0,
       "*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #10!!!!!\n"},
      {0xF112, 2, 8, 10, 0x0315, 0xFF, 0x1000, 0x2400, 0,
       "*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #10!!!!!\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.version << " rev " << int(k.revision) << std::dec
                                    << " width " << k.width);
    Build(AccelVariant(k.version, k.revision));
    bus = rig().MakeBus(true);
    NAND_API_PARMS p = testsupport::DeviceParms();
    p.BusWidth = k.width;
    p.uSdelayBusyPoll = k.busy_poll;
    // Emptied just before the call, so that the text searched below comes from
    // SM_InitNandParameters alone.
    rig().debug.Clear();
    bus->SM_InitNandParameters(&p);
    EXPECT_EQ(accel().Count(), k.count);
    // The page length in bytes, 2112 at both bus widths; it is not halved for 16 bits.
    EXPECT_EQ(accel().StartAddr(), 2112u);
    EXPECT_EQ(bus->m_DataMask, k.data_mask);
    EXPECT_EQ(bus->m_Bram2ndOffset, k.bram2nd);
    EXPECT_EQ(bus->m_SbHalfPage, k.sb_half);
    EXPECT_EQ(bus->m_BusWidth, k.width);
    EXPECT_EQ(accel().BusyWait(), k.busy_wait);
    const std::string& text = rig().debug.Text();
    EXPECT_NE(text.find("NandAPI params: PageSize=2112 NumAddrBytes=5 TwoByteReadCmd=1 WaitStates=0\n"),
              std::string::npos)
        << text;
    if (k.trace[0] != '\0') {
      EXPECT_NE(text.find(k.trace), std::string::npos) << text;
    }
    // A variant that cannot delay must not claim in the trace that it set the register, besides
    // giving its warning.
    if (k.busy_poll != 0 && k.busy_wait == 0) {
      EXPECT_EQ(text.find("m_SM_BUSYWAIT_REG"), std::string::npos);
    }
    bus->DeleteObj();
    bus = nullptr;
    FpgaRig::CheckNoViolations();
  }
}

TEST_F(StateMachineTest, InitNandParametersRefusals) {
  // The line and message fields are the expected contents of the raised error, so moving or
  // rewording a check in SM_InitNandParameters means updating this table.
  struct Case {
    const char* name;
    std::uint32_t width;
    hw::BusAddr stuck;  // 0: none
    std::uint16_t line;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"width 32", 32, 0, 1459, "unsupported data width"},
      {"width 0", 0, 0, 1459, "unsupported data width"},
      {"count register stuck", 8, a::kSmCount, 1467, "SM_COUNT_REG verify fail"},
      {"start register stuck", 8, a::kSmStartAddr, 1473, "m_SM_START_ADDR_REG verify fail"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Build(AccelVariant(0xF110, 6));
    bus = rig().MakeBus(true);
    // A stuck register reads the given value whatever was written. Both registers are written with
    // nonzero values, so reading 0 back has to trip the verify.
    if (k.stuck != 0) accel().Knobs().faults.stuck_registers[k.stuck] = 0;
    NAND_API_PARMS p = testsupport::DeviceParms();
    p.BusWidth = k.width;
    const Raised r = Catch([&] { bus->SM_InitNandParameters(&p); });
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 32u);
    EXPECT_EQ(r.error.line, k.line);
    EXPECT_STREQ(r.error.file, "NANDAPI");
    EXPECT_EQ(r.Message(), k.message);
    // The faults end before the bus is deleted, since its destructor checks the machine too.
    accel().Knobs().faults = {};
    bus->DeleteObj();
    bus = nullptr;
    FpgaRig::CheckNoViolations();
  }
}

// ---- SM_Clear ----

TEST_F(StateMachineTest, ClearReportsItsFourChecksInOrder) {
  // Rows with two faults fix the order of the checks: busy is reported before a compare result,
  // control before bit errors, and a compare result before bit errors. The control rows stick bit
  // 8 and bit 17, so a check that looked at the low byte alone would miss them.
  struct Case {
    const char* name;
    bool stuck_busy;
    // Register address to the value it reads back; the value the model stores is not changed,
    // which is why CtrlStored can still be checked below.
    std::map<std::uint32_t, std::uint32_t> stuck;
    std::uint16_t line;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"busy", true, {}, 1653, "Clear: SM busy fail"},
      {"busy and a compare result", true, {{a::kSmCompQ, 1}}, 1653, "Clear: SM busy fail"},
      {"control not cleared", false, {{a::kSmCtrl, 0x100}}, 1656, "Clear: SM reset failed"},
      {"control and bit errors", false, {{a::kSmCtrl, 0x20000}, {a::kSmBitErr, 1}}, 1656,
       "Clear: SM reset failed"},
      {"compare result", false, {{a::kSmCompQ, 0x8}, {a::kSmBitErr, 1}}, 1659,
       "Clear: Compare result reset failed"},
      {"bit errors", false, {{a::kSmBitErr, 0x10}}, 1662, "Clear: BitError result reset failed"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Build(AccelVariant(0xF110, 6));
    bus = testsupport::MakeAccelBus(rig(), false);
    accel().Knobs().faults.sm_stuck_busy = k.stuck_busy;
    accel().Knobs().faults.stuck_registers = k.stuck;
    const Raised r = Catch([&] { bus->SM_Clear(); });
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 32u);
    EXPECT_EQ(r.error.line, k.line);
    EXPECT_EQ(r.Message(), k.message);
    // The reset was written and released before the checks.
    EXPECT_EQ(accel().CtrlStored(), 0u);
    EXPECT_EQ(accel().StartAddr(), 0u);
    accel().Knobs().faults = {};
    bus->DeleteObj();
    bus = nullptr;
  }
}

TEST_F(StateMachineTest, ClearWaitsOneTimerTick) {
  // Each running case ends two counts after its start, modulo 0x10000: 0x1234 gives 0x1236 and
  // 0xFFFF gives 0x0001. The first change of the count may come right after the first read, so
  // only the second proves that a full tick has passed.
  struct Case {
    std::uint16_t start;
    bool frozen;
    std::uint16_t after;  // the timer once SM_Clear is done
  };
  // 0xFFFF waits until the count leaves it; 0xFFFE sees 0xFFFF as the next
  // value; a frozen timer ends the wait after its bound.
  for (const Case& k : {Case{0xFFFF, false, 0x0001}, Case{0xFFFE, false, 0x0000}, Case{0x1234, false, 0x1236},
                        Case{0x0000, false, 0x0002}, Case{0x4321, true, 0x4321}}) {
    SCOPED_TRACE(testing::Message() << std::hex << k.start << (k.frozen ? " frozen" : ""));
    sim::FpgaConfig c = AccelVariant(0xF110, 6);
    c.accel.timer_start = k.start;
    c.accel.timer_frozen = k.frozen;
    Build(c);
    bus = rig().MakeBus(true);
    // Confirms that making the bus has not moved the timer; otherwise the wrap cases would not
    // start at the edge they are meant for.
    ASSERT_EQ(fpga().TimerCount(), k.start);
    const std::uint64_t t0 = fpga().Now();
    bus->SM_Clear();
    EXPECT_EQ(fpga().TimerCount(), k.after);
    // With a frozen timer the count can never end the wait, so SM_Clear has to give up by itself
    // and raise nothing. The two limits are wide on purpose: they show that it waited and that it
    // returned, not an exact time.
    if (k.frozen) {
      EXPECT_GT(fpga().Now() - t0, 1000u);     // it waited, then went on
      EXPECT_LT(fpga().Now() - t0, 1000000u);  // within its bound
    }
    bus->DeleteObj();
    bus = nullptr;
    FpgaRig::CheckNoViolations();
  }
}

// ---- Results ----

TEST_F(StateMachineTest, ProgramResults) {
  // In the result byte the low four bits name the failed DUTs and the high four repeat them when
  // the DUT time-out path was taken: DUT 2 is 1 << 2 = 4, hence 0x44. A FAIL status in programming
  // takes the same path and gives 0x22 for DUT 1. 0xFF means that the machine itself gave no
  // usable answer.
  struct Case {
    const char* name;
    int dut;  // the DUT with the device fault, or -1
    sim::NandFaults faults;
    bool machine_stuck = false;
    std::uint32_t ctrl_stuck = 0;
    std::uint8_t result;
    const char* trace;
  };
  sim::NandFaults busy;
  busy.stuck_busy.push_back({sim::NandFaults::BusyOp::kProgram, kRows[2], kPage});
  sim::NandFaults fail;
  fail.program_fail.push_back({kRows[1], kPage, true});
  const std::vector<Case> cases = {
      {"clean end", -1, {}, false, 0, 0x00, ""},
      {"DUT 2 stays busy", 2, busy, false, 0, 0x44, "ProgData_GetResult: DUT timeout, mask 0x4\n"},
      {"DUT 1 reports FAIL", 1, fail, false, 0, 0x22, "ProgData_GetResult: DUT timeout, mask 0x2\n"},
      {"never leaves busy", -1, {}, true, 0, 0xFF, "ProgData_GetResult: SM timeout\n"},
      {"unexpected low byte", -1, {}, false, 0x2, 0xFF, "ProgData_GetResult: unexpected failure \n"},
  };
  const auto data = PagePattern(1);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    sim::FpgaConfig c = AccelVariant(0xF110, 6);
    if (k.dut >= 0) c = WithFaults(c, k.dut, k.faults);
    Start(c);
    Load(kRows, data);
    bus->SM_SetSwitchMask(0, 0);
    bus->SM_DataWriteBuff8(kBytes, false);
    // Set only after the start, so the load and the start meet a healthy machine and the fault
    // hits the result read alone.
    accel().Knobs().faults.sm_stuck_busy = k.machine_stuck;
    if (k.ctrl_stuck != 0) accel().Knobs().faults.stuck_registers[a::kSmCtrl] = k.ctrl_stuck;
    rig().debug.Clear();
    EXPECT_EQ(bus->SM_ProgData_GetResult(), k.result);
    if (k.trace[0] != '\0') {
      EXPECT_NE(rig().debug.Text().find(k.trace), std::string::npos) << rig().debug.Text();
    }
    // Has to come before the control register is read below, or a stuck value would be read in
    // place of the real state.
    accel().Knobs().faults = {};
    bus->SM_ResetSwitchMask();
    // The DUTs that passed hold the page; a failed one does not.
    for (int d = 0; d < 4; ++d) {
      // 0xFF from a machine fault says nothing about single DUTs, so their pages are not judged in
      // those cases.
      if (k.machine_stuck || k.ctrl_stuck) break;
      const bool failed = (k.result >> d) & 1;
      // Checks both ways: a DUT that passed must hold the page and a failed one must not. For 0x44
      // only DUT 2 has its low bit set, so DUTs 0, 1 and 3 must equal the data.
      EXPECT_EQ(OnDevice(d, kRows[static_cast<std::size_t>(d)]) == data, !failed) << "DUT " << d;
    }
    if (k.result != 0) {
      // A time-out pulses the reset: the machine is idle again.
      EXPECT_EQ(fpga().Read32(a::kSmCtrl) & 0xFFu, 0u);
    }
    bus->DeleteObj();
    bus = nullptr;
    FpgaRig::CheckNoViolations();
  }
}

TEST_F(StateMachineTest, CompareResults) {
  // Unlike programming, a plain miscompare sets the low four bits only (0x02 for DUT 1) and traces
  // nothing; a DUT that stays busy still shows in both halves (0x44). Callers can thus tell wrong
  // data from a time-out.
  struct Case {
    const char* name;
    int dut;
    sim::NandFaults faults;
    bool machine_stuck = false;
    std::uint8_t result;
    std::array<unsigned, 4> bit_errors;
    const char* trace;
  };
  sim::NandFaults flip;
  flip.flips.push_back({kRows[1], kPage, 100, 0x01, false});
  sim::NandFaults busy;
  // Busy on reads only, so the programming that prepares the page still succeeds and the compare
  // is the first to meet the fault.
  busy.stuck_busy.push_back({sim::NandFaults::BusyOp::kRead, kRows[2], kPage});
  const std::vector<Case> cases = {
      {"clean end", -1, {}, false, 0x00, {0, 0, 0, 0}, ""},
      // A clean end that miscompared on DUT 1 reports it, and leaves its bit
      // errors readable.
      {"clean end with a miscompare", 1, flip, false, 0x02, {0, 1, 0, 0}, ""},
      {"DUT 2 stays busy", 2, busy, false, 0x44, {0, 0, 0, 0}, "VerData_GetResult: DUT timeout, mask 0x4\n"},
      {"never leaves busy", -1, {}, true, 0xFF, {0, 0, 0, 0}, "VerData_GetResult: SM timeout\n"},
  };
  const auto data = PagePattern(2);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    sim::FpgaConfig c = AccelVariant(0xF111, 5);
    if (k.dut >= 0) c = WithFaults(c, k.dut, k.faults);
    Start(c);
    ASSERT_EQ(Program(kRows, data), 0);
    Load(kRows, data);
    bus->SM_SetSwitchMask(0, 0);
    EXPECT_EQ(bus->SM_DataCompareBuff8(kBytes, false, true), 0);
    accel().Knobs().faults.sm_stuck_busy = k.machine_stuck;
    rig().debug.Clear();
    EXPECT_EQ(bus->SM_VerData_GetResult(), k.result);
    if (k.trace[0] != '\0') {
      EXPECT_NE(rig().debug.Text().find(k.trace), std::string::npos) << rig().debug.Text();
    }
    // Read in the failed cases as well: after a time-out the counts must be 0 and not something
    // left from an earlier run.
    for (int d = 0; d < 4; ++d) EXPECT_EQ(bus->SM_BitErrorsGet(d), k.bit_errors[static_cast<std::size_t>(d)]);
    accel().Knobs().faults = {};
    bus->SM_ResetSwitchMask();
    bus->DeleteObj();
    bus = nullptr;
    FpgaRig::CheckNoViolations();
  }
}

// The result is returned in one byte, so a register value of 0x100 would be cut to 0x00 and pass
// as a clean compare. It has to raise instead, with the full value in the trace.
TEST_F(StateMachineTest, CompareResultAboveFFRaises) {
  Start();
  const auto data = PagePattern(3);
  ASSERT_EQ(Program(kRows, data), 0);
  Load(kRows, data);
  bus->SM_SetSwitchMask(0, 0);
  bus->SM_DataCompareBuff8(kBytes, false, true);
  accel().Knobs().faults.comp_q_extra = 0x100;
  rig().debug.Clear();
  const Raised r = Catch([&] { bus->SM_VerData_GetResult(); });
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.error.code, 32u);
  EXPECT_EQ(r.error.line, 2026);
  EXPECT_EQ(r.Message(), "VerData_GetResult: invalid SM_COMP_Q_REG");
  EXPECT_NE(rig().debug.Text().find("VerData_GetResult: SM_COMP_Q_REG return 0x100\n"), std::string::npos);
  // The raise left SM_VerData_GetResult early with the masks still loaded, so the test takes them
  // off itself.
  accel().Knobs().faults = {};
  bus->SM_ResetSwitchMask();
}

// ---- Start registers and buffers ----

TEST_F(StateMachineTest, StartRegistersForBothBuffers) {
  // The low bits of the start register carry the page length, 0x840 = 2112, and the top four bits
  // choose the buffer: 0 for the first, 3 for a second buffer at offset 0x1000, 6 for one at
  // 0x4000. 0xF112 also needs the start in its page RAM, 0x2400 for the second buffer.
  struct Case {
    std::uint16_t version;
    std::uint8_t revision;
    bool second;
    std::uint32_t start;     // the start register as the model saw it
    std::uint32_t bram_addr; // Nand-SB: the page-RAM start
  };
  const std::vector<Case> cases = {
      {0xF110, 3, false, 0x00000840, 0},      {0xF110, 3, true, 0x30000840, 0},
      {0xF111, 4, false, 0x00000840, 0},      {0xF111, 4, true, 0x60000840, 0},
      {0xF112, 2, false, 0x00000840, 0},      {0xF112, 2, true, 0x30000840, 0x2400},
  };
  const auto first = PagePattern(10);
  const auto second = PagePattern(11);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.version << " rev " << int(k.revision)
                                    << (k.second ? " second" : " first"));
    Start(AccelVariant(k.version, k.revision));
    // Both buffers hold a page; the machine must take the chosen one.
    Load(kRows, first, false);
    // Both loads use the same blocks, so the data alone tells which buffer the machine took.
    Load(kRows, second, true);
    bus->SM_SetSwitchMask(0, 0);
    bus->SM_DataWriteBuff8(kBytes, k.second);
    EXPECT_EQ(accel().StartAddr(), k.start);
    if (k.version == 0xF112) {
      EXPECT_EQ(accel().SmBramAddr(), k.bram_addr);
    }
    EXPECT_EQ(bus->SM_ProgData_GetResult(), 0);
    bus->SM_ResetSwitchMask();
    for (int d = 0; d < 4; ++d) {
      EXPECT_EQ(OnDevice(d, kRows[static_cast<std::size_t>(d)]), k.second ? second : first) << "DUT " << d;
    }
    bus->DeleteObj();
    bus = nullptr;
    FpgaRig::CheckNoViolations();
  }
}

TEST_F(StateMachineTest, TheModelRefusesAWrongSecondBufferOffset) {
  Start(AccelVariant(0xF111, 4));
  // Changed after Start, because setting the parameters there writes the right offset, 0x4000 for
  // this variant.
  bus->m_Bram2ndOffset = 0x1000;  // the offset of revisions below 4
  Load(kRows, PagePattern(4), true);
  bus->SM_SetSwitchMask(0, 0);
  bus->SM_DataWriteBuff8(kBytes, true);
  EXPECT_TRUE(FpgaRig::TakeViolation(sim::kViolationFpga, "second-buffer offset 0x1000"));
  // A refused start must not count as a run, otherwise tests that rely on this counter would
  // accept a machine that did nothing.
  EXPECT_EQ(accel().MachineStarts(), 0u);
  bus->SM_ResetSwitchMask();
}

TEST_F(StateMachineTest, CopyData2BramPadsTheLastWord) {
  Start(AccelVariant(0xF110, 6));
  // A marker in the word just past the copy: 2050 bytes fill words 0 to 512, so word 513 must come
  // through unchanged.
  fpga().Write32(a::kBramFirst + 4 * 513, 0xDEADBEEF);
  // Exactly 2050 bytes on the heap, so a read past them is caught.
  std::unique_ptr<std::uint8_t[]> src(new std::uint8_t[2050]);
  for (std::size_t i = 0; i < 2050; ++i) src[i] = static_cast<std::uint8_t>(i);
  bus->CopyData2BRAM(src.get(), false, 2050);
  // The first byte goes to the top of the word, so bytes 0 to 3 read 0x00010203. The source counts
  // up and wraps at 256, which makes bytes 2044 to 2047 in word 511 read 0xFCFDFEFF. The padding
  // is 0xFF because programming 0xFF leaves erased NAND cells as they are.
  EXPECT_EQ(accel().Word(sim::BramWindow::kFirst, 0), 0x00010203u);
  EXPECT_EQ(accel().Word(sim::BramWindow::kFirst, 1), 0x04050607u);
  EXPECT_EQ(accel().Word(sim::BramWindow::kFirst, 511), 0xFCFDFEFFu);
  EXPECT_EQ(accel().Word(sim::BramWindow::kFirst, 512), 0x0001FFFFu);  // bytes 2048, 2049, then padding
  EXPECT_EQ(accel().Word(sim::BramWindow::kFirst, 513), 0xDEADBEEFu);  // 513 words, no more
}

// Tries the largest length that fits and then one byte more, for both buffers of three variants.
TEST_F(StateMachineTest, CopyData2BramRefusesWhatDoesNotFit) {
  struct Case {
    std::uint16_t version;
    std::uint8_t revision;
    bool second;
    std::uint32_t fits;  // the largest length taken
  };
  const std::vector<Case> cases = {
      {0xF110, 3, false, 4096}, {0xF110, 3, true, 4096},   {0xF111, 4, false, 8192},
      {0xF111, 4, true, 8192},  {0xF112, 2, false, 0x2400}, {0xF112, 2, true, 0x2400},
  };
  // Longer than the largest length tried, 0x2401, so a copy that was wrongly accepted would still
  // read inside the source.
  const std::vector<std::uint8_t> src(0x4800, 0x5A);
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.version << " rev " << int(k.revision)
                                    << (k.second ? " second" : " first"));
    Start(AccelVariant(k.version, k.revision));
    EXPECT_FALSE(Catch([&] { bus->CopyData2BRAM(src.data(), k.second, k.fits); }).raised);
    // Taken after the good copy. An equal count after the refusal shows that the length is checked
    // before the first word is written, so the buffer is never left half filled.
    const std::uint64_t before = accel().RamAccesses();
    const Raised r = Catch([&] { bus->CopyData2BRAM(src.data(), k.second, k.fits + 1); });
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.error.code, 32u);
    EXPECT_EQ(r.Message(), "CopyData2BRAM: length " + std::to_string(k.fits + 1) + " does not fit the page buffer");
    EXPECT_EQ(accel().RamAccesses(), before);  // nothing written
    bus->DeleteObj();
    bus = nullptr;
    FpgaRig::CheckNoViolations();
  }
}

// ---- Switch masks and pin configuration ----

TEST_F(StateMachineTest, TheMachineAndTheCpuNeverShareTheBus) {
  Start();
  const auto data = PagePattern(5);
  struct Case {
    const char* name;
    const char* violation;
  };
  // A CPU strobe while the masks are loaded.
  bus->SM_SetSwitchMask(0, 0);
  // With the masks loaded the bus belongs to the machine. The CPU's command must be reported and
  // must also be dropped: the strobe count of DUT 0 stays the same.
  const std::uint64_t writes = fpga().WriteStrobes(0);
  rig().Driver().Command(0x70);
  EXPECT_EQ(fpga().WriteStrobes(0), writes);
  EXPECT_TRUE(FpgaRig::TakeViolation(sim::kViolationFpga, "bus contention"));
  bus->SM_ResetSwitchMask();

  // A start without the masks.
  Load(kRows, data);
  bus->SM_DataWriteBuff8(kBytes, false);
  EXPECT_TRUE(FpgaRig::TakeViolation(sim::kViolationFpga, "without its switch masks"));

  // Masks that do not fit the wiring.
  bus->m_OeWeFlags = 0x1;
  bus->SM_SetSwitchMask(0, 0);
  bus->SM_DataWriteBuff8(kBytes, false);
  EXPECT_TRUE(FpgaRig::TakeViolation(sim::kViolationFpga, "switch masks"));
  bus->SM_ResetSwitchMask();
  bus->m_OeWeFlags = 0x3;

  // A pin configuration that does not fit the wiring.
  fpga().Write32(a::kSmPinCfg, 0x02000000);
  bus->SM_SetSwitchMask(0, 0);
  bus->SM_DataWriteBuff8(kBytes, false);
  EXPECT_TRUE(FpgaRig::TakeViolation(sim::kViolationFpga, "pin configuration 0x02000000"));
  bus->SM_ResetSwitchMask();

  // None of the three refused starts ran, and every target page still reads 0xFF, the erased
  // state.
  EXPECT_EQ(accel().MachineStarts(), 0u);
  for (int d = 0; d < 4; ++d) EXPECT_TRUE(fpga().Device(d)->PageContents(kRows[d], kPage) == std::vector<std::uint8_t>(kBytes, 0xFF));
}

TEST_F(StateMachineTest, DefaultsKeepThePinConfigurationOfInitPins) {
  Start();
  EXPECT_EQ(fpga().PinCfgRegister(), 0x0E000000u);
  // The defaults run again before every power-up, then the parameters.
  bus->SetFPGADefaults();
  // SetFPGADefaults must leave this register alone: with another value the model refuses each
  // start, as the test above shows.
  EXPECT_EQ(fpga().PinCfgRegister(), 0x0E000000u);
  const NAND_API_PARMS p = testsupport::DeviceParms();
  bus->SM_InitNandParameters(&p);
  const auto data = PagePattern(6);
  // Programming a page proves more than the register value does: the machine still starts and
  // reaches all four devices after the second round of defaults and parameters.
  EXPECT_EQ(Program(kRows, data), 0);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(OnDevice(d, kRows[static_cast<std::size_t>(d)]), data);
}

TEST_F(StateMachineTest, InterleavedVerifyBitIsSetAndCleared) {
  Start();
  bus->SM_SetInterleavedVerify(true);
  // The flag is bit 0x20 of the count register: 0x0315 | 0x20 = 0x0335. Clearing it must bring
  // back 0x0315 with the other fields as they were.
  EXPECT_EQ(accel().Count(), 0x0335u);
  // The machine has no interleaved verify to offer: a start that sees the
  // bit is refused.
  Load(kRows, PagePattern(12));
  bus->SM_SetSwitchMask(0, 0);
  bus->SM_DataCompareBuff8(kBytes, false, true);
  EXPECT_TRUE(FpgaRig::TakeViolation(sim::kViolationFpga, "interleaved-verify bit"));
  bus->SM_ResetSwitchMask();
  bus->SM_SetInterleavedVerify(false);
  EXPECT_EQ(accel().Count(), 0x0315u);
}

TEST_F(StateMachineTest, AContinuedCompareReadsOnWithoutCommandOrAddress) {
  // The page is compared in two halves of 1056 bytes. A miscompare in the first half is still
  // reported after the second (0x02, 0x02), so the second result covers the whole page; byte 1066
  // lies in the second half and shows only there (0, 0x02).
  struct Case {
    const char* name;
    std::uint32_t flip_byte;  // DUT 1's flipped byte
    std::uint8_t first, second;  // the two results
  };
  for (const Case& k : {Case{"clean", 5000, 0, 0}, Case{"flip in the first half", 10, 0x02, 0x02},
                        Case{"flip in the second half", 1056 + 10, 0, 0x02}}) {
    SCOPED_TRACE(k.name);
    sim::FpgaConfig c = AccelVariant(0xF111, 4);
    // Byte 5000 lies past the 2112-byte page and stands for no flip at all, so the clean case sets
    // no fault.
    if (k.flip_byte < kBytes) c.sockets[1].faults.flips.push_back({kRows[1], kPage, k.flip_byte, 0x01, false});
    Start(c);
    const auto data = PagePattern(13);
    ASSERT_EQ(Program(kRows, data), 0);
    const std::vector<std::uint8_t> head(data.begin(), data.begin() + 1056);
    const std::vector<std::uint8_t> tail(data.begin() + 1056, data.end());
    Load(kRows, head, false);
    // Only the data goes into the second buffer. No address is set for it, because the continued
    // start sends none.
    bus->CopyData2BRAM(tail.data(), true, 1056);
    // The masks stay loaded across both compares, as the devices are still in the middle of the
    // same page read.
    bus->SM_SetSwitchMask(0, 0);
    fpga().TraceStrobes(true);
    bus->SM_DataCompareBuff8(1056, false, true);
    EXPECT_EQ(bus->SM_VerData_GetResult(), k.first);
    const std::size_t after_first = fpga().StrobeTrace().size();
    bus->SM_DataCompareBuff8(1056, true, false);
    EXPECT_EQ(bus->SM_VerData_GetResult(), k.second);
    bus->SM_ResetSwitchMask();
    // The continued start sent data-out cycles only: 1056 per DUT.
    ASSERT_EQ(fpga().StrobeTrace().size(), after_first + 4 * 1056);
    for (std::size_t i = after_first; i < fpga().StrobeTrace().size(); ++i) {
      ASSERT_EQ(fpga().StrobeTrace()[i].cycle, sim::FpgaModel::Cycle::kDataOut);
    }
    bus->DeleteObj();
    bus = nullptr;
    FpgaRig::CheckNoViolations();
  }
}

// ---- End to end on the devices ----

TEST_F(StateMachineTest, AProgrammedPageLandsOnEveryDeviceInOrder) {
  Start();
  // Blocks 4095 and 2048 need the third row byte: 4095 * 64 + 3 = 0x3FFC3, while 7 * 64 + 3 =
  // 0x1C3 fits in two. An address cut to two row bytes would miss those pages.
  const Blocks rows = {7, 100, 4095, 2048};
  const auto data = PagePattern(7);
  // Switched on before the load and the start, so that the recording begins with the 0x80 command.
  fpga().TraceStrobes(true);
  ASSERT_EQ(Program(rows, data), 0);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(OnDevice(d, rows[static_cast<std::size_t>(d)]), data) << "DUT " << d;
  // DUT 0's cycles: 0x80, five address bytes (its row), the page, 0x10.
  std::vector<sim::FpgaModel::Strobe> dut0;
  // The trace holds the cycles of all four DUTs together, so one DUT's sequence has to be picked
  // out before positions mean anything.
  for (const auto& s : fpga().StrobeTrace()) {
    if (s.dut == 0) dut0.push_back(s);
  }
  // A lower bound, since further cycles may follow the 0x10. It also keeps the indexing below
  // inside the vector: the last index used is 6 + 2112.
  ASSERT_GE(dut0.size(), 1u + 5 + kBytes + 1);
  EXPECT_EQ(dut0[0].byte, 0x80);
  // Two column bytes, then the row with its low byte first: 7 * 64 + 3 = 451 = 0x1C3 gives 0xC3,
  // 0x01, 0x00.
  const std::uint8_t addr[5] = {0, 0, static_cast<std::uint8_t>((7 * 64 + kPage) & 0xFF), 0x01, 0};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(dut0[1 + static_cast<std::size_t>(k)].cycle, sim::FpgaModel::Cycle::kAddress);
    EXPECT_EQ(dut0[1 + static_cast<std::size_t>(k)].byte, addr[k]);
  }
  for (std::size_t j = 0; j < kBytes; ++j) ASSERT_EQ(dut0[6 + j].byte, data[j]) << j;
  EXPECT_EQ(dut0[6 + kBytes].byte, 0x10);
}

TEST_F(StateMachineTest, ACompareReportsEachDutsMiscompareAndBitErrors) {
  sim::FpgaConfig c = AccelVariant(0xF110, 6);
  // The flips give each DUT its own count: one bit in 0x01, three in 0x07, and 0x80 plus 0x10 in
  // two bytes add up to two. Bytes 0 and 2111 are the ends of the page, so a compare that starts
  // late or stops early is noticed.
  c.sockets[1].faults.flips.push_back({kRows[1], kPage, 5, 0x01, false});
  c.sockets[2].faults.flips.push_back({kRows[2], kPage, 2111, 0x07, false});
  c.sockets[3].faults.flips.push_back({kRows[3], kPage, 0, 0x80, false});
  c.sockets[3].faults.flips.push_back({kRows[3], kPage, 2048, 0x10, false});
  Start(c);
  const auto data = PagePattern(8);
  ASSERT_EQ(Program(kRows, data), 0);
  // DUT 0 is clean and DUTs 1 to 3 miscompare: bits 1, 2 and 3 make 0x0E.
  EXPECT_EQ(Compare(kRows, data), 0x0E);
  const unsigned want[4] = {0, 1, 3, 2};
  for (int d = 0; d < 4; ++d) EXPECT_EQ(bus->SM_BitErrorsGet(d), want[d]) << "DUT " << d;
}

TEST_F(StateMachineTest, ManyFlippedBitsReadFifteenNotAWrappedCount) {
  // The count per DUT has four bits and stops at 15. If it wrapped, both 16 and 160 errors would
  // read 0 and look clean. A reading of 15 means 15 or more, so it counts as saturated even when
  // exactly 15 bits are wrong; 14 is the highest exact reading.
  struct Case {
    unsigned bits;  // flipped on DUT d's page
    unsigned read;
    bool saturated;
  };
  const Case cases[4] = {{14, 14, false}, {15, 15, true}, {16, 15, true}, {160, 15, true}};
  sim::FpgaConfig c = AccelVariant(0xF110, 6);
  for (int d = 0; d < 4; ++d) {
    unsigned left = cases[d].bits;
    // Spreads the flips over bytes 0, 7, 14 and so on, up to eight bits in each: 14 becomes 0xFF
    // at byte 0 and 0x3F at byte 7. The 160 bits need 20 bytes and end at byte 133, well inside
    // the page.
    for (std::uint32_t byte = 0; left > 0; byte += 7) {
      const unsigned n = left >= 8 ? 8 : left;
      c.sockets[static_cast<std::size_t>(d)].faults.flips.push_back(
          {kRows[static_cast<std::size_t>(d)], kPage, byte, static_cast<std::uint8_t>((1u << n) - 1), false});
      left -= n;
    }
  }
  Start(c);
  const auto data = PagePattern(9);
  ASSERT_EQ(Program(kRows, data), 0);
  EXPECT_EQ(Compare(kRows, data), 0x0F);
  for (int d = 0; d < 4; ++d) {
    const unsigned n = bus->SM_BitErrorsGet(d);
    EXPECT_EQ(n, cases[d].read) << "DUT " << d;
    EXPECT_EQ(NANDHardwareAPI::SM_BitErrorsSaturated(n), cases[d].saturated) << "DUT " << d;
  }
  // DUT d has bits 4d to 4d + 3 of the register, so 0xF3A0 splits from the low end into 0, 0xA, 3
  // and 15.
  EXPECT_EQ(NANDHardwareAPI::SM_BitErrorsDecode(0xF3A0u, 0), 0u);
  EXPECT_EQ(NANDHardwareAPI::SM_BitErrorsDecode(0xF3A0u, 1), 0xAu);
  EXPECT_EQ(NANDHardwareAPI::SM_BitErrorsDecode(0xF3A0u, 2), 3u);
  EXPECT_EQ(NANDHardwareAPI::SM_BitErrorsDecode(0xF3A0u, 3), 15u);
}

TEST_F(StateMachineTest, DestructorCatchesAStuckMachine) {
  Start();
  // Compared after the delete: the object's pool block has to be given back even though the clear
  // in its destructor fails.
  const int held = LM_Phapi::PoolBlocksHeld();
  accel().Knobs().faults.sm_stuck_busy = true;
  rig().debug.Clear();
  // The destructor runs SM_Clear, which raises on a busy machine. An exception that leaves a
  // destructor normally ends the program, so it has to be caught inside and only traced.
  const Raised r = Catch([&] { bus->DeleteObj(); });
  // Set to null at once, because the object is gone and TearDown would otherwise delete it a
  // second time.
  bus = nullptr;
  EXPECT_FALSE(r.raised);
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), held - 1);
  EXPECT_NE(rig().debug.Text().find("Error at NANDAPI line 1653: Clear: SM busy fail"), std::string::npos)
      << rig().debug.Text();
  accel().Knobs().faults = {};
}

}  // namespace
