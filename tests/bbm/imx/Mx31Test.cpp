// The i.MX31 skip scheme (0x86) on the scheme driver, on a small device of
// 64 blocks of 16 pages (2048 + 64 bytes) with an allowance of 8 bad
// blocks, so that a whole program stays small: logical 0 to 51 skip-mapped
// and selected, the reserve 52 to 59, the four top blocks 60 to 63 each
// holding the socket's boot copy in pages 0 to 7, worked out in BootRef.h
// from the image's boot area, the maps and the Hamming references.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BootRef.h"
#include "ImxTestUtil.h"
#include "SchemeDriver.h"
#include "bbm/imx/BBMgr_ImxBootSkip.h"
#include "bbm/mpf/MpfTestUtil.h"
#include "frame/LM_Phapi.h"

namespace {

using bootref::Blocks;
using bootref::Page;
using bootref::Record;
using bootref::SkipRef;
using bootref::TopRef;
using imxtest::SamePage;
using mpftest::RaisedWith;

constexpr const char* kFile = "..\\BBMgr_Skip_MX31";
constexpr std::uint32_t kPage = 2112;
constexpr std::uint32_t kDev = 64;
constexpr std::uint32_t kPages = 16;
constexpr std::uint32_t kMax = 8;
constexpr std::uint32_t kReserve = kDev - kMax - 4;  // 52
constexpr std::uint64_t kBlock = std::uint64_t{kPages} * kPage;

std::uint32_t MapRef(const Blocks& bad, std::uint32_t dev, std::uint32_t max, std::uint32_t logical) {
  if (logical >= dev - 4) return TopRef(bad, dev, dev - logical);
  return logical < dev - max ? SkipRef(bad, logical) : 0xFFFFFFFF;
}

// Record 0 kind 1 block 10, record 1 kind 7 block 20, record 9 kind 2 block
// 30, record 4 empty but for a block; the rest kind 255.
std::vector<Record> DefaultRecords() {
  std::vector<Record> r(16, Record{255, 0xFFFFFFFF});
  r[0] = {1, 10};
  r[1] = {7, 20};
  r[4] = {255, 40};
  r[9] = {2, 30};
  return r;
}

struct Job {
  bbmtest::SchemeDriver driver;
  std::vector<Record> records;
  explicit Job(std::vector<Record> recs = DefaultRecords(), std::uint32_t dev = kDev, std::uint32_t pages = kPages,
               std::uint32_t max = kMax)
      : records(std::move(recs)) {
    driver.Opts().scheme_id = 0x86;
    driver.Opts().blocks_per_range = 8;
    auto& p = driver.Opts().params;
    p = bbmtest::DeviceParams(dev, max);
    p.dev_blocks = dev;
    p.blk_pages = pages;
    if (dev == kDev) {
      driver.SetImage(bbmtest::PatternImage(dev, pages, kPage));
    } else {
      host().SetImageServedSize(static_cast<std::uint32_t>(std::uint64_t{dev} * pages * kPage));
    }
    host().AddImagePiece(static_cast<std::uint64_t>(dev - 4) * pages * kPage, BootPage());
  }
  Page BootPage() const { return bootref::BootPage(Page(kPage, 0xFF), 16, records); }
  sim::SimHost& host() { return driver.Host(); }
  bool Scan(const std::vector<Blocks>& bad = {}) { return mpftest::SetUpAndScan(driver, bad); }
  bool Run(const std::vector<Blocks>& bad = {}) { return mpftest::SetUpScanAndProgram(driver, bad); }
  Page At(int d, std::uint32_t block, std::uint32_t page) const { return bootref::At(driver.Expected(d), block, page); }
  // The socket's boot area: the image's eight pages, patched and coded.
  Page Area(const Blocks& bad) const {
    Page area = BootPage();
    for (std::uint32_t p = 1; p < 8; ++p) {
      const Page page = bbmtest::PatternPage(kDev - 4, p, kPage);
      area.insert(area.end(), page.begin(), page.end());
    }
    bootref::PatchBoot(area, 16, MapRef(bad, kDev, kMax, kReserve), static_cast<std::uint32_t>(bad.size()),
                       [&](std::uint32_t b) { return MapRef(bad, kDev, kMax, b); });
    bootref::Mx31Codes(area);
    return area;
  }
};

TEST(Mx31Scheme, TheLayoutAndTheBootCopiesOfEachSocket) {
  const struct {
    const char* what;
    std::vector<Blocks> bad;
  } cases[] = {
      {"no bad block", {{}, {}, {}, {}}},
      {"block dev - 2 bad", {{62}, {}, {}, {}}},
      {"bad blocks low and high", {{3, 10}, {0 + 1, 61, 63}, {20, 30, 52, 55}, {59, 60, 61, 62}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job;
    ASSERT_TRUE(job.Run(c.bad));
    for (int d = 0; d < 4; ++d) {
      SCOPED_TRACE(d);
      const Blocks& bad = c.bad[static_cast<std::size_t>(d)];
      // The data below the reserve, skipped around the bad blocks.
      for (std::uint32_t l = 0; l < kReserve; ++l) {
        EXPECT_EQ(job.driver.LogicalAt(d, SkipRef(bad, l)), l) << l;
        EXPECT_EQ(job.At(d, SkipRef(bad, l), 5), bbmtest::PatternPage(l, 5, kPage)) << l;
      }
      // The reserve is not programmed.
      for (std::uint32_t l = kReserve; l < kDev - 4; ++l) EXPECT_FALSE(job.host().Selected(1, l)) << l;
      const Page area = job.Area(bad);
      for (std::uint32_t t = 1; t <= 4; ++t) {
        const std::uint32_t phys = TopRef(bad, kDev, t);
        EXPECT_EQ(job.driver.LogicalAt(d, phys), kDev - t);
        for (std::uint32_t p = 0; p < 8; ++p) {
          const Page want(area.begin() + p * kPage, area.begin() + (p + 1) * kPage);
          EXPECT_TRUE(SamePage(job.At(d, phys, p), want)) << "top " << t << " page " << p;
        }
        for (std::uint32_t p = 8; p < kPages; ++p) EXPECT_EQ(job.At(d, phys, p), bbmtest::PatternPage(kDev - t, p, kPage));
      }
    }
    EXPECT_FALSE(job.driver.Destroy().exception);
    EXPECT_NE(job.driver.DebugText().find("BBMgr_Skip_MX31: dtor\n"), std::string::npos);
  }
}

TEST(Mx31Scheme, TheBootPageFieldsAsStored) {
  Job job;
  ASSERT_TRUE(job.Run({{5}, {}, {}, {62}}));
  const Page dut0 = job.At(0, 63, 0);
  EXPECT_EQ(bootref::LE32(dut0, 52), 53u);   // logical 52 past block 5
  EXPECT_EQ(bootref::LE32(dut0, 68), 1u);
  EXPECT_EQ(bootref::LE32(dut0, 104), 11u);  // record 0: block 10
  EXPECT_EQ(bootref::LE32(dut0, 152), 21u);  // record 1: block 20
  EXPECT_EQ(bootref::LE32(dut0, 552), 31u);  // record 9 at raw 548 to 555
  EXPECT_EQ(bootref::LE32(dut0, 548), 2u);
  EXPECT_EQ(bootref::LE32(dut0, 296), 40u);  // record 4 is empty: its block stays
  EXPECT_EQ(bootref::LE32(dut0, 200), 0xFFFFFFFFu);
  // DUT 3: the top blocks moved, the data did not.
  const Page dut3 = job.At(3, 63, 0);
  EXPECT_EQ(bootref::LE32(dut3, 52), 52u);
  EXPECT_EQ(bootref::LE32(dut3, 104), 10u);
  EXPECT_EQ(job.At(3, 59, 0), dut3);  // logical 60 on physical 59
  EXPECT_TRUE(job.At(3, 62, 0).empty());
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(Mx31Scheme, EachDeviceSetStartsFromTheImagesBootArea) {
  Job job;
  ASSERT_TRUE(job.Run({{3, 4}}));
  const Page first = job.Area({3, 4});
  EXPECT_TRUE(SamePage(job.At(0, 63, 0), Page(first.begin(), first.begin() + kPage)));
  // The next device set has no bad block.
  job.driver.SetFactoryBad(0, {});
  ASSERT_FALSE(job.driver.ReportBadBlocks().exception);
  ASSERT_FALSE(job.driver.Verify().exception);
  const Page fresh = job.Area({});
  EXPECT_TRUE(SamePage(job.driver.Verified(0).at({63, 0}), Page(fresh.begin(), fresh.begin() + kPage)));
  EXPECT_TRUE(SamePage(job.driver.Verified(0).at({3, 0}), bbmtest::PatternPage(3, 0, kPage)));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(Mx31Scheme, TheMarkOffsetSetting) {
  const struct {
    const char* what;
    const char* value;   // null: not given
    std::uint32_t page;  // main-area words
    std::uint32_t offset;
    bool refused;
  } cases[] = {
      {"not given", nullptr, 2048, 0, false},
      {"1 on 2048-word pages", "1", 2048, 48, false},
      {"1 on 512-word pages", "1", 512, 0, true},
      {"2", "2", 2048, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job;
    job.driver.Opts().params.page_size = c.page;
    if (c.value) job.host().SetSetting("Bad Block Marker Offset", c.value);
    const int pool = LM_Phapi::PoolBlocksHeld();
    const auto r = job.driver.SetUp();
    if (c.refused) {
      EXPECT_TRUE(RaisedWith(r, 553, "Invalid setting for \"BB Marker Offset\"", kFile));
      EXPECT_EQ(job.driver.Scheme(), nullptr);
      EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), pool);
      EXPECT_EQ(job.host().LiveAllocations(), 0u);
      continue;
    }
    ASSERT_FALSE(r.exception) << r.error.message;
    EXPECT_EQ(job.driver.MarkOffset(), c.offset);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(Mx31Scheme, SetUpRefusesWhatTheBootAreaCannotUse) {
  std::vector<Record> erased = DefaultRecords();
  erased[2] = {0xFFFFFFFF, 0xFFFFFFFF};
  std::vector<Record> beyond = DefaultRecords();
  beyond[3] = {1, kDev};
  std::vector<Record> unmapped = DefaultRecords();
  unmapped[5] = {1, kDev - kMax};
  std::vector<Record> last_unmapped = DefaultRecords();
  last_unmapped[5] = {1, kDev - 5};
  std::vector<Record> reserve = DefaultRecords();
  reserve[5] = {1, kDev - kMax - 1};
  const struct {
    const char* what;
    std::vector<Record> records;
    std::uint32_t work_space;  // 0: the default
    std::uint32_t served;      // image bytes the host serves; 0: all
    std::uint32_t code;        // 0: accepted
    std::string text;
  } cases[] = {
      {"an erased record", erased, 0, 0, 0, ""},
      {"a block beyond the device", beyond, 0, 0, 552, "Boot record 3 block 64 is out of range"},
      {"the first unmapped block", unmapped, 0, 0, 552, "Boot record 5 block 56 is out of range"},
      {"the last unmapped block", last_unmapped, 0, 0, 552, "Boot record 5 block 59 is out of range"},
      {"the reserve's last block", reserve, 0, 0, 0, ""},
      {"a work space of 84479 bytes", DefaultRecords(), 84479, 0, 545, "Work Space not large enough, check Database !!!"},
      {"a work space of 84480 bytes", DefaultRecords(), 84480, 0, 0, ""},
      {"a short image read", DefaultRecords(), 0, static_cast<std::uint32_t>(60 * kBlock + 0x4200 - 1), 552,
       "ImageBufGet Failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job(c.records);
    if (c.work_space) job.host().SetWorkSpaceSize(c.work_space);
    if (c.served) job.host().SetImageServedSize(c.served);
    const auto r = job.driver.SetUp();
    if (c.code) {
      EXPECT_TRUE(RaisedWith(r, c.code, c.text, kFile));
      // Nothing selected yet: the job's selection stands.
      EXPECT_TRUE(job.host().Selected(1, kReserve));
    } else {
      ASSERT_FALSE(r.exception) << r.error.message;
      job.driver.SetFactoryBad(0, {7});
      ASSERT_FALSE(job.driver.ReportBadBlocks().exception);
      // Records 2 and 5 as DUT 0's copy holds them: an erased one left as
      // it is, a block of the reserve through the map.
      const auto* scheme = static_cast<const BBMgr_ImxBootSkip*>(job.driver.Scheme());
      const Page copy(scheme->Copy(0), scheme->Copy(0) + kPage);
      EXPECT_EQ(bootref::LE32(copy, bootref::RecordAt(2, 16) + 8), c.records[2].block);
      if (c.records[5].kind != 255) {
        EXPECT_EQ(bootref::LE32(copy, bootref::RecordAt(5, 16) + 8), SkipRef({7}, c.records[5].block));
      }
    }
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(Mx31Scheme, AnImageWithoutTheSignatureEndsSetUp) {
  Job job;
  Page page = job.BootPage();
  page[2] = 0x0E;
  job.host().AddImagePiece(60 * kBlock, page);
  EXPECT_TRUE(mpftest::RaisedWith(job.driver.SetUp(), 40, "", kFile));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(Mx31Scheme, TheAllowanceMayLeaveRoomForTheTopBlocksOnly) {
  for (std::uint32_t max : {4092u, 4093u}) {
    SCOPED_TRACE(max);
    // Block 2 is below the reserve even then.
    Job job({{1, 2}}, 4096, 64, max);
    const auto r = job.driver.SetUp();
    if (max == 4093) {
      EXPECT_TRUE(RaisedWith(r, 553, "the value of 'BB: max allowed' is over range!", kFile));
      EXPECT_TRUE(job.host().UpdateBatches().empty());
    } else {
      ASSERT_FALSE(r.exception) << r.error.message;
      for (std::uint32_t b : {0u, 4091u}) EXPECT_FALSE(job.host().Selected(1, b)) << b;
      for (std::uint32_t b : {4092u, 4095u}) EXPECT_TRUE(job.host().Selected(1, b)) << b;
      job.driver.SetFactoryBad(1, {0 + 1, 4094});
      ASSERT_FALSE(job.driver.ReportBadBlocks().exception);
      EXPECT_EQ(mpftest::TranslateAll(job.driver, 4094)[1], 4093u);
      EXPECT_EQ(mpftest::TranslateAll(job.driver, 0)[1], 0u);
      EXPECT_EQ(mpftest::TranslateAll(job.driver, 3)[1], 4u);
      EXPECT_EQ(mpftest::TranslateAll(job.driver, 4)[1], 0xFFFFFFFFu);
    }
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

}  // namespace
