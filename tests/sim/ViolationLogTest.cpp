// The shared record of violations: what a fixture takes, expects and counts.
#include <gtest/gtest.h>

#include <string>

#include "sim/ViolationLog.h"

namespace {

TEST(ViolationLog, ExpectTakesTheFirstMatchOnly) {
  sim::ViolationLog log;
  log.Recordf(sim::kViolationBus, "read at 0x%08X", 0xFA800100u);
  log.Record(sim::kViolationBus, "read at 0xFA800104");
  log.Record(sim::kViolationHost, "read at 0xFA800100");
  log.Warnf(sim::kViolationDevice, "page %d below the highest", 3);

  EXPECT_EQ(log.Count(), 3u);        // warnings are not counted by default
  EXPECT_EQ(log.Count(true), 4u);
  EXPECT_EQ(log.CountMatching(sim::kViolationBus, "read"), 2u);
  EXPECT_FALSE(log.Expect(sim::kViolationBus, "0xFA800108"));
  // Removal shows in the snapshot: three of four entries stay, and the second bus entry moves to
  // index 0.
  EXPECT_TRUE(log.Expect(sim::kViolationBus, "read"));  // the older one
  auto left = log.Snapshot();
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[0].text, "read at 0xFA800104");
  EXPECT_EQ(log.Describe(),
            "[bus] read at 0xFA800104\n[host] read at 0xFA800100\n[nand] warning: page 3 below the highest\n");
  // One host entry goes, so Take hands over the second bus entry and the warning, in that order,
  // and leaves the log empty even when warnings are counted.
  EXPECT_EQ(log.ExpectAll(sim::kViolationHost), 1u);
  auto taken = log.Take();
  EXPECT_EQ(taken.size(), 2u);
  EXPECT_TRUE(taken[1].warning);
  EXPECT_EQ(log.Count(true), 0u);
}

TEST(ViolationLog, LongTextsAreKeptWhole) {
  sim::ViolationLog log;
  // With the two brackets the text has 2002 characters, so a formatter that cut at a smaller fixed
  // buffer would fail the comparison.
  const std::string big(2000, 'v');
  log.Recordf(sim::kViolationKernel, "<%s>", big.c_str());
  EXPECT_EQ(log.Take().at(0).text, "<" + big + ">");
}

}  // namespace
