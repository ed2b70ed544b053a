// The simulated host as the module sees it, on the plain register file.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sim/AddressMap.h"
#include "support/HostFixture.h"
#include "include/DeviceGeometry.h"

namespace {

namespace addr = sim::addr;
using testsupport::HostFixture;

// Makes the calls a module makes to its host and checks the answers, the host's records and the
// register file. A test first sets up the host's side, such as settings, image or sockets in the
// job, then makes the module's calls and reads the result back. The socket tests share one thread:
// the job's mask, DutStateSet, miscompare reports and exceptions decide which sockets are still
// active, shown in the top four bits of the DUT status register. Bad arguments are recorded as
// violations, which the tests take out of the log again.
class SimHostTest : public HostFixture {};

// ------------------------------------------------------------ settings

TEST_F(SimHostTest, SettingsByExactName) {
  // A setting given as text is turned into a number when it is asked for, in hex after 0x and
  // otherwise in decimal.
  host().SetSetting("Bad block handling type", "0x8c");
  host().SetSetting("Spare area", "17");
  host().SetSetting("Partition name", "boot loader");
  host().SetSettingValue("Verify After Programming", 1);
  struct Case {
    const char* name;
    bool found;
    std::uint32_t value;  // what the caller holds afterwards (preset 0xDEADBEEF)
  };
  const Case cases[] = {
      {"Bad block handling type", true, 0x8c},
      {"Spare area", true, 17},
      {"Verify After Programming", true, 1},
      {"bad block handling type", false, 0xDEADBEEF},   // case counts
      {"Spare area ", false, 0xDEADBEEF},               // so does a trailing space
      {"Partition name", false, 0xDEADBEEF},            // text without a number
      {"", false, 0xDEADBEEF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint32_t v = 0xDEADBEEF;
    EXPECT_EQ(host().SFValueGet(c.name, &v) != 0, c.found);
    // A failed lookup has to leave the caller's variable as it was.
    EXPECT_EQ(v, c.value);
  }
}

TEST_F(SimHostTest, NumbersParseOnlyWhenTheWholeTextIsOne) {
  // The number must fit in 32 bits: 4294967295 is the largest taken, and 4294967296 is refused,
  // not wrapped to 0. A sign, a leading space or a stray character makes the setting plain text.
  const std::pair<const char*, bool> cases[] = {
      {"0", true}, {"4294967295", true}, {"4294967296", false}, {"0xFFFFFFFF", true},
      {"0x", false}, {"12abc", false}, {"-1", false}, {" 1", false}, {"0x1G", false},
  };
  for (auto [text, numeric] : cases) {
    SCOPED_TRACE(text);
    host().SetSetting("n", text);
    std::uint32_t v = 7;
    EXPECT_EQ(host().SFValueGet("n", &v) != 0, numeric);
    char* t = nullptr;
    // The text can be had whether or not it reads as a number.
    ASSERT_EQ(host().SFStringGet("n", &t), 1);
    EXPECT_STREQ(t, text);
  }
}

TEST_F(SimHostTest, TextSettingIsACopyThatOutlivesChanges) {
  // The percent signs must come back unchanged, so the text may not pass through a formatter.
  host().SetSetting("Name", "%s%n%x");
  char preset[] = "preset";
  char* text = preset;
  EXPECT_EQ(host().SFStringGet("Missing", &text), 0);
  // A missing name leaves the caller's pointer alone, so a default set beforehand survives.
  EXPECT_EQ(text, preset);
  ASSERT_EQ(host().SFStringGet("Name", &text), 1);
  host().SetSetting("Name", "changed");
  host().RemoveSetting("Name");
  EXPECT_STREQ(text, "%s%n%x");
  EXPECT_EQ(host().SFStringGet("Name", &text), 0);
}

TEST_F(SimHostTest, NullArgumentsAreViolations) {
  std::uint32_t v = 0;
  EXPECT_EQ(host().SFValueGet(nullptr, &v), 0);
  EXPECT_EQ(host().SFValueGet("x", nullptr), 0);
  EXPECT_EQ(host().SFStringGet("x", nullptr), 0);
  host().Post2EvtLog(nullptr);
  // ExpectAll returns how many entries matched, one for each of the four calls.
  EXPECT_EQ(sim::Violations().ExpectAll(sim::kViolationHost), 4u);
}

// ------------------------------------------------------------ image

TEST_F(SimHostTest, ImageCopiesNoMoreThanAskedOrHeld) {
  std::vector<std::uint8_t> image(100);
  // Byte i holds i + 1, so a copy from a wrong offset shows.
  for (int i = 0; i < 100; ++i) image[i] = static_cast<std::uint8_t>(i + 1);
  host().SetImage(image);
  struct Case {
    std::uint32_t offset;
    std::uint32_t length;
    std::uint32_t count;
  };
  // The count is the smaller of the length asked for and the bytes left after the offset: 95 with
  // length 10 gives 100 - 95 = 5. From offset 100 on it is 0, and 0xFFFFFFFF + 4 must not wrap
  // round to the start of the image.
  const Case cases[] = {
      {0, 10, 10}, {90, 10, 10}, {95, 10, 5}, {99, 1, 1}, {100, 1, 0},
      {1000, 4, 0}, {0xFFFFFFFFu, 4, 0}, {0, 0, 0}, {0, 200, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << "+" << c.length);
    std::array<std::uint8_t, 256> buf;
    buf.fill(0x5C);
    std::uint8_t* p = buf.data();
    EXPECT_EQ(host().ImageBufGet(c.offset, &p, c.length), c.count);
    // The buffer pointer is passed by address but must not be moved.
    EXPECT_EQ(p, buf.data());
    for (std::uint32_t i = 0; i < c.count; ++i) ASSERT_EQ(buf[i], image[c.offset + i]);
    // The bytes after the count still hold the fill, so nothing was written past the answer.
    for (std::size_t i = c.count; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0x5C) << i;
  }
  // Id 18 gives the image size as decimal text.
  EXPECT_STREQ(host().SysInfoStrGet(18), "100");
}

TEST_F(SimHostTest, ImageBeyondTheHeldBytesReadsErased) {
  host().SetImage({1, 2, 3});
  host().SetImageServedSize(8);
  std::uint8_t buf[10];
  std::memset(buf, 0, sizeof buf);
  std::uint8_t* p = buf;
  // Of the 8 bytes served, 7 remain from offset 1: two from the image and five as 0xFF. The last
  // three of the ten asked for are not touched.
  EXPECT_EQ(host().ImageBufGet(1, &p, 10), 7u);
  const std::uint8_t want[10] = {2, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0};
  EXPECT_EQ(std::memcmp(buf, want, sizeof buf), 0);
  // The size text stays the image's, unless it is set.
  EXPECT_STREQ(host().SysInfoStrGet(18), "3");
  // 2112 bytes * 64 pages * 4096 blocks = 553648128. Once set, this text stays even when a new
  // image is given.
  host().SetImageSizeText(std::uint64_t{nanddev::kBlockBytes} * nanddev::kBlocks);
  EXPECT_STREQ(host().SysInfoStrGet(18), "553648128");
  host().SetImage({9});
  EXPECT_STREQ(host().SysInfoStrGet(18), "553648128");
}

TEST_F(SimHostTest, ImageWithoutABufferIsAViolation) {
  host().SetImage({1, 2, 3});
  std::uint8_t* none = nullptr;
  EXPECT_EQ(host().ImageBufGet(0, &none, 3), 0u);
  // A null pointer in the variable and a null address of the variable are both refused with 0.
  EXPECT_EQ(host().ImageBufGet(0, nullptr, 3), 0u);
  EXPECT_EQ(sim::Violations().ExpectAll(sim::kViolationHost, "ImageBufGet"), 2u);
}

TEST_F(SimHostTest, SystemInformation) {
  EXPECT_STREQ(host().SysInfoStrGet(18), "0");
  EXPECT_STREQ(host().SysInfoStrGet(19), "0");
  // An id without a text here gives an empty string, not null.
  EXPECT_STREQ(host().SysInfoStrGet(3), "");
  EXPECT_EQ(host().SysInfoGet(8), 0u);
  host().SetImageByteSwapped(true);
  EXPECT_NE(host().SysInfoGet(8), 0u);
  EXPECT_EQ(host().SysInfoGet(9), 0u);
}

// ------------------------------------------------------------ selections

TEST_F(SimHostTest, SelectionChangesAreSeenAtOnceAndPublishedByUpdate) {
  // The first argument is the kind, and each kind has its own set of blocks. SelectBlocks sets the
  // starting state and leaves nothing pending, so just the three SectorSelectSet calls are counted
  // below.
  host().SelectBlocks(1, 0, 10, true);
  host().SelectBlocks(0, 0, 10, true);
  host().SectorSelectSet(1, 3, 0);
  host().SectorSelectSet(1, 4000, 1);
  host().SectorSelectSet(0, 9, 0);
  EXPECT_EQ(host().SectorSelectGet(1, 3), 0);
  EXPECT_EQ(host().SectorSelectGet(1, 4000), 1);
  EXPECT_EQ(host().SectorSelectGet(0, 9), 0);
  EXPECT_EQ(host().SectorSelectGet(0, 3), 1);  // the kinds are apart
  // Published holds the state of the last update, so block 3 still shows as selected and block
  // 4000 does not.
  EXPECT_TRUE(host().Published(1, 3));
  EXPECT_FALSE(host().Published(1, 4000));
  EXPECT_EQ(host().PendingSelectionChanges(), 3u);

  host().SectorSelectUpdate();
  EXPECT_FALSE(host().Published(1, 3));
  EXPECT_TRUE(host().Published(1, 4000));
  EXPECT_FALSE(host().Published(0, 9));
  // An update with nothing pending still adds a batch, an empty one.
  host().SectorSelectUpdate();
  ASSERT_EQ(host().UpdateBatches().size(), 2u);
  ASSERT_EQ(host().UpdateBatches()[0].size(), 3u);
  // A batch keeps the order of the calls, so index 1 is the change to block 4000.
  EXPECT_EQ(host().UpdateBatches()[0][1].block, 4000u);
  EXPECT_TRUE(host().UpdateBatches()[0][1].selected);
  EXPECT_TRUE(host().UpdateBatches()[1].empty());
}

TEST_F(SimHostTest, SelectionOutOfRangeIsAViolation) {
  // kBlocks is one past the last block. This call, the two with a kind other than 0 or 1 and the
  // read below make four violations, and none of the sets becomes a pending change.
  host().SectorSelectSet(1, nanddev::kBlocks, 1);
  host().SectorSelectSet(2, 0, 1);
  host().SectorSelectSet(-1, 0, 1);
  EXPECT_EQ(host().SectorSelectGet(1, 0xFFFFFFFFu), 0);
  EXPECT_EQ(host().PendingSelectionChanges(), 0u);
  EXPECT_EQ(sim::Violations().ExpectAll(sim::kViolationHost, "SectorSelect"), 4u);
}

// ------------------------------------------------------------ memory

TEST_F(SimHostTest, MemoryIsFilledTrackedAndReported) {
  auto* a = static_cast<std::uint8_t*>(host().MemAlloc(64));
  // A request for 0 bytes still gives a pointer that counts as live and has to be freed.
  auto* b = static_cast<std::uint8_t*>(host().MemAlloc(0));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // New memory is filled with 0xA5, so code that counts on zeroes will show it.
  for (int i = 0; i < 64; ++i) ASSERT_EQ(a[i], 0xA5);
  EXPECT_EQ(host().LiveAllocations(), 2u);
  host().MemFree(a);
  // Allocations are numbered in the order they are made; a was #1, so b is #2.
  EXPECT_EQ(host().LeakReport(), "MemAlloc #2 of 0 bytes not freed\n");
  host().MemFree(b);
  EXPECT_EQ(host().LeakReport(), "");
  host().MemFree(b);  // twice
  int local = 0;
  host().MemFree(&local);
  host().MemFree(nullptr);
  // The second free of b and the address of a local are violations; freeing null is not, so three
  // calls leave two entries.
  EXPECT_EQ(sim::Violations().ExpectAll(sim::kViolationHost, "MemFree"), 2u);
}

TEST_F(SimHostTest, AllocationFailuresOnRequest) {
  host().FailNthAllocation(2);
  // The limit itself is still granted: 1000 bytes succeed and 1001 fail.
  host().FailAllocationsAbove(1000);
  void* a = host().MemAlloc(10);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(host().MemAlloc(10), nullptr);   // the second
  void* c = host().MemAlloc(10);             // only that one
  EXPECT_NE(c, nullptr);
  EXPECT_EQ(host().MemAlloc(1001), nullptr);
  void* d = host().MemAlloc(1000);
  EXPECT_NE(d, nullptr);
  // Requests that failed do not count as live, which leaves a, c and d.
  EXPECT_EQ(host().LiveAllocations(), 3u);
  for (void* p : {a, c, d}) host().MemFree(p);
}

TEST_F(SimHostTest, WorkSpace) {
  void* space = nullptr;
  // The return value is the size, 1 MiB unless set, and the address comes back through the
  // argument.
  EXPECT_EQ(host().WorkSpaceGet(&space), 1u << 20);
  ASSERT_NE(space, nullptr);
  host().SetWorkSpaceSize(4096);
  // The address is fetched again after the size changes; the last byte is then written through the
  // new pointer.
  EXPECT_EQ(host().WorkSpaceGet(&space), 4096u);
  ASSERT_NE(space, nullptr);
  static_cast<std::uint8_t*>(space)[4095] = 1;  // the whole area is the caller's
}

// ------------------------------------------------------------ event log

TEST_F(SimHostTest, EventLinesOver85AreViolations) {
  const std::string s85(85, 'a');
  host().Post2EvtLog(s85.c_str());
  EXPECT_EQ(sim::Violations().Count(), 0u);
  // 85 characters are still allowed, so one more is the shortest line that is recorded.
  host().Post2EvtLog((s85 + "b").c_str());
  EXPECT_TRUE(TakeViolation(sim::kViolationHost, "86 characters"));
  EXPECT_EQ(host().EventLog().size(), 2u);  // still logged
}

// ------------------------------------------------------------ sockets

std::uint16_t ActiveBits(const sim::PlainRegisters& r) {
  // Bits 12 to 15 hold one bit for each DUT, with DUT 0 lowest: 0xB000 gives 0b1011, DUTs 0, 1 and
  // 3.
  return static_cast<std::uint16_t>((r.Peek(addr::kDutStatus) >> 12) & 0xF);
}

TEST_F(SimHostTest, DutStatesFollowTheJob) {
  host().SetSocketsInJob(0b1011);
  EXPECT_EQ(ActiveBits(regs()), 0b1011);
  const int want[4] = {1, 1, 0, 1};
  for (int d = 0; d < 4; ++d) EXPECT_EQ(host().DutStateGet(d), want[d]) << d;

  // The state comes first, then the DUT: state 4 turns DUT 1 off, so 0b1011 becomes 0b1001. State
  // 1 turns it on again.
  host().DutStateSet(4, 1);
  EXPECT_EQ(host().DutStateGet(1), 0);
  EXPECT_EQ(ActiveBits(regs()), 0b1001);
  host().DutStateSet(1, 1);
  EXPECT_EQ(host().DutStateGet(1), 1);
  EXPECT_EQ(ActiveBits(regs()), 0b1011);
  host().DutStateSet(1, 2);  // not in the job: stays off
  EXPECT_EQ(host().DutStateGet(2), 0);
  EXPECT_EQ(ActiveBits(regs()), 0b1011);

  host().DutStateSet(1, 4);
  host().DutStateSet(1, -1);
  host().DutStateSet(7, 0);
  EXPECT_EQ(host().DutStateGet(4), 0);
  // DUTs 4 and -1 and state 7 are refused, and reading DUT 4 adds the fourth entry.
  EXPECT_EQ(sim::Violations().ExpectAll(sim::kViolationHost, "DutState"), 4u);
}

TEST_F(SimHostTest, MiscompareReportsFailSocketsOfTheJobOnly) {
  host().SetSocketsInJob(0b0111);
  struct Case {
    std::uint8_t mask;
    std::uint8_t failed_after;
    int answer;
  };
  // The low four bits of the mask name sockets and the upper four are time-out bits, so 0x31 fails
  // just DUT 0. The answer is 1 as long as a socket of the job has not failed; 0x06 takes the last
  // two.
  const Case cases[] = {
      {0x10, 0b000, 1},  // a time-out bit alone names no socket
      {0x31, 0b001, 1},  // DUT 0, with its time-out bit
      {0x08, 0b001, 1},  // DUT 3 is not in the job
      {0x01, 0b001, 1},  // again: the first failure stays
      {0x06, 0b111, 0},  // the last sockets: nothing left to go on with
  };
  std::uint32_t address = 0x1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mask));
    // The address goes up with each report, so it tells which report a failure came from: 0x1001
    // is the second and 0x1004 the fifth.
    EXPECT_EQ(host().MisCompareReport(PROGRAM, c.mask, address++, 0x00C0), c.answer);
    EXPECT_EQ(host().FailedMask(), c.failed_after);
  }
  auto f0 = host().FailureOf(0);
  ASSERT_TRUE(f0.has_value());
  EXPECT_EQ(f0->op, PROGRAM);
  EXPECT_EQ(f0->address, 0x1001u);
  EXPECT_EQ(f0->expected, 0x00C0);
  EXPECT_TRUE(f0->address_known);
  EXPECT_EQ(host().FailureOf(2)->address, 0x1004u);
  EXPECT_FALSE(host().FailureOf(3).has_value());
  // Failed sockets are out for good.
  host().DutStateSet(1, 0);
  EXPECT_EQ(host().DutStateGet(0), 0);
}

TEST_F(SimHostTest, TheAnswerKnobStopsTheJob) {
  // Just the second report is answered 0. The third gets 1 again, as DUT 3 is still in the job, so
  // the caller has to act on the 0 when it comes.
  host().AnswerZeroAtReport(2);
  EXPECT_EQ(host().MisCompareReport(VERIFY, 0x1, 0, 0), 1);
  EXPECT_EQ(host().MisCompareReport(VERIFY, 0x2, 0, 0), 0);
  EXPECT_EQ(host().MisCompareReport(VERIFY, 0x4, 0, 0), 1);
  ASSERT_EQ(host().Reports().size(), 3u);
  EXPECT_EQ(host().Reports()[1].answer, 0);
}

TEST_F(SimHostTest, ReportedSocketsLeaveTheActiveMaskWhenTheCallReturns) {
  // Call runs the lambda as the given operation, which DevOpGet shows while it runs, and hands its
  // return value back in result.
  auto r = host().Call(VERIFY, [&] {
    EXPECT_EQ(*host().DevOpGet(), static_cast<std::uint32_t>(VERIFY));
    host().MisCompareReport(VERIFY, 0x2, 0x40, 0);
    // Still in the mask while the operation runs.
    EXPECT_EQ(ActiveBits(regs()), 0xF);
    return 6;
  });
  EXPECT_FALSE(r.exception);
  EXPECT_EQ(r.result, 6);
  // DUT 1 drops out after the return: 0xF without 0x2 is 0xD.
  EXPECT_EQ(ActiveBits(regs()), 0xD);
}

TEST_F(SimHostTest, AnExceptionFailsEverySocketStillInTheJob) {
  // DUT 0 fails by its own report first, so the exception below must not replace its record.
  host().MisCompareReport(PROGRAM, 0x1, 0x80, 0);
  auto r = host().Call(PROGRAM, [&]() -> int {
    // ExceptionThrow leaves the lambda by throwing, and Call catches the error and hands it back
    // in r.error. The return after it is not reached.
    host().ExceptionThrow(553, 5748, "..\\stdnand.cpp", "No Enough Memory!");
    return 0;
  });
  ASSERT_TRUE(r.exception);
  EXPECT_EQ(r.error.code, 553u);
  EXPECT_EQ(r.error.line, 5748);
  EXPECT_STREQ(r.error.file, "..\\stdnand.cpp");
  EXPECT_STREQ(r.error.message, "No Enough Memory!");
  EXPECT_EQ(host().JobRecord(),
            std::vector<std::string>{"Error 553 at ..\\stdnand.cpp line 5748: No Enough Memory!"});
  EXPECT_EQ(host().FailedMask(), 0xF);
  EXPECT_TRUE(host().FailureOf(0)->address_known);  // its own report came first
  auto f1 = host().FailureOf(1);
  // A socket failed by the exception takes the running operation but has no address.
  EXPECT_TRUE(f1->by_exception);
  EXPECT_FALSE(f1->address_known);
  EXPECT_EQ(f1->op, static_cast<std::uint32_t>(PROGRAM));
  EXPECT_EQ(ActiveBits(regs()), 0);
}

TEST_F(SimHostTest, ExceptionMessageIsCutNotOverrun) {
  const std::string long_text(1000, 'm');
  try {
    host().ExceptionThrow(32, 1, nullptr, long_text.c_str());
    // Reached only if nothing was thrown.
    FAIL();
  } catch (const HostError& e) {
    // One byte of the array is kept for the closing zero. A null file name becomes an empty
    // string.
    EXPECT_EQ(std::strlen(e.message), sizeof e.message - 1);
    EXPECT_STREQ(e.file, "");
  }
}

TEST_F(SimHostTest, SingleSocketReadMode) {
  host().SetSocketsInJob(0b1100);
  host().SktModeSet(2);
  // Mode 2 sets bit 0x200 in the mode register and puts the DUT to read into bits 8 and 9 of the
  // status register; mode 1 clears the bit again.
  EXPECT_EQ(regs().Peek(addr::kSktMode) & 0x200, 0x200u);
  EXPECT_EQ((regs().Peek(addr::kDutStatus) >> 8) & 3, 2u);  // lowest DUT of the job
  // A DUT named here takes the place of the lowest one of the job, which was 2.
  host().SetReadDut(3);
  host().SktModeSet(2);
  EXPECT_EQ((regs().Peek(addr::kDutStatus) >> 8) & 3, 3u);
  host().SktModeSet(1);
  EXPECT_EQ(regs().Peek(addr::kSktMode) & 0x200, 0u);
  host().SktModeSet(3);
  EXPECT_TRUE(TakeViolation(sim::kViolationHost, "SktModeSet"));
}

// ------------------------------------------------------------ registers, stop, records

TEST_F(SimHostTest, RegisterIds) {
  const std::pair<int, hw::BusAddr> known[] = {
      {0, 0xFA800010}, {3, 0xFA800016}, {4, 0xFA800000}, {5, 0xFA800020}, {6, 0xFA800022},
      {7, 0xFA800024}, {8, 0xFA800028}, {9, 0xFA80002C}, {12, 0xFA800030}, {13, 0xFA800040},
      {16, 0xFA800046}, {21, 0xFA800048}, {26, 0xFA80004C}};
  for (auto [id, a] : known) EXPECT_EQ(host().HWRegGet(id), a) << id;
  EXPECT_EQ(sim::Violations().Count(), 0u);
  // These ids lie between and outside the known ones; each answers 0 and leaves a violation.
  for (int id : {10, 11, 17, 20, 22, 25, 27, -1, 1000}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(host().HWRegGet(id), 0u);
    EXPECT_TRUE(TakeViolation(sim::kViolationHost, "HWRegGet of unknown register id"));
  }
  EXPECT_EQ(host().GangSktBaseAddrGet(), addr::kGangData);
  EXPECT_EQ(host().SingleSktBaseAddrGet(), addr::kSingleData);
  // The plain socket base address is that of the single-socket register, not the gang one.
  EXPECT_EQ(host().SktBaseAddrGet(), addr::kSingleData);
  EXPECT_EQ(host().CompareDataRegGet(), addr::kCompareData);
  EXPECT_EQ(host().CompareMaskRegGet(), addr::kCompareMask);
}

TEST_F(SimHostTest, StopRequest) {
  EXPECT_EQ(host().SysEvtChk(), 0);
  // The poll made before this call does not count: two more answer 0, the third reports the stop,
  // and it stays on until StopAtPoll(0).
  host().StopAtPoll(3);
  EXPECT_EQ(host().SysEvtChk(), 0);
  EXPECT_EQ(host().SysEvtChk(), 0);
  EXPECT_NE(host().SysEvtChk(), 0);
  EXPECT_NE(host().SysEvtChk(), 0);
  host().StopAtPoll(0);
  EXPECT_EQ(host().SysEvtChk(), 0);
  host().SetStop(true);
  EXPECT_NE(host().SysEvtChk(), 0);
  // Every call of SysEvtChk above counts, whatever it answered.
  EXPECT_EQ(host().Polls(), 7u);
}

TEST_F(SimHostTest, SuppliesPinsAndNotificationsAreRecordedAndDriven) {
  host().PowerSupply1Set(330, true);
  host().PowerSupply2Set(800, true);
  host().PowerSupply3Set(300, false);
  host().PinSet(8, 0, 0, 0);
  // Driving a pin marked as missing is a violation and is not recorded, so one pin is left in the
  // lists below.
  regs().SetPinMissing(99);
  host().PinSet(99, 1, 0, 0);
  EXPECT_TRUE(TakeViolation(sim::kViolationHost, "pin 99"));
  host().PinModeSet(188, 4, 1);
  host().WaitLong(100);
  host().WaitShort(5);
  host().SignalsEnable(true);
  host().ScanFailSet(false);
  EXPECT_EQ(host().InitPinsNotify(16), 0);
  EXPECT_EQ(host().HWDefaultsNotify(0), 0);

  ASSERT_EQ(host().Supplies().size(), 3u);
  // Supplies() is in the order of the calls and starts at 0, while regs().Supply() takes the
  // supply's number, which starts at 1.
  EXPECT_EQ(host().Supplies()[1].supply, 2);
  EXPECT_EQ(host().Supplies()[1].level, 800);
  EXPECT_EQ(regs().Supply(1).level, 330);
  EXPECT_FALSE(regs().Supply(3).apply);
  ASSERT_EQ(host().Pins().size(), 1u);
  EXPECT_EQ(regs().PinsDriven().size(), 1u);
  EXPECT_EQ(host().PinModes().size(), 1u);
  // Both waits add to one counter: 100 + 5.
  EXPECT_EQ(regs().Ticks(), 105u);
  EXPECT_TRUE(regs().SignalsOn());
  EXPECT_EQ(host().Notifies().size(), 2u);
  EXPECT_EQ(host().JobTypeGet(), 1);
  host().SetJobType(3);
  EXPECT_EQ(host().JobTypeGet(), 3);
  std::uint64_t s = 0, p = 0, e = 0;
  EXPECT_EQ(host().SB_StreamCtrl(1, &s, &p, &e), 0);
}

}  // namespace
