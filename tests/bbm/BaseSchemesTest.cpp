// The base schemes None, Skip and Qualcomm on their own: translation, block
// counts, the mark offset rule and the bad-block checks they keep or drop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BbmTestUtil.h"
#include "SchemeDriver.h"
#include "bbm/BBMgr_None.h"
#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/BBMgr_Skip.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {

using bbmtest::Call;
using bbmtest::Raised;
using bbmtest::SchemeDriver;

// Brings a scheme of class T to the state just before a scan: built on the driver's host,
// initialized, lists empty. The destructor body deletes the scheme before the driver member goes,
// so the host outlives the scheme that uses it.
template <class T>
struct Fixture {
  SchemeDriver driver;
  T* s = nullptr;
  explicit Fixture(BadBlockMgr::BB_SCHEME_PARAMS p = bbmtest::DeviceParams()) {
    s = bbmtest::Build<T>(driver, p);
    EXPECT_FALSE(Call(driver, [&] { s->Initialize(); }).exception);
    s->NewDevicesNotify();
  }
  ~Fixture() { s->DeleteObj(); }
  // The scheme takes a socket mask, not a number: DUT 2 is reported as 0x4.
  void List(int dut, const std::vector<std::uint32_t>& blocks) {
    for (std::uint32_t b : blocks) s->ReportBadBlock(static_cast<std::uint16_t>(1u << dut), b);
  }
};

// A logical block is the n-th good block counted from the lower bound. With 2, 5 and 9 bad, the
// good blocks run 0, 1, 3, 4, 6, so logical 4 lands on 6. DUTs 1 to 3 have empty lists and must
// keep the logical number.
TEST(BaseSchemes, SkipTranslation) {
  const struct {
    const char* what;
    std::vector<std::uint32_t> dut0;  // listed in this order
    std::uint32_t logical, from, want;
  } cases[] = {
      {"no bad blocks", {}, 3, 0, 3},
      {"two in a row", {3, 4}, 3, 0, 5},
      {"only below", {3, 4}, 2, 0, 2},
      {"list above the lower bound only", {7}, 5, 6, 5},
      {"unsorted list", {9, 2, 5}, 4, 0, 6},
      {"bad blocks below the lower bound are not counted", {1, 2, 12}, 10, 5, 10},
      {"from counts as the first block", {5, 6}, 5, 5, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture<BBMgr_Skip> f;
    f.List(0, c.dut0);
    std::uint32_t out[4] = {};
    ASSERT_FALSE(Call(f.driver, [&] { f.s->BlockNumTranslate(c.logical, out, c.from); }).exception);
    EXPECT_EQ(out[0], c.want);
    for (int d = 1; d < 4; ++d) EXPECT_EQ(out[d], c.logical);
    // Leaving out the lower bound must give the same result as passing 0.
    if (c.from == 0) {
      std::uint32_t two[4] = {};
      ASSERT_FALSE(Call(f.driver, [&] { f.s->BlockNumTranslate(c.logical, two); }).exception);
      EXPECT_EQ(two[0], c.want);
    }
  }
}

TEST(BaseSchemes, SkipTranslationBeyondTheDeviceRaisesForSocketsTakingPart) {
  Fixture<BBMgr_Qualcomm> f;
  // Block 4095 is the last of the device. Logical 4094 still fits, while 4095 has to skip to 4096,
  // which lies outside. The raise names BBMgr_Skip because BBMgr_Qualcomm inherits its
  // translation.
  f.List(2, {4095});
  std::uint32_t out[4] = {};
  ASSERT_FALSE(Call(f.driver, [&] { f.s->BlockNumTranslate(4094, out); }).exception);
  EXPECT_EQ(out[2], 4094u);
  auto r = Call(f.driver, [&] { f.s->BlockNumTranslate(4095, out); });
  EXPECT_TRUE(Raised(r, 40, 209, "", "..\\BBMgr_Skip"));
  // A socket that takes no part in the job ends nothing.
  f.driver.Host().SetSocketsInJob(0x0B);
  ASSERT_FALSE(Call(f.driver, [&] { f.s->BlockNumTranslate(4095, out); }).exception);
  EXPECT_EQ(out[2], 4096u);
  EXPECT_EQ(out[0], 4095u);
}

TEST(BaseSchemes, ASocketFailedEarlierRaisesNoRangeError) {
  Fixture<BBMgr_Skip> f;
  f.List(2, {4095});
  // The socket fails (a scheme's report), and leaves the job when the call ends.
  ASSERT_FALSE(Call(f.driver, [&] { f.driver.Host().MisCompareReport(READ, 0x4, 0, 1); }).exception);
  std::uint32_t out[4] = {};
  ASSERT_FALSE(Call(f.driver, [&] { f.s->BlockNumTranslate(4095, out); }).exception);
  EXPECT_EQ(out[2], 4096u);
  EXPECT_EQ(out[1], 4095u);
}

// Skip and Qualcomm use the smaller of the image and the device less its allowance: 4096 - 20 =
// 4076. An allowance of 5000 makes that unsigned difference wrap to a huge number, so the image's
// 100 wins. None caps programming at the device but reads the full image count.
TEST(BaseSchemes, BlockCounts) {
  const struct {
    const char* what;
    std::uint32_t scheme;  // 0 None, 1 Skip, 6 Qualcomm
    std::uint32_t dev, img, bad_max, prog, read;
  } cases[] = {
      {"skip, 5000-block image", 1, 4096, 5000, 20, 4076, 4076},
      {"qualcomm, 5000-block image", 6, 4096, 5000, 20, 4076, 4076},
      {"skip, small image", 1, 4096, 100, 20, 100, 100},
      {"skip, allowance above the device wraps", 1, 4096, 100, 5000, 100, 100},
      {"none, small image", 0, 4096, 100, 20, 100, 100},
      {"none, 5000-block image", 0, 4096, 5000, 20, 4096, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeDriver driver;
    auto p = bbmtest::DeviceParams(c.img, c.bad_max);
    p.dev_blocks = c.dev;
    // Construct is called directly here, so the host pointer that Build would fill in must be set
    // by hand.
    p.flashapi_p = &driver.Host();
    BadBlockMgr* s = c.scheme == 0   ? BBMgr_None::Construct(&p)
                     : c.scheme == 1 ? BBMgr_Skip::Construct(&p)
                                     : BBMgr_Qualcomm::Construct(&p);
    EXPECT_EQ(s->NumBlocksProgGet(), c.prog);
    EXPECT_EQ(s->NumBlocksReadGet(), c.read);
    s->DeleteObj();
  }
}

TEST(BaseSchemes, NoneMapsEveryBlockToItselfAndChecksNothing) {
  Fixture<BBMgr_None> f;
  f.List(0, {0});
  f.List(1, {5, 6, 7});
  std::uint32_t out[4] = {};
  f.s->BlockNumTranslate(4095, out);
  for (auto o : out) EXPECT_EQ(o, 4095u);
  // Preset to the opposite of the expected answer, so the check fails if the call does not set it.
  bool stop = true;
  ASSERT_FALSE(Call(f.driver, [&] { stop = f.s->BadBlocksReadNotify(); }).exception);
  EXPECT_FALSE(stop);
  EXPECT_TRUE(f.driver.Host().EventLog().empty());
  EXPECT_TRUE(f.driver.Host().Reports().empty());
}

TEST(BaseSchemes, SkipKeepsTheDefaultChecks) {
  Fixture<BBMgr_Qualcomm> f;
  f.List(0, {0});
  bool stop = true;
  ASSERT_FALSE(Call(f.driver, [&] { stop = f.s->BadBlocksReadNotify(); }).exception);
  EXPECT_FALSE(stop);
  ASSERT_EQ(f.driver.Host().EventLog().size(), 1u);
  // Sockets are numbered against the DUT order: DUT 0 is Skt4 and DUT 3 is Skt1. The job goes on
  // because three sockets remain.
  EXPECT_EQ(f.driver.Host().EventLog()[0], "Block 0 is bad on Skt4");
}

// Setting 1 gives offset 48 on 2048-word pages and raises on 4096-word pages; the other values
// tried give 0 on either size.
TEST(BaseSchemes, NoneMarkOffsetSetting) {
  const struct {
    const char* what;
    bool set;
    std::uint32_t value, main_words, offset;
    bool raises;
  } cases[] = {
      {"offset 1 on 2048 words", true, 1, 2048, 48, false},
      {"offset 1 on 4096 words", true, 1, 4096, 0, true},
      {"offset 2", true, 2, 2048, 0, false},
      {"offset 0", true, 0, 4096, 0, false},
      {"no setting", false, 0, 2048, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeDriver driver;
    if (c.set) driver.Host().SetSettingValue("Bad Block Marker Offset", c.value);
    auto p = bbmtest::DeviceParams();
    p.page_size = c.main_words;
    p.flashapi_p = &driver.Host();
    BadBlockMgr* s = nullptr;
    auto r = Call(driver, [&] { s = BBMgr_None::Construct(&p); });
    if (c.raises) {
      EXPECT_TRUE(Raised(r, 553, 108, "Invalid setting for \"BB Marker Offset\"", "..\\BBMgr_None"));
      // Construct raised, so there is no scheme to delete; the memory it had taken from the pool
      // must already be back.
      EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
      continue;
    }
    ASSERT_FALSE(r.exception);
    EXPECT_EQ(s->GetBadBlockMarkOffset(), c.offset);
    s->DeleteObj();
  }
}

TEST(BaseSchemes, DestructorTraces) {
  const struct {
    int id;
    const char* trace;
  } cases[] = {
      {0x0, "BBMgr_None: dtor\nBadBlockMgr: dtor\n"},
      {0x1, "BBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
      {0x6, "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
  };
  for (const auto& c : cases) {
    SchemeDriver driver;
    driver.Opts().scheme_id = static_cast<std::uint32_t>(c.id);
    ASSERT_FALSE(driver.SetUp().exception);
    // Installed after set-up, so the captured text holds just the destruction, which runs from the
    // derived class to the base.
    ose::DebugCapture capture;
    driver.Destroy();
    EXPECT_EQ(capture.Text(), c.trace);
  }
}

}  // namespace
