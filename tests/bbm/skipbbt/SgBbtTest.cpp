// Skip_SG_BBT: the two table copies in each socket's two highest good
// blocks, their pages and codes, the unmapped blocks between the image's
// range and the tables, and the set-up checks.
#include <gtest/gtest.h>

#include "TableRef.h"
#include "bbm/skip/BBMgr_SG_BBT.h"
#include "include/DeviceGeometry.h"

namespace {

using namespace tblref;
using bbmtest::DeviceParams;
using bbmtest::PatternImage;
using bbmtest::PatternPage;

void SetCodes(Bytes& p) {
  for (int m = 0; m < 8; ++m) Le16(p, 2048 + 2 * m, Ecc1Chunk(p.data() + 256 * m));
}

Bytes Header(std::uint32_t copy, std::uint32_t count) {
  Bytes p(kPage, 0xFF);
  std::fill(p.begin(), p.begin() + 31, 0x00);
  p[0] = 'B', p[1] = 'B', p[2] = 'T', p[3] = 0;
  Le32(p, 8, copy);
  p[12] = 0x00, p[13] = 0x02, p[14] = 0x00, p[15] = 0x00;
  Le32(p, 16, count);
  SetCodes(p);
  return p;
}

Bytes States(const std::vector<std::uint32_t>& bad) {
  Bytes p(kPage, 0xFF);
  for (std::uint32_t b : bad) p[b / 4] &= static_cast<std::uint8_t>(~(3u << (2 * (b % 4))));
  SetCodes(p);
  return p;
}

TEST(SgBbt, CopiesGoToTheTwoHighestGoodBlocks) {
  Rig rig(0xE3, DeviceParams(nanddev::kBlocks));
  rig.driver.SetImage(PatternImage(4));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  EXPECT_EQ(rig.driver.MarkOffset(), 48u);
  ASSERT_FALSE(rig.Scan({{3, {4095}}, {2, {1, 4094}}}).exception);
  const auto prog = rig.driver.Program();
  ASSERT_FALSE(prog.exception) << prog.error.message;

  const Bytes* h = rig.At(3, 4094, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Bytes(h->begin(), h->begin() + 20),
            (Bytes{'B', 'B', 'T', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 1, 0, 0, 0}));
  const Bytes* st = rig.At(3, 4094, 1);
  ASSERT_NE(st, nullptr);
  EXPECT_EQ((*st)[1023], 0x3F);  // block 4095's two bits 00
  EXPECT_EQ((*st)[0], 0xFF);

  struct Want {
    int dut;
    std::uint32_t bbt0, bbt1;
    std::vector<std::uint32_t> bad;
  };
  const Want wants[] = {{0, 4095, 4094, {}},
                        {1, 4095, 4094, {}},
                        {2, 4095, 4093, {1, 4094}},
                        {3, 4094, 4093, {4095}}};
  for (const auto& w : wants) {
    SCOPED_TRACE("DUT " + std::to_string(w.dut));
    const auto count = static_cast<std::uint32_t>(w.bad.size());
    for (const auto& [block, copy] : {std::pair{w.bbt0, 0u}, std::pair{w.bbt1, 1u}}) {
      const Bytes* head = rig.At(w.dut, block, 0);
      const Bytes* states = rig.At(w.dut, block, 1);
      ASSERT_NE(head, nullptr);
      ASSERT_NE(states, nullptr);
      EXPECT_TRUE(SameBytes(*head, Header(copy, count)));
      EXPECT_TRUE(SameBytes(*states, States(w.bad)));
      // The rest of a table block is the image's (erased here).
      ASSERT_NE(rig.At(w.dut, block, 2), nullptr);
      EXPECT_EQ(*rig.At(w.dut, block, 2), Bytes(kPage, 0xFF));
    }
    // Image block 1 skips DUT 2's bad block 1.
    const std::uint32_t second = w.dut == 2 ? 2 : 1;
    ASSERT_NE(rig.At(w.dut, second, 0), nullptr);
    EXPECT_EQ(*rig.At(w.dut, second, 0), PatternPage(1, 0));
  }
  // The blocks between the image's range and the tables are left out.
  for (std::uint32_t l : {4016u, 4050u, 4093u}) {
    EXPECT_FALSE(rig.host().Selected(1, l)) << l;
    EXPECT_EQ(rig.Translate(l), (std::vector<std::uint32_t>(4, 0xFFFFFFFFu))) << l;
  }
  EXPECT_TRUE(rig.host().Selected(1, 4094));
  EXPECT_TRUE(rig.host().Selected(1, 4095));
  EXPECT_EQ(rig.Translate(4015), (std::vector<std::uint32_t>{4015, 4015, 4016, 4015}));
  EXPECT_EQ(rig.Translate(4095), (std::vector<std::uint32_t>{4095, 4095, 4095, 4094}));
}

TEST(SgBbt, SetUpChecks) {
  Rig space(0xE3, DeviceParams(nanddev::kBlocks), {},
            [](sim::SimHost& h) { h.SetWorkSpaceSize(33791); });
  EXPECT_TRUE(RaisedWith(space.setup, 545, "Work Space not large enough, check Database !!!",
                         "..\\BBMgr_SG_BBT"));
  Rig enough(0xE3, DeviceParams(nanddev::kBlocks), {},
             [](sim::SimHost& h) { h.SetWorkSpaceSize(33792); });
  EXPECT_FALSE(enough.setup.exception);
  auto small = DeviceParams(nanddev::kBlocks);
  small.page_size = 512;
  small.spare_size = 16;
  Rig geometry(0xE3, small);
  EXPECT_TRUE(RaisedWith(geometry.setup, 553, "Not supported NAND GEOMETRY ", "..\\BBMgr_SG_BBT"));
  Rig memory(0xE3, DeviceParams(nanddev::kBlocks), {},
             [](sim::SimHost& h) { h.FailNthAllocation(3); });
  EXPECT_TRUE(RaisedWith(memory.setup, 553, "No enough memory for the table pages",
                         "..\\BBMgr_SG_BBT"));
  EXPECT_EQ(memory.host().LiveAllocations(), 0u);
}

TEST(SgBbt, SocketWhoseImageWouldReachTheTablesFailsAlone) {
  Rig rig(0xE3, DeviceParams(nanddev::kBlocks));
  ASSERT_FALSE(rig.setup.exception);
  // 79 listed leave 4017 good blocks: 4016 image blocks and two copies do not fit.
  ASSERT_FALSE(rig.Scan({{0, Range(10, 79)}, {1, Range(10, 78)}}).exception);
  EXPECT_TRUE(rig.Logged("Not enough good blocks for the layout on Skt4"));
  EXPECT_EQ(rig.host().FailedMask(), 0x01);
  const auto t = rig.Translate(4015);
  EXPECT_EQ(t[0], 0xFFFFFFFFu);
  EXPECT_EQ(t[1], 4093u);
  EXPECT_EQ(rig.Translate(4095)[1], 4095u);
  EXPECT_EQ(rig.Translate(4094)[1], 4094u);
  // The job goes on for the others; the failed socket gets nothing.
  const auto prog = rig.driver.Program();
  EXPECT_FALSE(prog.exception) << prog.error.message;
  EXPECT_TRUE(rig.driver.Expected(0).empty());
  EXPECT_NE(rig.At(1, 4095, 0), nullptr);
}

TEST(SgBbt, SmallAllowanceKeepsTheImageBelowTheTables) {
  // Allowances of 0 and 1 would give the image logical 4094 and 4095, the
  // tables' own: the image stops at 4093 and a perfect device still fits.
  for (std::uint32_t allowed : {0u, 1u}) {
    SCOPED_TRACE(allowed);
    Rig rig(0xE3, DeviceParams(nanddev::kBlocks, allowed));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    ASSERT_FALSE(rig.Scan({}).exception);
    EXPECT_EQ(rig.host().FailedMask(), 0);
    EXPECT_EQ(rig.Translate(4093), (std::vector<std::uint32_t>{4093, 4093, 4093, 4093}));
    EXPECT_EQ(rig.Translate(4094), (std::vector<std::uint32_t>{4094, 4094, 4094, 4094}));
    EXPECT_EQ(rig.Translate(4095), (std::vector<std::uint32_t>{4095, 4095, 4095, 4095}));
  }
  // One bad block with an allowance of 1: the image and the copies need one
  // good block more than the socket has.
  Rig rig(0xE3, DeviceParams(nanddev::kBlocks, 1));
  ASSERT_FALSE(rig.Scan({{1, {7}}}).exception);
  EXPECT_TRUE(rig.Logged("Not enough good blocks for the layout on Skt3"));
  EXPECT_EQ(rig.host().FailedMask(), 0x02);
}

}  // namespace
