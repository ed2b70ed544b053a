// The scheme driver catches the layouts no job may produce.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "BbmTestUtil.h"
#include "SchemeDriver.h"
#include "bbm/BBMgr_Skip.h"
#include "include/DeviceGeometry.h"

namespace {

using bbmtest::SchemeDriver;

// A skip scheme gone wrong in one way each.
enum class Fault { kSamePhysical, kOutsideDevice, kLongPage, kBadMode, kNullData };

template <Fault F>
class FaultyScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override {
    BBMgr_Skip::BlockNumTranslate(logical, out);
    if (F == Fault::kSamePhysical && logical == 3) out[1] = 2;
    if (F == Fault::kOutsideDevice && logical == 3) out[1] = nanddev::kBlocks;
  }
  std::uint32_t NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t page) override {
    return F == Fault::kLongPage && block == 3 ? nanddev::kPageBytes + 1
                                               : BBMgr_Skip::NumWordsProgPerPageGet(block, page);
  }
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override {
    BBMgr_Skip::PageDataGet(block, page, mode, data, info);
    if (F == Fault::kBadMode && block == 3) mode = static_cast<DATA_MODE_E>(2);
    if (F == Fault::kNullData && block == 3) {
      mode = DATA_MODE_PER_DUT;
      data[1] = nullptr;
    }
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return Place<FaultyScheme>(p); }
};

template <Fault F>
bool Query(BB_SUPPORT_QUERY_E q, void** out) {
  switch (q) {
    case BB_QUERY_SCHEME_NAME:
    case BB_QUERY_FILE_NAME:
      *static_cast<const char**>(static_cast<void*>(out)) = "Faulty";
      return true;
    case BB_QUERY_UNIQUE_ID:
      *static_cast<std::uint32_t*>(static_cast<void*>(out)) = 0x7FFF1000u + static_cast<int>(F);
      return true;
    case BB_QUERY_SCHEME_CTR:
      *static_cast<BadBlockMgr::BB_SCHEME_CTR*>(static_cast<void*>(out)) =
          &FaultyScheme<F>::Construct;
      return true;
  }
  return false;
}

template <Fault F>
void StartJob(SchemeDriver& driver) {
  BadBlockMgr::AddBBScheme(&Query<F>);
  driver.Opts().scheme_id = 0x7FFF1000u + static_cast<int>(F);
  driver.Opts().params = bbmtest::DeviceParams(6);
  driver.SetImage(bbmtest::PatternImage(6));
  ASSERT_FALSE(driver.SetUp().exception);
  ASSERT_FALSE(driver.ReportBadBlocks().exception);
}

TEST(SchemeDriverChecks, TwoLogicalBlocksOnOnePhysicalBlockFail) {
  SchemeDriver driver;
  StartJob<Fault::kSamePhysical>(driver);
  EXPECT_NONFATAL_FAILURE(driver.Program(), "DUT 1: logical blocks 2 and 3 both reach physical block 2");
  driver.Destroy();
}

TEST(SchemeDriverChecks, PageDataForABlockOutsideTheDeviceFails) {
  SchemeDriver driver;
  StartJob<Fault::kOutsideDevice>(driver);
  EXPECT_NONFATAL_FAILURE(driver.Program(), "DUT 1: logical block 3 translates to 4096");
  driver.Destroy();
}

TEST(SchemeDriverChecks, OutsideTheDeviceIsFineForASocketOutOfTheJob) {
  SchemeDriver driver;
  driver.Host().SetSocketsInJob(0x0D);
  StartJob<Fault::kOutsideDevice>(driver);
  EXPECT_FALSE(driver.Program().exception);
  EXPECT_TRUE(driver.Expected(1).empty());
  driver.Destroy();
}

TEST(SchemeDriverChecks, APageLongerThanTheDevicesPageFails) {
  SchemeDriver driver;
  StartJob<Fault::kLongPage>(driver);
  EXPECT_NONFATAL_FAILURE(driver.Program(), "is longer than the device's page");
  driver.Destroy();
}

TEST(SchemeDriverChecks, ADataModeOtherThan0Or1Fails) {
  SchemeDriver driver;
  StartJob<Fault::kBadMode>(driver);
  EXPECT_NONFATAL_FAILURE(driver.Program(), "data mode 2");
  driver.Destroy();
}

TEST(SchemeDriverChecks, ANullPointerLeavesThePageUnprogrammedOnThatSocket) {
  SchemeDriver driver;
  StartJob<Fault::kNullData>(driver);
  ASSERT_FALSE(driver.Program().exception);
  EXPECT_EQ(driver.Expected(0).count({3, 0}), 1u);
  EXPECT_EQ(driver.Expected(1).count({3, 0}), 0u);
  EXPECT_EQ(driver.Expected(1).size(), 5u * nanddev::kPagesPerBlock);
  driver.Destroy();
}

class EraseByScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  bool NeedBBMStyleErase() override { return true; }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return Place<EraseByScheme>(p); }
};

bool QueryErase(BB_SUPPORT_QUERY_E q, void** out) {
  switch (q) {
    case BB_QUERY_SCHEME_NAME:
    case BB_QUERY_FILE_NAME:
      *static_cast<const char**>(static_cast<void*>(out)) = "Erase by scheme";
      return true;
    case BB_QUERY_UNIQUE_ID:
      *static_cast<std::uint32_t*>(static_cast<void*>(out)) = 0x7FFF2000u;
      return true;
    case BB_QUERY_SCHEME_CTR:
      *static_cast<BadBlockMgr::BB_SCHEME_CTR*>(static_cast<void*>(out)) = &EraseByScheme::Construct;
      return true;
  }
  return false;
}

TEST(SchemeDriverChecks, SchemeStyleEraseGoesOverTheTranslatedBlocks) {
  BadBlockMgr::AddBBScheme(&QueryErase);
  SchemeDriver driver;
  driver.Opts().scheme_id = 0x7FFF2000u;
  driver.Opts().params = bbmtest::DeviceParams(6);
  driver.SetImage(bbmtest::PatternImage(6));
  driver.SetFactoryBad(1, {2});
  ASSERT_FALSE(driver.SetUp().exception);
  ASSERT_FALSE(driver.ReportBadBlocks().exception);
  driver.Host().SelectBlocks(0, 4, 1, false);  // not selected for erasing
  ASSERT_FALSE(driver.Erase().exception);
  EXPECT_FALSE(driver.ErasedWholeDevice());
  EXPECT_EQ(driver.Erased(0), (std::set<std::uint32_t>{0, 1, 2, 3, 5}));
  EXPECT_EQ(driver.Erased(1), (std::set<std::uint32_t>{0, 1, 3, 4, 6}));
  driver.Destroy();
}

}  // namespace
