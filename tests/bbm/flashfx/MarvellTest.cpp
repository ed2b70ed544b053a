// FlashFX Pro 3.0 with the Marvell code (0x8E) on the scheme driver: the
// pair below the bad top blocks with the good block above a bad one set
// aside, the replacements directly below the pair, the 6-byte code of each
// sector in the copies' spare area, and the bounds of a reserve that runs
// out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FfxTestUtil.h"
#include "ecc_ref/HammingRef.h"

namespace {

using ffxtest::BmpRef;
using ffxtest::RefFor;
using ffxtest::Bytes;
using ffxtest::Geometry;
using ffxtest::InPlace;
using ffxtest::Job;
using ffxtest::kBad;
using ffxtest::kCopy;
using ffxtest::kNone;
using ffxtest::PageMap;
using ffxtest::RefBmpPage;

constexpr std::uint32_t kFormA = 0x80000000u;
constexpr std::uint32_t kT = 4095;


// The copies with the Marvell code of each sector of the page as it stands
// in the buffer, at spare 40 + 6m; on a 16-bit bus each pair of code bytes
// exchanged.
PageMap Copies(std::uint32_t lower, BmpRef ref, const Geometry& g) {
  PageMap out = ffxtest::CopyBlocks(lower, ref, g.blk_pages);
  const bool wide = g.bus_bits == 16;
  for (int c = 0; c < 2; ++c) {
    ref.copy = c;
    Bytes p = RefBmpPage(ref);
    for (std::uint32_t m = 0; m < ref.main_bytes / 512; ++m) {
      const auto code = ecc_ref::ECC_Monahans_6BYTE(ffxtest::Slice(p, 512 * m, 512), wide ? 2 : 1);
      for (int j = 0; j < 6; ++j) p[ref.main_bytes + 40 + 6 * m + j] = code[wide ? (j ^ 1) : j];
    }
    out[{lower + c, 0}] = p;
  }
  return out;
}

TEST(MarvellLayout, PairBelowTheBadTopBlocksAndReplacementsBelowIt) {
  const struct {
    const char* what;
    std::vector<std::uint32_t> bad;  // on DUT 2
    std::uint32_t lower;
    std::map<std::uint32_t, std::uint32_t> entries;
    std::map<std::uint32_t, std::uint32_t> moved;
  } cases[] = {
      {"no bad block", {}, kT - 1, {{0, kCopy}, {1, kCopy}}, {}},
      {"T - 1 only: T set aside", {5, kT - 1}, kT - 3,
       {{0, kBad}, {1, kBad}, {2, kCopy}, {3, kCopy}, {4, kFormA | 5}}, {{5, kT - 4}}},
      {"T and T - 1", {5, kT - 1, kT}, kT - 3,
       {{0, kBad}, {1, kBad}, {2, kCopy}, {3, kCopy}, {4, kFormA | 5}}, {{5, kT - 4}}},
      {"a bad block inside the replacement run", {5, 6, kT - 3}, kT - 1,
       {{0, kCopy}, {1, kCopy}, {2, kFormA | 5}, {3, kBad}, {4, kFormA | 6}}, {{5, kT - 2}, {6, kT - 4}}},
      {"a bad reserved block below the last replacement stays unmarked", {5, kT - 10}, kT - 1,
       {{0, kCopy}, {1, kCopy}, {2, kFormA | 5}}, {{5, kT - 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job(0x8E);
    ASSERT_TRUE(job.Run({{}, {}, c.bad}));
    EXPECT_EQ(job.host().FailedMask(), 0);
    const Geometry& g = job.geo();
    for (int d = 0; d < 4; ++d) {
      const bool bad = d == 2;
      job.ExpectDevice(d, InPlace(8, bad ? c.moved : std::map<std::uint32_t, std::uint32_t>{}),
                       Copies(bad ? c.lower : kT - 1,
                              RefFor(g, bad ? c.entries : std::map<std::uint32_t, std::uint32_t>{{0, kCopy}, {1, kCopy}}),
                              g));
    }
    EXPECT_EQ(job.Translate(4000)[2], c.lower);
  }
}

TEST(MarvellLayout, SixteenBitBusExchangesTheCodePairs) {
  Geometry g;
  g.page_words = 1024;
  g.spare_words = 32;
  g.bus_bits = 16;
  Job job(0x8E, g);
  ASSERT_TRUE(job.Run({{5}}));
  job.ExpectDevice(0, InPlace(8, {{5, kT - 2}}), Copies(kT - 1, RefFor(g, {{0, kCopy}, {1, kCopy}, {2, kFormA | 5}}), g));
  job.ExpectDevice(3, InPlace(8), Copies(kT - 1, RefFor(g, {{0, kCopy}, {1, kCopy}}), g));
}

TEST(MarvellBounds, ReplacementsNeverFallIntoTheDataArea) {
  // Bad reserved blocks T - 1, T - 3, ..., T - 79 set aside 80 blocks; with
  // 50 bad data blocks the count (90) passes, but only 14 blocks are left
  // below the pair.
  std::vector<std::uint32_t> bad;
  for (std::uint32_t b = 100; b < 150; ++b) bad.push_back(b);
  for (std::uint32_t k = 1; k <= 79; k += 2) bad.push_back(kT - k);
  Job job(0x8E);
  ASSERT_TRUE(job.Run({{}, bad}));
  EXPECT_EQ(job.host().FailedMask(), 0x2);
  EXPECT_TRUE(job.Logged("Reserved block array too small, need:90 blocks on DUT2 ")) << job.Log();
  // Reported once, though the count check runs afterwards too.
  EXPECT_EQ(job.host().Reports().size(), 1u);
  EXPECT_EQ(job.Translate(4000)[1], kT - 81);
  std::set<std::uint32_t> used;
  std::uint32_t placed = 0;
  for (std::uint32_t b = 100; b < 150; ++b) {
    const std::uint32_t p = job.Translate(b)[1];
    if (p == kNone) continue;
    ++placed;
    EXPECT_GE(p, 4000u) << b;
    EXPECT_TRUE(used.insert(p).second) << b;
  }
  EXPECT_EQ(placed, 14u);
  job.ExpectDevice(0, InPlace(8), Copies(kT - 1, RefFor(job.geo(), {{0, kCopy}, {1, kCopy}}), job.geo()));
}

TEST(MarvellMemory, MapAndPageAllocationsAreChecked) {
  for (std::uint32_t n : {1u, 5u, 9u}) {
    SCOPED_TRACE(n);
    Job job(0x8E);
    job.host().FailNthAllocation(n);
    const auto r = job.driver.SetUp();
    ASSERT_TRUE(r.exception);
    EXPECT_STREQ(r.error.message, "Malloc is not successful.");
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
  Job job(0x8E);
  ASSERT_FALSE(job.driver.SetUp().exception);
  job.host().FailNthAllocation(1);  // the scan's map
  const auto r = job.driver.ReportBadBlocks();
  ASSERT_TRUE(r.exception);
  EXPECT_STREQ(r.error.message, "Malloc is not successful.");
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(MarvellTrace, DestructorNamesTheClass) {
  Job job(0x8E);
  ASSERT_FALSE(job.driver.SetUp().exception);
  ASSERT_FALSE(job.driver.Destroy().exception);
  EXPECT_NE(job.driver.DebugText().find("BBMgrDatalight_v3MVECC: dtor\n"), std::string::npos);
  EXPECT_EQ(job.driver.DebugText().find("BBMgrDatalight_v3: dtor\n"), std::string::npos);
}

}  // namespace
