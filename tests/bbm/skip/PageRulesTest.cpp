// Pages the skip variants leave unprogrammed: fixed pages of logical block 0
// (the MLC schemes) and blank pages during a program operation (MLC3).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "SkipTestUtil.h"
#include "include/DeviceGeometry.h"

namespace {

using bbmtest::PatternPage;
using skiptest::Rig;
using skiptest::SchemeDriver;

constexpr std::uint32_t kBlocks = 12;

// A job of the 12-block pattern image with bad block 2 on DUT 2.
struct Job : Rig {
  explicit Job(std::uint32_t id, std::vector<std::uint8_t> image = bbmtest::PatternImage(kBlocks),
               BadBlockMgr::BB_SCHEME_PARAMS p = bbmtest::DeviceParams(kBlocks))
      : Rig(id, {}, p) {
    driver.SetImage(std::move(image));
    EXPECT_FALSE(setup.exception);
    EXPECT_FALSE(Scan({{2, {2}}}).exception);
    EXPECT_FALSE(driver.Program().exception);
  }
  bool Has(int dut, std::uint32_t block, std::uint32_t page) {
    return driver.Expected(dut).count({block, page}) != 0;
  }
};

TEST(PageRules, MlcSchemesLeavePagesOfLogicalBlock0Unprogrammed) {
  const struct {
    std::uint32_t id;
    std::set<std::uint32_t> skipped;  // of logical block 0, among its 64 pages
  } cases[] = {
      {0x62, {2, 3, 4, 5}},
      {0x8A, {4, 5, 6, 7, 8, 9}},
      {0xB0, {4, 5, 6, 7, 8, 9}},
      {0xBA, {4, 5, 6, 7, 8, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("scheme " + std::to_string(c.id));
    Job job(c.id);
    for (int d = 0; d < 4; ++d) {
      EXPECT_EQ(job.driver.Expected(d).size(),
                kBlocks * nanddev::kPagesPerBlock - c.skipped.size());
      for (std::uint32_t page = 0; page < nanddev::kPagesPerBlock; ++page) {
        EXPECT_EQ(job.Has(d, 0, page), c.skipped.count(page) == 0) << "page " << page;
      }
      // Every other block is whole, pages 4 and 9 of logical block 1 too.
      for (std::uint32_t page : {3u, 4u, 9u}) {
        const std::uint32_t phys1 = 1;
        ASSERT_TRUE(job.Has(d, phys1, page));
        EXPECT_EQ(job.driver.Expected(d).at({phys1, page}), PatternPage(1, page));
      }
    }
    // The classic layout around the bad block.
    EXPECT_EQ(job.driver.LogicalAt(2, 3), 2u);
    EXPECT_EQ(job.driver.Expected(2).at({3, 0}), PatternPage(2, 0));
    EXPECT_FALSE(job.driver.LogicalAt(2, 2));
    // Pages 126 and 127 are past this device's block and never asked for.

    // Read-back still points at the image for every page.
    ASSERT_FALSE(job.driver.Read().exception);
    for (const auto& r : job.driver.ReadPlacements()) {
      ASSERT_EQ(r.offset,
                (r.block * std::uint64_t{nanddev::kPagesPerBlock} + r.page) * nanddev::kPageBytes)
          << r.block << "/" << r.page;
    }
  }
}

std::vector<std::uint8_t> WithBlankPages(std::uint32_t page_bytes = nanddev::kPageBytes) {
  auto image = bbmtest::PatternImage(kBlocks, nanddev::kPagesPerBlock, page_bytes);
  auto page_at = [&](std::uint32_t b, std::uint32_t p) {
    return image.begin() +
           (b * nanddev::kPagesPerBlock + p) * static_cast<std::ptrdiff_t>(page_bytes);
  };
  for (std::uint32_t p = 10; p <= 20; ++p) std::fill_n(page_at(1, p), page_bytes, 0xFF);
  // Blank but for the last spare byte.
  std::fill_n(page_at(1, 30), page_bytes, 0xFF);
  *(page_at(1, 30) + page_bytes - 1) = 0x00;
  // Blank in its first half only.
  std::fill_n(page_at(1, 31), page_bytes / 2, 0xFF);
  return image;
}

TEST(PageRules, Mlc3LeavesBlankPagesUnprogrammed) {
  for (bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "16-bit bus" : "8-bit bus");
    const auto params = wide ? skiptest::Wide(kBlocks) : bbmtest::DeviceParams(kBlocks);
    Job job(0x8B, WithBlankPages(), params);
    for (int d = 0; d < 4; ++d) {
      const std::uint32_t phys1 = 1;
      for (std::uint32_t p = 0; p < nanddev::kPagesPerBlock; ++p) {
        EXPECT_EQ(job.Has(d, phys1, p), p < 10 || p > 20) << "DUT " << d << " page " << p;
      }
      EXPECT_EQ(job.driver.Expected(d).size(), kBlocks * nanddev::kPagesPerBlock - 11);
    }
    EXPECT_TRUE(job.Traced("Page Skip on Blk = 1, Page = 10\n"));
    EXPECT_TRUE(job.Traced("Page Skip on Blk = 1, Page = 20\n"));
    EXPECT_FALSE(job.Traced("Page Skip on Blk = 1, Page = 30\n"));
    EXPECT_FALSE(job.Traced("Page Skip on Blk = 1, Page = 31\n"));

    // Verify passes blank pages through: they are compared as erased.
    ASSERT_FALSE(job.driver.Verify().exception);
    for (int d = 0; d < 4; ++d) {
      EXPECT_EQ(job.driver.Verified(d).size(), kBlocks * nanddev::kPagesPerBlock);
      EXPECT_EQ(job.driver.Verified(d).at({1, 15}),
                std::vector<std::uint8_t>(nanddev::kPageBytes, 0xFF));
    }
  }
}

TEST(PageRules, Mlc3GivesItsBlankBufferBackAndRefusesAFailedOne) {
  {
    Job job(0x8B);
    EXPECT_EQ(job.driver.Host().LiveAllocations(), 1u);
    job.driver.Destroy();
    EXPECT_TRUE(job.Traced("BBMgr_Skip_MLC3: dtor\n"));
  }
  SchemeDriver driver;
  driver.Opts().scheme_id = 0x8B;
  driver.Host().FailNthAllocation(1);
  const auto r = driver.SetUp();
  EXPECT_TRUE(skiptest::RaisedFrom(r, 553, "No enough memory for the blank page buffer",
                                   "..\\BBMgr_Skip_MLC3"));
  EXPECT_EQ(driver.Scheme(), nullptr);
  driver.Destroy();
}

}  // namespace
