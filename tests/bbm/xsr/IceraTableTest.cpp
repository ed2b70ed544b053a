// The Icera schemes' bad-block tables read back at power-up: the bitmap
// pages of every header copy through the scan's table style, their codes
// checked, merged and handed over only when every copy was accepted.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "IceraRef.h"

namespace {

using namespace icera_ref;
using tblref::RaisedWith;
using tblref::Rig;

using PagesOf = std::array<Bytes, 4>;  // one table page per DUT

class IceraTable : public ::testing::TestWithParam<Scheme> {};
INSTANTIATE_TEST_SUITE_P(Both, IceraTable, ::testing::Values(kIcera, kIcera4bit),
                         [](const auto& info) { return std::string(info.param.name); });

const std::vector<std::pair<std::string, std::uint32_t>> kDetect = {{"bad block detection", 1}};

Bytes Table(const std::vector<std::uint32_t>& bad, const Geometry& g, bool bch) {
  return WithCode(BitmapPage(bad, g), g, bch);
}

// BB_TableAnalyzeResult on pages handed over as the device algorithm does.
int Analyze(Rig& rig, int i, const PagesOf& pages, bool wide = false) {
  std::array<std::vector<std::uint16_t>, 4> words;
  std::uint16_t* bufs[4];
  for (int d = 0; d < 4; ++d) {
    words[d] = BusWords(pages[d], wide);
    bufs[d] = words[d].data();
  }
  int result = -1;
  const auto r = rig.host().Call(DEV_OP_NONE, [&] {
    result = rig.s()->BB_TableAnalyzeResult(i, bufs);
    return 0;
  });
  EXPECT_FALSE(r.exception) << r.error.message;
  return result;
}

bool GetInfo(Rig& rig, std::vector<std::uint8_t>& info) {
  info.assign(rig.s()->m_dev_blocks, 0);
  return rig.s()->BB_GetBadBlockInfo(info.data());
}

TEST_P(IceraTable, BitmapsWrittenByAJobAreReadBackAsTheBadBlocks) {
  const Scheme& scheme = GetParam();
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "16-bit bus" : "8-bit bus");
    const Geometry g{2048, 64, wide, 4096};
    std::map<std::pair<int, std::uint32_t>, Bytes> written;
    {
      Rig job(scheme.id, Params(g), {}, WithImage(4));
      ASSERT_FALSE(job.setup.exception) << job.setup.error.message;
      ASSERT_FALSE(job.Scan({{1, {5}}, {2, {17, 100}}}).exception);
      ASSERT_FALSE(job.driver.Program().exception);
      for (int d = 0; d < 4; ++d) {
        for (std::uint32_t k = 0; k < 4; ++k) {
          ASSERT_NE(job.At(d, k, 1), nullptr);
          written[{d, k}] = *job.At(d, k, 1);
        }
      }
    }
    Rig rig(scheme.id, Params(g), kDetect);
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    EXPECT_EQ(rig.driver.QueriedStyle(), BBMARK_TABLE);
    for (const auto& [where, page] : written) rig.driver.SetDevicePage(where.first, where.second, 1, page);
    // The factory marks are not looked at when the tables are accepted.
    ASSERT_FALSE(rig.Scan({{0, {33}}}).exception);
    EXPECT_EQ(Layout(rig)->m_dwTableIdx, 3);
    const auto& info = rig.driver.BadBlockInfo();
    for (std::uint32_t b = 0; b < 4096; ++b) {
      const std::uint8_t want = b == 5 ? 0x2 : (b == 17 || b == 100) ? 0x4 : 0;
      ASSERT_EQ(info[b], want) << "block " << b;
    }
    EXPECT_TRUE(rig.Logged("Skt3 bad blocks= < 1> 5,"));
    EXPECT_TRUE(rig.Logged("Skt2 bad blocks= < 2> 17, 100,"));
    EXPECT_FALSE(rig.Logged("BB_TableAnalyzeResult ECC mismatch!"));
  }
}

TEST_P(IceraTable, BlankDeviceFailsTheFirstCopyAndTheFactoryMarksDecide) {
  Rig rig(GetParam().id, bbmtest::DeviceParams(4096), kDetect);
  ASSERT_FALSE(rig.setup.exception);
  ASSERT_FALSE(rig.Scan({{1, {5}}}).exception);
  EXPECT_EQ(rig.LoggedCount("BB_TableAnalyzeResult ECC mismatch!"), 1u);
  EXPECT_EQ(Layout(rig)->m_dwTableIdx, -1);
  EXPECT_EQ(rig.driver.BadBlockInfo()[5], 0x2);
  EXPECT_TRUE(rig.Logged("Skt3 bad blocks= < 1> 5,"));
}

TEST_P(IceraTable, CopiesAreMergedAndOnlyTheLastCopyCompletesTheTable) {
  const Scheme& scheme = GetParam();
  const Geometry g;
  Rig rig(scheme.id, bbmtest::DeviceParams(4096));
  ASSERT_FALSE(rig.setup.exception);
  BBMgr_IceraLayout* s = Layout(rig);
  int block = -1, page = -1;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(s->BB_TableQueryPage(i, block, page));
    EXPECT_EQ(block, i);
    EXPECT_EQ(page, 1);
  }
  EXPECT_FALSE(s->BB_TableQueryPage(4, block, page));
  EXPECT_FALSE(s->BB_TableQueryPage(-1, block, page));

  EXPECT_EQ(s->BB_InitialHandleBBMark(), 1);
  std::vector<std::uint8_t> info;
  EXPECT_FALSE(GetInfo(rig, info));
  const Bytes none = Table({}, g, scheme.bch);
  // Copy 0 lists block 5 on DUT 0, copy 1 block 9 on DUT 0 and block 4000
  // on DUT 3: bits are only added.
  EXPECT_EQ(Analyze(rig, 0, {Table({5}, g, scheme.bch), none, none, none}), 1);
  EXPECT_EQ(Analyze(rig, 1, {Table({9}, g, scheme.bch), none, none, Table({4000}, g, scheme.bch)}), 1);
  EXPECT_EQ(Analyze(rig, 2, {none, none, none, none}), 1);
  EXPECT_EQ(s->m_dwTableIdx, 2);
  EXPECT_FALSE(GetInfo(rig, info));
  EXPECT_EQ(Analyze(rig, 3, {none, none, none, none}), 1);
  ASSERT_TRUE(GetInfo(rig, info));
  for (std::uint32_t b = 0; b < 4096; ++b) {
    const std::uint8_t want = (b == 5 || b == 9) ? 0x1 : b == 4000 ? 0x8 : 0;
    ASSERT_EQ(info[b], want) << "block " << b;
  }
  EXPECT_EQ(Analyze(rig, 4, {none, none, none, none}), 0);
  EXPECT_FALSE(s->BB_GetBadBlockInfo(nullptr));
  // A new scan starts over.
  EXPECT_EQ(s->BB_InitialHandleBBMark(), 1);
  EXPECT_FALSE(GetInfo(rig, info));
  EXPECT_EQ(s->m_BadBlockInfo_p[5], 0);
}

TEST_P(IceraTable, DamagedCopyEndsTheTableWithTheMismatchLine) {
  const Scheme& scheme = GetParam();
  const Geometry g;
  const Bytes good = Table({7}, g, scheme.bch);
  struct Damage {
    const char* what;
    std::size_t byte;
    std::uint8_t value;
  };
  const Damage damages[] = {{"one main byte", 300, 0x10}, {"an erased page", 0, 0}, {"a code byte", 2056, 0}};
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.what);
    Rig rig(scheme.id, bbmtest::DeviceParams(4096), kDetect);
    ASSERT_FALSE(rig.setup.exception);
    Bytes bad = good;
    if (std::string(damage.what) == "an erased page") {
      bad.assign(g.PageBytes(), 0xFF);
    } else {
      bad[damage.byte] ^= damage.value ? damage.value : 0x01;
    }
    for (int d = 0; d < 4; ++d) {
      for (std::uint32_t k = 0; k < 4; ++k) rig.driver.SetDevicePage(d, k, 1, d == 1 && k == 2 ? bad : good);
    }
    ASSERT_FALSE(rig.Scan({{2, {11}}}).exception);
    EXPECT_EQ(rig.LoggedCount("BB_TableAnalyzeResult ECC mismatch!"), 1u);
    EXPECT_EQ(Layout(rig)->m_dwTableIdx, 1);
    // The table is not taken: the factory marks are.
    const auto& info = rig.driver.BadBlockInfo();
    EXPECT_EQ(info[7], 0);
    EXPECT_EQ(info[11], 0x4);
  }
}

TEST_P(IceraTable, SocketsOutOfTheJobAreNotRead) {
  const Scheme& scheme = GetParam();
  const Geometry g;
  Rig rig(scheme.id, bbmtest::DeviceParams(4096), kDetect, [](sim::SimHost& h) { h.SetSocketsInJob(0x7); });
  ASSERT_FALSE(rig.setup.exception);
  for (int d = 0; d < 3; ++d) {
    for (std::uint32_t k = 0; k < 4; ++k) rig.driver.SetDevicePage(d, k, 1, Table({static_cast<std::uint32_t>(20 + d)}, g, scheme.bch));
  }
  // DUT 3's devices are blank: their pages would fail the test.
  ASSERT_FALSE(rig.Scan({}).exception);
  EXPECT_FALSE(rig.Logged("BB_TableAnalyzeResult ECC mismatch!"));
  EXPECT_EQ(Layout(rig)->m_dwTableIdx, 3);
  const auto& info = rig.driver.BadBlockInfo();
  EXPECT_EQ(info[20], 0x1);
  EXPECT_EQ(info[21], 0x2);
  EXPECT_EQ(info[22], 0x4);
}

TEST_P(IceraTable, MergeMarksOnlyBlocksOfTheDevice) {
  const Scheme& scheme = GetParam();
  // 4093 blocks: the last bitmap byte has three bits past the device.
  const Geometry g{2048, 64, false, 4093};
  auto p = Params(g, 4093);
  p.blk_bad_max = 20;
  Rig rig(scheme.id, p);
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  Bytes all = BitmapPage({}, g);
  std::fill(all.begin(), all.begin() + 2048, 0xFF);
  all = WithCode(all, g, scheme.bch);
  rig.s()->BB_InitialHandleBBMark();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Analyze(rig, i, {all, all, all, all}), 1);
  std::vector<std::uint8_t> info;
  ASSERT_TRUE(GetInfo(rig, info));
  EXPECT_EQ(info.size(), 4093u);
  EXPECT_EQ(info[0], 0xF);
  EXPECT_EQ(info[4092], 0xF);
}

TEST(Icera4bitTable, OnlyTheParityDecidesAndTheScratchBufferIsGivenBack) {
  // 128 spare bytes: bytes 2112 on lie past the last chunk.
  const Geometry g{2048, 128, false, 4096};
  Rig rig(0xF0, Params(g));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  BBMgr_IceraLayout* s = Layout(rig);
  s->BB_InitialHandleBBMark();
  const Bytes good = Table({3}, g, true);
  // A spare byte that no chunk covers is kept as read; one that the last
  // chunk covers changes that chunk's parity.
  Bytes marked = good;
  marked[2048 + 100] = 0x12;
  Bytes covered = good;
  covered[2048] = 0x00;
  const std::size_t live = rig.host().LiveAllocations();
  EXPECT_EQ(Analyze(rig, 0, {good, covered, good, good}), 0);
  EXPECT_EQ(rig.host().LiveAllocations(), live);
  EXPECT_EQ(Analyze(rig, 0, {good, marked, good, good}), 1);
  EXPECT_EQ(rig.host().LiveAllocations(), live);
  EXPECT_EQ(s->m_dwTableIdx, 0);
  // One socket's parity wrong: the call fails and the index stays.
  Bytes wrong = good;
  wrong[2048 + 16 + 9] ^= 0x40;
  EXPECT_EQ(Analyze(rig, 1, {good, good, wrong, good}), 0);
  EXPECT_EQ(rig.host().LiveAllocations(), live);
  EXPECT_EQ(s->m_dwTableIdx, 0);
  EXPECT_TRUE(rig.Logged("BB_TableAnalyzeResult ECC mismatch!"));
  // An erased page: the upper 12 bits of each second parity word are 0.
  const Bytes erased(g.PageBytes(), 0xFF);
  EXPECT_EQ(Analyze(rig, 1, {erased, good, good, good}), 0);
  EXPECT_EQ(rig.host().LiveAllocations(), live);
  EXPECT_EQ(Analyze(rig, 1, {good, good, good, good}), 1);
  EXPECT_EQ(s->m_dwTableIdx, 1);
  EXPECT_EQ(s->m_BadBlockInfo_p[3], 0xF);

  // No memory for the scratch buffer.
  rig.host().FailNthAllocation(1);
  std::array<std::vector<std::uint16_t>, 4> words;
  std::uint16_t* bufs[4];
  for (int d = 0; d < 4; ++d) {
    words[d] = BusWords(good, false);
    bufs[d] = words[d].data();
  }
  const auto r = rig.host().Call(DEV_OP_NONE, [&] { return s->BB_TableAnalyzeResult(2, bufs); });
  EXPECT_TRUE(RaisedWith(r, 553, "No enough memory for the table pages", "..\\BBMgr_ICERA_4bitECC.cpp"));
  EXPECT_EQ(rig.host().LiveAllocations(), live);
}

TEST(Icera4bitTable, ScanWithoutMemoryForTheScratchBufferEndsTheJob) {
  Rig rig(0xF0, bbmtest::DeviceParams(4096), kDetect);
  ASSERT_FALSE(rig.setup.exception);
  rig.host().FailNthAllocation(1);
  const auto r = rig.Scan({});
  EXPECT_TRUE(RaisedWith(r, 553, "No enough memory for the table pages", "..\\BBMgr_ICERA_4bitECC.cpp"));
}

}  // namespace
