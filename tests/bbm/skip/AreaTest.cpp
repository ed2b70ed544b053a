// Schemes with an area rule: blocks that must be good (Inventec, required
// good blocks), a private area that caps the image, and logical block 0 kept
// in physical block 0 (check image ECC).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "SkipTestUtil.h"
#include "include/DeviceGeometry.h"

namespace {

using skiptest::RaisedFrom;
using skiptest::Rig;
using skiptest::Setting;

// The names must match the scheme's settings exactly, as they also appear in its messages about a
// missing setting.
constexpr const char* kStart = "Required good block area: Start block";
constexpr const char* kCount = "Required good block area: Number of blocks";

// One scan and its expected outcome. DUT indexes run against socket numbers: DUT 0 is Skt4, DUT 1
// is Skt3, DUT 2 is Skt2 and DUT 3 is Skt1.
struct AreaCase {
  const char* what;
  std::vector<std::uint32_t> bad;  // on DUT 1 (socket 3)
  bool fails;
  // Read only when fails is true. The passing cases put 0 here as filler.
  std::uint32_t fail_block;  // first bad block inside the area
  // What the scheme's table should hold afterwards. Bad blocks inside the area fail the socket and
  // are left out, while those outside are listed as usual.
  std::vector<std::uint32_t> listed;
  const char* summary;
};

// Builds a fresh rig per case, so that reports and failed sockets don't carry over. first and last
// are both inside the area and are used only to build the expected trace text.
void RunAreaCases(std::uint32_t id, const std::vector<Setting>& settings, const char* cls,
                  std::uint32_t first, std::uint32_t last, const std::vector<AreaCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(cls) + ": " + c.what);
    Rig rig(id, settings);
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    // Both schemes run through this common set-up step, whichever class is named in cls.
    EXPECT_TRUE(rig.Traced("BBMgr_PalmMP::Initialize ()\n"));
    ASSERT_FALSE(rig.Scan({{1, c.bad}}).exception);
    const auto& reports = rig.driver.Host().Reports();
    if (c.fails) {
      // Fatal, because the lines below index the first report.
      ASSERT_FALSE(reports.empty());
      EXPECT_EQ(reports[0].op, READ);
      EXPECT_EQ(reports[0].mask, 0x2);
      // The report points into the offending block. Block 9 gives 9 * 4096 + 2048 = 38912.
      EXPECT_EQ(reports[0].address, c.fail_block * 4096 + 2048);
      EXPECT_EQ(reports[0].expected, 0);
      EXPECT_EQ(rig.driver.Host().FailedMask(), 0x2);
      EXPECT_TRUE(rig.Traced(std::string(cls) + "::ReportBadBlock() ERROR:  badblk#" +
                             std::to_string(c.fail_block) + " found within the block#" +
                             std::to_string(first) + "~#" + std::to_string(last) +
                             " is not allowed\n"));
    } else {
      EXPECT_TRUE(reports.empty());
      EXPECT_EQ(rig.driver.Host().FailedMask(), 0);
    }
    std::vector<std::uint32_t> listed;
    // Only the first m_bad_blk_listed entries are compared; the table beyond that count says
    // nothing about this scan.
    for (std::uint32_t i = 0; i < rig.s()->m_bad_blk_listed[1]; ++i) {
      listed.push_back(rig.s()->m_bad_blk_table[1][i].blk);
    }
    EXPECT_EQ(listed, c.listed);
    // The summary counts the bad blocks found but names only the listed ones, so it reads
    // "found(only ...)" whenever the two numbers differ.
    EXPECT_TRUE(rig.Logged(c.summary)) << c.summary;
  }
}

TEST(RequiredGoodArea, InventecKeepsBlocks0To9Good) {
  // This scheme needs no settings, as its area is fixed at blocks 0 to 9. The cases sit on both
  // edges and on block 10 just past them. With {9, 10} the socket fails for 9, yet 10 is still
  // listed.
  RunAreaCases(0x58, {}, "BBMgr_Skip_Inventec", 0, 9,
               {
                   {"first block of the area",
                    {0},
                    true,
                    0,
                    {},
                    "Skt3 bad blocks= < 1> found(only  0 listed)"},
                   {"last block of the area",
                    {9},
                    true,
                    9,
                    {},
                    "Skt3 bad blocks= < 1> found(only  0 listed)"},
                   {"first block after it", {10}, false, 0, {10}, "Skt3 bad blocks= < 1> 10,"},
                   {"one inside, one after",
                    {9, 10},
                    true,
                    9,
                    {10},
                    "Skt3 bad blocks= < 2> found(only  1 listed) 10,"},
               });
}

TEST(RequiredGoodArea, RgbTakesTheAreaFromItsSettings) {
  // Start 100 and count 10 make 109 the last block, 100 + 10 - 1. Block 99 shows that the area has
  // a lower edge too: it is bad but allowed.
  RunAreaCases(0x5E, {{kStart, 100}, {kCount, 10}}, "BBMgr_Skip_RGB", 100, 109,
               {
                   {"first block of the area",
                    {100},
                    true,
                    100,
                    {},
                    "Skt3 bad blocks= < 1> found(only  0 listed)"},
                   {"last block of the area",
                    {109},
                    true,
                    109,
                    {},
                    "Skt3 bad blocks= < 1> found(only  0 listed)"},
                   {"first block after it", {110}, false, 0, {110}, "Skt3 bad blocks= < 1> 110,"},
                   {"before and inside",
                    {99, 105},
                    true,
                    105,
                    {99},
                    "Skt3 bad blocks= < 2> found(only  1 listed) 99,"},
               });
}

TEST(RequiredGoodArea, TheBlockAfterTheAreaIsSkipped) {
  Rig rig(0x58);
  ASSERT_FALSE(rig.Scan({{1, {10}}}).exception);
  // Past the area the scheme skips as normal: on DUT 1, logical 10 moves to 11 and the shift
  // carries on to later blocks.
  EXPECT_EQ(rig.Translate(10), (std::vector<std::uint32_t>{10, 11, 10, 10}));
  EXPECT_EQ(rig.Translate(11), (std::vector<std::uint32_t>{11, 12, 11, 11}));
}

TEST(RequiredGoodArea, AStopAnswerEndsTheScan) {
  for (std::uint32_t id : {0x58u, 0x5Eu}) {
    SCOPED_TRACE("scheme " + std::to_string(id));
    // The settings give 0x5E the same area, blocks 0 to 9, that 0x58 has built in, so block 3
    // breaks the rule for both.
    Rig rig(id, {{kStart, 0}, {kCount, 10}});
    rig.driver.Host().AnswerZeroAtReport(1);
    const auto r = rig.Scan({{1, {3}}, {2, {20}}});
    EXPECT_TRUE(RaisedFrom(r, 553, "unexpected number or position of bad blocks see eventlog",
                           "..\\stdnand.cpp"));
    // The scan must stop at the refused report and raise no second one.
    ASSERT_EQ(rig.driver.Host().Reports().size(), 1u);
    EXPECT_EQ(rig.driver.Host().Reports()[0].answer, 0);
  }
}

TEST(RequiredGoodArea, RgbSettingsAreRequired) {
  // With both settings absent, the start block is the one named, so it is looked up first.
  const struct {
    std::vector<Setting> settings;
    const char* message;
  } cases[] = {
      {{{kCount, 4}}, "Missed Special Feature 'Required good block area: Start block'"},
      {{{kStart, 0}}, "Missed Special Feature 'Required good block area: Number of blocks'"},
      {{}, "Missed Special Feature 'Required good block area: Start block'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Rig rig(0x5E, c.settings);
    EXPECT_TRUE(RaisedFrom(rig.setup, 553, c.message, "..\\BBMgr_Skip_RGB"));
  }
  // A start of 0 is a valid value and must not be taken for a missing setting.
  Rig rig(0x5E, {{kStart, 0}, {kCount, 4}});
  EXPECT_FALSE(rig.setup.exception);
  EXPECT_TRUE(rig.Traced("RequiredGood Block start=#0, Number of Required good block=#4\n"));
}

TEST(AreaSchemes, OnlyLargePageDevices) {
  auto small = bbmtest::DeviceParams(12);
  small.page_size = 512;
  small.spare_size = 16;
  const struct {
    std::uint32_t id;
    const char* file;
  } cases[] = {{0x58, "..\\BBMgr_Skip_Inventec"},
               {0x5E, "..\\BBMgr_Skip_RGB"},
               {0x6B, "..\\BBMgr_Skip_PRA"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The settings of all three schemes are supplied, so that a missing one can't be the reason
    // for the error.
    Rig rig(c.id, {{kStart, 0}, {kCount, 4}, {"Blocks of Private Area", 3}}, small);
    EXPECT_TRUE(
        RaisedFrom(rig.setup, 553, "Only Large page devices supportted by this BBM now", c.file));
  }
}

TEST(PrivateArea, CapsTheImageBlocks) {
  // The result is the smaller of image and private area: 12 and 3 give 3, 12 and 4016 give 12. A
  // value of 0 is accepted and leaves nothing to program. 4016 is the largest value allowed here,
  // as 4017 is refused further down.
  const struct {
    std::uint32_t img, value, prog;
  } cases[] = {{12, 3, 3}, {100, 33, 33}, {12, 4016, 12}, {5000, 4016, 4016}, {12, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " of " + std::to_string(c.img));
    Rig rig(0x6B, {{"Blocks of Private Area", c.value}}, bbmtest::DeviceParams(c.img));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    EXPECT_TRUE(rig.Traced("BBMgr_Skip_PRA::Initialize ()\n"));
    EXPECT_TRUE(rig.Traced("Blocks of Private Area=#" + std::to_string(c.value) + "\n"));
    EXPECT_EQ(rig.s()->NumBlocksProgGet(), c.prog);
    EXPECT_EQ(rig.s()->NumBlocksReadGet(), c.prog);
  }
}

TEST(PrivateArea, ProgramsOnlyThePrivateBlocks) {
  for (std::uint32_t img : {12u, 100u}) {
    // Both values are smaller than their image, so the cap is what decides the number of blocks.
    const std::uint32_t value = img == 12 ? 3 : 33;
    SCOPED_TRACE(std::to_string(value) + " of " + std::to_string(img));
    Rig rig(0x6B, {{"Blocks of Private Area", value}}, bbmtest::DeviceParams(img));
    rig.driver.SetImage(bbmtest::PatternImage(img));
    ASSERT_FALSE(rig.Scan({{2, {1}}}).exception);
    ASSERT_FALSE(rig.driver.Program().exception);
    for (int d = 0; d < 4; ++d)
      EXPECT_EQ(rig.driver.Expected(d).size(), value * nanddev::kPagesPerBlock);
    // With block 1 bad on DUT 2, the last private block moves up by one: for 3 blocks, logical 2
    // lands in physical 3. On DUT 0 nothing moves, so physical 3 is past the end and must hold no
    // image block.
    EXPECT_EQ(rig.driver.LogicalAt(2, value), value - 1);
    EXPECT_FALSE(rig.driver.LogicalAt(0, value));
  }
}

TEST(PrivateArea, ValueIsRequiredAndBounded) {
  // These errors come from set-up itself, so no scan is needed to see them.
  Rig missing(0x6B);
  EXPECT_TRUE(RaisedFrom(missing.setup, 553, "Missed Special Feature 'Blocks of Private Area'",
                         "..\\BBMgr_Skip_PRA"));
  Rig over(0x6B, {{"Blocks of Private Area", 4017}});
  EXPECT_TRUE(RaisedFrom(over.setup, 553, "the value of 'Blocks of Private Area' is over range!",
                         "..\\BBMgr_Skip_PRA"));
  // An allowance above the device leaves no private block.
  Rig none(0x6B, {{"Blocks of Private Area", 1}}, bbmtest::DeviceParams(12, 5000));
  EXPECT_TRUE(RaisedFrom(none.setup, 553, "the value of 'Blocks of Private Area' is over range!",
                         "..\\BBMgr_Skip_PRA"));
}

TEST(CheckImageEcc, LogicalBlock0StaysInPhysicalBlock0) {
  // Block 0 is bad on DUT 2 and block 5 on DUT 1, so the pinned block and an ordinary skip show up
  // side by side.
  Rig rig(0xFE);
  ASSERT_FALSE(rig.Scan({{2, {0}}, {1, {5}}}).exception);
  EXPECT_EQ(rig.Translate(0), (std::vector<std::uint32_t>{0, 0, 0, 0}));
  // The other blocks count the bad block 0 like any listed block.
  EXPECT_EQ(rig.Translate(1), (std::vector<std::uint32_t>{1, 1, 2, 1}));
  // DUT 1 is shifted by its bad block 5 and DUT 2 by its bad block 0. Both end up at 6.
  EXPECT_EQ(rig.Translate(5), (std::vector<std::uint32_t>{5, 6, 6, 5}));
  // No block-0 line and no report.
  EXPECT_FALSE(rig.Logged("Block 0 is bad on Skt2"));
  EXPECT_TRUE(rig.driver.Host().Reports().empty());
  // The erase has to follow the translation as well, which the next test checks block by block.
  EXPECT_TRUE(rig.s()->NeedBBMStyleErase());
}

TEST(CheckImageEcc, ErasesTheTranslatedBlocks) {
  Rig rig(0xFE);
  rig.driver.SetImage(bbmtest::PatternImage(12));
  ASSERT_FALSE(rig.Scan({{1, {5}}}).exception);
  ASSERT_FALSE(rig.driver.Erase().exception);
  // A whole-device erase would bypass the scheme and also clear blocks beyond the ones it uses.
  EXPECT_FALSE(rig.driver.ErasedWholeDevice());
  std::set<std::uint32_t> want0, want1;
  for (std::uint32_t b = 0; b < 12; ++b) want0.insert(b);
  // Twelve logical blocks with block 5 skipped: the bad block is not erased, and 12 makes up for
  // it.
  for (std::uint32_t b : {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}) want1.insert(b);
  EXPECT_EQ(rig.driver.Erased(0), want0);
  EXPECT_EQ(rig.driver.Erased(1), want1);
}

TEST(CheckImageEcc, OwnBadBlockChecks) {
  // The area settings are optional for this scheme, as the first case runs without them. Block 0
  // is exempt from the area rule even when the area starts there, while block 5 is not.
  const struct {
    const char* what;
    std::vector<Setting> settings;
    std::uint32_t bad_max;
    std::vector<std::uint32_t> bad;  // on DUT 0 (socket 4)
    const char* line;                // null: the socket passes
  } cases[] = {
      {"too many", {}, 2, {3, 4, 5}, "To many bad blocks on Skt4, need:4 blocks"},
      {"in the required-good area",
       {{kStart, 0}, {kCount, 10}},
       80,
       {5},
       "Bad block in Required good block area on Skt4"},
      {"block 0 in the area is not checked", {{kStart, 0}, {kCount, 10}}, 80, {0}, nullptr},
      {"after the area", {{kStart, 0}, {kCount, 10}}, 80, {10}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(0xFE, c.settings, bbmtest::DeviceParams(12, c.bad_max));
    ASSERT_FALSE(rig.Scan({{0, c.bad}}).exception);
    const auto& reports = rig.driver.Host().Reports();
    if (!c.line) {
      EXPECT_TRUE(reports.empty());
      continue;
    }
    EXPECT_TRUE(rig.Logged(c.line));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mask, 0x1);
    // Unlike the area schemes above, which report the address of the bad block and expect 0, this
    // one reports address 0 and expects 1.
    EXPECT_EQ(reports[0].address, 0u);
    EXPECT_EQ(reports[0].expected, 1);
  }
  // Two bad blocks against an allowance of one cause the report that the zero answer then turns
  // into an error.
  Rig stop(0xFE, {}, bbmtest::DeviceParams(12, 1));
  stop.driver.Host().AnswerZeroAtReport(1);
  EXPECT_TRUE(RaisedFrom(stop.Scan({{3, {3, 4}}}), 553,
                         "unexpected number or position of bad blocks see eventlog", ""));
}

}  // namespace

namespace {

TEST(EmpBlocks0And1, MustBeGood) {
  // Block 0 is tied to the MBBS line and block 1 to the IFBS line. A bad block 0 causes two
  // reports, the general one expecting 1 and then the scheme's own expecting 0, so the order
  // matters. These lines count DUTs from 1: index 2 is DUT3, but Skt2.
  const struct {
    const char* what;
    std::vector<std::uint32_t> bad;       // on DUT 2 (socket 2)
    std::vector<std::string> lines;       // in order, after the summary
    std::vector<std::uint16_t> expected;  // of each report, in order
  } cases[] = {
      {"IFBS", {1}, {" IFBS block of DUT3 is bad"}, {0}},
      {"MBBS", {0}, {"Block 0 is bad on Skt2", " MBBS block of DUT3 is bad"}, {1, 0}},
      {"both",
       {0, 1},
       {"Block 0 is bad on Skt2", " MBBS block of DUT3 is bad", " IFBS block of DUT3 is bad"},
       {1, 0, 0}},
      {"block 2", {2}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(0x92);
    ASSERT_FALSE(rig.Scan({{2, c.bad}}).exception);
    const auto& log = rig.driver.Host().EventLog();
    // Skt1 has the last summary line, so what follows in the log comes from the checks. Comparing
    // the whole remainder also catches extra lines.
    auto summary = std::find(log.begin(), log.end(), "Skt1 bad blocks= < 0>");
    ASSERT_NE(summary, log.end());
    EXPECT_EQ(std::vector<std::string>(summary + 1, log.end()), c.lines);
    const auto& reports = rig.driver.Host().Reports();
    // Fatal, since the loop indexes both lists by the same position.
    ASSERT_EQ(reports.size(), c.expected.size());
    for (std::size_t i = 0; i < reports.size(); ++i) {
      EXPECT_EQ(reports[i].mask, 0x4);
      EXPECT_EQ(reports[i].address, 0u);
      EXPECT_EQ(reports[i].expected, c.expected[i]);
    }
    EXPECT_EQ(rig.driver.Host().FailedMask(), c.lines.empty() ? 0 : 0x4);
  }
  Rig stop(0x92);
  // Block 1 alone causes a single report, and a zero answer to it ends the scan.
  stop.driver.Host().AnswerZeroAtReport(1);
  EXPECT_TRUE(RaisedFrom(stop.Scan({{2, {1}}}), 553,
                         "unexpected number or position of bad blocks see eventlog", ""));
}

}  // namespace
