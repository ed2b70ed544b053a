// Whole jobs of the base schemes through the scheme driver: a 12-block image
// with factory bad blocks 5 and 9 on DUT 2 (socket 2).
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "SchemeDriver.h"
#include "frame/LM_Phapi.h"
#include "include/DeviceGeometry.h"

namespace {

using bbmtest::PatternPage;
using bbmtest::SchemeDriver;

constexpr std::uint32_t kBlocks = 12;

struct Job {
  SchemeDriver driver;
  explicit Job(std::uint32_t scheme, std::uint32_t blocks_per_range = 4) {
    driver.Opts().scheme_id = scheme;
    driver.Opts().params = bbmtest::DeviceParams(kBlocks);
    driver.Opts().blocks_per_range = blocks_per_range;
    driver.SetImage(bbmtest::PatternImage(kBlocks));
    driver.SetFactoryBad(2, {5, 9});
    EXPECT_FALSE(driver.SetUp().exception);
    EXPECT_FALSE(driver.ReportBadBlocks().exception);
    EXPECT_FALSE(driver.Program().exception);
  }
  // Every page of logical block `logical` sits at `physical` on the DUT.
  void ExpectBlockAt(int dut, std::uint32_t logical, std::uint32_t physical) {
    EXPECT_EQ(driver.LogicalAt(dut, physical), logical) << "DUT " << dut;
    for (std::uint32_t page = 0; page < nanddev::kPagesPerBlock; ++page) {
      auto it = driver.Expected(dut).find({physical, page});
      ASSERT_NE(it, driver.Expected(dut).end()) << "DUT " << dut << " block " << physical;
      ASSERT_EQ(it->second, PatternPage(logical, page)) << "DUT " << dut << " block " << physical;
    }
  }
};

TEST(SchemeJob, SkipSchemesLayTheImageAroundTheBadBlocks) {
  for (std::uint32_t scheme : {0x1u, 0x6u}) {
    for (std::uint32_t per_range : {4u, 5u, 12u}) {
      SCOPED_TRACE("scheme " + std::to_string(scheme) + ", " + std::to_string(per_range) +
                   " blocks per range");
      Job job(scheme, per_range);
      for (int d : {0, 1, 3}) {
        EXPECT_EQ(job.driver.Expected(d).size(), kBlocks * nanddev::kPagesPerBlock);
        for (std::uint32_t l = 0; l < kBlocks; ++l) job.ExpectBlockAt(d, l, l);
      }
      EXPECT_EQ(job.driver.Expected(2).size(), kBlocks * nanddev::kPagesPerBlock);
      const std::uint32_t physical[kBlocks] = {0, 1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 13};
      for (std::uint32_t l = 0; l < kBlocks; ++l) job.ExpectBlockAt(2, l, physical[l]);
      EXPECT_FALSE(job.driver.LogicalAt(2, 5));
      EXPECT_FALSE(job.driver.LogicalAt(2, 9));

      const auto& log = job.driver.Host().EventLog();
      EXPECT_NE(std::find(log.begin(), log.end(), "Skt2 bad blocks= < 2> 5, 9,"), log.end());
      EXPECT_TRUE(job.driver.Host().Reports().empty());
      job.driver.Destroy();
      EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
      EXPECT_EQ(job.driver.Host().LiveAllocations(), 0u);
    }
  }
}

TEST(SchemeJob, NoneWritesEveryBlockInPlace) {
  Job job(0x0);
  for (int d = 0; d < 4; ++d) {
    for (std::uint32_t l = 0; l < kBlocks; ++l) job.ExpectBlockAt(d, l, l);
  }
  const auto& log = job.driver.Host().EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "Skt2 bad blocks= < 2> 5, 9,"), log.end());
  // Its BadBlocksReadNotify posts and reports nothing: the summary is the
  // last line.
  EXPECT_EQ(log.back(), "Skt1 bad blocks= < 0>");
  EXPECT_TRUE(job.driver.Host().Reports().empty());
  job.driver.Destroy();
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
  EXPECT_EQ(job.driver.Host().LiveAllocations(), 0u);
}

TEST(SchemeJob, SlotsAreCalledInTheDeviceAlgorithmsOrder) {
  Job job(0x1);
  const auto& calls = job.driver.Calls();
  const std::vector<std::string> head = {"Construct",        "GetBadBlockMarkOffset",
                                         "Initialize",       "NewImageDataNotify",
                                         "GetBlocksToMarkBad", "NewDevicesNotify",
                                         "ReportBadBlock",   "ReportBadBlock",
                                         "ReportBackBadBlock", "PostBadBlockInfo",
                                         "BadBlocksReadNotify", "GetNumBlocksPreProg",
                                         "NumBlocksProgGet"};
  ASSERT_GE(calls.size(), head.size());
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + head.size()), head);
  EXPECT_EQ(job.driver.CallCount("PageDataGet"), kBlocks * nanddev::kPagesPerBlock);
  EXPECT_EQ(job.driver.CallCount("SysEvtChk"), kBlocks);
  job.driver.Destroy();
}

TEST(SchemeJob, VerifyReadEraseAndPowerDown) {
  Job job(0x6);
  ASSERT_FALSE(job.driver.Verify().exception);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(job.driver.Verified(d), job.driver.Expected(d));
  ASSERT_EQ(job.driver.Allowances().size(), kBlocks * nanddev::kPagesPerBlock);
  for (const auto& a : job.driver.Allowances()) {
    EXPECT_EQ(a.per_sector, -1);
    EXPECT_EQ(a.per_block, -1);
  }
  ASSERT_FALSE(job.driver.Read().exception);
  ASSERT_EQ(job.driver.ReadPlacements().size(), kBlocks * nanddev::kPagesPerBlock);
  for (const auto& r : job.driver.ReadPlacements()) {
    EXPECT_EQ(r.offset,
              (r.block * std::uint64_t{nanddev::kPagesPerBlock} + r.page) * nanddev::kPageBytes);
    EXPECT_EQ(r.words, nanddev::kPageBytes);
  }
  EXPECT_EQ(job.driver.ReadPlacements()[5 * nanddev::kPagesPerBlock].physical[2], 6u);
  ASSERT_FALSE(job.driver.Erase().exception);
  EXPECT_TRUE(job.driver.ErasedWholeDevice());
  ASSERT_FALSE(job.driver.PowerDown().exception);
  job.driver.Destroy();
}

TEST(SchemeJob, StopRequestEndsTheBlockWalk) {
  SchemeDriver driver;
  driver.Opts().scheme_id = 0x1;
  driver.Opts().params = bbmtest::DeviceParams(kBlocks);
  driver.SetImage(bbmtest::PatternImage(kBlocks));
  ASSERT_FALSE(driver.SetUp().exception);
  ASSERT_FALSE(driver.ReportBadBlocks().exception);
  driver.Host().StopAtPoll(4);
  auto r = driver.Program();
  ASSERT_FALSE(r.exception);
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(driver.Stopped());
  EXPECT_EQ(driver.Expected(0).size(), 3u * nanddev::kPagesPerBlock);
  driver.Destroy();
}

TEST(SchemeJob, UnacceptableBadBlocksEndTheJobWhenTheHostSaysStop) {
  SchemeDriver driver;
  driver.Opts().scheme_id = 0x1;
  driver.Opts().params = bbmtest::DeviceParams(kBlocks);
  driver.SetImage(bbmtest::PatternImage(kBlocks));
  driver.Host().SetSocketsInJob(0x1);
  driver.SetFactoryBad(0, {0});
  ASSERT_FALSE(driver.SetUp().exception);
  auto r = driver.ReportBadBlocks();
  EXPECT_TRUE(bbmtest::Raised(r, 553, r.error.line,
                              "unexpected number or position of bad blocks see eventlog"));
  const auto& log = driver.Host().EventLog();
  EXPECT_EQ(log.back(), "Block 0 is bad on Skt4");
  driver.Destroy();
}

}  // namespace

namespace {

TEST(SchemeJob, DevicesMatchHoldsDevicesAgainstTheExpectedOnes) {
  Job job(0x1);
  std::array<const bbmtest::ExpectedDevice*, 4> expected{};
  for (int d = 0; d < 4; ++d) expected[d] = &job.driver.Expected(d);
  // A device holding exactly what the scheme meant, with spare bytes after.
  auto faithful = [&](int dut, std::uint32_t block, std::uint32_t page)
      -> std::optional<std::vector<std::uint8_t>> {
    auto it = job.driver.Expected(dut).find({block, page});
    if (it == job.driver.Expected(dut).end()) return std::nullopt;
    return it->second;
  };
  EXPECT_TRUE(bbmtest::DevicesMatch(expected, 0x0F, faithful));
  // One wrong byte on DUT 2, physical block 6 (logical 5), page 3.
  auto corrupted = [&](int dut, std::uint32_t block, std::uint32_t page) {
    auto bytes = faithful(dut, block, page);
    if (dut == 2 && block == 6 && page == 3) (*bytes)[100] ^= 1;
    return bytes;
  };
  auto r = bbmtest::DevicesMatch(expected, 0x0F, corrupted);
  EXPECT_FALSE(r);
  EXPECT_NE(std::string(r.message()).find("DUT 2 block 6 page 3: byte 100"), std::string::npos)
      << r.message();
  // Sockets left out are not looked at; an erased page shows as all 0xFF.
  EXPECT_TRUE(bbmtest::DevicesMatch(expected, 0x0B, corrupted));
  auto erased = [](int, std::uint32_t, std::uint32_t) -> std::optional<std::vector<std::uint8_t>> {
    return std::nullopt;
  };
  EXPECT_FALSE(bbmtest::DevicesMatch(expected, 0x01, erased));
  job.driver.Destroy();
}

}  // namespace
