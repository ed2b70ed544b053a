// The controller-mark multi-partition scheme: the generic layout with the
// controller's own mark table on every page size and bad blocks filled
// with zeros.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "SchemeDriver.h"
#include "bbm/mpf/MpfTestUtil.h"
#include "frame/LM_Phapi.h"

namespace {

using bbmtest::SchemeDriver;
using mpftest::Part;

const std::vector<Part> kTwo = {{0, 19, 16}, {32, 47, 12}};

struct Mpf {
  SchemeDriver driver;
  explicit Mpf(std::uint32_t id) {
    driver.Opts().scheme_id = id;
    driver.Opts().params = bbmtest::DeviceParams(64);
    mpftest::SetPartitions(driver.Host(), kTwo);
    driver.SetImage(bbmtest::PatternImage(48));
  }
};

TEST(NfcMpf, TheControllersMarkTableOnEveryPageSize) {
  Mpf job(0x81);
  ASSERT_FALSE(job.driver.SetUp().exception);
  BadBlockMgr* s = job.driver.Scheme();
  EXPECT_TRUE(s->HasSpecialBBmark());
  EXPECT_TRUE(s->FillBadBlocksWithZeros());
  std::vector<std::uint16_t> want(64, 0);
  want[0] = 3;
  want[53] = 3;
  want[54] = 15;
  EXPECT_EQ(std::vector<std::uint16_t>(s->GetSpecialBBmark(), s->GetSpecialBBmark() + 64), want);
  EXPECT_FALSE(job.driver.Destroy().exception);

  // The generic scheme uses no mark table on these pages and fills nothing.
  Mpf generic(0x74);
  ASSERT_FALSE(generic.driver.SetUp().exception);
  EXPECT_FALSE(generic.driver.Scheme()->HasSpecialBBmark());
  EXPECT_FALSE(generic.driver.Scheme()->FillBadBlocksWithZeros());
  EXPECT_FALSE(generic.driver.Destroy().exception);
}

TEST(NfcMpf, TheSixteenBitTable) {
  Mpf job(0x81);
  job.driver.Opts().params.bus_bits = 16;
  job.driver.Opts().params.page_size = 1024;
  job.driver.Opts().params.spare_size = 32;
  ASSERT_FALSE(job.driver.SetUp().exception);
  const std::uint16_t* t = job.driver.Scheme()->GetSpecialBBmark();
  EXPECT_EQ(std::vector<std::uint16_t>(t, t + 8), (std::vector<std::uint16_t>{1, 0, 0, 0, 0, 1, 15, 0}));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(NfcMpf, LaysTheImageOutAsTheGenericScheme) {
  const std::vector<std::vector<std::uint32_t>> bad = {{}, {5, 6}, {33}, {5, 9, 19}};
  Mpf nfc(0x81), generic(0x74);
  for (Mpf* job : {&nfc, &generic}) {
    ASSERT_FALSE(job->driver.SetUp().exception);
    for (int d = 0; d < 4; ++d) job->driver.SetFactoryBad(d, bad[static_cast<std::size_t>(d)]);
    ASSERT_FALSE(job->driver.ReportBadBlocks().exception);
    ASSERT_FALSE(job->driver.Program().exception);
  }
  for (int d = 0; d < 4; ++d) EXPECT_EQ(nfc.driver.Expected(d), generic.driver.Expected(d)) << d;
  EXPECT_FALSE(nfc.driver.Expected(1).empty());
  // The pool gives its blocks back newest first.
  EXPECT_FALSE(generic.driver.Destroy().exception);
  EXPECT_FALSE(nfc.driver.Destroy().exception);
}

TEST(NfcMpf, AnotherBusWidthRefusesTheConstruction) {
  Mpf job(0x81);
  job.driver.Opts().params.bus_bits = 32;
  job.driver.Opts().params.page_size = 512;
  job.driver.Opts().params.spare_size = 16;
  const int pool_before = LM_Phapi::PoolBlocksHeld();
  EXPECT_TRUE(mpftest::RaisedWith(job.driver.SetUp(), 553, "device data width specified niether 16 nor 8!?",
                                  "..\\BBMgr_NFC_ECC_Multiple_Partition"));
  EXPECT_EQ(job.driver.Scheme(), nullptr);
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), pool_before);
  EXPECT_EQ(job.driver.Host().LiveAllocations(), 0u);
  EXPECT_FALSE(job.driver.Destroy().exception);
}

}  // namespace
