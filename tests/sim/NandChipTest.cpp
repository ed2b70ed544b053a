// The simulated NAND device on its own: commands, status, address decode,
// protocol checks, factory marks, injected faults and the datasheet time.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/ViolationLog.h"
#include "sim/chip/NandChip.h"
#include "include/DeviceGeometry.h"

namespace {

using sim::NandChip;
using sim::NandChipConfig;

// Fixture for one device without the FPGA around it. The device reads time through a pointer to
// clock and reports through a callback into log, so both are declared before dev and outlive it.
// Bus cycles do not move the clock: time passes only where a test or helper changes it.
class NandChipTest : public ::testing::Test {
 public:
  std::uint64_t clock = 0;
  sim::ViolationLog log;
  std::unique_ptr<NandChip> dev;

  // A new device has no power, no stored pages and the given faults. The clock runs on and the log
  // keeps its entries, so tests that call this in a loop must have taken their expected violations
  // out.
  void Make(const NandChipConfig& config = {}) {
    dev = std::make_unique<NandChip>(
        0, config, sim::NandBusyTicks{}, &clock,
        [this](NandChip::Severity s, const std::string& text) {
          // The last argument marks the entry as a warning. Count(true) includes warnings and
          // Count(false) leaves them out.
          log.Record(sim::kViolationDevice, text, s == NandChip::Severity::kWarning);
        });
  }
  void SetUp() override { Make(); }
  // Warnings count here as well, so a test that programs pages out of order has to expect that
  // entry.
  void TearDown() override { EXPECT_EQ(log.Count(true), 0u) << log.Describe(); }

  // The reset must be the first command after power-on, since the device records other commands
  // sent before it.
  void PowerUp() {
    dev->PowerSet(true);
    dev->CommandCycle(0xFF);
    WaitReady();
  }
  void Wait(std::uint64_t ticks) { clock += ticks; }
  // Moves the clock tick by tick and gives up after 10000. It does not report a device that is
  // still busy, so a test that cares must check Busy itself.
  void WaitReady() {
    for (int i = 0; i < 10000 && dev->Busy(); ++i) ++clock;
  }
  // Column in two bytes, then row in three, each low byte first. Column 2112 goes out as 0x40,
  // 0x08. With 64 pages per block, block 100 page 63 is row 6463, sent as 0x3F, 0x19, 0x00.
  void Address5(std::uint32_t column, std::uint32_t block, std::uint32_t page) {
    const std::uint32_t row = block * nanddev::kPagesPerBlock + page;
    for (std::uint8_t b : {static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(column >> 8),
                           static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(row >> 8),
                           static_cast<std::uint8_t>(row >> 16)}) {
      dev->AddressCycle(b);
    }
  }
  // Returns with the device still busy, so tests can look at the busy state or interrupt it. Bytes
  // that are not sent leave their place in the page unchanged.
  void Program(std::uint32_t block, std::uint32_t page, const std::vector<std::uint8_t>& data,
               std::uint32_t column = 0) {
    dev->CommandCycle(0x80);
    Address5(column, block, page);
    for (std::uint8_t b : data) dev->DataIn(b);
    dev->CommandCycle(0x10);
  }
  // Sends the row of the block's page 0 and no column. Like Program, it returns while the device
  // is busy.
  void Erase(std::uint32_t block) {
    const std::uint32_t row = block * nanddev::kPagesPerBlock;
    dev->CommandCycle(0x60);
    dev->AddressCycle(static_cast<std::uint8_t>(row));
    dev->AddressCycle(static_cast<std::uint8_t>(row >> 8));
    dev->AddressCycle(static_cast<std::uint8_t>(row >> 16));
    dev->CommandCycle(0xD0);
  }
  // Unlike Program and Erase, this waits, since data can be taken out only after the page is
  // loaded. Output stops after n bytes, and a later 0x00 can resume from there.
  std::vector<std::uint8_t> Read(std::uint32_t block, std::uint32_t page, std::size_t n,
                                 std::uint32_t column = 0) {
    dev->CommandCycle(0x00);
    Address5(column, block, page);
    dev->CommandCycle(0x30);
    WaitReady();
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(dev->DataOut());
    return out;
  }
  // Leaves the device giving its status: further DataOut calls return status bytes until another
  // command is sent. Allowed while busy.
  std::uint8_t Status() {
    dev->CommandCycle(0x70);
    return dev->DataOut();
  }
  // Values repeat every 256 bytes, and within such a stretch they are all different because 7 is
  // odd.
  static std::vector<std::uint8_t> Pattern(std::size_t n, std::uint8_t seed = 0) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return v;
  }
};

TEST_F(NandChipTest, PowerOnNeedsResetFirst) {
  dev->PowerSet(true);
  // Once the device has had time to settle, the complaint below can only be about the missing
  // reset.
  WaitReady();
  dev->CommandCycle(0x90);
  EXPECT_TRUE(log.Expect(sim::kViolationDevice, "before the power-on RESET"));
  dev->CommandCycle(0xFF);
  WaitReady();
  EXPECT_EQ(Status(), 0xE0);
}

TEST_F(NandChipTest, PowerOffReadsZeroAndIsNeverReady) {
  // SetUp only constructs the device, so it has no power here. Being busy for good is what keeps a
  // caller from taking it for ready.
  EXPECT_EQ(dev->DataOut(), 0x00);
  EXPECT_EQ(dev->StatusByte(), 0x00);
  Wait(1000);
  EXPECT_TRUE(dev->Busy());
}

TEST_F(NandChipTest, ReadIdGivesFiveBytesThenZero) {
  NandChipConfig c;
  c.id = {0x2C, 0xDC, 0x11, 0x22, 0x33};
  Make(c);
  PowerUp();
  dev->CommandCycle(0x90);
  dev->AddressCycle(0x00);
  std::vector<std::uint8_t> got;
  // One read more than the ID is long, to see the zero that follows it.
  for (int i = 0; i < 6; ++i) got.push_back(dev->DataOut());
  EXPECT_EQ(got, (std::vector<std::uint8_t>{0x2C, 0xDC, 0x11, 0x22, 0x33, 0x00}));
}

TEST_F(NandChipTest, DefaultIdIsTheDatasheets) {
  PowerUp();
  dev->CommandCycle(0x90);
  dev->AddressCycle(0x00);
  std::vector<std::uint8_t> got;
  for (int i = 0; i < 5; ++i) got.push_back(dev->DataOut());
  EXPECT_EQ(got, (std::vector<std::uint8_t>{0x2C, 0xDC, 0x90, 0x95, 0x56}));
}

TEST_F(NandChipTest, ProgramAndsIntoThePageAndReadsBack) {
  PowerUp();
  Program(7, 3, {0xF0, 0xFF, 0x12});
  EXPECT_EQ(Status(), 0x80);  // busy for tPROG
  WaitReady();
  EXPECT_EQ(Status(), 0xE0);
  // Programming can only clear bits, so the stored byte is the AND of both: 0xF0 & 0x3C is 0x30,
  // 0xFF & 0x0F is 0x0F and 0x12 & 0xFF is 0x12.
  Program(7, 3, {0x3C, 0x0F, 0xFF});
  WaitReady();
  auto page = dev->PageContents(7, 3);
  EXPECT_EQ(page[0], 0x30);
  EXPECT_EQ(page[1], 0x0F);
  EXPECT_EQ(page[2], 0x12);
  EXPECT_EQ(page[3], 0xFF);
  EXPECT_EQ(Read(7, 3, 4), (std::vector<std::uint8_t>{0x30, 0x0F, 0x12, 0xFF}));
  // A column inside the page.
  EXPECT_EQ(Read(7, 3, 2, 1), (std::vector<std::uint8_t>{0x0F, 0x12}));
}

TEST_F(NandChipTest, FullPageIncludingSpareRoundTrips) {
  PowerUp();
  auto data = Pattern(nanddev::kPageBytes, 3);
  Program(100, 63, data);
  WaitReady();
  EXPECT_EQ(dev->PageContents(100, 63), data);
  EXPECT_EQ(Read(100, 63, nanddev::kPageBytes), data);
}

TEST_F(NandChipTest, ResetAbortsAProgramLeavingThePage) {
  PowerUp();
  Program(5, 0, {0x00, 0x00});
  ASSERT_TRUE(dev->Busy());
  dev->CommandCycle(0xFF);
  WaitReady();
  // The contents change when the program completes, not when the data arrives, so a reset in
  // between leaves nothing stored.
  EXPECT_FALSE(dev->IsStored(5, 0));
  EXPECT_EQ(Status(), 0xE0);
}

TEST_F(NandChipTest, StatusReadThenZeroResumesDataOutput) {
  PowerUp();
  Program(2, 1, Pattern(16));
  WaitReady();
  auto first = Read(2, 1, 3);
  EXPECT_EQ(Status(), 0xE0);
  EXPECT_EQ(dev->DataOut(), 0xE0);  // every read gives the status
  // Without address cycles, 0x00 goes back from status to data output at the place where it
  // stopped. Read took bytes 0 to 2, so byte 3 (21) comes next and then byte 4 (28).
  dev->CommandCycle(0x00);
  EXPECT_EQ(dev->DataOut(), Pattern(16)[3]);
  EXPECT_EQ(dev->DataOut(), Pattern(16)[4]);
}

TEST_F(NandChipTest, EraseRemovesTheBlocksPagesAndKeepsNoErasedPage) {
  PowerUp();
  Program(9, 0, {0x01});
  WaitReady();
  Program(9, 5, {0x02});
  WaitReady();
  Program(10, 0, {0x03});
  WaitReady();
  Program(11, 0, std::vector<std::uint8_t>(nanddev::kPageBytes, 0xFF));  // all erased: not kept
  WaitReady();
  // The pages of blocks 9 (two) and 10 (one). A page that is entirely 0xFF looks the same as an
  // erased one and takes no storage.
  EXPECT_EQ(dev->StoredPageCount(), 3u);
  Erase(9);
  EXPECT_EQ(Status(), 0x80);
  WaitReady();
  EXPECT_EQ(Status(), 0xE0);
  EXPECT_EQ(dev->StoredPageCount(), 1u);
  EXPECT_TRUE(dev->IsStored(10, 0));
}

TEST_F(NandChipTest, FailSticksUntilTheNextProgramOrErase) {
  NandChipConfig c;
  // Block 4, page 2, and the flag that makes the fault permanent.
  c.faults.program_fail.push_back({4, 2, true});
  Make(c);
  PowerUp();
  Program(4, 2, {0x00});
  WaitReady();
  // 0xE0 with the fail bit, bit 0, set.
  EXPECT_EQ(Status(), 0xE1);
  EXPECT_FALSE(dev->IsStored(4, 2));  // unchanged by default
  dev->CommandCycle(0xFF);
  WaitReady();
  EXPECT_EQ(Status(), 0xE1);  // a reset does not clear it
  Read(0, 0, 1);
  EXPECT_EQ(Status(), 0xE1);  // nor does a read
  // Another page of the same block succeeds, and its result replaces the old failure in the
  // status.
  Program(4, 3, {0x00});
  WaitReady();
  EXPECT_EQ(Status(), 0xE0);
  Program(4, 2, {0x00});
  WaitReady();
  EXPECT_EQ(Status(), 0xE1);  // "always" fails every time
  // Page 3 has been programmed by now, so going back to page 2 also leaves an out-of-order entry,
  // which must be taken out before TearDown.
  EXPECT_TRUE(log.Expect(sim::kViolationDevice, "below page 3"));
  Erase(4);
  WaitReady();
  EXPECT_EQ(Status(), 0xE0);
}

TEST_F(NandChipTest, ProgramFailOnceFailsOnlyTheFirstTime) {
  NandChipConfig c;
  // With the flag false the fault is used up by the first attempt, so the same program then
  // succeeds and is stored.
  c.faults.program_fail.push_back({4, 2, false});
  Make(c);
  PowerUp();
  Program(4, 2, {0x00});
  WaitReady();
  EXPECT_EQ(Status(), 0xE1);
  Program(4, 2, {0x00});
  WaitReady();
  EXPECT_EQ(Status(), 0xE0);
  EXPECT_TRUE(dev->IsStored(4, 2));
}

TEST_F(NandChipTest, EraseFailLeavesTheBlock) {
  NandChipConfig c;
  c.faults.erase_fail.push_back(12);
  Make(c);
  PowerUp();
  Program(12, 0, {0x00});
  WaitReady();
  Erase(12);
  WaitReady();
  EXPECT_EQ(Status(), 0xE1);
  // A failed erase reports 0xE1 and keeps the data, so a caller can't take the block for empty.
  EXPECT_TRUE(dev->IsStored(12, 0));
}

TEST_F(NandChipTest, FactoryBadBlocksCarryTheirMarks) {
  struct Case {
    std::vector<std::uint32_t> mark_pages;
    std::uint8_t fill;
  };
  // The first case marks pages 0 and 1, the second only page 63 with a different main fill. Page 2
  // is marked in neither, so it shows that the fill covers the whole block while the mark does
  // not.
  for (const Case& k : {Case{{0, 1}, 0x00}, Case{{63}, 0x5A}}) {
    NandChipConfig c;
    c.factory_bad = {9, 4095};
    c.bad_mark_pages = k.mark_pages;
    c.bad_main_fill = k.fill;
    Make(c);
    for (std::uint32_t block : {9u, 4095u}) {
      for (std::uint32_t page : {0u, 1u, 2u, 63u}) {
        auto p = dev->PageContents(block, page);
        bool marked = std::find(k.mark_pages.begin(), k.mark_pages.end(), page) != k.mark_pages.end();
        // The mark is the first spare byte, at column 2048 just after the main area.
        EXPECT_EQ(p[2048], marked ? 0x00 : 0xFF) << block << ":" << page;
        EXPECT_EQ(p[0], k.fill);
        EXPECT_EQ(p[2047], k.fill);
        EXPECT_EQ(p[2049], 0xFF);
      }
    }
    EXPECT_EQ(dev->PageContents(8, 0)[2048], 0xFF);
    PowerUp();
    // Erasing a factory-bad block fails and must leave its marks, since they could not be
    // restored.
    Erase(9);
    WaitReady();
    EXPECT_EQ(Status(), 0xE1);
    // In the second case page 0 never had a mark, so it must still read 0xFF there.
    EXPECT_EQ(dev->PageContents(9, 0)[2048], k.mark_pages[0] == 0 ? 0x00 : 0xFF);
    EXPECT_EQ(dev->PageContents(9, k.mark_pages[0])[2048], 0x00);
  }
}

TEST_F(NandChipTest, BitFlipsStoredOrOnlyOnRead) {
  NandChipConfig c;
  // Block, page, column, bit mask, and whether the flip goes into the stored page or appears only
  // in read data. The pages are programmed with zeros so that a flipped bit shows up as the mask
  // itself.
  c.faults.flips.push_back({3, 4, 10, 0x04, true});
  c.faults.flips.push_back({3, 5, 2050, 0x80, false});
  Make(c);
  PowerUp();
  Program(3, 4, std::vector<std::uint8_t>(nanddev::kPageBytes, 0x00));
  WaitReady();
  Program(3, 5, std::vector<std::uint8_t>(nanddev::kPageBytes, 0x00));
  WaitReady();
  EXPECT_EQ(dev->PageContents(3, 4)[10], 0x04);
  EXPECT_EQ(Read(3, 4, 11)[10], 0x04);
  EXPECT_EQ(dev->PageContents(3, 5)[2050], 0x00);  // stored correctly
  // The read starts at column 2048, so index 2 is column 2050.
  EXPECT_EQ(Read(3, 5, 3, 2048)[2], 0x80);         // read flips it
}

TEST_F(NandChipTest, StuckBusyNeverEndsUntilReset) {
  using Op = sim::NandFaults::BusyOp;
  for (Op op : {Op::kProgram, Op::kErase, Op::kRead}) {
    NandChipConfig c;
    // Bound to block 6, page 1, which the program and the read below address directly.
    c.faults.stuck_busy.push_back({op, 6, 1});
    Make(c);
    PowerUp();
    if (op == Op::kProgram) Program(6, 1, {0x00});
    if (op == Op::kErase) Erase(6);  // page 0 of the row: a page-bound fault does not match
    if (op == Op::kRead) {
      dev->CommandCycle(0x00);
      Address5(0, 6, 1);
      dev->CommandCycle(0x30);
    }
    // Far longer than a normal operation takes, so a device still busy afterwards is really stuck.
    Wait(1000000);
    // An erase names page 0 of the block, so the first attempt must finish normally. The fault is
    // then widened to the whole block and the erase repeated on a new device.
    if (op == Op::kErase) {
      EXPECT_FALSE(dev->Busy());
      c.faults.stuck_busy[0].page.reset();  // every page of the block
      Make(c);
      PowerUp();
      Erase(6);
      Wait(1000000);
    }
    EXPECT_TRUE(dev->Busy());
    EXPECT_EQ(Status(), 0x80);
    // A reset is accepted while busy and is the way out of the stuck state.
    dev->CommandCycle(0xFF);
    WaitReady();
    EXPECT_EQ(Status(), 0xE0);
  }
}

TEST_F(NandChipTest, CommandsWhileBusyOtherThanStatusAndReset) {
  PowerUp();
  for (std::uint8_t cmd : {0x00, 0x80, 0x60, 0x90}) {
    Program(1, 1, {0x00});
    dev->CommandCycle(cmd);
    EXPECT_TRUE(log.Expect(sim::kViolationDevice, "while busy")) << int(cmd);
    // The refused command does not disturb the program, which is still running.
    EXPECT_EQ(Status(), 0x80);
    WaitReady();
    // Clears the block so that every round programs an erased page and adds nothing to the
    // partial-program count.
    Erase(1);
    WaitReady();
  }
}

TEST_F(NandChipTest, ProtocolErrorsAreRecorded) {
  struct Case {
    const char* name;
    std::function<void(NandChipTest&)> run;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"data without 0x80", [](NandChipTest& t) { t.dev->DataIn(0x55); }, "without a preceding PROGRAM"},
      {"data out without 0x30",
       [](NandChipTest& t) {
         t.dev->CommandCycle(0x00);
         t.Address5(0, 1, 1);
         t.dev->DataOut();
       },
       "without READ confirm"},
      {"0x30 alone", [](NandChipTest& t) { t.dev->CommandCycle(0x30); }, "without a preceding 0x00"},
      {"0x10 alone", [](NandChipTest& t) { t.dev->CommandCycle(0x10); }, "without a preceding 0x80"},
      {"0xD0 alone", [](NandChipTest& t) { t.dev->CommandCycle(0xD0); }, "without a preceding 0x60"},
      {"column 2112",
       [](NandChipTest& t) {
         t.dev->CommandCycle(0x00);
         // Columns run from 0 to 2111, so 2112 is the first one outside the page.
         t.Address5(2112, 1, 1);
         t.dev->CommandCycle(0x30);
       },
       "column 2112"},
      {"row cycle 3 above bit 1",
       [](NandChipTest& t) {
         t.dev->CommandCycle(0x00);
         // The third row byte may use bits 0 and 1. The value 4 sets bit 2.
         for (std::uint8_t b : {0, 0, 0, 0, 4}) t.dev->AddressCycle(b);
         t.dev->CommandCycle(0x30);
       },
       "bits above 1"},
      {"four cycles for a read",
       [](NandChipTest& t) {
         t.dev->CommandCycle(0x00);
         // Too few cycles can be noticed only at the confirm command, whereas the sixth cycle of
         // the program case is recorded as it arrives.
         for (int i = 0; i < 4; ++i) t.dev->AddressCycle(0);
         t.dev->CommandCycle(0x30);
       },
       "4 address cycles where 5"},
      {"two cycles for an erase",
       [](NandChipTest& t) {
         t.dev->CommandCycle(0x60);
         t.dev->AddressCycle(0);
         t.dev->AddressCycle(0);
         t.dev->CommandCycle(0xD0);
       },
       "2 address cycles where 3"},
      {"six cycles for a program",
       [](NandChipTest& t) {
         t.dev->CommandCycle(0x80);
         for (int i = 0; i < 6; ++i) t.dev->AddressCycle(0);
       },
       "more than 5"},
      {"address without command", [](NandChipTest& t) { t.dev->AddressCycle(0); }, "without a command"},
      {"unknown command", [](NandChipTest& t) { t.dev->CommandCycle(0x85); }, "unknown command 0x85"},
  };
  for (const auto& k : cases) {
    // A broken sequence leaves the device in the middle of a command, so each case gets a new one.
    Make();
    PowerUp();
    k.run(*this);
    EXPECT_TRUE(log.Expect(sim::kViolationDevice, k.expected)) << k.name << "\n" << log.Describe();
    EXPECT_EQ(log.Count(true), 0u) << k.name << "\n" << log.Describe();
    log.Clear();
  }
}

TEST_F(NandChipTest, PartialProgramLimitBetweenErases) {
  for (unsigned limit : {1u, 4u}) {
    NandChipConfig c;
    c.partial_program_limit = limit;
    Make(c);
    PowerUp();
    for (unsigned i = 0; i < limit; ++i) {
      // Writing 0xFF changes no bit but still counts as a program of the page.
      Program(2, 2, {0xFF});
      WaitReady();
    }
    EXPECT_EQ(log.Count(true), 0u);
    Program(2, 2, {0xFF});
    WaitReady();
    EXPECT_TRUE(log.Expect(sim::kViolationDevice, "limit"));
    Erase(2);
    WaitReady();
    Program(2, 2, {0xFF});
    WaitReady();
    // The erase set the count back to zero, so this is the first program since then and causes no
    // violation.
    EXPECT_EQ(dev->ProgramCount(2, 2), 1u);
  }
}

TEST_F(NandChipTest, ProgramBelowTheHighestPageIsAWarningByDefault) {
  for (bool as_error : {false, true}) {
    NandChipConfig c;
    c.out_of_order_is_error = as_error;
    Make(c);
    PowerUp();
    Program(3, 5, {0x00});
    WaitReady();
    Program(3, 6, {0x00});
    WaitReady();
    EXPECT_EQ(log.Count(true), 0u);
    Program(3, 2, {0x00});
    WaitReady();
    // Checked before Expect takes the entry out. A warning is not counted here, so the default
    // gives 0 and the stricter setting 1.
    EXPECT_EQ(log.Count(false), as_error ? 1u : 0u);
    EXPECT_TRUE(log.Expect(sim::kViolationDevice, "below page 6"));
  }
}

TEST_F(NandChipTest, PagesSurviveAPowerCycleButTheDataRegisterDoesNot) {
  PowerUp();
  Program(1, 0, {0x11, 0x22});
  WaitReady();
  // Takes one of the two bytes, so without the power cycle there would be output left to resume.
  Read(1, 0, 1);
  dev->PowerSet(false);
  dev->PowerSet(true);
  dev->CommandCycle(0xFF);
  WaitReady();
  EXPECT_EQ(dev->PageContents(1, 0)[1], 0x22);
  Status();
  // The same sequence that resumes data output after a status read. Here it must find nothing,
  // because the register was lost with the power.
  dev->CommandCycle(0x00);
  dev->DataOut();  // no data to resume
  EXPECT_TRUE(log.Expect(sim::kViolationDevice, "without READ confirm"));
  EXPECT_EQ(Read(1, 0, 2), (std::vector<std::uint8_t>{0x11, 0x22}));
}

TEST_F(NandChipTest, SetAndGetFeatures) {
  PowerUp();
  dev->CommandCycle(0xEF);
  dev->AddressCycle(0x90);
  for (std::uint8_t b : {0x08, 0x00, 0x00, 0x00}) dev->DataIn(b);
  // The fourth data byte starts the operation. There is no confirm command as there is for a
  // program.
  EXPECT_TRUE(dev->Busy());
  WaitReady();
  dev->CommandCycle(0xEE);
  dev->AddressCycle(0x90);
  WaitReady();
  std::vector<std::uint8_t> got;
  for (int i = 0; i < 4; ++i) got.push_back(dev->DataOut());
  EXPECT_EQ(got, (std::vector<std::uint8_t>{0x08, 0, 0, 0}));
  dev->CommandCycle(0xEE);
  dev->AddressCycle(0x01);  // never set: zeros
  WaitReady();
  EXPECT_EQ(dev->DataOut(), 0x00);
}

TEST_F(NandChipTest, DatasheetTimeOfProgramAndErase) {
  PowerUp();
  // The reset in PowerUp has already used some time, so the checks compare differences.
  const std::uint64_t start = dev->DatasheetNanos();
  // Program: 1 command + 5 address + 2112 data + 1 confirm cycles of 20 ns,
  // plus tPROG 200 us; the status polls during busy add nothing.
  Program(0, 0, Pattern(nanddev::kPageBytes));
  for (int i = 0; i < 10; ++i) {  // tPROG is 20 ticks
    dev->CommandCycle(0x70);
    dev->DataOut();
    Wait(1);
  }
  WaitReady();
  // 2119 cycles of 20 ns are 42380 ns, which with tPROG makes 242380 ns. If the ten polls were
  // counted, the sum would be larger.
  EXPECT_EQ(dev->DatasheetNanos() - start, 2119u * 20u + 200000u);
  // Erase: 1 + 3 + 1 cycles plus tBERS 700 us.
  const std::uint64_t before = dev->DatasheetNanos();
  Erase(0);
  WaitReady();
  // An erase has no column cycles, so its five cycles add 100 ns to tBERS, 700100 ns in all.
  EXPECT_EQ(dev->DatasheetNanos() - before, 5u * 20u + 700000u);
}

}  // namespace
