// The FlashFX Pro 3.0 scheme (0x4C) on the scheme driver: where the copies
// and the replacements go, the pages every socket gets, the counts that
// fail a socket, the refused geometries, allocation failures and the 16-bit
// bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FfxTestUtil.h"

namespace {

using ffxtest::BmpRef;
using ffxtest::Bytes;
using ffxtest::CopyBlocks;
using ffxtest::Geometry;
using ffxtest::InPlace;
using ffxtest::Job;
using ffxtest::Range;
using ffxtest::kBad;
using ffxtest::kCopy;
using ffxtest::kNone;

constexpr std::uint32_t kFormA = 0x80000000u;
constexpr std::uint32_t kT = 4095;

// The reference page of the default geometry (4 pages of 2048 bytes a block).
BmpRef Ref(std::map<std::uint32_t, std::uint32_t> entries) { return ffxtest::RefFor(Geometry{}, std::move(entries)); }

TEST(Pro30Layout, CopiesAndReplacementsPerSocket) {
  const struct {
    const char* what;
    std::vector<std::uint32_t> bad;  // on DUT 1
    std::uint32_t lower;             // copy 0's block
    std::map<std::uint32_t, std::uint32_t> entries;
    std::map<std::uint32_t, std::uint32_t> moved;  // image block -> physical
  } cases[] = {
      {"no bad block", {}, kT - 1, {{0, kCopy}, {1, kCopy}}, {}},
      {"T bad", {kT}, kT - 2, {{0, kBad}, {1, kCopy}, {2, kCopy}}, {}},
      {"T - 1 bad: the pair below it, T the first replacement",
       {5, kT - 1},
       kT - 3,
       {{0, kFormA | 5}, {1, kBad}, {2, kCopy}, {3, kCopy}},
       {{5, kT}}},
      {"a bad data block", {5}, kT - 1, {{0, kCopy}, {1, kCopy}, {2, kFormA | 5}}, {{5, kT - 2}}},
      {"a bad reserved block in the replacements' way",
       {5, 6, kT - 2},
       kT - 1,
       {{0, kCopy}, {1, kCopy}, {2, kBad}, {3, kFormA | 5}, {4, kFormA | 6}},
       {{5, kT - 3}, {6, kT - 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job(0x4C);
    ASSERT_TRUE(job.Run({{}, c.bad}));
    EXPECT_EQ(job.host().FailedMask(), 0);
    for (int d = 0; d < 4; ++d) {
      const bool bad = d == 1;
      auto pages = CopyBlocks(bad ? c.lower : kT - 1, Ref(bad ? c.entries : std::map<std::uint32_t, std::uint32_t>{{0, kCopy}, {1, kCopy}}), 4);
      job.ExpectDevice(d, InPlace(8, bad ? c.moved : std::map<std::uint32_t, std::uint32_t>{}), pages);
    }
    for (const auto& [logical, phys] : c.moved) {
      EXPECT_EQ(job.Translate(logical), (std::vector<std::uint32_t>{logical, phys, logical, logical}));
    }
    EXPECT_EQ(job.Translate(4000), (std::vector<std::uint32_t>{kT - 1, c.lower, kT - 1, kT - 1}));
    EXPECT_EQ(job.Translate(4001), (std::vector<std::uint32_t>{kT, c.lower + 1, kT, kT}));
  }
}

TEST(Pro30Layout, LogLinesNameTheSocketIndexAndTheEntryInHex) {
  Job job(0x4C);
  // Nine replacements from T - 2 down: the ninth is entry 10.
  ASSERT_TRUE(job.Run({{}, {}, Range(100, 108), {kT}}, false));
  EXPECT_TRUE(job.Logged("Bad blocking scheme = Datalight FlashFX Pro 3.0")) << job.Log();
  EXPECT_TRUE(job.Logged("Max user data size = 33792000 bytes")) << job.Log();  // 2112 * 4000 * 4
  EXPECT_TRUE(job.Logged("Main Area bad blocks - Skt:2 Index:2")) << job.Log();
  EXPECT_TRUE(job.Logged("Main Area bad blocks - Skt:2 Index:A")) << job.Log();
  EXPECT_FALSE(job.LoggedPart("Index:B")) << job.Log();
  EXPECT_TRUE(job.Logged("RBA area bad blocks - Skt:3 Index:0")) << job.Log();
}

TEST(Pro30Counts, ReserveCheckAndTheRunOutOfAFailedSocket) {
  const struct {
    std::uint32_t n;  // bad data blocks on DUT 1, from block 100
    bool fails;
  } cases[] = {{94, false}, {95, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    Job job(0x4C);
    ASSERT_TRUE(job.Run({{}, Range(100, 100 + c.n - 1)}));
    EXPECT_EQ(job.Failed(1), c.fails);
    EXPECT_EQ(job.Logged("Reserved block array too small, need:95 blocks on DUT2 "), c.fails) << job.Log();
    EXPECT_EQ(job.host().FailedMask(), c.fails ? 0x2 : 0x0);
    // Every placed block stays in the reserve; a failed socket's last block
    // has no place.
    std::set<std::uint32_t> used;
    for (std::uint32_t b = 100; b < 100 + c.n; ++b) {
      const std::uint32_t p = job.Translate(b)[1];
      if (p == kNone) {
        EXPECT_TRUE(c.fails);
        EXPECT_EQ(b, 100 + c.n - 1);
        continue;
      }
      EXPECT_GE(p, 4000u) << b;
      EXPECT_LE(p, kT - 2) << b;
      EXPECT_TRUE(used.insert(p).second) << b;
    }
    // The other sockets are as without the failed one.
    for (int d : {0, 2, 3}) job.ExpectDevice(d, InPlace(8), CopyBlocks(kT - 1, Ref({{0, kCopy}, {1, kCopy}}), 4));
    EXPECT_TRUE(job.driver.Expected(1).empty() == c.fails);
  }
}

TEST(Pro30Counts, NoAdjacentGoodPairFailsTheSocket) {
  // Every second block of the reserve's top 94 bad: no two free entries meet.
  std::vector<std::uint32_t> bad;
  for (std::uint32_t k = 1; k <= 93; k += 2) bad.push_back(kT - k);
  std::sort(bad.begin(), bad.end());
  Job job(0x4C);
  ASSERT_TRUE(job.Run({{}, {}, bad}));
  EXPECT_TRUE(job.Logged("No two adjacent good blocks for the BMP on DUT3 ")) << job.Log();
  EXPECT_EQ(job.host().FailedMask(), 0x4);
  EXPECT_EQ(job.Translate(4000)[2], kNone);
  EXPECT_EQ(job.Translate(4001)[2], kNone);
  EXPECT_TRUE(job.driver.Expected(2).empty());
  job.ExpectDevice(0, InPlace(8), CopyBlocks(kT - 1, Ref({{0, kCopy}, {1, kCopy}}), 4));
}

TEST(Pro30Counts, StopAnswerEndsTheScan) {
  Job job(0x4C);
  ASSERT_FALSE(job.driver.SetUp().exception);
  job.driver.SetFactoryBad(3, Range(100, 194));
  job.host().AnswerZeroAtReport(1);
  const auto r = job.driver.ReportBadBlocks();
  ASSERT_TRUE(r.exception);
  EXPECT_STREQ(r.error.message, "unexpected number or position of bad blocks see eventlog");
  EXPECT_TRUE(job.Logged("Reserved block array too small, need:95 blocks on DUT4 ")) << job.Log();
}

TEST(Pro30Counts, SocketsFailedByTheBaseCheckAreNotReportedAgain) {
  Job job(0x4C);
  // 97 listed: the base check clamps the list and fails the socket.
  ASSERT_TRUE(job.Run({Range(100, 196)}, false));
  EXPECT_TRUE(job.LoggedPart("To many bad blocks on Skt4")) << job.Log();
  EXPECT_FALSE(job.LoggedPart("Reserved block array too small")) << job.Log();
  EXPECT_EQ(job.host().Reports().size(), 1u);
}

TEST(Pro30Memory, EveryFailedAllocationRaisesAndLeavesNothing) {
  std::uint64_t calls = 0;
  {
    Job clean(0x4C);
    const std::uint64_t before = clean.host().AllocationCalls();
    ASSERT_TRUE(clean.Run({}, false));
    calls = clean.host().AllocationCalls() - before;
  }
  // Eight page buffers, the erased page and the scan's map.
  ASSERT_EQ(calls, 10u);
  for (std::uint32_t n = 1; n <= calls; ++n) {
    SCOPED_TRACE(n);
    Job job(0x4C);
    job.host().FailNthAllocation(n);
    auto r = job.driver.SetUp();
    if (!r.exception) r = job.driver.ReportBadBlocks();
    ASSERT_TRUE(r.exception);
    EXPECT_EQ(r.error.code, 553u);
    EXPECT_STREQ(r.error.message, "Malloc is not successful.");
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(Pro30Bus16, MarkTableAndExchangedPages) {
  Geometry g;
  g.page_words = 1024;
  g.spare_words = 32;
  g.bus_bits = 16;
  Job job(0x4C, g);
  ASSERT_TRUE(job.Run({{}, {5}}));
  const std::uint16_t* table = nullptr;
  bool has = false;
  ASSERT_FALSE(ffxtest::Call(job.driver, [&] {
                 has = job.driver.Scheme()->HasSpecialBBmark();
                 table = job.driver.Scheme()->GetSpecialBBmark();
               }).exception);
  ASSERT_TRUE(has);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(std::vector<std::uint16_t>(table, table + 9), (std::vector<std::uint16_t>{3, 0, 3, 0, 0, 0, 15, 0, 0}));
  BmpRef ref = Ref({{0, kCopy}, {1, kCopy}});
  ref.wide = true;
  job.ExpectDevice(0, InPlace(8), CopyBlocks(kT - 1, ref, 4));
  ref.entries[2] = kFormA | 5;
  job.ExpectDevice(1, InPlace(8, {{5, kT - 2}}), CopyBlocks(kT - 1, ref, 4));
  EXPECT_FALSE(job.driver.Destroy().exception);

  // No host memory for the table (the allocation after the nine page
  // buffers): the job goes on without one.
  Job bare(0x4C, g);
  bare.host().FailNthAllocation(10);
  ASSERT_FALSE(bare.driver.SetUp().exception);
  EXPECT_TRUE(bare.driver.Scheme()->HasSpecialBBmark());
  EXPECT_EQ(bare.driver.Scheme()->GetSpecialBBmark(), nullptr);
  EXPECT_FALSE(bare.driver.Destroy().exception);
  Job eight(0x4C);
  ASSERT_FALSE(eight.driver.SetUp().exception);
  EXPECT_FALSE(eight.driver.Scheme()->HasSpecialBBmark());
  EXPECT_EQ(eight.driver.Scheme()->GetSpecialBBmark(), nullptr);
}

TEST(Pro30Reading, CopiesStayOutsideTheReadRange) {
  Job job(0x4C);
  ASSERT_TRUE(job.Run({{5}}));
  EXPECT_EQ(job.driver.Scheme()->NumBlocksProgGet(), 4002u);
  EXPECT_EQ(job.driver.Scheme()->NumBlocksReadGet(), 4000u);
  ASSERT_FALSE(job.driver.Read().exception);
  std::uint32_t highest = 0;
  for (const auto& r : job.driver.ReadPlacements()) highest = std::max(highest, r.block);
  EXPECT_EQ(highest, 3999u);
  // The copies are programmed whole, spare included, whatever the spare
  // setting; the data blocks as it says.
  EXPECT_EQ(job.driver.Scheme()->NumWordsProgPerPageGet(4000, 0), 2112u);
  EXPECT_EQ(job.driver.Scheme()->NumWordsProgPerPageGet(3999, 0), 2112u);
  job.driver.Scheme()->m_prog_spare = 0;
  EXPECT_EQ(job.driver.Scheme()->NumWordsProgPerPageGet(4000, 1), 2112u);
  EXPECT_EQ(job.driver.Scheme()->NumWordsProgPerPageGet(3999, 0), 2048u);
  EXPECT_EQ(job.driver.Scheme()->NumWordsReadPerPageGet(4000, 0), 2048u);
}

}  // namespace
