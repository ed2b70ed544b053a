// The maps of the i.MX partition schemes on the scheme driver: the data of
// each partition in its good blocks, the table partition mapped down from
// its End, the sockets that run short, and the host's stop answer. The
// driver fails a test in which two logical blocks reach one physical block.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ImxTestUtil.h"
#include "SchemeDriver.h"
#include "bbm/imx/BBMgr_ImxLayout.h"
#include "bbm/mpf/MpfTestUtil.h"

namespace {

using imxtest::Blocks;
using imxtest::Job;
using mpftest::kNone;
using mpftest::Part;

std::vector<std::uint32_t> Same(std::uint32_t b) { return std::vector<std::uint32_t>(4, b); }
std::vector<std::uint32_t> OnDut1(std::uint32_t b, std::uint32_t on1) { return {b, on1, b, b}; }

const BBMgr_ImxLayout& Core(Job& job) { return *dynamic_cast<BBMgr_ImxLayout*>(job.scheme()); }

TEST(ImxMaps, WithoutBadBlocksEveryBlockStaysInPlace) {
  for (std::uint32_t id : {0xDCu, 0xFCu, 0xADu}) {
    SCOPED_TRACE(id);
    Job job(id, imxtest::TwoPartitions(id == 0xDC ? 2 : 4), id == 0xAD);
    ASSERT_TRUE(job.Run());
    for (std::uint32_t b : {0u, 50u, 99u, 100u, 2000u, 4088u, 4093u, 4095u}) EXPECT_EQ(job.Translate(b), Same(b)) << b;
    std::vector<int> want(100, -1);
    mpftest::Place(want, 0, 90);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(imxtest::DataLayout(job.driver, d, 100), want) << d;
    EXPECT_EQ(job.host().FailedMask(), 0);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
  // The linear scheme maps only its partitions.
  Job job(0xA0, {{0, 19, 16}, {20, 31, 8}});
  ASSERT_TRUE(job.Run());
  for (std::uint32_t b : {0u, 19u, 20u, 31u}) EXPECT_EQ(job.Translate(b), Same(b)) << b;
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(Core(job).Map(d)[32], kNone);
    EXPECT_EQ(Core(job).Map(d)[4095], kNone);
  }
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(ImxMaps, BadBlocksMoveTheirPartitionsLaterBlocksUp) {
  // Three partitions; DUT 1 (socket 3) has partition 2's Start bad and two
  // bad blocks in a row inside it, DUT 2 one bad block in partition 1.
  const std::vector<Part> three = {{0, 49, 40}, {50, 99, 40}, {4088, 4095, 4}};
  for (std::uint32_t id : {0xDCu, 0xFCu, 0xADu}) {
    SCOPED_TRACE(id);
    Job job(id, three, id == 0xAD);
    ASSERT_TRUE(job.Run({{}, {50, 60, 61}, {7}}));
    EXPECT_EQ(job.Translate(6), Same(6));
    EXPECT_EQ(job.Translate(7), (std::vector<std::uint32_t>{7, 7, 8, 7}));
    EXPECT_EQ(job.Translate(39), (std::vector<std::uint32_t>{39, 39, 40, 39}));
    EXPECT_EQ(job.Translate(50), OnDut1(50, 51));
    EXPECT_EQ(job.Translate(58), OnDut1(58, 59));
    EXPECT_EQ(job.Translate(59), OnDut1(59, 62));
    EXPECT_EQ(job.Translate(89), OnDut1(89, 92));
    std::vector<int> want(100, -1);
    mpftest::Place(want, 0, 40);
    mpftest::Place(want, 50, 90);
    EXPECT_EQ(imxtest::DataLayout(job.driver, 0, 100), want);
    std::vector<int> dut1(100, -1);
    mpftest::Place(dut1, 0, 40);
    mpftest::Place(dut1, 50, 59, 1);
    mpftest::Place(dut1, 59, 90, 3);
    EXPECT_EQ(imxtest::DataLayout(job.driver, 1, 100), dut1);
    EXPECT_EQ(job.host().FailedMask(), 0);
    EXPECT_EQ(Core(job).BadCount(1, 1), 3u);
    EXPECT_EQ(Core(job).BadCount(2, 0), 1u);
    ASSERT_FALSE(job.driver.Verify().exception);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(job.driver.Verified(d), job.driver.Expected(d)) << d;
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
  Job job(0xA0, {{0, 19, 16}, {20, 31, 8}});
  ASSERT_TRUE(job.Run({{}, {20, 22, 23}}));
  EXPECT_EQ(job.Translate(20), OnDut1(20, 21));
  EXPECT_EQ(job.Translate(21), OnDut1(21, 24));
  EXPECT_EQ(job.Translate(27), OnDut1(27, 30));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(ImxMaps, APartitionOutOfReserveFailsThatSocketOnly) {
  const struct {
    std::uint32_t id;
    const char* line;
  } cases[] = {
      {0xDC, "Not enough blocks in partition 0 on DUT2 "},
      {0xFC, "Not enough blocks in part 0 on DUT2 "},
      {0xAD, "Not enough blocks in partition 0 on DUT2 "},
      {0xA0, "Not enough blocks in partition 0 on DUT2 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Job job(c.id, c.id == 0xA0 ? std::vector<Part>{{0, 99, 90}, {100, 109, 4}} : imxtest::TwoPartitions(4),
            c.id == 0xAD);
    // Eleven bad blocks against a reserve of ten, on DUT 2.
    ASSERT_TRUE(job.Run({{}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}));
    EXPECT_EQ(mpftest::CountLogged(job.host(), c.line), 1);
    EXPECT_EQ(job.host().FailedMask(), 0x4);
    ASSERT_EQ(job.host().Reports().size(), 1u);
    EXPECT_EQ(job.host().Reports()[0].mask, 0x4);
    EXPECT_EQ(job.host().Reports()[0].address, 0u);
    EXPECT_EQ(job.host().Reports()[0].expected, 1);
    EXPECT_TRUE(job.driver.Expected(2).empty());
    EXPECT_FALSE(job.driver.Expected(1).empty());
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(ImxMaps, TheTablePartitionMapsDownFromItsEnd) {
  const struct {
    const char* what;
    std::uint32_t id;
    std::uint32_t top_length;
    Blocks bad;  // on DUT 1
    std::vector<std::pair<std::uint32_t, std::uint32_t>> moved;  // logical -> physical on DUT 1
    const char* line;  // posted for DUT 1, or ""
  } cases[] = {
      {"i.MX35, top block bad", 0xDC, 2, {4095}, {{4095, 4094}, {4094, 4093}},
       "Mapped socket: 3  BB/PP-table blocks to: 4094 "},
      {"i.MX35, the mirror's block bad", 0xDC, 2, {4094}, {{4095, 4095}, {4094, 4093}}, ""},
      {"i.MX35, four blocks of data", 0xDC, 4, {4095, 4093}, {{4095, 4094}, {4094, 4092}, {4093, 4091}, {4092, 4090}},
       "Mapped socket: 3  BB/PP-table blocks to: 4094 "},
      {"i.MX25, top block bad", 0xFC, 4, {4095}, {{4095, 4094}, {4094, 4093}, {4093, 4092}, {4092, 4091}}, ""},
      {"i.MX25, a selected block bad", 0xFC, 4, {4093}, {{4095, 4095}, {4094, 4094}, {4093, 4092}, {4092, 4091}}, ""},
      {"Hamming, top block bad", 0xAD, 4, {4095}, {{4095, 4094}, {4088, 4088}, {4091, 4091}},
       "Mapped socket: 3  BB/PP-table blocks to: 4094 "},
      {"Hamming, a data block bad", 0xAD, 4, {4089}, {{4095, 4095}, {4088, 4088}, {4089, 4090}, {4091, 4092}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job(c.id, imxtest::TwoPartitions(c.top_length), c.id == 0xAD);
    ASSERT_TRUE(job.Run({{}, c.bad}));
    EXPECT_EQ(job.host().FailedMask(), 0);
    for (auto [logical, physical] : c.moved) EXPECT_EQ(job.Translate(logical), OnDut1(logical, physical)) << logical;
    if (*c.line) {
      EXPECT_TRUE(job.Logged(c.line));
    }
    EXPECT_FALSE(job.LoggedStart("Mapped socket: 4") || job.LoggedStart("Mapped socket: 2"));
    // Every programmed block of DUT 1 got its page data.
    for (auto [logical, physical] : c.moved) {
      if (c.id == 0xAD && logical != 4095 && logical > 4091) continue;
      EXPECT_FALSE(job.At(1, physical, 1).empty()) << physical;
    }
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(ImxMaps, TheI25SchemesTopBlocksMovesAreTraced) {
  Job job(0xFC, imxtest::TwoPartitions(4));
  ASSERT_TRUE(job.Run({{}, {4095}}));
  for (const char* line : {"Mapped socket: 3  BB/PP-table 4095 blocks to: 4094 \n",
                           "Mapped socket: 3  BB/PP-table 4092 blocks to: 4091 \n"}) {
    EXPECT_NE(job.driver.DebugText().find(line), std::string::npos) << line;
  }
  EXPECT_EQ(job.driver.DebugText().find("Mapped socket: 4"), std::string::npos);
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(ImxMaps, ATablePartitionWithoutRoomFailsThatSocket) {
  const struct {
    const char* what;
    std::uint32_t id;
    std::vector<Part> parts;
    Blocks bad;  // on DUT 1
    std::vector<std::string> lines;
    std::uint32_t reports;  // for DUT 1; the last one with the bad count and 0x4444
    std::uint32_t bad_count;
  } cases[] = {
      {"i.MX35: one good block for two tables", 0xDC, imxtest::TwoPartitions(2),
       {4089, 4090, 4091, 4092, 4093, 4094, 4095},
       {"Not enough blocks in partition 1 on DUT3 ", "Too many bad (7) blocks in partition 1 on DUT3"}, 2, 7},
      {"i.MX25: three good blocks for four", 0xFC, imxtest::TwoPartitions(4), {4091, 4092, 4093, 4094, 4095},
       {"Not enough blocks in part 1 on DUT3 ", "Too many bad (5) blocks in part 1 on DUT3"}, 2, 5},
      // Room in the partition, but the top block would sit five below its
      // place.
      {"i.MX25: more than four blocks below", 0xFC, {{0, 99, 90}, {4080, 4095, 4}}, {4091, 4092, 4093, 4094, 4095},
       {"Too many bad (5) blocks in part 1 on DUT3"}, 1, 5},
      // The data's last block would reach the table's.
      {"Hamming: data up to the table", 0xAD, imxtest::TwoPartitions(4), {4089, 4090, 4091, 4093},
       {"Too many bad (4) blocks in partition 1 on DUT3"}, 1, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job(c.id, c.parts, c.id == 0xAD);
    ASSERT_TRUE(job.Run({{}, c.bad}));
    for (const auto& line : c.lines) EXPECT_TRUE(job.Logged(line)) << line;
    EXPECT_EQ(job.host().FailedMask(), 0x2);
    ASSERT_EQ(job.host().Reports().size(), c.reports);
    EXPECT_EQ(job.host().Reports().back().mask, 0x2);
    EXPECT_EQ(job.host().Reports().back().address, c.bad_count);
    EXPECT_EQ(job.host().Reports().back().expected, 0x4444);
    EXPECT_TRUE(job.driver.Expected(1).empty());
    EXPECT_FALSE(job.driver.Expected(0).empty());
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
  // Four bad blocks four below: the top blocks still fit.
  Job job(0xFC, {{0, 99, 90}, {4080, 4095, 4}});
  ASSERT_TRUE(job.Run({{}, {4092, 4093, 4094, 4095}}));
  EXPECT_EQ(job.host().FailedMask(), 0);
  EXPECT_EQ(job.Translate(4095), OnDut1(4095, 4091));
  EXPECT_EQ(job.Translate(4092), OnDut1(4092, 4088));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(ImxMaps, TheLinearSchemeBuildsNoTableForASocketWithTooManyBadBlocks) {
  Job job(0xA0, {{0, 199, 100}, {200, 219, 8}});
  Blocks many;
  for (std::uint32_t b = 1; b <= 81; ++b) many.push_back(b);
  ASSERT_TRUE(job.Run({{}, many}));
  EXPECT_TRUE(job.Logged("To many bad blocks on Skt3, need:82 blocks"));
  EXPECT_TRUE(job.Logged("Found too many bad blocks: 81, on DUT3, max allowed is 80 "));
  EXPECT_EQ(job.host().FailedMask(), 0x2);
  EXPECT_TRUE(job.driver.Expected(1).empty());
  EXPECT_TRUE(imxtest::SamePage(job.At(0, 200, 0), imxtest::RefLinearPage({})));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(ImxMaps, AStopAnswerEndsTheJobAfterTheMaps) {
  for (std::uint32_t id : {0xDCu, 0xFCu, 0xADu, 0xA0u}) {
    SCOPED_TRACE(id);
    Job job(id, id == 0xA0 ? std::vector<Part>{{0, 99, 90}, {100, 109, 4}} : imxtest::TwoPartitions(4), id == 0xAD);
    ASSERT_FALSE(job.SetUp().exception);
    job.host().AnswerZeroAtReport(1);
    job.driver.SetFactoryBad(2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    EXPECT_TRUE(mpftest::RaisedWith(job.driver.ReportBadBlocks(), 553,
                                    "unexpected number or position of bad blocks see eventlog"));
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

}  // namespace
