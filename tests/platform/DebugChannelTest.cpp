// The debug channel: a capture takes the text for its lifetime, a sink
// otherwise.
#include <gtest/gtest.h>

#include <string>

#include "platform/ose/ose.h"

namespace {

TEST(DebugChannel, CaptureTakesFormattedAndRawText) {
  ose::DebugCapture capture;
  EXPECT_EQ(dbgprintf("%s %d\n", "line", 1), 7);
  const char raw[] = "abc\0def";
  dbgwrite(raw, 7);  // the length counts, not the terminator
  dbgwrite(nullptr, 3);
  EXPECT_EQ(capture.Text(), std::string("line 1\nabc\0def", 14));
}

TEST(DebugChannel, LongTextIsNotCut) {
  ose::DebugCapture capture;
  const std::string big(5000, 'k');
  EXPECT_EQ(dbgprintf("<%s>", big.c_str()), 5002);
  EXPECT_EQ(capture.Text(), "<" + big + ">");
}

TEST(DebugChannel, NestedCapturesRestoreTheOuterOne) {
  std::string sunk;
  ose::SetDebugSink([&](std::string_view t) { sunk.append(t); });
  {
    ose::DebugCapture outer;
    dbgprintf("a");
    {
      ose::DebugCapture inner;
      dbgprintf("b");
      EXPECT_EQ(inner.Text(), "b");
    }
    dbgprintf("c");
    EXPECT_EQ(outer.Text(), "ac");
  }
  dbgprintf("d");
  EXPECT_EQ(sunk, "d");
  ose::SetDebugSink(nullptr);
}

}  // namespace
