// The i.MX51 skip scheme for 4096 + 224-byte pages (0xB1) on the scheme
// driver, which can take that geometry (this system's device is refused at
// set-up): a device of 64 blocks of 8 pages with an allowance of 8, the
// DPS copies of the four top blocks and the 'BADT' page byte for byte
// against pages worked out in BootRef.h with the BCH reference, the
// selection, the mark table and the set-up refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "BootRef.h"
#include "ImxTestUtil.h"
#include "SchemeDriver.h"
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

constexpr const char* kFile = "..\\BBMgr_Skip_MX51";
constexpr std::uint32_t kPage = 4320;
constexpr std::uint32_t kGap = 26;

struct Geometry {
  std::uint32_t dev = 64, pages = 8, max = 8;
};

// Records 0 to 3: blocks 10, 20, 30 and 0, which make block 30 the 'BADT'
// block; the rest empty.
std::vector<Record> BadtRecords() {
  std::vector<Record> r(16, Record{255, 0xFFFFFFFF});
  r[0] = {1, 10};
  r[1] = {1, 20};
  r[2] = {1, 30};
  r[3] = {1, 0};
  return r;
}

Page BadtImagePage(const char* signature = "BADT") {
  Page p = bbmtest::PatternPage(30, 0, kPage);
  std::memcpy(p.data(), signature, 4);
  return p;
}

struct Job {
  bbmtest::SchemeDriver driver;
  Geometry g;
  std::vector<Record> records;
  explicit Job(std::vector<Record> recs = BadtRecords(), Geometry geo = {}, std::uint8_t bus = 8)
      : g(geo), records(std::move(recs)) {
    driver.Opts().scheme_id = 0xB1;
    driver.Opts().blocks_per_range = 8;
    auto& p = driver.Opts().params;
    p = bbmtest::DeviceParams(g.dev, g.max);
    p.dev_blocks = g.dev;
    p.blk_pages = g.pages;
    p.bus_bits = bus;
    p.page_size = bus == 8 ? 4096 : 2048;
    p.spare_size = bus == 8 ? 224 : 112;
    driver.SetImage(bbmtest::PatternImage(g.dev, g.pages, kPage));
    host().AddImagePiece(Offset(g.dev - 4), DpsPage());
    host().AddImagePiece(Offset(30), BadtImagePage());
  }
  std::uint64_t Offset(std::uint32_t block) const { return std::uint64_t{block} * g.pages * kPage; }
  Page DpsPage() const { return bootref::BootPage(bbmtest::PatternPage(g.dev - 4, 0, kPage), kGap, records); }
  sim::SimHost& host() { return driver.Host(); }
  bool Run(const std::vector<Blocks>& bad = {}) { return mpftest::SetUpScanAndProgram(driver, bad); }
  Page At(int d, std::uint32_t block, std::uint32_t page) const { return bootref::At(driver.Expected(d), block, page); }
  std::uint32_t Map(const Blocks& bad, std::uint32_t logical) const {
    return logical >= g.dev - 4 ? TopRef(bad, g.dev, g.dev - logical) : SkipRef(bad, logical);
  }
  // The socket's four DPS pages.
  Page Dps(const Blocks& bad) const {
    Page area = DpsPage();
    for (std::uint32_t p = 1; p < 4; ++p) {
      const Page page = bbmtest::PatternPage(g.dev - 4, p, kPage);
      area.insert(area.end(), page.begin(), page.end());
    }
    bootref::PatchBoot(area, kGap, Map(bad, g.dev - g.max - 4), static_cast<std::uint32_t>(bad.size()),
                       [&](std::uint32_t b) { return Map(bad, b); });
    bootref::Mx51Dps(area);
    return area;
  }
};

const std::vector<Blocks> kBad = {{}, {5}, {12, 62}, {30, 40, 59, 60, 63}};

TEST(Mx51Scheme, TheDpsCopiesOfEachSocket) {
  Job job;
  ASSERT_TRUE(job.Run(kBad));
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    const Blocks& bad = kBad[static_cast<std::size_t>(d)];
    const Page dps = job.Dps(bad);
    // The two bytes after the first code are the image's.
    EXPECT_EQ(dps[538], bbmtest::PatternPage(60, 0, kPage)[538]);
    EXPECT_EQ(dps[539], bbmtest::PatternPage(60, 0, kPage)[539]);
    EXPECT_EQ(bootref::LE32(dps, 40), 0xCB000002u);
    for (std::uint32_t t = 1; t <= 4; ++t) {
      const std::uint32_t phys = TopRef(bad, 64, t);
      EXPECT_EQ(job.driver.LogicalAt(d, phys), 64 - t);
      for (std::uint32_t p = 0; p < 4; ++p) {
        EXPECT_TRUE(SamePage(job.At(d, phys, p), Page(dps.begin() + p * kPage, dps.begin() + (p + 1) * kPage)))
            << "top " << t << " page " << p;
      }
      for (std::uint32_t p = 4; p < 8; ++p) EXPECT_EQ(job.At(d, phys, p), bbmtest::PatternPage(64 - t, p, kPage));
    }
    for (std::uint32_t l = 0; l < 52; ++l) EXPECT_EQ(job.driver.LogicalAt(d, SkipRef(bad, l)), l) << l;
  }
  EXPECT_FALSE(job.driver.Destroy().exception);
  EXPECT_NE(job.driver.DebugText().find("page pattern: 4096 + 224\n"), std::string::npos);
  EXPECT_NE(job.driver.DebugText().find("BBMgr_Skip_MX51: dtor\n"), std::string::npos);
}

TEST(Mx51Scheme, TheBadtPageOfEachSocket) {
  Job job;
  ASSERT_TRUE(job.Run(kBad));
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    const Blocks& bad = kBad[static_cast<std::size_t>(d)];
    const std::uint32_t phys = SkipRef(bad, 30);
    // A socket without bad blocks gets the image's page.
    const Page want = bad.empty() ? BadtImagePage() : bootref::Badt(BadtImagePage(), bad);
    EXPECT_TRUE(SamePage(job.At(d, phys, 0), want));
    EXPECT_EQ(job.At(d, phys, 1), bbmtest::PatternPage(30, 1, kPage));
  }
  EXPECT_EQ(job.host().FailedMask(), 0);
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(Mx51Scheme, WhichRecordNamesTheBadtBlock) {
  std::vector<Record> none = BadtRecords();
  none[3] = {255, 0xFFFFFFFF};
  std::vector<Record> last_wins = BadtRecords();
  last_wins[6] = {1, 40};
  last_wins[7] = {1, 0};
  const struct {
    const char* what;
    std::vector<Record> records;
    std::uint32_t badt;  // 0: none
  } cases[] = {
      {"blocks 10, 20, 30, 0", BadtRecords(), 30},
      {"no block 0 after a block", none, 0},
      {"the last pair wins", last_wins, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job(c.records);
    Page page40 = bbmtest::PatternPage(40, 0, kPage);
    std::memcpy(page40.data(), "BADT", 4);
    job.host().AddImagePiece(job.Offset(40), page40);
    ASSERT_TRUE(job.Run({{}, {7}}));
    for (std::uint32_t b : {30u, 40u}) {
      const Page image = b == 30 ? BadtImagePage() : page40;
      const Page want = b == c.badt ? bootref::Badt(image, {7}) : image;
      EXPECT_TRUE(SamePage(job.At(1, SkipRef({7}, b), 0), want)) << b;
    }
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(Mx51Scheme, ABadtPageWithoutItsSignatureFailsTheSocket) {
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop);
    Job job;
    job.host().AddImagePiece(job.Offset(30), BadtImagePage("BXDX"));
    if (stop) job.host().AnswerZeroAtReport(1);
    ASSERT_TRUE(mpftest::SetUpAndScan(job.driver, {{}, {}, {9}}));
    const auto r = job.driver.Program();
    if (stop) {
      EXPECT_TRUE(RaisedWith(r, 552, "BADT Signature missing in image.", kFile));
      EXPECT_EQ(mpftest::CountLogged(job.host(), "BBT Signature is not correct in SKT2"), 1);
    } else {
      ASSERT_FALSE(r.exception) << r.error.message;
      // One line and one report per differing byte; the other sockets go on.
      EXPECT_EQ(mpftest::CountLogged(job.host(), "BBT Signature is not correct in SKT2"), 2);
      EXPECT_EQ(job.host().Reports().size(), 2u);
      EXPECT_EQ(job.host().FailedMask(), 0x4);
      // Asked again, the page reports nothing more.
      ASSERT_FALSE(job.driver.Verify().exception);
      EXPECT_EQ(job.host().Reports().size(), 2u);
      EXPECT_TRUE(SamePage(job.At(0, 30, 0), BadtImagePage("BXDX")));
      EXPECT_FALSE(job.At(0, 63, 0).empty());
    }
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(Mx51Scheme, AListOf130BlocksDoesNotFitTheBadtPage) {
  for (std::uint32_t count : {129u, 130u}) {
    SCOPED_TRACE(count);
    Job job(BadtRecords(), {256, 4, 140});
    Blocks bad;
    for (std::uint32_t b = 0; b < count; ++b) bad.push_back(100 + b);
    ASSERT_TRUE(job.Run({{}, {}, {}, bad}));
    if (count == 129) {
      EXPECT_EQ(job.host().FailedMask(), 0);
      const Page got = job.At(3, 30, 0);
      EXPECT_TRUE(SamePage(got, bootref::Badt(BadtImagePage(), bad)));
      EXPECT_EQ(bootref::LE32(got, 520), 228u);  // the last entry, before the code
    } else {
      EXPECT_EQ(job.host().FailedMask(), 0x8);
      EXPECT_TRUE(mpftest::Logged(job.host(), "Bad block table does not fit on Skt1"));
      EXPECT_TRUE(job.driver.Expected(3).empty());
    }
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(Mx51Scheme, TheReserveIsClearedAndTheTopBlocksSelected) {
  Job job;
  job.host().SelectBlocks(1, 5, 1, false);
  job.host().SelectBlocks(1, 61, 1, false);
  ASSERT_FALSE(job.driver.SetUp().exception);
  for (std::uint32_t b = 0; b < 64; ++b) {
    const bool selected = b != 5 && (b < 52 || b >= 60);
    EXPECT_EQ(job.host().Published(1, b), selected) << b;
  }
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(Mx51Scheme, TheMarkTable) {
  const struct {
    const char* what;
    std::uint8_t bus;
    const char* valid;  // "Special BB Mark Valid"; null: not given
    std::uint32_t offset;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> marks;  // besides 199 = 15
    bool refused;
  } cases[] = {
      {"8-bit", 8, nullptr, 0, {{0, 3}}, false},
      {"8-bit at 7", 8, "1", 7, {{0, 3}, {7, 3}}, false},
      {"8-bit at 198", 8, "1", 198, {{0, 3}, {198, 3}}, false},
      {"8-bit at 199", 8, "1", 199, {}, true},
      {"8-bit at 199, not valid", 8, "0", 199, {{0, 3}}, false},
      {"16-bit at 9", 16, "1", 9, {{0, 1}, {9, 1}}, false},
      {"16-bit at 250", 16, "1", 250, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job(BadtRecords(), {}, c.bus);
    if (c.valid) job.host().SetSetting("Special BB Mark Valid", c.valid);
    job.host().SetSettingValue("Bad Block Marker Offset", c.offset);
    const auto r = job.driver.SetUp();
    if (c.refused) {
      EXPECT_TRUE(RaisedWith(r, 553, "the value of 'Bad Block Marker Offset' is over range!", kFile));
      EXPECT_TRUE(mpftest::Logged(job.host(), "the value of 'Bad Block Marker Offset' is over range!"));
    } else {
      ASSERT_FALSE(r.exception) << r.error.message;
      ASSERT_TRUE(job.driver.Scheme()->HasSpecialBBmark());
      const std::uint16_t* t = job.driver.Scheme()->GetSpecialBBmark();
      std::vector<std::uint16_t> want(200, 0);
      want[199] = 15;
      for (const auto& [at, code] : c.marks) want[at] = code;
      EXPECT_EQ(std::vector<std::uint16_t>(t, t + 200), want);
    }
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(Mx51Scheme, SetUpRefusals) {
  const struct {
    const char* what;
    const char* dps_signature;  // null: B1 B1 0D 40
    std::uint32_t work_space;   // 0: the default
    std::uint32_t code;         // 0: accepted
    const char* text;
    const char* line;           // event log
    const char* debug;
  } cases[] = {
      {"a DPS without its signature", "\xB1\xB1\x0D\x41", 0, 40, "", "Wrong DPS Signature in data file",
       "Wrong DPS Signature.\n"},
      {"a work space of 86399 bytes", nullptr, 86399, 545, "Work Space not large enough, check Database !!!", nullptr,
       nullptr},
      {"a work space of 86400 bytes", nullptr, 86400, 0, "", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job;
    if (c.dps_signature) {
      Page p = job.DpsPage();
      std::memcpy(p.data(), c.dps_signature, 4);
      job.host().AddImagePiece(job.Offset(60), p);
    }
    if (c.work_space) job.host().SetWorkSpaceSize(c.work_space);
    const auto r = job.driver.SetUp();
    if (c.code) {
      EXPECT_TRUE(RaisedWith(r, c.code, c.text, kFile));
      EXPECT_TRUE(job.host().UpdateBatches().empty());
    } else {
      EXPECT_FALSE(r.exception) << r.error.message;
    }
    if (c.line) {
      EXPECT_TRUE(mpftest::Logged(job.host(), c.line));
    }
    if (c.debug) {
      EXPECT_NE(job.driver.DebugText().find(c.debug), std::string::npos);
    }
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(Mx51Scheme, ThisSystemsDeviceIsRefusedAtSetUp) {
  bbmtest::SchemeDriver driver;
  driver.Opts().scheme_id = 0xB1;
  EXPECT_TRUE(RaisedWith(driver.SetUp(), 40, "", kFile));
  EXPECT_NE(driver.DebugText().find("BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\n"),
            std::string::npos);
  EXPECT_TRUE(driver.Host().UpdateBatches().empty());
  EXPECT_FALSE(driver.Destroy().exception);
}

TEST(Mx51Scheme, TheMarkOffsetSettingOfTheConstructor) {
  const struct {
    std::uint32_t value;
    std::uint32_t page;  // main-area words
    std::uint32_t offset;
    bool refused;
  } cases[] = {
      {0, 4096, 0, false}, {2, 4096, 96, false}, {3, 4096, 183, false}, {1, 4096, 0, false},
      {4, 2048, 0, false}, {0, 2048, 0, true},   {3, 2048, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    SCOPED_TRACE(c.page);
    bbmtest::SchemeDriver driver;
    driver.Opts().scheme_id = 0xB1;
    driver.Opts().params.page_size = c.page;
    driver.Opts().params.spare_size = c.page == 4096 ? 224 : 64;
    driver.Host().SetSettingValue("Bad Block Marker Offset", c.value);
    const int pool = LM_Phapi::PoolBlocksHeld();
    const auto r = driver.SetUp();
    if (c.refused) {
      EXPECT_TRUE(RaisedWith(r, 553, "Invalid setting for \"BB Marker Offset\"", kFile));
      EXPECT_EQ(driver.Scheme(), nullptr);
      EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), pool);
      EXPECT_EQ(driver.Host().LiveAllocations(), 0u);
    } else {
      // Construction went through; set-up itself stops on the missing DPS
      // or this device's page.
      EXPECT_EQ(driver.MarkOffset(), c.offset);
      EXPECT_NE(driver.Scheme(), nullptr);
    }
    EXPECT_FALSE(driver.Destroy().exception);
  }
}

}  // namespace
