// Techsonic Mode4 and Mode5: the table block, its page, the block offset and
// the checks on the table's size and the layout's good blocks.
#include <gtest/gtest.h>

#include "TableRef.h"
#include "bbm/skip/BBMgr_TableBlockSkip.h"
#include "include/DeviceGeometry.h"

namespace {

using namespace tblref;
using bbmtest::DeviceParams;
using bbmtest::PatternImage;
using bbmtest::PatternPage;

struct Mode {
  std::uint32_t id;
  bool mode5;
  const char* file;
};
const Mode kModes[] = {{0x35, false, "..\\BBMgr_MODE4"}, {0x48, true, "..\\BBMgr_MODE5"}};

// The table page as the format describes it, field by field.
Bytes ModeTable(bool mode5, const std::vector<std::uint32_t>& list) {
  Bytes p(kPage, 0xFF);
  const Bytes name = Text(mode5 ? "NAND002GMODE5" : "NAND128MMODE4");
  std::copy(name.begin(), name.end(), p.begin());
  p[13] = 0x00;
  const std::uint32_t count = static_cast<std::uint32_t>(list.size()) + 1;
  std::size_t at;
  if (mode5) {
    Le16(p, 16, count);
    p[18] = p[19] = 0x00;
    at = 20;
  } else {
    p[16] = count & 0xFF;
    p[17] = p[18] = 0x00;
    at = 19;
  }
  for (std::uint32_t b : list) {
    Le16(p, at, b);
    at += 2;
  }
  return p;
}

class ModeTest : public ::testing::TestWithParam<Mode> {};

TEST_P(ModeTest, TableBlockHoldsEachSocketsListAndTheImageFollows) {
  const Mode m = GetParam();
  Rig rig(m.id, DeviceParams(nanddev::kBlocks));
  rig.driver.SetImage(PatternImage(4));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  ASSERT_FALSE(rig.Scan({{2, {1, 7}}}).exception);
  const auto prog = rig.driver.Program();
  ASSERT_FALSE(prog.exception) << prog.error.message;

  // Literal bytes of the socket with blocks 1 and 7.
  const Bytes* t = rig.At(2, 0, 0);
  ASSERT_NE(t, nullptr);
  if (m.mode5) {
    EXPECT_EQ(Bytes(t->begin(), t->begin() + 24),
              (Bytes{'N', 'A', 'N', 'D', '0', '0', '2', 'G', 'M', 'O', 'D', 'E', '5', 0, 0xFF,
                     0xFF, 3, 0, 0, 0, 1, 0, 7, 0}));
  } else {
    EXPECT_EQ(Bytes(t->begin(), t->begin() + 23),
              (Bytes{'N', 'A', 'N', 'D', '1', '2', '8', 'M', 'M', 'O', 'D', 'E', '4', 0, 0xFF,
                     0xFF, 3, 0, 0, 1, 0, 7, 0}));
  }
  for (int d = 0; d < 4; ++d) {
    const std::vector<std::uint32_t> list = d == 2 ? std::vector<std::uint32_t>{1, 7}
                                                   : std::vector<std::uint32_t>{};
    const Bytes want = ModeTable(m.mode5, list);
    for (std::uint32_t page = 0; page < nanddev::kPagesPerBlock; ++page) {
      const Bytes* got = rig.At(d, 0, page);
      ASSERT_NE(got, nullptr) << "DUT " << d << " page " << page;
      ASSERT_TRUE(SameBytes(*got, want)) << "DUT " << d << " page " << page;
    }
    const std::uint32_t first = d == 2 ? 2 : 1;
    for (std::uint32_t b = 0; b < 4; ++b) {
      for (std::uint32_t page : {0u, 63u}) {
        const Bytes* got = rig.At(d, first + b, page);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(*got, PatternPage(b, page)) << "DUT " << d << " image block " << b;
      }
    }
  }
  // The table block is the job's logical 4016.
  EXPECT_TRUE(rig.host().Selected(1, 4016));
  EXPECT_TRUE(rig.host().Selected(0, 4016));
}

TEST_P(ModeTest, TranslationWithAndWithoutOffset) {
  const Mode m = GetParam();
  {
    Rig rig(m.id, DeviceParams(10));
    ASSERT_FALSE(rig.setup.exception);
    ASSERT_FALSE(rig.Scan({}).exception);
    EXPECT_EQ(rig.s()->NumBlocksProgGet(), 11u);
    EXPECT_EQ(rig.s()->NumBlocksReadGet(), 10u);
    EXPECT_EQ(rig.Translate(10), (std::vector<std::uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(rig.Translate(0), (std::vector<std::uint32_t>{1, 1, 1, 1}));
    EXPECT_EQ(rig.Translate(9), (std::vector<std::uint32_t>{10, 10, 10, 10}));
    // Both classes select the table block.
    EXPECT_TRUE(rig.host().Selected(1, 10));
    EXPECT_TRUE(rig.host().Selected(0, 10));
  }
  {
    Rig rig(m.id, DeviceParams(10), {{"device blocks offset", 3}});
    ASSERT_FALSE(rig.setup.exception);
    ASSERT_FALSE(rig.Scan({{1, {2}}}).exception);
    EXPECT_EQ(rig.s()->NumBlocksProgGet(), 10u);
    EXPECT_EQ(rig.Translate(0), (std::vector<std::uint32_t>{4, 5, 4, 4}));
  }
}

TEST_P(ModeTest, OffsetWritesNoTable) {
  const Mode m = GetParam();
  Rig rig(m.id, DeviceParams(nanddev::kBlocks), {{"device blocks offset", 3}});
  rig.driver.SetImage(PatternImage(4));
  ASSERT_FALSE(rig.setup.exception);
  ASSERT_FALSE(rig.Scan({{2, {1}}}).exception);
  ASSERT_FALSE(rig.driver.Program().exception);
  for (int d = 0; d < 4; ++d) {
    for (std::uint32_t b = 0; b < 4; ++b) EXPECT_EQ(rig.At(d, b, 0), nullptr);
    const std::uint32_t first = d == 2 ? 5 : 4;
    const Bytes* got = rig.At(d, first, 0);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(*got, PatternPage(0, 0));
  }
}

TEST_P(ModeTest, OffsetLeavingNoRoomIsRefused) {
  const Mode m = GetParam();
  // 4096 blocks less the allowance of 80 leave 4016: offset 4016 has no room.
  Rig over(m.id, DeviceParams(nanddev::kBlocks), {{"device blocks offset", 4016}});
  EXPECT_TRUE(RaisedWith(over.setup, 553, "the value of 'device blocks offset' is over range!",
                         m.file));
  Rig wrap(m.id, DeviceParams(nanddev::kBlocks), {{"device blocks offset", 0xFFFFFFFFu}});
  EXPECT_TRUE(RaisedWith(wrap.setup, 553, "the value of 'device blocks offset' is over range!",
                         m.file));
  Rig last(m.id, DeviceParams(nanddev::kBlocks), {{"device blocks offset", 4015}});
  EXPECT_FALSE(last.setup.exception);
  EXPECT_EQ(last.s()->NumBlocksProgGet(), 1u);
}

TEST_P(ModeTest, SocketWithoutGoodBlocksForTheLayoutFailsAlone) {
  const Mode m = GetParam();
  Rig rig(m.id, DeviceParams(nanddev::kBlocks));
  rig.driver.SetImage(PatternImage(4));
  ASSERT_FALSE(rig.setup.exception);
  // 80 listed leave 4016 good blocks; the image's 4016 and the table need 4017.
  const auto scan = rig.Scan({{2, Range(100, 80)}, {1, Range(100, 79)}});
  ASSERT_FALSE(scan.exception) << scan.error.message;
  EXPECT_TRUE(rig.Logged("Not enough good blocks for the layout on Skt2"));
  EXPECT_EQ(rig.host().FailedMask(), 0x04);
  const auto t = rig.Translate(4015);
  EXPECT_EQ(t[2], 0xFFFFFFFFu);
  EXPECT_EQ(t[1], 4095u);
  const auto prog = rig.driver.Program();
  EXPECT_FALSE(prog.exception) << prog.error.message;
  EXPECT_TRUE(rig.driver.Expected(2).empty());
  EXPECT_NE(rig.At(1, 0, 0), nullptr);
}

TEST_P(ModeTest, NoAllowanceKeepsTheLayoutInsideTheDevice) {
  const Mode m = GetParam();
  // Without an allowance the image leaves the table's block free: 4095 image
  // blocks and the table, never a block 4096.
  Rig rig(m.id, DeviceParams(nanddev::kBlocks, 0));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  EXPECT_EQ(rig.s()->NumBlocksProgGet(), 4096u);
  EXPECT_EQ(rig.s()->NumBlocksReadGet(), 4095u);
  EXPECT_TRUE(rig.host().Selected(1, 4095));
  EXPECT_TRUE(rig.host().Selected(0, 4095));
  ASSERT_FALSE(rig.Scan({}).exception);
  EXPECT_EQ(rig.host().FailedMask(), 0);
  EXPECT_EQ(rig.Translate(4095), (std::vector<std::uint32_t>{0, 0, 0, 0}));
  EXPECT_EQ(rig.Translate(4094), (std::vector<std::uint32_t>{4095, 4095, 4095, 4095}));
  // With an offset: the offset's blocks, the one above and the image.
  Rig offset(m.id, DeviceParams(nanddev::kBlocks, 0), {{"device blocks offset", 4094}});
  ASSERT_FALSE(offset.setup.exception) << offset.setup.error.message;
  EXPECT_EQ(offset.s()->NumBlocksProgGet(), 1u);
  ASSERT_FALSE(offset.Scan({}).exception);
  EXPECT_EQ(offset.Translate(0), (std::vector<std::uint32_t>{4095, 4095, 4095, 4095}));
  Rig over(m.id, DeviceParams(nanddev::kBlocks, 0), {{"device blocks offset", 4095}});
  EXPECT_TRUE(RaisedWith(over.setup, 553, "the value of 'device blocks offset' is over range!", m.file));
}

INSTANTIATE_TEST_SUITE_P(Both, ModeTest, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return info.param.mode5 ? "Mode5" : "Mode4"; });

// The table's size limits: the count field and the page.
struct Capacity {
  std::uint32_t id;
  bool mode5;
  std::uint32_t listed;
  bool fits;
};

class ModeCapacityTest : public ::testing::TestWithParam<Capacity> {};

TEST_P(ModeCapacityTest, TableFitsOrTheSocketFails) {
  const Capacity c = GetParam();
  Rig rig(c.id, DeviceParams(10, 1100));
  ASSERT_FALSE(rig.setup.exception);
  ASSERT_FALSE(rig.Scan({{2, Range(100, c.listed)}}).exception);
  auto* s = dynamic_cast<BBMgr_TableBlockSkip*>(rig.s());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(rig.Logged("Bad block table does not fit on Skt2"), !c.fits);
  EXPECT_EQ(rig.host().FailedMask(), c.fits ? 0 : 0x04);
  if (!c.fits) return;
  const std::uint8_t* page = s->TablePage(2);
  EXPECT_TRUE(SameBytes(Bytes(page, page + kPage), ModeTable(c.mode5, Range(100, c.listed))));
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ModeCapacityTest,
    ::testing::Values(Capacity{0x35, false, 254, true}, Capacity{0x35, false, 255, false},
                      Capacity{0x35, false, 300, false}, Capacity{0x48, true, 300, true},
                      Capacity{0x48, true, 1046, true}, Capacity{0x48, true, 1047, false}),
    [](const auto& info) {
      return std::string(info.param.mode5 ? "Mode5_" : "Mode4_") +
             std::to_string(info.param.listed);
    });

TEST(ModeTable, ThreeHundredBlocksInMode5CountTwoBytes) {
  Rig rig(0x48, DeviceParams(10, 400));
  ASSERT_FALSE(rig.Scan({{2, Range(100, 300)}}).exception);
  const std::uint8_t* page = dynamic_cast<BBMgr_TableBlockSkip*>(rig.s())->TablePage(2);
  EXPECT_EQ(page[16], 0x2D);
  EXPECT_EQ(page[17], 0x01);
  EXPECT_EQ(page[20], 100);
  EXPECT_EQ(page[21], 0);
}

TEST(ModeTable, StopAnswerEndsTheScan) {
  Rig rig(0x48, DeviceParams(10, 1100));
  rig.host().AnswerZeroAtReport(1);
  const auto scan = rig.Scan({{2, Range(100, 1047)}});
  // The driver raises as the device algorithm does when the scheme asks to stop.
  EXPECT_TRUE(scan.exception);
  EXPECT_TRUE(rig.Logged("Bad block table does not fit on Skt2"));
}

TEST(ModeTable, AllocationFailureIsReported) {
  Rig rig(0x35, DeviceParams(10), {}, [](sim::SimHost& h) { h.FailNthAllocation(2); });
  EXPECT_TRUE(RaisedWith(rig.setup, 553, "No enough memory for the table pages", "..\\BBMgr_MODE4"));
  EXPECT_EQ(rig.host().LiveAllocations(), 0u);
}

}  // namespace
