// WSP NAND Training takes its twelve table buffers from the general heap:
// each refused allocation ends set-up with its text and leaves nothing
// behind. The program's allocation functions are replaced here so that one
// of them can be refused.
#include <gtest/gtest.h>

#include "support/CountingAllocator.h"

#include <cstdint>
#include <string>

#include "SchemeDriver.h"

namespace {

TEST(WspHeap, EachRefusedBufferGivesItsTextAndLeavesNothingBehind) {
  for (long n = 1; n <= 13; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    bbmtest::SchemeDriver driver;
    driver.Opts().scheme_id = 0x94;
    driver.Host().SetSettingValue("Bad Block Table Size", 40);
    driver.Host().SetSettingValue("Bit Mask Table Size", 512);
    g_nothrow_allocations = 0;
    g_refuse_nothrow_at = n;
    g_counting = true;
    const auto r = driver.SetUp();
    g_counting = false;
    g_refuse_nothrow_at = 0;
    if (n <= 12) {
      EXPECT_TRUE(bbmtest::Raised(r, 553, r.error.line, "No Enough memory allocated\n", "..\\BBMgr_MTK_WSP"));
    } else {
      EXPECT_FALSE(r.exception) << r.error.message;
      EXPECT_EQ(g_nothrow_allocations.load(), 12);
    }
    EXPECT_FALSE(driver.Destroy().exception);
  }
}

}  // namespace
