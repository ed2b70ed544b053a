// FDM 4.5 (0x9D) on the scheme driver: the fixed-size code partitions and
// their guard, the gap between them with no page data, the FOTA header
// pages and the start table against pages built here from the format, the
// version-2 spare and the scheme's own keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "MtkTestUtil.h"
#include "bbm/mtk/BBMgr_MTK_FDM45.h"

namespace {

using mtktest::Bytes;
using mtktest::kNone;
using mtktest::Part;
using mtktest::SchemeDriver;

constexpr const char* kFile = "..\\BBMgr_MTK_FDM45";

// Partitions 1 (0, 4), 2 (4, 96, table), 3 (100, 10, "RESB", 40 blocks
// reserved), 4 (140, 5); the file system at 512, one region, 10 blocks:
// pattern block 522, the region table in 523.
const std::vector<Part> kParts = {
    {0, 4, 1, 0, 0}, {4, 96, 1, 1, 0}, {100, 10, 1, 2, 40}, {140, 5, 1, 0, 0}, {512, 256, 0, 0, 10}};

struct Job {
  SchemeDriver driver;
  explicit Job(const std::vector<Part>& parts = kParts, std::uint32_t version = 0, std::uint32_t features = 0) {
    driver.Opts().scheme_id = 0x9D;
    driver.Opts().params = bbmtest::DeviceParams(600);
    mtktest::SetPartitions(driver.Host(), parts, true, version, features);
    // The image covers blocks 0 to 144, the gap 110 to 139 included.
    driver.SetImage(mtktest::Image(145, mtktest::Range(0, 145), 0, {}));
    mtktest::PlaceTable(driver.Host(), 523, mtktest::Range(0, 10));
  }
  sim::SimHost& host() { return driver.Host(); }
  BBMgr_MTK_FDM45& scheme() { return *static_cast<BBMgr_MTK_FDM45*>(driver.Scheme()); }
  std::uint32_t Phys(int dut, std::uint32_t logical) { return mtktest::Translate(driver, logical)[dut]; }
};

// FOTA page 1 of a socket with partitions 3 and 4 as entries.
Bytes FotaPage1(const Bytes& image, std::uint32_t p3_first, std::uint32_t p3_last, std::uint32_t p3_end,
                std::uint32_t p4_first, std::uint32_t p4_last) {
  Bytes page = mtktest::RefFotaPage1(image, 2, {{p3_first, p3_last, p3_end}, {p4_first, p4_last, p4_last}});
  mtktest::RefSpare(page, false, 0);
  return page;
}

TEST(Fdm45, FixedPartitionsAndTheFotaHeader) {
  Job job;
  // Socket 3 (DUT 1): block 140, partition 4's first, is bad.
  ASSERT_TRUE(mtktest::Run(job.driver, {{}, {140}}));
  EXPECT_EQ(job.host().FailedMask(), 0);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    const std::uint32_t p4 = d == 1 ? 141 : 140;
    for (std::uint32_t l = 0; l < 110; ++l) EXPECT_EQ(job.Phys(d, l), l);
    // Partition 4 at partition 3's first block plus its 40 blocks.
    for (std::uint32_t l = 0; l < 5; ++l) EXPECT_EQ(job.Phys(d, 140 + l), p4 + l);
    // The gap maps nowhere and gets no data: nothing is programmed from 110
    // to 139 nor in the last block.
    EXPECT_EQ(job.Phys(d, 120), 4095u);
    for (const auto& [where, bytes] : job.driver.Expected(d)) {
      EXPECT_FALSE(where.first >= 110 && where.first < 140) << where.first;
      EXPECT_NE(where.first, 4095u);
    }
    // Page 0 of partition 2's first block: the signature over the image's
    // page, the spare as the image holds it.
    Bytes page0 = bbmtest::PatternPage(4, 0);
    std::memcpy(page0.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
    EXPECT_EQ(mtktest::At(job.driver, d, 4, 0), page0);
    EXPECT_EQ(mtktest::At(job.driver, d, 4, 1), FotaPage1(bbmtest::PatternPage(4, 1), 100, 109, 139, p4, p4 + 4));
    // Page 2: the start entries of partitions 3 to 12 from byte 8,
    // partition 3 marked "RESB", and the count.
    Bytes page2 = bbmtest::PatternPage(4, 2);
    for (int q = 2; q < 12; ++q) mtktest::Put32(page2, 8 + 8 * (q - 2), q == 2 ? 100 : q == 3 ? p4 : 0);
    std::memcpy(page2.data() + 12, "RESB", 4);
    mtktest::Put32(page2, 88, 2);
    mtktest::RefSpare(page2, false, 0);
    EXPECT_EQ(mtktest::At(job.driver, d, 4, 2), page2);
    // No start table with fixed partitions; partition 2's table would begin
    // on a page past its entries.
    EXPECT_EQ(mtktest::At(job.driver, d, 4, 63), bbmtest::PatternPage(4, 63));
    EXPECT_EQ(mtktest::At(job.driver, d, 4, 3), bbmtest::PatternPage(4, 3));
    // The pattern page of region 0.
    Bytes pattern(mtktest::kPageBytes, 0xFF);
    mtktest::Put32(pattern, 64, 12);
    mtktest::Put32(pattern, 320, 12);
    mtktest::RefSpare(pattern, true, 12);
    EXPECT_EQ(mtktest::At(job.driver, d, 512, 0), pattern);
  }
  EXPECT_FALSE(job.driver.Destroy().exception);
  EXPECT_NE(job.driver.DebugText().find("BBMgr_MTK_FDM45: ctor\n"), std::string::npos);
  EXPECT_NE(job.driver.DebugText().find("BBMgr_MTK_FDM45: dtor\n"), std::string::npos);
  EXPECT_NE(job.driver.DebugText().find("unused 120 blk in 0 has called\n"), std::string::npos);
  // The file-transfer format's own traces are not this scheme's.
  EXPECT_EQ(job.driver.DebugText().find("Make Pattern blk"), std::string::npos);
}

TEST(Fdm45, APartitionThatRunsIntoTheNextFailsThatSocket) {
  // Partition 3's 10 blocks from 100 with 30 or 31 bad blocks behind its
  // first: its last block at 139 still fits, at 140 it meets partition 4.
  for (const std::uint32_t last_bad : {130u, 131u}) {
    SCOPED_TRACE(last_bad);
    Job job;
    ASSERT_TRUE(mtktest::Scan(job.driver, {{}, {}, mtktest::Range(101, last_bad + 1)}));
    const bool fails = last_bad == 131;
    EXPECT_EQ(mtktest::Logged(job.host(), "Not enough blocks in partition 3 on DUT2 "), fails);
    EXPECT_EQ(job.host().FailedMask(), fails ? 0x4 : 0);
    EXPECT_EQ(job.Phys(2, 109), fails ? 4095u : 139u);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(Fdm45, WithoutMaxBlocksTheCodeAreaIsSkipped) {
  std::vector<Part> parts = kParts;
  parts[2].max = 0;
  Job job(parts);
  ASSERT_TRUE(mtktest::Run(job.driver, {{}, {50}}));
  for (std::uint32_t l : {49u, 50u, 109u, 140u, 144u}) {
    EXPECT_EQ(job.Phys(0, l), l);
    EXPECT_EQ(job.Phys(1, l), l < 50 ? l : l + 1);
  }
  // Page 1 repeats each partition's last block as its end.
  EXPECT_EQ(mtktest::At(job.driver, 1, 4, 1), FotaPage1(bbmtest::PatternPage(4, 1), 101, 110, 110, 141, 145));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(Fdm45, SkippedCodeAreaWritesTheStartTable) {
  // Feature set bit 0: partition 2's last page holds the start table with
  // "ENFB" or "RESB" and a 32-bit count; partition 2 has its block table,
  // partition 3 ("RESB") none.
  Job job(kParts, 0, 1);
  ASSERT_TRUE(mtktest::Run(job.driver, {{}, {2}}));
  for (int d : {0, 1}) {
    SCOPED_TRACE(d);
    auto phys = [d](std::uint32_t l) { return d == 1 && l >= 2 ? l + 1 : l; };
    Bytes start = bbmtest::PatternPage(4, 63);
    const std::uint32_t blocks[] = {phys(4), phys(100), phys(140)};
    for (int q = 1; q <= 10; ++q) mtktest::Put32(start, 8 * q, q <= 3 ? blocks[q - 1] : 0);
    std::memcpy(start.data() + 12, "ENFB", 4);
    std::memcpy(start.data() + 20, "RESB", 4);
    mtktest::Put32(start, 88, 3);
    mtktest::RefSpare(start, false, 0);
    EXPECT_EQ(mtktest::At(job.driver, d, phys(4), 63), start);
    Bytes table = bbmtest::PatternPage(4, 0);
    for (std::uint32_t e = 0; e < 96; ++e) mtktest::Put32(table, 4 * e, phys(5 + e));
    mtktest::RefSpare(table, false, 0);
    EXPECT_EQ(mtktest::At(job.driver, d, phys(4), 0), table);
    EXPECT_EQ(mtktest::At(job.driver, d, phys(100), 0), bbmtest::PatternPage(100, 0));
    // No FOTA page.
    EXPECT_EQ(mtktest::At(job.driver, d, phys(4), 1), bbmtest::PatternPage(4, 1));
  }
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(Fdm45, VersionTwoSpares) {
  Job job(kParts, 2, 1);
  ASSERT_TRUE(mtktest::Run(job.driver));
  // An ordinary page: four sectors' codes, no check sum.
  Bytes start = bbmtest::PatternPage(4, 63);
  const std::uint32_t blocks[] = {4, 100, 140};
  for (int q = 1; q <= 10; ++q) mtktest::Put32(start, 8 * q, q <= 3 ? blocks[q - 1] : 0);
  std::memcpy(start.data() + 12, "ENFB", 4);
  std::memcpy(start.data() + 20, "RESB", 4);
  mtktest::Put32(start, 88, 3);
  mtktest::RefSpareV2(start, false);
  EXPECT_EQ(mtktest::At(job.driver, 0, 4, 63), start);
  // The pattern page: sectors 0 and 1 with their spare codes; the count
  // only in the main area.
  Bytes pattern(mtktest::kPageBytes, 0xFF);
  mtktest::Put32(pattern, 64, 12);
  mtktest::Put32(pattern, 320, 12);
  mtktest::RefSpareV2(pattern, true);
  const Bytes got = mtktest::At(job.driver, 0, 512, 0);
  EXPECT_EQ(got, pattern);
  ASSERT_EQ(got.size(), mtktest::kPageBytes);
  EXPECT_EQ(mtktest::Get32(got, 2048 + 4), 0xFFFFFFFFu);
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(Fdm45, ForwardsTheEcc2Codes) {
  Bytes data(256);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13 + 7);
  const auto c256 = BBMgr_MTK_FDM45::make_ecc_256_ECC2(std::span<const std::uint8_t, 256>(data.data(), 256));
  const auto r256 = ecc_ref::make_ecc_256_ECC2(data);
  EXPECT_TRUE(std::equal(c256.begin(), c256.end(), r256.begin()));
  const auto c8 = BBMgr_MTK_FDM45::make_ecc_8_ECC2(std::span<const std::uint8_t, 8>(data.data(), 8));
  const auto r8 = ecc_ref::make_ecc_8_ECC2(Bytes(data.begin(), data.begin() + 8));
  EXPECT_TRUE(std::equal(c8.begin(), c8.end(), r8.begin()));
}

TEST(Fdm45, SettingsOfItsOwn) {
  struct Case {
    const char* name;
    const char* removed;
    std::vector<Part> parts;
    std::string text;
  } cases[] = {
      {"no feature set", "Feature set", kParts, "Missing parameter: Feature set"},
      {"no version", "Version", kParts, "Missing parameter: Version"},
      {"no max blocks", "MTK Partition 9 Max blocks", kParts, "Missing parameter: MTK Partition 9 Max blocks"},
      // The file system's blocks come from its Max blocks.
      {"blocks past capacity", nullptr, {{0, 4, 1}, {512, 256, 0, 0, 245}},
       "the value of 'MTK Partition 2 Max blocks' is over range!"},
      {"blocks at capacity", nullptr, {{0, 4, 1}, {512, 256, 0, 300, 244}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeDriver driver;
    driver.Opts().scheme_id = 0x9D;
    mtktest::SetPartitions(driver.Host(), c.parts, true);
    if (c.removed) driver.Host().RemoveSetting(c.removed);
    const auto r = driver.SetUp();
    if (c.text.empty()) {
      EXPECT_FALSE(r.exception) << r.error.message;
    } else {
      EXPECT_TRUE(mtktest::RaisedWith(r, 553, c.text, kFile));
    }
    EXPECT_FALSE(driver.Destroy().exception);
  }
}

TEST(Fdm45, BlocksBetweenAPartitionAndAFixedOneMayNotMeetIt) {
  // Partition 2 ends at 94, partition 3 is fixed from 100 and starts right
  // behind partition 2's last block: the image's blocks 94 to 99 would be
  // skipped onto it. Every socket is failed.
  std::vector<Part> parts = kParts;
  parts[1].size = 90;
  Job job(parts);
  ASSERT_FALSE(job.driver.SetUp().exception);
  EXPECT_TRUE(mtktest::RaisedWith(job.driver.ReportBadBlocks(), 553,
                                  "unexpected number or position of bad blocks see eventlog", "..\\stdnand.cpp"));
  for (int socket = 1; socket <= 4; ++socket) {
    EXPECT_TRUE(mtktest::Logged(job.host(), "Blocks 94 and 100 both map to block 94 on DUT" + std::to_string(socket) + " "));
  }
  EXPECT_EQ(job.host().FailedMask(), 0xF);
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(Fdm45, AStopAnswerToItsSocketReports) {
  std::vector<Part> gap = kParts;
  gap[1].size = 90;
  struct Case {
    const char* name;
    std::vector<Part> parts;
    std::vector<std::uint32_t> bad;  // DUT 2's
    std::string line;
  } cases[] = {
      {"partition runs into the next", kParts, mtktest::Range(101, 132), "Not enough blocks in partition 3 on DUT2 "},
      {"blocks meet", gap, {}, "Blocks 94 and 100 both map to block 94 on DUT4 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job(c.parts);
    ASSERT_FALSE(job.driver.SetUp().exception);
    job.driver.SetFactoryBad(2, c.bad);
    job.host().AnswerZeroAtReport(1);
    EXPECT_TRUE(mtktest::RaisedWith(job.driver.ReportBadBlocks(), 553,
                                    "unexpected number or position of bad blocks see eventlog", "..\\stdnand.cpp"));
    EXPECT_TRUE(mtktest::Logged(job.host(), c.line));
    EXPECT_EQ(job.host().Reports().size(), 1u);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

}  // namespace
