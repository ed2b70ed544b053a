// Every FlashFX scheme through a whole job on the scheme driver: the same
// page data when asked twice, and after destruction the pool and the
// host's allocations as they were before set-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FfxTestUtil.h"

namespace {

using ffxtest::Geometry;
using ffxtest::Job;

TEST(FfxLifecycle, RepeatablePagesAndNothingLeftBehind) {
  const struct {
    std::uint32_t id;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pages;  // (logical block, page) asked twice
  } cases[] = {
      {0x4C, {{4000, 0}, {4001, 0}, {4001, 1}, {5, 2}}},
      {0xD2, {{4000, 0}, {4001, 0}, {5, 0}}},
      {0xD4, {{4000, 0}, {4001, 0}}},
      {0x8E, {{4000, 0}, {4001, 0}}},
      {0x8D, {{4016, 0}, {4017, 0}, {10, 0}}},
      {0xCE, {{4094, 0}, {4094, 1}, {5, 0}}},
      {0xD0, {{4094, 0}}},
      {0x107, {{4095, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Job job(c.id, Geometry{}, 12);
    job.host().SetSettingValue("ECC store from", 32);
    job.host().SetSettingValue("Serial Number", 77);
    ASSERT_TRUE(job.Run({{}, {5, 4095}, {10}}));
    for (const auto& [block, page] : c.pages) {
      const auto first = job.Page(block, page);
      const auto second = job.Page(block, page);
      EXPECT_EQ(first, second) << block << " " << page;
      for (const auto& p : first) EXPECT_FALSE(p.empty()) << block << " " << page;
    }
    ASSERT_FALSE(job.driver.Verify().exception);
    for (int d = 0; d < 4; ++d) {
      // Verify compares what was programmed, for the read range.
      for (const auto& [where, bytes] : job.driver.Verified(d)) {
        EXPECT_EQ(job.driver.Expected(d).at(where), bytes) << where.first;
      }
    }
    // Destroy holds the pool and the host's ledger against their state
    // before set-up.
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

}  // namespace
