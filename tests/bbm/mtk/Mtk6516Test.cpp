// The Android writer for the 6516 (0xEE) on the scheme driver: the marker
// block in the device's last block with its text pages and the socket's
// bad-block table, the skipped data blocks, the mark position, the sockets
// failed for the marker block, the table page's room, the 16-bit swap and
// failing allocations.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "MtkTestUtil.h"
#include "bbm/BbmTestUtil.h"
#include "bbm/mtk/BBMgr_MTK6516.h"

namespace {

using mtktest::Bytes;
using mtktest::SchemeDriver;

constexpr const char* kFile = "..\\BBMgr_MTK_Android_NAND_6516";
constexpr char kText[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
const std::string kUnexpected = "unexpected number or position of bad blocks see eventlog";

struct Job {
  SchemeDriver driver;
  explicit Job(std::uint32_t range = 4096, std::uint32_t bad_max = 80) {
    driver.Opts().scheme_id = 0xEE;
    driver.Opts().params = bbmtest::DeviceParams(range, bad_max);
    driver.SetImage(bbmtest::PatternImage(12));
  }
  sim::SimHost& host() { return driver.Host(); }
  BBMgr_MTK6516& scheme() { return *static_cast<BBMgr_MTK6516*>(driver.Scheme()); }

  // Page data of one page of a block, served from the host's image in a
  // buffer of that page; nullptr entries stay null.
  SchemeDriver::Result Page(std::uint32_t block, std::uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                            std::uint8_t* data[4]) {
    buf.assign(mtktest::kPageBytes, 0xFF);
    const std::uint64_t offset = (block * 64ull + page) * mtktest::kPageBytes;
    std::uint8_t* p = buf.data();
    host().ImageBufGet(static_cast<std::uint32_t>(offset), &p, mtktest::kPageBytes);
    ImagePageInfo info;
    info.buf_start = buf.data();
    info.buf_end = buf.data() + buf.size() - 1;
    info.buf_img_offset = static_cast<std::uint32_t>(offset);
    info.start_blk = block;
    info.num_blks = 1;
    return bbmtest::Call(driver, [&] { driver.Scheme()->PageDataGet(block, page, mode, data, info); });
  }
  Bytes buf;
};

// A marker page: 0xFF but for the text with its zero and the zero at the
// mark position's spare byte.
Bytes MarkerPage(std::uint32_t zero_at = 2048) {
  Bytes page(mtktest::kPageBytes, 0xFF);
  std::memcpy(page.data(), kText, 41);
  page[zero_at] = 0x00;
  return page;
}

TEST(Mtk6516, MarkerBlockInTheLastBlockOfEverySocket) {
  Job job;
  // Socket 2 (DUT 2): bad blocks 7 and 300.
  ASSERT_TRUE(mtktest::Run(job.driver, {{}, {}, {7, 300}}));
  EXPECT_EQ(job.host().FailedMask(), 0);
  EXPECT_EQ(job.scheme().NumBlocksProgGet(), 4017u);
  EXPECT_EQ(job.scheme().NumBlocksReadGet(), 4017u);
  EXPECT_EQ(job.scheme().m_MarkerBlk, 4016u);
  EXPECT_EQ(mtktest::Translate(job.driver, 4016), std::vector<std::uint32_t>(4, 4095));
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    bbmtest::ExpectedDevice want;
    for (std::uint32_t l = 0; l < 12; ++l) {
      const std::uint32_t phys = d == 2 && l >= 7 ? l + 1 : l;
      for (std::uint32_t p = 0; p < 64; ++p) want[{phys, p}] = bbmtest::PatternPage(l, p);
    }
    for (std::uint32_t p = 0; p < 64; ++p) want[{4095, p}] = Bytes(mtktest::kPageBytes, 0xFF);
    for (std::uint32_t p : {0u, 1u, 60u, 62u}) want[{4095, p}] = MarkerPage();
    Bytes table(mtktest::kPageBytes, 0x00);
    if (d == 2) {
      const std::uint8_t list[] = {0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x01, 0x2C};
      std::memcpy(table.data(), list, sizeof list);
    }
    want[{4095, 63}] = table;
    EXPECT_EQ(job.driver.Expected(d), want);
  }
  // The erase goes through the translation, the marker block included.
  ASSERT_FALSE(job.driver.Erase().exception);
  EXPECT_FALSE(job.driver.ErasedWholeDevice());
  EXPECT_EQ(job.driver.Erased(2), (std::set<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 4095}));
  EXPECT_FALSE(job.driver.Destroy().exception);
  for (const char* trace : {"BBMgr_MTK6516::Initialize\n", "MARK = RE-MARK BAD BLOCK MECHANISM IS ENABLED!!\n",
                            "m_bSetBBTable = 1\n", "BBMgr_MTK6516: dtor\n"}) {
    EXPECT_NE(job.driver.DebugText().find(trace), std::string::npos) << trace;
  }
}

TEST(Mtk6516, AHundredBlockRangeHasItsMarkerPastTheRange) {
  Job job(100);
  ASSERT_FALSE(job.driver.SetUp().exception);
  EXPECT_EQ(job.scheme().NumBlocksProgGet(), 101u);
  BadBlockMgr::DATA_MODE_E mode;
  std::uint8_t* data[4] = {};
  // Before the first scan the last page is the image's, which ends at the
  // range: the base page lookup refuses it.
  const auto before = job.Page(100, 63, mode, data);
  EXPECT_TRUE(before.exception);
  EXPECT_EQ(before.error.code, 40u);
  // The host failed every socket with the raise; a new device set.
  job.host().ResetSocketStates();
  job.driver.SetFactoryBad(1, {5});
  ASSERT_FALSE(job.driver.ReportBadBlocks().exception);
  EXPECT_EQ(mtktest::Translate(job.driver, 100), std::vector<std::uint32_t>(4, 4095));
  // The marker pages are the scheme's own: no refusal past the range.
  ASSERT_FALSE(job.Page(100, 0, mode, data).exception);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_ALL_DUTS);
  EXPECT_EQ(Bytes(data[0], data[0] + mtktest::kPageBytes), MarkerPage());
  ASSERT_FALSE(job.Page(100, 30, mode, data).exception);
  EXPECT_EQ(Bytes(data[0], data[0] + mtktest::kPageBytes), Bytes(mtktest::kPageBytes, 0xFF));
  ASSERT_FALSE(job.Page(100, 63, mode, data).exception);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_DUT);
  EXPECT_EQ(mtktest::Get32(Bytes(data[1], data[1] + 8), 0), 0x05000000u);  // 5, most significant byte first
  EXPECT_EQ(data[0][3], 0x00);
  // A page past the block is refused.
  const auto past = job.Page(100, 64, mode, data);
  EXPECT_EQ(past.error.code, 40u);
  EXPECT_EQ(std::string(past.error.file), kFile);
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(Mtk6516, MarkPositionSetsTheZeroByte) {
  struct Case {
    const char* value;  // nullptr: not set
    std::uint32_t zero_at;
  } cases[] = {{nullptr, 2048}, {"0x0FFFFFFF", 2096}, {"3", 2054}, {"31", 2110}, {"32", 0}, {"40", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "absent");
    Job job;
    if (c.value) job.host().SetSetting("BB: mark position", c.value);
    const auto r = job.driver.SetUp();
    if (c.zero_at == 0) {
      EXPECT_TRUE(mtktest::RaisedWith(r, 553, "the value of 'BB: mark position' is over range!", kFile));
      EXPECT_TRUE(mtktest::Logged(job.host(), "the value of 'BB: mark position' is over range!"));
      EXPECT_TRUE(job.host().UpdateBatches().empty());
    } else {
      ASSERT_FALSE(r.exception) << r.error.message;
      ASSERT_FALSE(job.driver.ReportBadBlocks().exception);
      BadBlockMgr::DATA_MODE_E mode;
      std::uint8_t* data[4] = {};
      for (std::uint32_t page : {0u, 1u, 60u, 62u}) {
        ASSERT_FALSE(job.Page(4016, page, mode, data).exception);
        EXPECT_EQ(Bytes(data[0], data[0] + mtktest::kPageBytes), MarkerPage(c.zero_at)) << page;
      }
    }
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

// The checks after the scan, each at its last accepted and first refused
// value, on socket 3 (DUT 1).
TEST(Mtk6516, SocketsWhoseLayoutDoesNotFitAreFailed) {
  struct Case {
    const char* name;
    std::uint32_t bad_max;
    std::vector<std::uint32_t> bad;
    std::string line;  // empty: passes
  } cases[] = {
      // The last data block (4015) skipped onto 4094 or onto the marker's
      // block.
      {"79 bad blocks", 80, mtktest::Range(1, 80), ""},
      {"80 bad blocks", 80, mtktest::Range(1, 81), "Data blocks reach the marker block on Skt3"},
      {"marker block bad", 80, {4095}, "Marker block 4095 is bad on Skt3"},
      {"block below the marker bad", 80, {4094}, ""},
      // The table page holds 528 blocks.
      {"528 listed", 600, mtktest::Range(1000, 1528), ""},
      {"529 listed", 600, mtktest::Range(1000, 1529), "Bad block table does not fit on Skt3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job(4096, c.bad_max);
    ASSERT_TRUE(mtktest::Run(job.driver, {{}, c.bad}));
    ASSERT_FALSE(job.driver.Erase().exception);
    if (c.line.empty()) {
      EXPECT_EQ(job.host().FailedMask(), 0);
      EXPECT_TRUE(job.driver.Erased(1).count(4095));
      const Bytes table = mtktest::At(job.driver, 1, 4095, 63);
      ASSERT_EQ(table.size(), mtktest::kPageBytes);
      EXPECT_EQ(table[3], c.bad[0] & 0xFF);
      const std::size_t last = 4 * c.bad.size() - 1;
      EXPECT_EQ(table[last], c.bad.back() & 0xFF);
      if (last + 1 < table.size()) {
        EXPECT_EQ(table[last + 1], 0x00);
      }
    } else {
      EXPECT_TRUE(mtktest::Logged(job.host(), c.line));
      EXPECT_EQ(job.host().FailedMask(), 0x2);
      // Neither erased nor programmed: its marks stay.
      EXPECT_TRUE(job.driver.Erased(1).empty());
      EXPECT_TRUE(job.driver.Expected(1).empty());
      EXPECT_FALSE(job.driver.Expected(0).empty());
    }
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(Mtk6516, AFailedSocketEndsNoJobWithItsTranslation) {
  Job job;
  // DUT 1 is failed for its marker block; its block 4090 skips past the
  // device, which ends the job only for a socket still taking part.
  ASSERT_TRUE(mtktest::Scan(job.driver, {{}, mtktest::Range(4016, 4096)}));
  ASSERT_EQ(job.host().FailedMask(), 0x2);
  std::uint32_t out[4] = {};
  ASSERT_FALSE(bbmtest::Call(job.driver, [&] { job.scheme().BlockNumTranslate(4090, out); }).exception);
  EXPECT_GE(out[1], 4096u);
  job.host().ResetSocketStates();
  EXPECT_EQ(bbmtest::Call(job.driver, [&] { job.scheme().BlockNumTranslate(4090, out); }).error.code, 40u);
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(Mtk6516, AStopAnswerToEachReport) {
  const std::vector<std::vector<std::uint32_t>> lists = {{4095}, mtktest::Range(1, 81)};
  for (const auto& bad : lists) {
    Job job;
    ASSERT_FALSE(job.driver.SetUp().exception);
    job.driver.SetFactoryBad(1, bad);
    job.host().AnswerZeroAtReport(1);
    EXPECT_TRUE(mtktest::RaisedWith(job.driver.ReportBadBlocks(), 553, kUnexpected, "..\\stdnand.cpp"));
    EXPECT_EQ(job.host().Reports().size(), 1u);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
  Job job(4096, 600);
  ASSERT_FALSE(job.driver.SetUp().exception);
  job.driver.SetFactoryBad(1, mtktest::Range(1000, 1529));
  job.host().AnswerZeroAtReport(1);
  EXPECT_TRUE(mtktest::RaisedWith(job.driver.ReportBadBlocks(), 553, kUnexpected, "..\\stdnand.cpp"));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(Mtk6516, SixteenBitBusSwapsTheMarkerText) {
  auto p = bbmtest::DeviceParams();
  p.page_size = 1024;  // words of 2 bytes: the same 2048 + 64 bytes
  p.spare_size = 32;
  p.bus_bits = 16;
  Job job;
  job.driver.Opts().params = p;
  job.host().SetSetting("BB: mark position", "3");
  ASSERT_TRUE(mtktest::Scan(job.driver, {{}, {9}}));
  BadBlockMgr::DATA_MODE_E mode;
  std::uint8_t* data[4] = {};
  ASSERT_FALSE(job.Page(4016, 0, mode, data).exception);
  Bytes want = MarkerPage(2054);
  // The first 42 bytes in swapped pairs: the text's zero moves to byte 41.
  for (std::size_t i = 0; i < 42; i += 2) std::swap(want[i], want[i + 1]);
  EXPECT_EQ(Bytes(data[0], data[0] + mtktest::kPageBytes), want);
  // The table page is not swapped.
  ASSERT_FALSE(job.Page(4016, 63, mode, data).exception);
  EXPECT_EQ(data[1][3], 9);
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(Mtk6516, SwapBuffSwapsWholePairs) {
  Job job;
  ASSERT_FALSE(job.driver.SetUp().exception);
  struct Case {
    std::uint32_t length;
    std::size_t swapped;
  } cases[] = {{0, 0}, {1, 2}, {2, 2}, {41, 42}, {42, 42}};
  for (const Case& c : cases) {
    Bytes buf(44);
    for (std::size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<std::uint8_t>(i);
    job.scheme().SwapBuff(buf.data(), c.length);
    for (std::size_t i = 0; i < buf.size(); ++i) {
      const std::size_t from = i < c.swapped ? (i ^ 1u) : i;
      EXPECT_EQ(buf[i], from) << c.length << " byte " << i;
    }
  }
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(Mtk6516, FailingAllocationsEndSetUpAndLeaveNothing) {
  mtktest::ExpectAllocationFailures([] { return std::make_unique<Job>(); },
                                    {{1, "No enough memory for the bad block table buffers"},
                                     {4, "No enough memory for the bad block table buffers"},
                                     {5, "No enough memory for the marker page buffer"}},
                                    kFile);
}

}  // namespace
