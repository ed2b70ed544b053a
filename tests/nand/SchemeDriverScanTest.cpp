// The scheme driver's page-check and table scans: the pages each socket's
// device holds reach the scheme as the device algorithm's scan hands them.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "SchemeDriver.h"
#include "bbm/BBMgr_Skip.h"
#include "include/DeviceGeometry.h"

namespace {

struct Answers {
  BBMARK_STYLE_E style = BBMARK_PAGECHECK;
  int checks = 1;
  std::function<int(int, int, int&, std::uint16_t*, std::uint16_t*)> query;
  std::function<std::uint16_t(int, int, std::uint16_t*)> analyze;
  std::function<bool(int, int&, int&)> table_query;
  std::function<int(int, std::uint16_t**)> table_analyze;
  std::function<bool(std::uint8_t*)> info;
};
Answers& A() {
  static Answers a;
  return a;
}

class StyleScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Make(BB_SCHEME_PARAMS* p) { return Place<StyleScheme>(p); }
  BBMARK_STYLE_E BB_QueryStyle() override { return A().style; }
  int BB_MarkGetNumPages(int) override { return A().checks; }
  int BB_MarkQueryPage(int i, int b, int& page, std::uint16_t* e, std::uint16_t* m) override {
    return A().query ? A().query(i, b, page, e, m) : 0;
  }
  std::uint16_t BB_MarkAnalyzePageResult(int i, int b, std::uint16_t* r) override {
    return A().analyze ? A().analyze(i, b, r) : 0;
  }
  int BB_TableGetNumPages() override { return 2; }
  bool BB_TableQueryPage(int i, int& b, int& p) override { return A().table_query && A().table_query(i, b, p); }
  int BB_TableAnalyzeResult(int i, std::uint16_t** d) override { return A().table_analyze ? A().table_analyze(i, d) : 0; }
  bool BB_GetBadBlockInfo(std::uint8_t* info) override { return A().info && A().info(info); }
};

std::vector<std::uint8_t> PageWithSpare0(std::uint8_t v) {
  std::vector<std::uint8_t> p(nanddev::kPageBytes, 0xFF);
  p[2048] = v;
  return p;
}

void Prepare(bbmtest::SchemeDriver& drv) {
  drv.Opts().scheme_id = 1;
  drv.Opts().construct = &StyleScheme::Make;
  drv.Host().SetSetting("bad block detection", "1");
}

TEST(SchemeDriverScan, PageCheckComparesEachSocketsPageUnderTheMasks) {
  for (bool early : {false, true}) {
    SCOPED_TRACE(early ? "early end" : "whole scan");
    A() = Answers{};
    A().query = [](int, int block, int& page, std::uint16_t* e, std::uint16_t* m) {
      if (block >= 4) return 0;
      page = 2;
      e[2048] = 0x00A5;
      m[2048] = 0xFF00;
      return 1;
    };
    A().analyze = [early](int, int block, std::uint16_t* r) {
      if (early && block == 2) return static_cast<std::uint16_t>(0x0100);
      return static_cast<std::uint16_t>(r[2048] & 0x0F);
    };
    bbmtest::SchemeDriver drv;
    Prepare(drv);
    for (int d = 0; d < 4; ++d) {
      for (std::uint32_t b = 0; b < 4; ++b) drv.SetDevicePage(d, b, 2, PageWithSpare0(0xA5));
    }
    drv.SetDevicePage(1, 3, 2, PageWithSpare0(0xA4));
    drv.SetFactoryBad(0, {9});  // not this style's business
    ASSERT_FALSE(drv.SetUp().exception);
    auto r = drv.ReportBadBlocks();
    ASSERT_FALSE(r.exception);
    if (early) {
      EXPECT_EQ(r.result, 6);
      EXPECT_TRUE(drv.ScanEndedEarly());
      EXPECT_EQ(drv.CallCount("NewDevicesNotify"), 0u);
      EXPECT_EQ(drv.Host().ScanFails(), std::vector<bool>{true});
    } else {
      EXPECT_EQ(r.result, 0);
      EXPECT_EQ(drv.BadBlockInfo()[3], 0x2);
      EXPECT_EQ(drv.BadBlockInfo()[9], 0x0);
      EXPECT_EQ(drv.CallCount("ReportBadBlock"), 1u);
    }
    drv.PowerDown();
    drv.Destroy();
  }
}

// Two checks: bad on a socket only when every check read flags it.
TEST(SchemeDriverScan, PageCheckAndsTheChecksOfABlock) {
  A() = Answers{};
  A().checks = 2;
  A().query = [](int i, int block, int& page, std::uint16_t* e, std::uint16_t* m) {
    if (block >= 4 || (block == 2 && i == 0)) return 0;
    page = i;
    e[2048] = 0x00A5;
    m[2048] = 0xFF00;
    return 1;
  };
  A().analyze = [](int, int, std::uint16_t* r) { return static_cast<std::uint16_t>(r[2048] & 0x0F); };
  bbmtest::SchemeDriver drv;
  Prepare(drv);
  for (int d = 0; d < 4; ++d) {
    for (std::uint32_t b = 0; b < 4; ++b) {
      for (std::uint32_t p = 0; p < 2; ++p) drv.SetDevicePage(d, b, p, PageWithSpare0(0xA5));
    }
  }
  drv.SetDevicePage(0, 1, 0, PageWithSpare0(0));
  drv.SetDevicePage(0, 1, 1, PageWithSpare0(0));  // both: bad
  drv.SetDevicePage(1, 1, 0, PageWithSpare0(0));  // one: good
  drv.SetDevicePage(2, 1, 1, PageWithSpare0(0));  // one: good
  drv.SetDevicePage(3, 2, 1, PageWithSpare0(0));  // the only check read: bad
  ASSERT_FALSE(drv.SetUp().exception);
  auto r = drv.ReportBadBlocks();
  ASSERT_FALSE(r.exception);
  EXPECT_EQ(drv.BadBlockInfo()[1], 0x1);
  EXPECT_EQ(drv.BadBlockInfo()[2], 0x8);
  EXPECT_EQ(drv.BadBlockInfo()[3], 0x0);
  drv.PowerDown();
  drv.Destroy();
}

TEST(SchemeDriverScan, TablePagesArriveOneWordPerByteAndTheFactoryMarksDecideWithoutTheSchemesBytes) {
  for (bool scheme_fills : {false, true}) {
    SCOPED_TRACE(scheme_fills ? "scheme fills" : "factory marks");
    A() = Answers{};
    A().style = BBMARK_TABLE;
    A().table_query = [](int i, int& b, int& p) {
      b = 10 + i;
      p = 4;
      return true;
    };
    std::vector<std::array<std::uint16_t, 3>> seen;
    A().table_analyze = [&](int, std::uint16_t** d) {
      for (int s = 0; s < 4; ++s) seen.push_back({d[s][0], d[s][1], d[s][2111]});
      return 0;  // the first page is enough
    };
    A().info = [scheme_fills](std::uint8_t* info) {
      if (scheme_fills) info[7] = 0xF;
      return scheme_fills;
    };
    bbmtest::SchemeDriver drv;
    Prepare(drv);
    for (int d = 0; d < 4; ++d) {
      std::vector<std::uint8_t> page(nanddev::kPageBytes, 0xFF);
      page[0] = static_cast<std::uint8_t>(0x10 + d);
      page[1] = static_cast<std::uint8_t>(0x20 + d);
      drv.SetDevicePage(d, 10, 4, page);
    }
    drv.SetFactoryBad(2, {9});
    drv.Host().SetSocketsInJob(0x7);
    ASSERT_FALSE(drv.SetUp().exception);
    auto r = drv.ReportBadBlocks();
    ASSERT_FALSE(r.exception);
    ASSERT_EQ(seen.size(), 4u);
    for (int d = 0; d < 4; ++d) {
      EXPECT_EQ(seen[static_cast<std::size_t>(d)][0], 0x10 + d);
      EXPECT_EQ(seen[static_cast<std::size_t>(d)][1], 0x20 + d);
      EXPECT_EQ(seen[static_cast<std::size_t>(d)][2], 0xFF);
    }
    if (scheme_fills) {
      EXPECT_EQ(drv.BadBlockInfo()[7], 0x7);  // the sockets taking part only
      EXPECT_EQ(drv.BadBlockInfo()[9], 0x0);  // the factory marks are not looked at
    } else {
      EXPECT_EQ(drv.BadBlockInfo()[7], 0x0);
      EXPECT_EQ(drv.BadBlockInfo()[9], 0x4);
    }
    drv.PowerDown();
    drv.Destroy();
  }
}

}  // namespace
