// The default scheme operations: required-good area, bad-block lists and
// their checks, the bad-block summary, page lookup and page sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BbmTestUtil.h"
#include "SchemeDriver.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "include/DeviceGeometry.h"
#include "platform/ose/ose.h"

namespace {

using bbmtest::Call;
using bbmtest::Raised;
using bbmtest::SchemeDriver;
using bbmtest::TestScheme;

// A scheme on the driver's host with its lists set up.
struct Fixture {
  // The constructor leaves Initialize to the test, so that settings can be placed on the host
  // first and the behaviour without it can be checked. The destructor body deletes the scheme
  // while the driver, and with it the host, still exists.
  SchemeDriver driver;
  TestScheme* s = nullptr;
  explicit Fixture(std::uint32_t blk_bad_max = 80) {
    s = bbmtest::Build<TestScheme>(driver, bbmtest::DeviceParams(nanddev::kBlocks, blk_bad_max));
  }
  ~Fixture() {
    if (s) s->DeleteObj();
  }
  // Run as a host call, so a raise comes back in the result instead of leaving the test.
  SchemeDriver::Result Init() { return Call(driver, [&] { s->Initialize(); }); }
  const std::vector<std::string>& Log() { return driver.Host().EventLog(); }
};

// The end, start plus size, may equal the 4096 blocks but not exceed them: 4090 + 6 passes and
// 4090 + 7 raises. 0xFFFFFFFF + 2 would wrap to 1 in 32 bits and look valid, so the sum must not
// be taken that way. An empty area starting at 4096 still passes.
TEST(DefaultOps, RequiredGoodAreaMustFitTheDevice) {
  const struct {
    std::uint32_t start, size;
    bool raises;
  } cases[] = {
      {4090, 6, false},
      {4090, 7, true},
      {0, 4096, false},
      {0xFFFFFFFFu, 2, true},  // the end does not fit 32 bits
      {4096, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "/" + std::to_string(c.size));
    Fixture f;
    f.driver.Host().SetSettingValue("Required good block area: Start block", c.start);
    f.driver.Host().SetSettingValue("Required good block area: Number of blocks", c.size);
    auto r = f.Init();
    if (c.raises) {
      EXPECT_TRUE(Raised(r, 553, 545, "NeededGoodBlock area exceeds device size.",
                         "..\\BadBlockMgr"));
    } else {
      EXPECT_FALSE(r.exception);
      EXPECT_EQ(f.s->m_needed_good_blk_start, c.start);
      EXPECT_EQ(f.s->m_needed_good_blk_size, c.size);
    }
  }
}

TEST(DefaultOps, InitializeSetsUpListsAndRegistersTheScheme) {
  // A limit of 5 gives lists of 6 entries per DUT, one more than allowed, which is why the loop
  // below runs to 6.
  Fixture f(5);
  ose::DebugCapture capture;
  ASSERT_FALSE(f.Init().exception);
  EXPECT_TRUE(f.s->m_initialized);
  EXPECT_EQ(f.s->m_prog_spare, 1u);
  EXPECT_EQ(LM_Phapi::m_BBMgr_p, f.s);
  for (int d = 0; d < 4; ++d) {
    ASSERT_NE(f.s->m_bad_blk_table[d], nullptr);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(f.s->m_bad_blk_table[d][i].blk, 0u);
      EXPECT_EQ(f.s->m_bad_blk_table[d][i].repl_blk, 0u);
    }
  }
  ASSERT_NE(f.s->m_bb_table, nullptr);
  EXPECT_EQ(capture.Text(), "BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n");
  // Without a "Spare area" setting nothing is logged; the next test shows that even a setting of 0
  // writes a line.
  EXPECT_TRUE(f.Log().empty());
}

TEST(DefaultOps, SpareAreaSettingIsLogged) {
  const struct {
    std::uint32_t value;
    const char* word;
  } cases[] = {{0, "unused"},   {1, "enabled"},          {2, "ecc"},        {3, "ecc linux"},
               {4, "update ecc field"}, {5, "ecc imx31"}, {7, "unkonw option"}};
  // Each value needs a fresh fixture because the setting is read during Initialize. The value 7
  // has no word of its own and gets the fallback; the texts must match to the letter.
  for (const auto& c : cases) {
    Fixture f;
    f.driver.Host().SetSettingValue("Spare area", c.value);
    ose::DebugCapture capture;
    ASSERT_FALSE(f.Init().exception);
    ASSERT_EQ(f.Log().size(), 1u);
    EXPECT_EQ(f.Log()[0], std::string("Spare Area settings = ") + c.word);
    EXPECT_EQ(capture.Text(),
              "Please note spare area will normally programmed even set as DISABLED unless BBM "
              "has other handling\nBadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n");
  }
}

// Both calls depend on the tables that Initialize creates and raise the same error without them,
// each from its own place in the source.
TEST(DefaultOps, ListsNeedInitialize) {
  Fixture f;
  EXPECT_TRUE(Raised(Call(f.driver, [&] { f.s->NewDevicesNotify(); }), 32, 684, "not intialized",
                     "..\\BadBlockMgr"));
  EXPECT_TRUE(Raised(Call(f.driver, [&] { f.s->ReportBadBlock(1, 5); }), 32, 1243,
                     "not intialized", "..\\BadBlockMgr"));
}

TEST(DefaultOps, ReportBadBlockKeepsOneEntryPastTheLimit) {
  Fixture f(2);
  ASSERT_FALSE(f.Init().exception);
  f.s->NewDevicesNotify();
  // Mask 0x5 reports each block for DUTs 0 and 2 at once. With a limit of 2, blocks 10, 20 and 30
  // are listed and 40 is just counted: listed 3, found 4. The one entry past the limit is what
  // lets a later check see that there are too many.
  for (std::uint32_t b : {10u, 20u, 30u, 40u}) f.s->ReportBadBlock(0x5, b);
  for (int d : {0, 2}) {
    EXPECT_EQ(f.s->m_bad_blk_listed[d], 3u);
    EXPECT_EQ(f.s->m_bad_blk_found[d], 4u);
    EXPECT_EQ(f.s->m_bad_blk_table[d][2].blk, 30u);
    EXPECT_EQ(f.s->m_bad_blk_table[d][2].repl_blk, 0u);
  }
  EXPECT_EQ(f.s->m_bad_blk_listed[1], 0u);
  // A new scan starts from empty lists.
  f.s->NewDevicesNotify();
  EXPECT_EQ(f.s->m_bad_blk_listed[0], 0u);
  EXPECT_EQ(f.s->m_bad_blk_found[0], 0u);
  EXPECT_EQ(f.s->m_bad_blk_table[0][0].blk, 0u);
}

// Each case gives one DUT a bad list and expects at most one log line and one report. The area
// covers start up to, but not including, start plus size: 3 and 5 cover blocks 3 to 7 and catch
// block 5, while 3 and 2 end at block 4 and miss it. For the list 5, 0 the area is reported, not
// block 0, so the first offending entry in list order decides.
TEST(DefaultOps, BadBlocksReadNotifyFailsUnacceptableSockets) {
  const struct {
    const char* what;
    std::uint32_t blk_bad_max, area_start, area_size;
    int dut;
    std::vector<std::uint32_t> blocks;  // reported in this order
    const char* text;
  } cases[] = {
      {"too many", 2, 0, 0, 0, {7, 8, 9}, "To many bad blocks on Skt4, need:4 blocks"},
      {"block 0", 80, 0, 0, 1, {0, 12}, "Block 0 is bad on Skt3"},
      {"area", 80, 0, 10, 2, {5}, "Bad block in Required good block area on Skt2"},
      {"area met before block 0", 80, 3, 5, 3, {5, 0}, "Bad block in Required good block area on Skt1"},
      {"area ends before the block", 80, 3, 2, 0, {5}, nullptr},
      {"empty area", 80, 5, 0, 0, {5}, nullptr},
      {"no bad blocks", 80, 0, 0, 0, {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f(c.blk_bad_max);
    f.driver.Host().SetSettingValue("Required good block area: Start block", c.area_start);
    f.driver.Host().SetSettingValue("Required good block area: Number of blocks", c.area_size);
    ASSERT_FALSE(f.Init().exception);
    f.s->NewDevicesNotify();
    for (std::uint32_t b : c.blocks) f.s->ReportBadBlock(static_cast<std::uint16_t>(1u << c.dut), b);
    bool stop = true;
    ASSERT_FALSE(Call(f.driver, [&] { stop = f.s->BadBlocksReadNotify(); }).exception);
    // Three sockets go on: the host does not ask to stop.
    EXPECT_FALSE(stop);
    const auto& reports = f.driver.Host().Reports();
    // A case without a text expects an acceptable socket: no log line and no report.
    if (!c.text) {
      EXPECT_TRUE(f.Log().empty());
      EXPECT_TRUE(reports.empty());
      continue;
    }
    ASSERT_EQ(f.Log().size(), 1u);
    EXPECT_EQ(f.Log()[0], c.text);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].op, READ);
    // The report must name just the failing socket, as a mask: DUT 3 is 0x8.
    EXPECT_EQ(reports[0].mask, 1u << c.dut);
    EXPECT_EQ(reports[0].address, 0u);
    EXPECT_EQ(reports[0].expected, 1u);
    // The check also cuts the list to the limit: in the first case three listed blocks become two.
    EXPECT_LE(f.s->m_bad_blk_listed[c.dut], c.blk_bad_max);
  }
}

TEST(DefaultOps, HostAnswerDecidesWhetherTheJobStops) {
  Fixture f(80);
  ASSERT_FALSE(f.Init().exception);
  f.s->NewDevicesNotify();
  f.s->ReportBadBlock(0x2, 0);
  f.s->ReportBadBlock(0x8, 0);
  // Bad block 0 on DUTs 1 and 3 leads to two reports in DUT order. The host answers the second
  // with 0, and the scheme must pass that on as a wish to stop. In the test above the same kind of
  // failure went on.
  f.driver.Host().AnswerZeroAtReport(2);
  bool stop = false;
  ASSERT_FALSE(Call(f.driver, [&] { stop = f.s->BadBlocksReadNotify(); }).exception);
  EXPECT_TRUE(stop);
  ASSERT_EQ(f.Log().size(), 2u);
  EXPECT_EQ(f.Log()[0], "Block 0 is bad on Skt3");
  EXPECT_EQ(f.Log()[1], "Block 0 is bad on Skt1");
  ASSERT_EQ(f.driver.Host().Reports().size(), 2u);
  EXPECT_EQ(f.driver.Host().Reports()[1].mask, 0x8);
}

// The count is padded to two characters, as in "< 0>". A socket outside the job shows "<disabled>"
// in place of the count, but its blocks are still listed. When more blocks were found than listed,
// both numbers appear: 4 found, 3 listed.
TEST(DefaultOps, PostBadBlockInfoSummarisesEachSocket) {
  const struct {
    const char* what;
    std::uint32_t blk_bad_max;
    std::uint8_t sockets;
    std::vector<std::uint32_t> dut0;
    bool clamp;  // BadBlocksReadNotify first
    std::vector<std::string> lines;
  } cases[] = {
      {"empty", 80, 0x0F, {}, false,
       {"Skt4 bad blocks= < 0>", "Skt3 bad blocks= < 0>", "Skt2 bad blocks= < 0>",
        "Skt1 bad blocks= < 0>"}},
      {"disabled", 80, 0x0E, {17}, false,
       {"Skt4 bad blocks= <disabled>  17,", "Skt3 bad blocks= < 0>", "Skt2 bad blocks= < 0>",
        "Skt1 bad blocks= < 0>"}},
      {"short list", 80, 0x0F, {17, 2051}, false,
       {"Skt4 bad blocks= < 2> 17, 2051,", "Skt3 bad blocks= < 0>", "Skt2 bad blocks= < 0>",
        "Skt1 bad blocks= < 0>"}},
      {"more found than listed", 2, 0x0F, {10, 20, 30, 40}, false,
       {"Skt4 bad blocks= < 4> found(only  3 listed) 10, 20, 30,", "Skt3 bad blocks= < 0>",
        "Skt2 bad blocks= < 0>", "Skt1 bad blocks= < 0>"}},
      // After the check the list is cut to the limit, and the failed socket
      // no longer takes part.
      {"after the check", 2, 0x0F, {10, 20, 30, 40}, true,
       {"Skt4 bad blocks= <disabled>  10, 20,", "Skt3 bad blocks= < 0>",
        "Skt2 bad blocks= < 0>", "Skt1 bad blocks= < 0>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f(c.blk_bad_max);
    // 0x0E clears bit 0, which takes DUT 0, printed as Skt4, out of the job.
    f.driver.Host().SetSocketsInJob(c.sockets);
    ASSERT_FALSE(f.Init().exception);
    f.s->NewDevicesNotify();
    for (std::uint32_t b : c.dut0) f.s->ReportBadBlock(0x1, b);
    // The check runs in a host call of its own: the socket it fails leaves the active mask when
    // that call ends, so the summary afterwards finds it disabled.
    if (c.clamp) Call(f.driver, [&] { f.s->BadBlocksReadNotify(); });
    // Drops the line the check may have logged, leaving the summary alone to compare.
    f.driver.Host().ClearEventLog();
    ASSERT_FALSE(Call(f.driver, [&] { f.s->PostBadBlockInfo(); }).exception);
    EXPECT_EQ(f.Log(), c.lines);
    EXPECT_EQ(f.s->m_post_count, 1u);
  }
}

// The start of the line takes 21 characters and each block 6, so 10 blocks need 81 characters and
// 80 blocks need 501. Lines may hold at most 85, so the longer lists have to be split. Splits come
// right after a comma, and joining the pieces must give back the unsplit text.
TEST(DefaultOps, PostBadBlockInfoCutsLongListsAfterCommas) {
  for (std::uint32_t n : {10u, 30u, 80u}) {
    SCOPED_TRACE(n);
    Fixture f(80);
    ASSERT_FALSE(f.Init().exception);
    f.s->NewDevicesNotify();
    std::string whole = "Skt4 bad blocks= <" + std::string(n < 10 ? " " : "") + std::to_string(n) + ">";
    for (std::uint32_t i = 0; i < n; ++i) {
      f.s->ReportBadBlock(0x1, 1000 + i);
      whole += " " + std::to_string(1000 + i) + ",";
    }
    ASSERT_FALSE(Call(f.driver, [&] { f.s->PostBadBlockInfo(); }).exception);
    std::string joined;
    std::size_t i = 0;
    for (; i < f.Log().size(); ++i) {
      const std::string& line = f.Log()[i];
      // Continuation lines carry no socket name, so the first line of Skt3 marks the end of the
      // Skt4 list.
      if (line.rfind("Skt3", 0) == 0) break;
      EXPECT_LE(line.size(), 85u);
      EXPECT_EQ(line.back(), ',') << line;
      joined += line;
    }
    EXPECT_EQ(joined, whole);
    // The three sockets without bad blocks add one line each.
    EXPECT_EQ(i + 3, f.Log().size());
  }
}

// A Skip scheme on 20 blocks with 8 allowed bad blocks: 12 blocks are
// programmed and read, while the image has 14.
struct PageFixture {
  SchemeDriver driver;
  BBMgr_Skip* s = nullptr;
  std::vector<std::uint8_t> buf;
  ImagePageInfo info;
  static constexpr std::uint32_t kPage = nanddev::kPageBytes;
  static constexpr std::uint64_t kBlock = nanddev::kBlockBytes;
  PageFixture() {
    // Image of 14 blocks and allowance of 8; on 20 device blocks that leaves 20 - 8 = 12 to
    // program and read.
    auto p = bbmtest::DeviceParams(14, 8);
    p.dev_blocks = 20;
    s = bbmtest::Build<BBMgr_Skip>(driver, p);
  }
  ~PageFixture() { s->DeleteObj(); }
  // A buffer holding image bytes [from, from + size).
  void Hold(std::uint64_t from, std::uint64_t size) {
    buf.assign(size, 0);
    info.buf_start = buf.data();
    // The end pointer names the last byte held, not the one after it. Both pointers lead into buf,
    // so buf must not be resized without setting them again.
    info.buf_end = buf.data() + size - 1;
    info.buf_img_offset = static_cast<std::uint32_t>(from);
  }
  SchemeDriver::Result Get(std::uint32_t block, std::uint32_t page, std::uint8_t* data[4]) {
    return Call(driver, [&] {
      // Starts as the other mode, so the expectation below proves that PageDataGet changed it.
      // When the call raises, the expectation is not reached.
      BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_DUT;
      s->PageDataGet(block, page, mode, data, info);
      EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_ALL_DUTS);
    });
  }
};

// Two checks are told apart by the line they raise from. 993 covers numbers out of range: block 12
// lies inside both image and buffer but equals the block counts, and page 64 is one past the last.
// 1003 covers pages not wholly in the buffer: one byte missing at the end, a start one byte too
// early, and a page far before the buffer, where an unsigned difference would wrap.
TEST(DefaultOps, PageDataGetKeepsThePageInsideImageAndBuffer) {
  const struct {
    const char* what;
    std::uint64_t from, size;  // the buffer, in image bytes
    std::uint32_t block, page;
    int line;  // 0: passes
  } cases[] = {
      {"last page of the last programmed block", 8 * PageFixture::kBlock, 4 * PageFixture::kBlock,
       11, 63, 0},
      {"one page further: block equal to both counts", 8 * PageFixture::kBlock,
       6 * PageFixture::kBlock, 12, 0, 993},
      {"page equal to the pages per block", 0, 14 * PageFixture::kBlock, 0, 64, 993},
      {"past the image", 0, 14 * PageFixture::kBlock, 14, 0, 993},
      {"buffer one byte short", 8 * PageFixture::kBlock, 4 * PageFixture::kBlock - 1, 11, 63,
       1003},
      {"page one byte before the buffer", 8 * PageFixture::kBlock + 1, 4 * PageFixture::kBlock,
       8, 0, 1003},
      {"page far before the buffer", 8 * PageFixture::kBlock, 4 * PageFixture::kBlock, 0, 0, 1003},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PageFixture f;
    f.Hold(c.from, c.size);
    std::uint8_t* data[4] = {};
    auto r = f.Get(c.block, c.page, data);
    if (c.line) {
      EXPECT_TRUE(Raised(r, 40, static_cast<std::uint16_t>(c.line), "", "..\\BadBlockMgr"));
      continue;
    }
    ASSERT_FALSE(r.exception);
    // For block 11, page 63 and a buffer starting at block 8 this is 255 pages into the buffer,
    // its last page. 64ull makes the multiplication 64 bits wide.
    std::uint8_t* want = f.buf.data() + ((c.block * 64ull + c.page) * PageFixture::kPage - c.from);
    // One image serves all sockets, so the four pointers must be equal.
    for (auto* p : data) EXPECT_EQ(p, want);
  }
}

// Initialize switches the spare area on, which adds 64 words to each page: 2048 becomes 2112. The
// same size is expected for programming and reading.
TEST(DefaultOps, PageWordsIncludeTheSpareOnceInitialised) {
  Fixture f;
  EXPECT_EQ(f.s->NumWordsProgPerPageGet(0, 0), 2048u);
  EXPECT_EQ(f.s->NumWordsReadPerPageGet(0, 0), 2048u);
  ASSERT_FALSE(f.Init().exception);
  EXPECT_EQ(f.s->NumWordsProgPerPageGet(3, 9), 2112u);
  EXPECT_EQ(f.s->NumWordsReadPerPageGet(3, 9), 2112u);
}

}  // namespace
