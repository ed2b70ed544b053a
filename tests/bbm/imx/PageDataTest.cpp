// What each socket gets for each page: the table pages of every scheme
// byte for byte against pages worked out here, the sockets out of the job,
// the erased pages of the i.MX25 scheme, the image without "Bbt0", the
// sockets without data, and the linear scheme's range checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ImxTestUtil.h"
#include "SchemeDriver.h"
#include "bbm/BbmTestUtil.h"
#include "bbm/imx/BBMgr_ImxLayout.h"
#include "bbm/mpf/MpfTestUtil.h"

namespace {

using imxtest::AskPage;
using imxtest::Blocks;
using imxtest::Job;
using imxtest::Page;
using imxtest::SamePage;
using mpftest::RaisedWith;

const std::vector<Blocks> kBad = {{5, 9}, {}, {2048}, {3000, 4000}};

TEST(ImxPageData, TheI35TablesGoToEverySocketTakingPart) {
  Job job(0xDC, imxtest::TwoPartitions(2));
  job.host().SetSocketsInJob(0x7);  // DUT 3 is out of the job
  ASSERT_TRUE(job.Run(kBad));
  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE(d);
    EXPECT_TRUE(SamePage(job.At(d, 4095, 0), imxtest::RefTablePage(true, kBad[static_cast<std::size_t>(d)])));
    EXPECT_TRUE(SamePage(job.At(d, 4094, 0), imxtest::RefTablePage(false, kBad[static_cast<std::size_t>(d)])));
    for (std::uint32_t p : {1u, 63u}) {
      EXPECT_EQ(job.At(d, 4095, p), bbmtest::PatternPage(4095, p));
      EXPECT_EQ(job.At(d, 4094, p), bbmtest::PatternPage(4094, p));
    }
  }
  // Asked again, the same bytes; a socket out of the job keeps the image.
  const auto direct = AskPage(job, 4095, 0);
  ASSERT_FALSE(direct.result.exception);
  EXPECT_EQ(direct.mode, BadBlockMgr::DATA_MODE_PER_DUT);
  EXPECT_TRUE(SamePage(direct.Of(0), imxtest::RefTablePage(true, kBad[0])));
  EXPECT_TRUE(direct.IsImage(3));
  ASSERT_FALSE(job.driver.Verify().exception);
  for (int d = 0; d < 3; ++d) EXPECT_EQ(job.driver.Verified(d), job.driver.Expected(d)) << d;
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(ImxPageData, WithBbtEnabledTheLastPartitionIsData) {
  Job job(0xDC, imxtest::TwoPartitions(2));
  job.host().SetSettingValue("BBT Enabled", 1);
  ASSERT_TRUE(job.Run({{}, {4088}}));
  EXPECT_EQ(job.At(0, 4088, 0), bbmtest::PatternPage(4088, 0));
  EXPECT_EQ(job.At(0, 4089, 63), bbmtest::PatternPage(4089, 63));
  EXPECT_EQ(job.At(1, 4090, 0), bbmtest::PatternPage(4089, 0));
  for (int d = 0; d < 4; ++d) {
    for (const auto& [where, bytes] : job.driver.Expected(d)) EXPECT_LT(where.first, 4091u) << where.first;
  }
  const auto direct = AskPage(job, 4095, 0);
  ASSERT_FALSE(direct.result.exception);
  EXPECT_TRUE(direct.IsImage(0));
  EXPECT_TRUE(direct.Of(1).empty());  // its block 4095 maps past the device
  EXPECT_TRUE(job.Logged("PageDataGet Blk:4095 P:0 S:2112 BBT-enabled? 1"));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(ImxPageData, TheI25TableBlocksHoldTheTableAndErasedPages) {
  Job job(0xFC, imxtest::TwoPartitions(4));
  job.host().SetSocketsInJob(0xB);  // DUT 2 is out of the job
  ASSERT_TRUE(job.Run(kBad));
  for (int d : {0, 1, 3}) {
    SCOPED_TRACE(d);
    const Blocks& bad = kBad[static_cast<std::size_t>(d)];
    EXPECT_TRUE(SamePage(job.At(d, 4095, 0), imxtest::RefTablePage(true, bad, {0, 1})));
    EXPECT_TRUE(SamePage(job.At(d, 4094, 0), imxtest::RefTablePage(false, bad, {0, 1})));
    for (std::uint32_t p : {1u, 30u, 63u}) {
      EXPECT_EQ(job.At(d, 4095, p), Page(imxtest::kPageBytes, 0xFF)) << p;
      EXPECT_EQ(job.At(d, 4094, p), Page(imxtest::kPageBytes, 0xFF)) << p;
    }
    EXPECT_EQ(job.At(d, 4093, 0), bbmtest::PatternPage(4093, 0));
    EXPECT_EQ(job.At(d, 4092, 7), bbmtest::PatternPage(4092, 7));
  }
  // Sectors 2 and 3 keep erased spare bytes.
  const Page main = job.At(0, 4095, 0);
  EXPECT_EQ(Page(main.begin() + 1575, main.begin() + 1584), Page(9, 0xFF));
  EXPECT_EQ(Page(main.begin() + 2103, main.end()), Page(9, 0xFF));
  // A socket out of the job gets an erased page.
  const auto direct = AskPage(job, 4095, 0);
  EXPECT_EQ(direct.Of(2), Page(imxtest::kPageBytes, 0xFF));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(ImxPageData, TheHammingPageIsRebuiltForEverySocket) {
  Job job(0xAD, imxtest::TwoPartitions(4), true);
  job.host().SetSocketsInJob(0x7);
  ASSERT_TRUE(job.Run(kBad));
  const Page image = imxtest::SignedPage(4095, 0);
  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE(d);
    EXPECT_TRUE(SamePage(job.At(d, 4095, 0), imxtest::RefHammingPage(image, kBad[static_cast<std::size_t>(d)])));
    EXPECT_EQ(job.At(d, 4095, 1), bbmtest::PatternPage(4095, 1));
    // The mirror's block and the partition's data are the image's.
    EXPECT_TRUE(job.At(d, 4094, 0).empty());
    EXPECT_EQ(job.At(d, 4088, 0), bbmtest::PatternPage(4088, 0));
  }
  EXPECT_TRUE(job.Logged("Skt2: 1 bad blocks at or above block 2048 not in BB-TABLE"));
  // Also the socket out of the job (which reported no bad block).
  const auto direct = AskPage(job, 4095, 0);
  EXPECT_TRUE(SamePage(direct.Of(3), imxtest::RefHammingPage(image, {})));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(ImxPageData, AnImageWithoutTheTableSignatureEndsTheJob) {
  Job job(0xAD, imxtest::TwoPartitions(4), false);
  ASSERT_TRUE(job.Scan());
  const auto r = job.driver.Program();
  EXPECT_TRUE(RaisedWith(r, 552, "Bbt0 Signature not found in image.bin", "..\\BBMgr_GMPF_NFC_IMX_ECC_BBT"));
  EXPECT_TRUE(job.Logged("BB-TABLE not found in image.bin - 0"));
  // The table's block goes first: nothing was programmed.
  for (int d = 0; d < 4; ++d) EXPECT_TRUE(job.driver.Expected(d).empty());
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(ImxPageData, TheLinearTableInPage0OfTheLastPartitionsData) {
  Job job(0xA0, {{0, 19, 16}, {20, 31, 8}});
  ASSERT_TRUE(job.Run({{5, 9, 3000}, {}, {20}, {}}));
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    const Blocks bad = d == 0 ? Blocks{5, 9, 3000} : d == 2 ? Blocks{20} : Blocks{};
    const Page table = imxtest::RefLinearPage(bad);
    for (std::uint32_t b = 20; b < 28; ++b) {
      const std::uint32_t phys = d == 2 ? b + 1 : b;
      EXPECT_TRUE(SamePage(job.At(d, phys, 0), table)) << b;
      EXPECT_EQ(job.At(d, phys, 1), bbmtest::PatternPage(b, 1)) << b;
    }
    EXPECT_EQ(job.At(d, 0, 0), bbmtest::PatternPage(0, 0));
  }
  EXPECT_EQ(job.At(0, 6, 0), bbmtest::PatternPage(5, 0));
  EXPECT_TRUE(job.scheme()->FillBadBlocksWithZeros());
  EXPECT_FALSE(job.driver.Destroy().exception);

  // One partition: no table anywhere.
  Job one(0xA0, {{0, 19, 16}});
  ASSERT_TRUE(one.Run());
  for (const auto& [where, bytes] : one.driver.Expected(0)) {
    EXPECT_EQ(bytes, bbmtest::PatternPage(where.first, where.second)) << where.first;
  }
  EXPECT_FALSE(one.driver.Destroy().exception);
}

TEST(ImxPageData, NoDataForASocketWhoseBlockLeftItsPartition) {
  Job job(0xDC, imxtest::TwoPartitions(2));
  // DUT 1: ten bad blocks in partition 1 (its whole reserve).
  ASSERT_TRUE(job.Scan({{}, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}}));
  // Logical 95 lies past the data: on DUT 1 it maps past the End.
  const auto past = AskPage(job, 95, 0);
  ASSERT_FALSE(past.result.exception);
  EXPECT_TRUE(past.IsImage(0));
  EXPECT_TRUE(past.Of(1).empty());
  // A block in no partition gets nothing anywhere.
  const auto outside = AskPage(job, 500, 0);
  for (int d = 0; d < 4; ++d) EXPECT_TRUE(outside.Of(d).empty()) << d;
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(ImxPageData, TheLinearSchemeRaisesOnlyForSocketsStillInTheJob) {
  Job job(0xA0, {{0, 19, 16}, {4080, 4095, 12}});
  // DUT 1 runs short in the last partition: its last data blocks map past
  // the device, and it is failed.
  ASSERT_TRUE(job.Run({{}, {4088, 4089, 4090, 4091, 4092}}));
  EXPECT_EQ(job.host().FailedMask(), 0x2);
  EXPECT_TRUE(job.Logged("Not enough blocks in partition 1 on DUT3 "));
  std::uint32_t out[4] = {};
  EXPECT_FALSE(bbmtest::Call(job.driver, [&] { job.scheme()->BlockNumTranslate(4091, out); }).exception);
  EXPECT_GE(out[1], 4096u);
  EXPECT_EQ(out[0], 4091u);
  EXPECT_TRUE(job.driver.Expected(1).empty());
  // A block in no partition, for the sockets still in the job.
  EXPECT_TRUE(RaisedWith(bbmtest::Call(job.driver, [&] { job.scheme()->BlockNumTranslate(50, out); }), 40, ""));
  // Pages past the device or the block.
  EXPECT_TRUE(RaisedWith(AskPage(job, 4096, 0).result, 40, ""));
  EXPECT_TRUE(RaisedWith(AskPage(job, 5, 64).result, 40, ""));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(ImxPageData, TheSharedOperations) {
  Job job(0xDC, imxtest::TwoPartitions(2));
  ASSERT_TRUE(job.Scan());
  auto& core = *dynamic_cast<BBMgr_ImxLayout*>(job.scheme());
  EXPECT_TRUE(core.IsPartitionUsed(1));
  EXPECT_FALSE(core.IsPartitionUsed(2));
  std::uint8_t buf[5] = {1, 2, 3, 4, 5};
  ASSERT_FALSE(bbmtest::Call(job.driver, [&] { core.SwapEndianBuff(buf, 4); }).exception);
  EXPECT_EQ(Page(buf, buf + 5), (Page{2, 1, 4, 3, 5}));
  EXPECT_TRUE(RaisedWith(bbmtest::Call(job.driver, [&] { core.SwapEndianBuff(buf, 5); }), 39, ""));
  EXPECT_EQ(Page(buf, buf + 5), (Page{2, 1, 4, 3, 5}));
  const std::uint16_t words[2] = {0x1234, 0x5678};
  std::uint8_t out[4] = {};
  ASSERT_FALSE(bbmtest::Call(job.driver, [&] { core.Flexmemcpy(out, words, 2, 16); }).exception);
  EXPECT_EQ(Page(out, out + 4), (Page{0x12, 0x34, 0x56, 0x78}));
  ASSERT_FALSE(bbmtest::Call(job.driver, [&] { core.Flexmemcpy(out, words, 2, 8); }).exception);
  EXPECT_EQ(Page(out, out + 2), (Page{0x34, 0x78}));
  EXPECT_TRUE(RaisedWith(bbmtest::Call(job.driver, [&] { core.Flexmemcpy(out, words, 2, 12); }), 553,
                         "Flexmemcpy Error\n"));
  // A logical block past the device.
  std::uint32_t phys[4] = {};
  EXPECT_TRUE(RaisedWith(bbmtest::Call(job.driver, [&] { core.BlockNumTranslate(4096, phys); }), 552,
                         "Wrong Block # Passed In", "..\\BBMgr_GMPF_NFC_IMX35_BBT"));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

}  // namespace
