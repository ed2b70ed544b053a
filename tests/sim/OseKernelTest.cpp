// The OSE layer: mailboxes, selections, senders, time-outs, buffers, and
// the ends of a process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "include/FlashProgAPI.h"
#include "sim/ViolationLog.h"
#include "sim/ose/Kernel.h"
#include "platform/ose/ose.h"

namespace {

using std::chrono::milliseconds;

// Runs the signal and process calls in the test's own thread and in processes started from
// lambdas. A test that receives first registers its thread, which gives it a mailbox and an id to
// send to. The count of live signals and the violation log are shared by the tests, so a buffer
// left unfreed in one would upset the counts in another. A selection starts with the count of the
// numbers after it; a count of 0, as here, takes any signal.
const SIGSELECT kAny[] = {0};

void SendTo(PROCESS to, SIGSELECT no) {
  SIGNAL* s = alloc(sizeof(SIGSELECT), no);
  // send takes the buffer over and nulls s, so there is nothing to free here.
  send(&s, to);
}

TEST(OseSignals, AllocGivesAZeroedBufferOfTheSizeAskedFor) {
  SIGNAL* s = alloc(sizeof(StartupSignalIn), 3);
  EXPECT_EQ(s->sig_no, 3u);
  EXPECT_EQ(s->startup_in.api, nullptr);
  EXPECT_EQ(ose::SignalSize(s), sizeof(StartupSignalIn));
  EXPECT_EQ(ose::LiveSignals(), 1u);
  free_buf(&s);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(ose::LiveSignals(), 0u);
}

TEST(OseSignals, SendNullsThePointerAndTheSelectionLeavesTheOthersQueuedInOrder) {
  PROCESS self = ose::RegisterCurrentThread("host");
  for (SIGSELECT no : {10u, 11u, 12u, 11u, 13u}) {
    SIGNAL* s = alloc(8, no);
    send(&s, self);
    EXPECT_EQ(s, nullptr);
  }
  // The mailbox holds 10, 11, 12, 11, 13, so 12 comes out although 13 is listed first: the order
  // of arrival decides, not the order of the selection.
  const SIGSELECT twelve_or_thirteen[] = {2, 13, 12};
  SIGNAL* got = receive(twelve_or_thirteen);
  EXPECT_EQ(got->sig_no, 12u);
  free_buf(&got);
  EXPECT_EQ(ose::Queued(self), 4u);
  std::vector<SIGSELECT> order;
  // A time-out of 0 does not wait, so the null from an empty mailbox ends the loop.
  while (SIGNAL* s = receive_w_tmo(0, kAny)) {
    order.push_back(s->sig_no);
    free_buf(&s);
  }
  EXPECT_EQ(order, (std::vector<SIGSELECT>{10, 11, 11, 13}));
  EXPECT_EQ(sim::Violations().Count(), 0u);
}

TEST(OseSignals, SenderNamesTheSendingProcessBothWays) {
  PROCESS host = ose::RegisterCurrentThread("host");
  std::atomic<PROCESS> seen{0};
  PROCESS echo = ose::StartProcess("echo", [&seen] {
    SIGNAL* s = receive(kAny);
    seen = sender(&s);
    // The sender is read from the buffer, so it has to be taken before free_buf nulls s.
    PROCESS back = sender(&s);
    free_buf(&s);
    SendTo(back, 21);
    receive(kAny);  // until killed
  });
  SendTo(echo, 20);
  const SIGSELECT only21[] = {1, 21};
  SIGNAL* reply = receive_w_tmo(2000, only21);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(sender(&reply), echo);
  EXPECT_EQ(seen.load(), host);
  EXPECT_EQ(current_process(), host);
  free_buf(&reply);
  // The echo process blocks in its second receive and holds a reference to seen, so it must be
  // over before this test returns.
  ose::kill(echo);
  EXPECT_TRUE(ose::WaitEnded(echo, milliseconds(2000)));
}

TEST(OseSignals, ReceiveWithTimeOutReturnsNullWhenNothingMatches) {
  PROCESS self = ose::RegisterCurrentThread("host");
  SendTo(self, 5);
  const SIGSELECT only6[] = {1, 6};
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(receive_w_tmo(100, only6), nullptr);
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(100));
  EXPECT_EQ(ose::Queued(self), 1u);  // the other signal stays
  SIGNAL* s = receive_w_tmo(0, kAny);
  ASSERT_NE(s, nullptr);
  free_buf(&s);
}

TEST(OseSignals, ADoubleFreeIsARecordedViolationAndFreesNothing) {
  sim::Violations().Clear();
  SIGNAL* s = alloc(4, 1);
  // free_buf nulls just the pointer it is given; copy still holds the old address and makes the
  // second free.
  SIGNAL* copy = s;
  free_buf(&s);
  free_buf(&copy);
  EXPECT_EQ(copy, nullptr);
  // Expect takes the matching entry out of the log, so the count is 0 at the end.
  EXPECT_TRUE(sim::Violations().Expect(sim::kViolationKernel, "free_buf"));
  SIGNAL* none = nullptr;
  free_buf(&none);
  EXPECT_TRUE(sim::Violations().Expect(sim::kViolationKernel, "free_buf"));
  EXPECT_EQ(sim::Violations().Count(), 0u);
}

TEST(OseProcesses, KillAndStopEndABlockedProcess) {
  const struct {
    const char* name;
    void (*end)(PROCESS);
  } cases[] = {
      {"kill", [](PROCESS p) { ose::kill(p); }},
      {"stop", [](PROCESS p) { stop(p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> after{false};
    PROCESS p = ose::StartProcess(c.name, [&after] {
      SIGNAL* s = receive(kAny);
      after = true;
      free_buf(&s);
    });
    // Gives the process time to block in receive before it is ended.
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_FALSE(ose::Ended(p));
    c.end(p);
    EXPECT_TRUE(ose::WaitEnded(p, milliseconds(2000)));
    EXPECT_FALSE(after.load());
  }
}

TEST(OseProcesses, StopOfTheCurrentProcessEndsItThere) {
  std::atomic<bool> after{false};
  PROCESS p = ose::StartProcess("self", [&after] {
    stop(current_process());
    after = true;
  });
  EXPECT_TRUE(ose::WaitEnded(p, milliseconds(2000)));
  EXPECT_FALSE(after.load());
}

TEST(OseProcesses, AHostErrorAtTheRootIsWrittenHandedToTheHostAndEndsTheProcess) {
  std::vector<HostError> seen;
  ose::SetHostErrorHandler([&seen](PROCESS, const HostError& e) { seen.push_back(e); });
  ose::DebugCapture capture;
  PROCESS p = ose::StartProcess("raiser", [] {
    HostError e;
    e.code = 37;
    e.line = 240;
    e.file = "..\\LM_Phapi";
    std::snprintf(e.message, sizeof e.message, "%s", "unable to determine Controller Board type");
    throw e;
  });
  EXPECT_TRUE(ose::WaitEnded(p, milliseconds(2000)));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].code, 37u);
  EXPECT_EQ(capture.Text(), "Error 37 at ..\\LM_Phapi line 240: unable to determine Controller Board type\n");
  // The handler refers to the local seen, so it is removed before seen goes out of scope.
  ose::SetHostErrorHandler(nullptr);
}

TEST(OseProcesses, SignalsToAnEndedProcessAreDiscarded) {
  PROCESS p = ose::StartProcess("short", [] {});
  EXPECT_TRUE(ose::WaitEnded(p, milliseconds(2000)));
  SendTo(p, 3);
  // With no receiver left, the kernel itself has to free the buffer.
  EXPECT_EQ(ose::LiveSignals(), 0u);
}

TEST(OseProcesses, DelayWaits) {
  auto start = std::chrono::steady_clock::now();
  delay(30);
  EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(30));
}

}  // namespace
