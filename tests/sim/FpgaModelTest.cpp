// The FPGA model at register level: the map, the cycle decode, the lanes,
// the compare engine and which DUTs a strobe reaches.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sim/AddressMap.h"
#include "sim/ViolationLog.h"
#include "sim/fpga/FpgaModel.h"
#include "include/DeviceGeometry.h"

namespace {

namespace a = sim::addr;
using sim::FpgaModel;

// The two latch bits of kNandCtrl in the standard wiring, and the default arguments of Command and
// Address. The legacy wiring has them at 0x10 and 0x20, so tests for it pass those values
// explicitly.
constexpr std::uint32_t kCle = 1u << 29;
constexpr std::uint32_t kAle = 1u << 28;

// Fixture that drives the model the way the CPU would, through register accesses, plus the host
// calls for power, pins and active DUTs. The model reports into log, so log is declared before m
// and is destroyed after it.
class FpgaModelTest : public ::testing::Test {
 public:
  sim::ViolationLog log;
  std::unique_ptr<FpgaModel> m;

  // Replaces the model, so strobe counts, traces and device contents start again. The log is not
  // touched: a violation recorded under the old model still counts afterwards.
  void Make(const sim::FpgaConfig& config = {}) { m = std::make_unique<FpgaModel>(config, log); }
  void SetUp() override { Make(); }
  // Expect and ExpectAll take matching entries out of the log, so whatever is left here was not
  // foreseen by the test and fails it.
  void TearDown() override { EXPECT_EQ(log.Count(), 0u) << log.Describe(); }

  // Power, drivers, chip enable and all four DUTs on; every device reset.
  void Ready(std::uint8_t active = 0x0F) {
    // Supply 1 is the one that powers the devices. Power and drivers must be on before the first
    // strobe, because a strobe without either is recorded as a violation.
    m->SupplySet(1, 330, true);
    m->SignalsEnable(true);
    m->PinSet(8, 0);
    m->SetActiveDutMask(active);
    Command(0xFF);
    // The reset leaves the devices busy. Without this time the next command would reach a busy
    // device and be recorded.
    m->AdvanceTime(100);
  }
  // One command cycle: the latch bit is raised, the gang write makes the strobe, and the bit is
  // lowered again. Both changes read the register first so that its other bits survive, which
  // matters in the legacy wiring where the chip enables share this register.
  void Command(std::uint8_t c, std::uint32_t cle = kCle) {
    m->Write32(a::kNandCtrl, m->Read32(a::kNandCtrl) | cle);
    m->Write16(a::kGangData, c);
    m->Write32(a::kNandCtrl, m->Read32(a::kNandCtrl) & ~cle);
  }
  // The same sequence for one address byte, with ALE in place of CLE.
  void Address(std::uint8_t b, std::uint32_t ale = kAle) {
    m->Write32(a::kNandCtrl, m->Read32(a::kNandCtrl) | ale);
    m->Write16(a::kGangData, b);
    m->Write32(a::kNandCtrl, m->Read32(a::kNandCtrl) & ~ale);
  }
  // Sends column 0 as two zero bytes, then the row in three bytes, low byte first. With 64 pages
  // per block, block 3 page 0 is row 192 and goes out as 0xC0, 0x00, 0x00.
  void Address5(std::uint32_t block, std::uint32_t page) {
    const std::uint32_t row = block * nanddev::kPagesPerBlock + page;
    for (std::uint8_t b : {std::uint8_t{0}, std::uint8_t{0}, static_cast<std::uint8_t>(row),
                           static_cast<std::uint8_t>(row >> 8), static_cast<std::uint8_t>(row >> 16)}) {
      Address(b);
    }
  }
  // Sums over the four DUTs, so a gang read that reaches all of them adds 4, and a single-socket
  // read adds 1.
  std::uint64_t TotalReads() const {
    std::uint64_t n = 0;
    for (int d = 0; d < 4; ++d) n += m->ReadStrobes(d);
    return n;
  }
};

TEST_F(FpgaModelTest, RegistersStoreAndReadAsMapped) {
  sim::FpgaConfig c;
  c.version = 0xF111;
  c.revision = 6;
  c.skt_mode_preset = 0x8004;
  Make(c);
  // The revision 6 sits from bit 24 up and the version 0xF111 in the low half.
  EXPECT_EQ(m->Read32(a::kFpgaVer), 0x0600F111u);
  EXPECT_EQ(m->Read16(a::kPinCtrl), 0xA500);
  m->Write16(a::kPinCtrl, 0xFF3C);
  EXPECT_EQ(m->Read16(a::kPinCtrl), 0xA53C);  // high byte fixed
  // A 32-bit register seen 16 bits at a time is in big-endian order: its own address gives bits
  // 31-16, and address + 2 gives bits 15-0.
  m->Write32(a::kOscFreq, 0x11223344);
  EXPECT_EQ(m->Read16(a::kOscFreq), 0x1122);
  EXPECT_EQ(m->Read16(a::kOscFreq + 2), 0x3344);
  m->Write16(a::kOscFreq, 0xABCD);  // replaces bits 31-16
  EXPECT_EQ(m->Read32(a::kOscFreq), 0xABCD3344u);
  EXPECT_EQ(m->Read16(a::kSktMode), 0x8004);  // adapter preset
  m->Write16(a::kSktMode, 0x0200);
  // The preset bits stay set whatever is written: 0x0200 written over 0x8004 reads back as 0x8204.
  EXPECT_EQ(m->Read16(a::kSktMode), 0x8204);
  // Registers that give back exactly what was written. The width belongs to the row because an
  // access of the wrong width is a violation, which TearDown would report.
  struct Plain {
    hw::BusAddr addr;
    int width;
    std::uint32_t value;
  };
  for (const Plain& p : std::vector<Plain>{{a::kNandCtrl, 32, 0x30000005},
                                           {a::kOscCtrl, 32, 0x8000003F},
                                           {a::kSmPinCfg, 32, 0x0E000000},
                                           {a::kBR3, 32, 0x12345678},
                                           {a::kScopePin, 16, 0x80},
                                           {a::kDutStatus, 16, 0xF300},
                                           {a::kStrobe, 16, 0x000A},
                                           {a::kNandMode, 16, 0x0108},
                                           {a::kCompareData, 16, 0x00C0},
                                           {a::kCompareMask, 16, 0xFF3E},
                                           {a::kDutWData0 + 6, 16, 0x0042}}) {
    if (p.width == 32) {
      m->Write32(p.addr, p.value);
      EXPECT_EQ(m->Read32(p.addr), p.value) << std::hex << p.addr;
    } else {
      m->Write16(p.addr, static_cast<std::uint16_t>(p.value));
      EXPECT_EQ(m->Read16(p.addr), p.value) << std::hex << p.addr;
    }
  }
}

// Each bad access must leave one matching bus violation and nothing else, and the model must go on
// working: all cases run on the one model made by SetUp, which has no power and needs none for
// this.
TEST_F(FpgaModelTest, BadAccessesAreViolationsNotCrashes) {
  struct Case {
    const char* name;
    std::function<void(FpgaModel&)> access;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"unmapped 16-bit read", [](FpgaModel& f) { f.Read16(0xFA800002); }, "unmapped read"},
      {"unmapped 32-bit write", [](FpgaModel& f) { f.Write32(0xFA8000F0, 1); }, "unmapped write"},
      {"state machine on a standard FPGA", [](FpgaModel& f) { f.Read32(a::kSmCtrl); }, "unmapped read"},
      {"block RAM on a standard FPGA", [](FpgaModel& f) { f.Write32(a::kBramFirst, 1); }, "unmapped write"},
      {"control register 16 bits wide", [](FpgaModel& f) { f.Read16(a::kNandCtrl); }, "wrong width"},
      {"gang data 32 bits wide", [](FpgaModel& f) { f.Write32(a::kGangData, 0); }, "wrong width"},
      {"version written", [](FpgaModel& f) { f.Write32(a::kFpgaVer, 0); }, "read-only"},
      {"read data written", [](FpgaModel& f) { f.Write16(a::kDutRData0 + 2, 0); }, "read-only"},
      {"single data written", [](FpgaModel& f) { f.Write16(a::kSingleData, 0); }, "read-only"},
      {"timer written", [](FpgaModel& f) { f.Write16(a::kTimerCount, 0); }, "read-only"},
  };
  for (const auto& k : cases) {
    k.access(*m);
    EXPECT_TRUE(log.Expect(sim::kViolationBus, k.expected)) << k.name << "\n" << log.Describe();
    EXPECT_EQ(log.Count(), 0u) << k.name << "\n" << log.Describe();
    // Keeps a failed case's leftovers from being counted against the next case.
    log.Clear();
  }
}

TEST_F(FpgaModelTest, BoardPresetsAndTimer) {
  struct Case {
    sim::BoardPreset board;
    int ws;
    bool patch;
    std::uint32_t br0, br3, or3;
  };
  // The wait states show up in OR3 from bit 4: 3 gives 0x30 and 5 gives 0x50. The patch bit adds
  // 0x8000. Type 1 describes the FPGA bank in BR3 and OR3, while type 2 has the same base value in
  // BR0 and leaves BR3 and OR3 zero.
  for (const Case& k : {Case{sim::BoardPreset::kType1, 3, false, 0, 0xFA400001, 0xFF800030},
                        Case{sim::BoardPreset::kType1, 5, true, 0, 0xFA400001, 0xFF808050},
                        Case{sim::BoardPreset::kType2, 3, false, 0xFA400001, 0, 0}}) {
    sim::FpgaConfig c;
    c.board = k.board;
    c.wait_states = k.ws;
    c.or3_patch_bit = k.patch;
    Make(c);
    EXPECT_EQ(m->Read32(a::kBR0), k.br0);
    EXPECT_EQ(m->Read32(a::kBR3), k.br3);
    EXPECT_EQ(m->Read32(a::kOR3), k.or3);
  }
  const std::uint16_t t0 = m->Read16(a::kTimerCount);
  // The second read is itself one access and so one tick later. The cast lets the check hold when
  // the 16-bit count wraps from 0xFFFF to 0.
  EXPECT_EQ(m->Read16(a::kTimerCount), static_cast<std::uint16_t>(t0 + 1));
}

TEST_F(FpgaModelTest, TimeIsOneTickPerAccessPlusWaits) {
  const std::uint64_t t0 = m->Now();
  m->Read16(a::kDutStatus);
  m->Write32(a::kNandCtrl, 0);
  m->AdvanceTime(1000);
  // One tick for the read, one for the write and 1000 waited. A 32-bit access costs the same
  // single tick as a 16-bit one.
  EXPECT_EQ(m->Now() - t0, 1002u);
}

TEST_F(FpgaModelTest, CleAndAleAtTheWiringsBitsDecodeTheCycle) {
  struct Case {
    sim::AdapterWiring wiring;
    std::uint32_t cle, ale;
  };
  // Both wirings run the same sequence, so the latch positions are the one thing that differs in
  // what the test sends.
  for (const Case& k : {Case{sim::AdapterWiring::kStandard, kCle, kAle},
                        Case{sim::AdapterWiring::kLegacy, 0x10, 0x20}}) {
    sim::FpgaConfig c;
    c.wiring = k.wiring;
    Make(c);
    m->SupplySet(1, 330, true);
    m->SignalsEnable(true);
    m->PinSet(8, 0);
    m->SetActiveDutMask(0x0F);
    m->TraceStrobes(true);
    Command(0xFF, k.cle);
    m->AdvanceTime(100);
    Command(0x90, k.cle);
    Address(0x00, k.ale);
    m->Write16(a::kGangData, 0x55);  // data in: the device records it as out of place
    // Four cycles on four DUTs, stored cycle by cycle and by DUT within a cycle: 0-3 are the
    // reset, 4-7 the 0x90, 8-11 the address and 12-15 the data byte.
    ASSERT_EQ(m->StrobeTrace().size(), 16u);
    for (int d = 0; d < 4; ++d) {
      EXPECT_EQ(m->StrobeTrace()[static_cast<std::size_t>(d)].cycle, FpgaModel::Cycle::kCommand);
      EXPECT_EQ(m->StrobeTrace()[static_cast<std::size_t>(d)].byte, 0xFF);
      EXPECT_EQ(m->StrobeTrace()[static_cast<std::size_t>(8 + d)].cycle, FpgaModel::Cycle::kAddress);
      EXPECT_EQ(m->StrobeTrace()[static_cast<std::size_t>(12 + d)].cycle, FpgaModel::Cycle::kDataIn);
    }
    // Each of the four devices complains on its own. Taking all four out here also shows that the
    // data byte really arrived at each device.
    EXPECT_EQ(log.ExpectAll(sim::kViolationDevice, "data input 0x55"), 4u);
    // Both high: no cycle reaches a device.
    m->ClearStrobeTrace();
    m->Write32(a::kNandCtrl, k.cle | k.ale);
    m->Write16(a::kGangData, 0x70);
    EXPECT_TRUE(m->StrobeTrace().empty());
    EXPECT_TRUE(log.Expect(sim::kViolationFpga, "CLE and ALE both high"));
    m->Write32(a::kNandCtrl, 0);
  }
}

// In the legacy wiring the low four bits of kNandCtrl are chip enables, one per DUT and active
// low. A set bit keeps the strobe from that DUT even though the active mask includes it, and this
// is not a violation.
TEST_F(FpgaModelTest, LegacyChipEnablesArePerDut) {
  sim::FpgaConfig c;
  c.wiring = sim::AdapterWiring::kLegacy;
  Make(c);
  m->SupplySet(1, 330, true);
  m->SignalsEnable(true);
  m->SetActiveDutMask(0x0F);
  m->Write32(a::kNandCtrl, 0x0A);  // DUTs 1 and 3 deselected
  m->TraceStrobes(true);
  // Command only adds its latch bit, so the register holds 0x1A during the strobe and the
  // deselected DUTs stay deselected.
  Command(0xFF, 0x10);
  ASSERT_EQ(m->StrobeTrace().size(), 2u);
  EXPECT_EQ(m->StrobeTrace()[0].dut, 0);
  EXPECT_EQ(m->StrobeTrace()[1].dut, 2);
}

// A set bit in kStrobe makes that DUT take its byte from its own kDutWData lane, while the others
// take the gang byte. The setting holds for later strobes until it is written again.
TEST_F(FpgaModelTest, LaneSelectGivesChosenDutsTheirLaneAndStays) {
  Ready();
  // Opens an address phase. Address cycles without a command before them would be recorded by the
  // devices.
  Command(0x80);
  for (int d = 0; d < 4; ++d) m->Write16(a::kDutWData0 + 2 * d, static_cast<std::uint16_t>(0x10 + d));
  m->Write16(a::kStrobe, 0x0005);  // DUTs 0 and 2 from their lanes
  // Tracing starts after the lane setup, so the eight entries checked below are the two address
  // cycles on four DUTs.
  m->TraceStrobes(true);
  Address(0x77);
  Address(0x66);  // not self-clearing
  const auto& t = m->StrobeTrace();
  ASSERT_EQ(t.size(), 8u);
  const std::uint8_t first[4] = {0x10, 0x77, 0x12, 0x77};
  const std::uint8_t second[4] = {0x10, 0x66, 0x12, 0x66};
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(t[static_cast<std::size_t>(d)].byte, first[d]) << d;
    EXPECT_EQ(t[static_cast<std::size_t>(4 + d)].byte, second[d]) << d;
  }
}

// The devices send their ID bytes in order, 0x2C, 0xDC, 0x90, 0x95, and every gang read moves them
// on by one. The checks therefore depend on the exact number of reads before them.
TEST_F(FpgaModelTest, CompareWriteStartsNoCycleAndEachGangReadIsOneStrobe) {
  Ready();
  Command(0x90);
  Address(0x00);
  m->TraceStrobes(true);
  m->Write16(a::kCompareData, 0x2C);
  EXPECT_TRUE(m->StrobeTrace().empty());
  EXPECT_EQ(TotalReads(), 0u);
  // The gang read returns flags, not data: bit d is set when DUT d's byte differs from the
  // expected one.
  EXPECT_EQ(m->Read16(a::kGangData), 0);  // 0x2C on every DUT
  EXPECT_EQ(TotalReads(), 4u);
  // The lanes hold the byte caught by the last gang read. Reading them makes no strobe, as the
  // total of 8 after the next gang read shows.
  for (int d = 0; d < 4; ++d) EXPECT_EQ(m->Read16(a::kDutRData0 + 2 * d), 0x2C);
  // Same expected value, next byte 0xDC: every DUT differs.
  EXPECT_EQ(m->Read16(a::kGangData), 0x0F);
  EXPECT_EQ(TotalReads(), 8u);
  EXPECT_EQ(m->Read16(a::kCompareData), 0x2C);  // reading it back is no cycle either
  EXPECT_EQ(TotalReads(), 8u);
  // Masked bits are not compared: 0x90 against 0x80 differs only in bit 4.
  m->Write16(a::kCompareData, 0x80);
  m->Write16(a::kCompareMask, 0x0010);
  EXPECT_EQ(m->Read16(a::kGangData), 0);
  m->Write16(a::kCompareMask, 0x0000);
  m->Write16(a::kCompareData, 0x90);
  // With the mask cleared, 0x95 against 0x90 differs in 0x05, so all four flags are set.
  EXPECT_EQ(m->Read16(a::kGangData), 0x0F);  // 0x95 now
}

// The usual way to wait for an operation: the compare engine checks the status of all DUTs at
// once, and the polling stops when no flag is left.
TEST_F(FpgaModelTest, StatusPollSeesBusyThenReady) {
  Ready();
  Command(0x60);
  // Erase takes just the three row cycles. All zeros select block 0.
  for (std::uint8_t b : {0, 0, 0}) Address(b);
  Command(0xD0);
  // Set mask bits are ignored, so 0x3E in the low byte leaves bits 7, 6 and 0 compared. Against
  // 0xC0, busy 0x80 differs in bit 6, ready 0xE0 differs only in the ignored bit 5, and a failed
  // 0xE1 would still differ in bit 0.
  m->Write16(a::kCompareMask, 0xFF3E);
  m->Write16(a::kCompareData, 0x00C0);
  Command(0x70);
  const std::uint64_t reads0 = TotalReads();
  std::vector<std::uint16_t> flags;
  // Every poll is a bus access and moves model time by one tick, so the erase ends without
  // AdvanceTime. The limit ends the loop if a device never becomes ready.
  for (int i = 0; i < 200; ++i) {
    flags.push_back(m->Read16(a::kGangData));
    if (flags.back() == 0) break;
  }
  ASSERT_GE(flags.size(), 2u);
  EXPECT_EQ(flags.front(), 0x0F);  // busy: 0x80 differs in RDY
  EXPECT_EQ(flags.back(), 0);      // ready and passed: 0xE0
  EXPECT_EQ(TotalReads() - reads0, 4 * flags.size());
}

TEST_F(FpgaModelTest, WhichDutsAStrobeReaches) {
  // Each row changes one condition after the ID read has been set up. A zero flag alone does not
  // prove that a DUT was read: an inactive or deselected DUT also gives 0, which is why DUT 2's
  // strobe count is checked as well.
  struct Case {
    const char* name;
    std::function<void(FpgaModelTest&)> arrange;
    std::uint16_t flags;        // gang read of 0x2C (first ID byte), expected 0x2C
    std::uint64_t reads_dut2;   // read strobes DUT 2's device saw
    const char* violation;      // kind fpga, or null
  };
  const std::vector<Case> cases = {
      {"all on", [](FpgaModelTest&) {}, 0x0, 1, nullptr},
      {"DUT 2 inactive", [](FpgaModelTest& t) { t.m->SetActiveDutMask(0x0B); }, 0x0, 0, nullptr},
      {"CE high", [](FpgaModelTest& t) { t.m->PinSet(8, 1); }, 0x0, 0, nullptr},
      {"unpowered", [](FpgaModelTest& t) { t.m->SupplySet(1, 0, true); }, 0xF, 0, "unpowered"},
      {"signals off", [](FpgaModelTest& t) { t.m->SignalsEnable(false); }, 0xF, 0, "signals are disabled"},
      {"address shift", [](FpgaModelTest& t) { t.m->Write16(a::kNandMode, 0x0400); }, 0x0, 0,
       "address shift"},
  };
  for (const auto& k : cases) {
    // A new model per case starts the strobe counts at zero, so reads_dut2 is the effect of the
    // one gang read below, and the previous arrangement is gone.
    Make();
    Ready();
    Command(0x90);
    Address(0x00);
    k.arrange(*this);
    m->Write16(a::kCompareData, 0x2C);
    EXPECT_EQ(m->Read16(a::kGangData), k.flags) << k.name;
    EXPECT_EQ(m->ReadStrobes(2), k.reads_dut2) << k.name;
    if (k.violation) {
      // One gang read may record the problem more than once, so the check asks for at least one
      // entry and takes them all out.
      EXPECT_GE(log.ExpectAll(sim::kViolationFpga, k.violation), 1u) << k.name;
    }
    EXPECT_EQ(log.Count(), 0u) << k.name << "\n" << log.Describe();
    log.Clear();
  }
}

TEST_F(FpgaModelTest, EmptySocketReadsFF) {
  sim::FpgaConfig c;
  // Socket 1 has no device but stays in the active mask, so its lane is still compared.
  c.sockets[1].present = false;
  Make(c);
  Ready();
  EXPECT_EQ(m->Device(1), nullptr);
  Command(0x90);
  Address(0x00);
  m->Write16(a::kCompareData, 0x2C);
  // The empty lane gives 0xFF, which differs from 0x2C, so bit 1 is set: 1 << 1 is 0x2.
  EXPECT_EQ(m->Read16(a::kGangData), 0x2);
  EXPECT_EQ(m->Read16(a::kDutRData0 + 2), 0xFF);
  EXPECT_EQ(m->Read16(a::kDutRData0), 0x2C);
}

TEST_F(FpgaModelTest, SingleSocketReadOnlyInSingleSocketMode) {
  Ready();
  Command(0x90);
  Address(0x00);
  // Outside the mode the read gives 0, is recorded, and strobes nothing. The ID output has not
  // moved, so the first valid read below still gets 0x2C.
  EXPECT_EQ(m->Read16(a::kSingleData), 0);
  EXPECT_TRUE(log.Expect(sim::kViolationFpga, "outside single-socket mode"));
  EXPECT_EQ(TotalReads(), 0u);
  // Two registers carry the choice: bit 0x200 of kSktMode turns the mode on, and bits 8 and 9 of
  // kDutStatus hold the DUT number.
  m->SetSingleSocketRead(true, 3);
  EXPECT_EQ(m->Read16(a::kSktMode) & 0x200, 0x200);
  EXPECT_EQ((m->Read16(a::kDutStatus) >> 8) & 3, 3);
  EXPECT_EQ(m->Read16(a::kSingleData), 0x2C);
  EXPECT_EQ(m->Read16(a::kSingleData), 0xDC);
  EXPECT_EQ(m->ReadStrobes(3), 2u);
  // The total equals DUT 3's own count, so the other three DUTs saw no strobe.
  EXPECT_EQ(TotalReads(), 2u);
  m->SetSingleSocketRead(false, 0);
  EXPECT_EQ(m->Read16(a::kSktMode) & 0x200, 0);
}

TEST_F(FpgaModelTest, PinsPerAdapterWiring) {
  struct Case {
    sim::AdapterWiring wiring;
    std::vector<PIN_NAME_E> present, absent;
  };
  // Pins 9 and 10 exist in the standard wiring but not in the legacy one. Pins 8 and 188 exist in
  // both.
  for (const Case& k : {Case{sim::AdapterWiring::kStandard, {8, 9, 10, 160, 188, 189, 191}, {5, 159, 192, 225}},
                        Case{sim::AdapterWiring::kLegacy, {8, 164, 165, 166, 167, 169, 188}, {9, 10, 159, 192}}}) {
    sim::FpgaConfig c;
    c.wiring = k.wiring;
    Make(c);
    for (PIN_NAME_E p : k.present) EXPECT_TRUE(m->PinExists(p)) << p;
    for (PIN_NAME_E p : k.absent) EXPECT_FALSE(m->PinExists(p)) << p;
  }
}

// A pin's role fixes the mode and the idle level it may be given, and either one being wrong is
// recorded as one host violation. Pin 8, for example, passes with mode 1 and idle 1 but not with
// mode 4.
TEST_F(FpgaModelTest, PinRolesAreChecked) {
  struct Case {
    PIN_NAME_E pin;
    int mode, idle;
    bool ok;
  };
  for (const Case& k : {Case{188, 1, 0, true}, Case{189, 1, 0, true}, Case{8, 1, 1, true},
                        Case{10, 4, 1, true}, Case{9, 4, 1, true}, Case{170, 1, 0, true},
                        Case{188, 1, 1, false}, Case{8, 4, 1, false}, Case{9, 1, 0, false},
                        Case{10, 4, 0, false}}) {
    m->PinModeSet(k.pin, k.mode, k.idle);
    EXPECT_EQ(log.ExpectAll(sim::kViolationHost, "PinModeSet"), k.ok ? 0u : 1u) << k.pin;
  }
}

TEST_F(FpgaModelTest, HostDrivesActiveMaskAndPower) {
  m->Write16(a::kDutStatus, 0x0800);
  m->SetActiveDutMask(0x05);
  // The mask goes into bits 15-12 and the rest of the register is kept: 0x05 becomes 0x5000 beside
  // the 0x0800 written before.
  EXPECT_EQ(m->Read16(a::kDutStatus), 0x5800);
  EXPECT_FALSE(m->Device(0)->Powered());
  m->SupplySet(1, 330, false);  // not applied
  EXPECT_FALSE(m->Device(0)->Powered());
  m->SupplySet(2, 330, true);  // other supplies do not power the devices
  EXPECT_FALSE(m->Device(0)->Powered());
  m->SupplySet(1, 330, true);
  EXPECT_TRUE(m->Device(0)->Powered());
  // Applying 0 on supply 1 switches the devices off again.
  m->SupplySet(1, 0, true);
  EXPECT_FALSE(m->Device(3)->Powered());
}

}  // namespace

namespace {

// The job time line: each CPU access to the FPGA bank takes the bus cycle
// its chip select's wait states give (two 20 ns clocks plus the wait
// states); accesses inside the controller take none; a device operation
// runs beside the CPU and ends no earlier than its datasheet time after it
// started.
TEST_F(FpgaModelTest, TheJobTimeCountsBusCyclesAtTheWaitStatesAndWaitsForTheDevices) {
  // Two clocks plus three wait states are five clocks of 20 ns.
  EXPECT_EQ(m->BusCycleNanos(), 100u);  // type 1 board, 3 wait states
  std::uint64_t t = m->JobNanos();
  // kOR3 lies inside the controller, so reading it leaves the job time where it was.
  m->Read32(a::kOR3);
  EXPECT_EQ(m->JobNanos(), t);
  // Changes just the wait-state field, from 3 to 7. The new value counts from the next bus access:
  // (2 + 7) * 20 ns is 180 ns.
  m->Write32(a::kOR3, (m->Read32(a::kOR3) & ~0xF0u) | (7u << 4));
  EXPECT_EQ(m->BusCycleNanos(), 180u);
  t = m->JobNanos();
  m->Read16(a::kDutStatus);
  m->Write16(a::kCompareData, 0x00);
  EXPECT_EQ(m->JobNanos() - t, 2 * 180u);

  Ready();
  t = m->JobNanos();
  Command(0x60);
  for (std::uint8_t b : {std::uint8_t{0x40}, std::uint8_t{0}, std::uint8_t{0}}) Address(b);
  Command(0xD0);
  Command(0x70);
  std::uint64_t polls = 0;
  // The polls themselves move model time on, so the erase can end. The limit keeps a device that
  // stays busy from hanging the test.
  while (m->Device(0)->Busy() && polls < 1000) {
    m->Read16(a::kGangData);
    ++polls;
  }
  // 5 command and 3 address strobes of 3 accesses each, the polls, then the
  // erase's 700 us.
  EXPECT_GE(m->JobNanos() - t, 700000u);
  EXPECT_LE(m->JobNanos() - t, 700000u + (24 + polls + 1) * 180u);
}

// A page's strobes handed to the model together (a program, a compare and a
// blank read) act exactly as the same accesses one by one: the same flags,
// device contents, strobe counts, model time and job time.
class FpgaModelTogether : public FpgaModelTest, public ::testing::WithParamInterface<std::uint8_t> {
 public:
  // What one run leaves behind, for comparing two runs. The first four fields are OR-ed compare
  // flags, strobes holds three counts per DUT (read, write, page data), and pages holds block 3
  // page 0 of each device.
  struct Outcome {
    std::uint16_t same = 0, differ = 0, blank = 0, written = 0;
    std::uint64_t now = 0, job_ns = 0;
    std::vector<std::uint64_t> strobes;
    std::vector<std::vector<std::uint8_t>> pages;
  };
  // i * 7 alone repeats every 256 bytes. Adding i >> 8 makes each 256-byte stretch differ from the
  // one before, so a shift by 256 shows up: byte 0 is 0 and byte 256 is 1.
  static std::vector<std::uint8_t> Data() {
    std::vector<std::uint8_t> d(nanddev::kPageBytes);
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    return d;
  }
  // Watches DUT 0 for all of them, so each mask used as a parameter must include bit 0, as 0x0F
  // and 0x05 do.
  void WaitReady() {
    for (int i = 0; i < 100000 && m->Device(0)->Busy(); ++i) m->AdvanceTime(10);
  }
  void Read(std::uint32_t block) {
    Command(0x00);
    Address5(block, 0);
    Command(0x30);
    WaitReady();
  }
  // Programs block 3, compares it with the right data and with data one bit off, then checks
  // blocks 4 and 3 for being blank. The flag selects the calls that take a whole page, and the
  // rest of the sequence is the same, so any difference in the outcome comes from those calls.
  Outcome Run(bool together) {
    Make();
    Ready(GetParam());
    const std::vector<std::uint8_t> data = Data();
    const std::size_t n = data.size();
    Outcome o;
    Command(0x80);
    Address5(3, 0);
    if (together) {
      m->WriteEach16(a::kGangData, data.data(), n);
    } else {
      for (std::uint8_t b : data) m->Write16(a::kGangData, b);
    }
    Command(0x10);
    WaitReady();
    std::vector<std::uint8_t> other = data;
    // One wrong bit in one byte: the flag must survive the thousands of matching bytes around it,
    // which holds only if flags are OR-ed and not overwritten.
    other[100] ^= 0x01;
    const std::vector<std::uint8_t>* const wants[] = {&data, &other};
    for (const std::vector<std::uint8_t>* want : wants) {
      // A compare uses up the whole page of output, so the page has to be loaded again before the
      // next one.
      Read(3);
      std::uint16_t flags = 0;
      if (together) {
        flags = m->WriteReadEach16(a::kCompareData, a::kGangData, want->data(), n);
      } else {
        for (std::uint8_t b : *want) {
          m->Write16(a::kCompareData, b);
          flags = static_cast<std::uint16_t>(flags | m->Read16(a::kGangData));
        }
      }
      (want == &data ? o.same : o.differ) = flags;
    }
    // Block 4 was never programmed and reads 0xFF throughout, giving no flags. Block 3 holds the
    // data and must give them.
    for (std::uint32_t block : {4u, 3u}) {
      Read(block);
      // The expected byte stays in the register, so one write serves the whole page.
      m->Write16(a::kCompareData, 0xFF);
      std::uint16_t flags = 0;
      if (together) {
        flags = m->ReadEach16(a::kGangData, n);
      } else {
        for (std::size_t i = 0; i < n; ++i) flags = static_cast<std::uint16_t>(flags | m->Read16(a::kGangData));
      }
      (block == 4 ? o.blank : o.written) = flags;
    }
    o.now = m->Now();
    o.job_ns = m->JobNanos();
    for (int d = 0; d < 4; ++d) {
      o.strobes.push_back(m->ReadStrobes(d));
      o.strobes.push_back(m->WriteStrobes(d));
      o.strobes.push_back(m->CpuPageDataStrobes(d));
      o.pages.push_back(m->Device(d)->PageContents(3, 0));
    }
    return o;
  }
};

TEST_P(FpgaModelTogether, ActsAsTheSingleAccesses) {
  const Outcome one = Run(false);
  const Outcome all = Run(true);
  const std::uint16_t active = GetParam();
  // The single accesses are checked against known results first. Otherwise two runs that were
  // wrong in the same way would pass as equal.
  EXPECT_EQ(one.same, 0);
  // A DUT outside the mask gives no flag, so the flags equal the active mask.
  EXPECT_EQ(one.differ, active);
  EXPECT_EQ(one.blank, 0);
  EXPECT_EQ(one.written, active);
  for (int d = 0; d < 4; ++d) {
    if ((active >> d) & 1) {
      EXPECT_EQ(one.pages[static_cast<std::size_t>(d)], Data()) << "DUT " << d;
    }
  }
  EXPECT_EQ(all.same, one.same);
  EXPECT_EQ(all.differ, one.differ);
  EXPECT_EQ(all.blank, one.blank);
  EXPECT_EQ(all.written, one.written);
  EXPECT_EQ(all.now, one.now);
  EXPECT_EQ(all.job_ns, one.job_ns);
  EXPECT_EQ(all.strobes, one.strobes);
  // Covers the inactive DUTs too: their pages must be the same in both runs.
  EXPECT_EQ(all.pages, one.pages);
}

// All four sockets (the route that moves the four devices' bytes at once)
// and two of them (the full decode).
INSTANTIATE_TEST_SUITE_P(Sockets, FpgaModelTogether, ::testing::Values(std::uint8_t{0x0F}, std::uint8_t{0x05}));

}  // namespace
