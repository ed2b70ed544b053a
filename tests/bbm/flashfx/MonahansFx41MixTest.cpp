// The Monahans and FlashFX Pro 4.1 scheme on the scheme driver: routing by
// block range, the page data of both inner schemes and the copies' spare
// marker, which bad blocks reach which list, the chain of bad-block
// checks, on-chip ECC by range, the inner schemes built by ID, the nested
// mode of the core, what a raise during set-up leaves behind, and the two
// tables of expected devices held against each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../rba/RbaRef.h"
#include "FfxTestUtil.h"
#include "MixLayoutCheck.h"
#include "bbm/flashfx/BBMgr_Monahans_FX41_MIX.h"
#include "bbm/rba/BBMgr_Monahans.h"
#include "ecc_ref/HammingRef.h"
#include "frame/LM_Phapi.h"

namespace {

using ffxtest::BmpRef;
using ffxtest::Bytes;
using ffxtest::Geometry;
using ffxtest::Job;
using ffxtest::RaisedWith;
using ffxtest::kCopy;
using Mix = BBMgr_Monahans_FX41_MIX;

constexpr std::uint32_t kFormA = 0x80000000u;
constexpr const char* kMixFile = "..\\BBMgr_Monahans_FX41_MIX";
constexpr const char* kMonFile = "..\\BBMgr_Monahans";
// The FlashFX scheme's set-up is the Pro 3.0 code it builds on, whose
// raises name that file, as they do for 0xD2 alone.
constexpr const char* kFxFile = "..\\BBMgr_Datalight_v3";
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
const std::vector<std::vector<std::uint32_t>> kNoBad = {};

// This device with its 64 pages a block; the composite as the job sets it.
Geometry Device(std::uint32_t img_blocks = 4096, std::uint32_t bad_max = 80) {
  Geometry g;
  g.img_blocks = img_blocks;
  g.blk_pages = 64;
  g.blk_bad_max = bad_max;
  return g;
}

struct MixJob : Job {
  explicit MixJob(const Geometry& g = Device(), std::uint32_t rsv = 5) : Job(0xEC, g, 12) {
    host().SetSettingValue("MON: Number of Reserved blocks", rsv);
    host().SetSettingValue("Spare area", 1);
  }
  // Destroy holds the pool and the host's ledger against set-up.
  ~MixJob() {
    if (driver.Scheme()) {
      EXPECT_FALSE(driver.Destroy().exception);
    }
  }
  Mix* mix() { return static_cast<Mix*>(driver.Scheme()); }
  // A page asked for with a host buffer of its own block whose pages name
  // the block (the image need not reach it).
  std::vector<Bytes> PageOf(std::uint32_t block, std::uint32_t page) {
    Bytes buf;
    for (std::uint32_t p = 0; p < geo().blk_pages; ++p) {
      const auto pp = bbmtest::PatternPage(block, p, geo().PageBytes());
      buf.insert(buf.end(), pp.begin(), pp.end());
    }
    return PageFrom(block, page, buf);
  }
  bbmtest::SchemeDriver::Result Try(const std::function<void()>& fn) { return ffxtest::Call(driver, fn); }
};

// Bad blocks per DUT used by several tests: the boot area and the reserve
// on DUT 0 and 1, the first FlashFX block on DUT 2, a run on DUT 3.
const std::vector<std::vector<std::uint32_t>> kBad = {
    {5, 4093}, {3, 100, 4093}, {6}, ffxtest::Range(100, 105)};

// ---- routing ----

TEST(MixRouting, TranslationByRange) {
  MixJob job;
  ASSERT_TRUE(job.Run(kBad, false));
  const struct {
    std::uint32_t logical;
    std::vector<std::uint32_t> out;
    bool trace;
  } cases[] = {
      {0, {0, 0, 0, 0}, false},
      {3, {3, 4095, 3, 3}, false},
      {5, {4095, 5, 5, 5}, false},        // B - 1: the Monahans reserve's top
      {6, {6, 6, 4088, 6}, false},        // B: the FlashFX scheme's first replacement
      {100, {100, 4088, 100, 4088}, false},
      {105, {105, 105, 105, 4083}, false},
      {3995, {3995, 3995, 3995, 3995}, false},  // F + B - 3: the last data block
      {3996, {4089, 4089, 4089, 4089}, true},   // the copies at the FlashFX reserve's top
      {3997, {4090, 4090, 4090, 4090}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.logical);
    EXPECT_EQ(job.Translate(c.logical), c.out);
    const std::string trace = "BlockNumTranslate blk = " + std::to_string(c.logical) + " translated_block_nums[0] = ";
    EXPECT_EQ(job.driver.DebugText().find(trace) != std::string::npos, c.trace);
  }
  EXPECT_NE(job.driver.DebugText().find("BlockNumTranslate blk = 3996 translated_block_nums[0] = 4089\n"),
            std::string::npos);
  std::uint32_t out[4];
  for (std::uint32_t logical : {4091u, 4095u}) {
    EXPECT_TRUE(RaisedWith(job.Try([&] { job.mix()->BlockNumTranslate(logical, out); }), 553,
                           "BlockNumTranslate() blk over range!", kMixFile))
        << logical;
  }
}

TEST(MixRouting, ProgrammedAndReadBlockCounts) {
  const struct {
    std::uint32_t mon_blocks, rsv, img_blocks, want;
  } cases[] = {
      {6, 5, 4096, 3998},  // F = 3992 of a 4085-block FlashFX device
      {10, 9, 4096, 3994},  // a 4077-block device: reserve 95, F = 3984
      {6, 5, 2000, 1902},   // F = 1896 of a 1989-block programming range
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mon_blocks);
    MixJob job(Device(c.img_blocks), c.rsv);
    job.host().SetSettingValue("MONFX41_MIX: Monahans blocks", c.mon_blocks);
    ASSERT_TRUE(job.Run({}, false));
    EXPECT_EQ(job.mix()->NumBlocksProgGet(), c.want);
    EXPECT_EQ(job.mix()->NumBlocksReadGet(), c.want);
    // The copies are selected in this scheme's numbering.
    EXPECT_TRUE(job.host().Selected(1, c.want - 2));
    EXPECT_TRUE(job.host().Selected(1, c.want - 1));
  }
}

TEST(MixRouting, OnChipEccOffInTheBootAreaOnly) {
  for (const std::uint32_t b : {6u, 10u}) {
    SCOPED_TRACE(b);
    MixJob job(Device(), b - 1);
    job.host().SetSettingValue("MONFX41_MIX: Monahans blocks", b);
    ASSERT_TRUE(job.Run({}, false));
    EXPECT_EQ(job.mix()->QueryExpOnChipECCState(0), 0);
    EXPECT_EQ(job.mix()->QueryExpOnChipECCState(static_cast<int>(b) - 1), 0);
    EXPECT_EQ(job.mix()->QueryExpOnChipECCState(static_cast<int>(b)), 0xF);
    EXPECT_EQ(job.mix()->QueryExpOnChipECCState(4000), 0xF);
  }
}

// ---- page data ----

// A copy's page: the block-map page of the 4085-block FlashFX device, the
// 0xD2 code of sector 0 at 12 and 8, then the marker over spare 0 to 7.
Bytes CopyPage(int copy, const std::map<std::uint32_t, std::uint32_t>& extra) {
  BmpRef ref;
  ref.data_blocks = 3990;
  ref.reserve = 95;
  ref.copy = copy;
  ref.entries = {{0, kCopy}, {1, kCopy}};
  ref.entries.insert(extra.begin(), extra.end());
  Bytes p = ffxtest::RefBmpPage(ref);
  const std::uint32_t e = ecc_ref::DclEccGenerate(ffxtest::Slice(p, 0, 512));
  for (std::size_t at : {2048u + 12u, 2048u + 8u}) {
    p[at] = static_cast<std::uint8_t>(e >> 14);
    p[at + 1] = static_cast<std::uint8_t>(e >> 6);
    p[at + 2] = static_cast<std::uint8_t>(((e & 0x3F) << 2) | 3);
  }
  const std::uint8_t marker[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};
  std::copy(marker, marker + 8, p.begin() + 2048);
  return p;
}

// Entries 2 on of each DUT's map for kBad.
std::map<std::uint32_t, std::uint32_t> KBadEntries(int dut) {
  std::map<std::uint32_t, std::uint32_t> e;
  if (dut == 1) e[2] = kFormA + 94;
  if (dut == 2) e[2] = kFormA + 0;
  if (dut == 3) {
    for (std::uint32_t i = 0; i < 6; ++i) e[2 + i] = kFormA + 94 + i;
  }
  return e;
}

TEST(MixPageData, CopiesTablePageAndImagePages) {
  MixJob job;
  ASSERT_TRUE(job.Run(kBad, false));
  EXPECT_TRUE(job.LoggedPart("Block Status is stored at #7th byte"));

  // Page 0 of each copy: each DUT's block map with the marker over the
  // status byte; the same bytes when asked again.
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE("copy " + std::to_string(c));
    const auto first = job.PageOf(3996 + c, 0);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(first[d], CopyPage(c, KBadEntries(d))) << "DUT " << d;
    EXPECT_EQ(job.PageOf(3996 + c, 0), first);
  }
  // Page 1 of a copy block is the image's.
  for (const auto& p : job.PageOf(3996, 1)) EXPECT_EQ(p, bbmtest::PatternPage(3996, 1));

  // Block 0, page 63: each DUT's table with the 6-byte code of its four
  // sectors.
  const std::vector<std::vector<std::pair<std::uint32_t, std::uint32_t>>> tables = {
      {{5, 4095}, {4093, 0xFFFF}}, {{3, 4095}, {4093, 0xFFFF}}, {}, {}};
  const auto first = job.PageOf(0, 63);
  for (int d = 0; d < 4; ++d) {
    Bytes want = rbaref::TablePage(bbmtest::PatternPage(0, 63), 5, tables[d]);
    rbaref::PutHamming6(want, 1, false);
    EXPECT_EQ(first[d], want) << "DUT " << d;
  }
  EXPECT_EQ(job.PageOf(0, 63), first);
  // Other pages of the boot area and the FlashFX area are the image's.
  for (const auto& [block, page] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 40}, {5, 63}, {6, 0}, {100, 7}}) {
    for (const auto& p : job.PageOf(block, page)) EXPECT_EQ(p, bbmtest::PatternPage(block, page)) << block;
  }

  std::uint8_t* data[4];
  BadBlockMgr::DATA_MODE_E mode;
  ImagePageInfo info;
  for (const auto& [block, page] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{3998, 0}, {0, 64}, {4095, 0}}) {
    EXPECT_TRUE(RaisedWith(job.Try([&] { job.mix()->PageDataGet(block, page, mode, data, info); }), 40, "", kMixFile))
        << block << " " << page;
  }
}

TEST(MixPageData, ForceFillingLeavesBlockZerosPagesErased) {
  MixJob job;
  job.host().SetSettingValue("MON: Force filling FF to reserved bad block tables", 1);
  ASSERT_TRUE(job.Run(kBad, false));
  for (const std::uint32_t page : {40u, 62u}) {
    for (const auto& p : job.PageOf(0, page)) EXPECT_TRUE(p.empty()) << page;
  }
  EXPECT_EQ(job.PageOf(0, 39)[0], bbmtest::PatternPage(0, 39));
  EXPECT_FALSE(job.PageOf(0, 63)[2].empty());
}

TEST(MixPageData, OnlyLargePagesOfTwoKilobytes) {
  Geometry g = Device();
  g.page_words = 4096;
  g.spare_words = 128;
  MixJob job(g);
  EXPECT_TRUE(RaisedWith(job.driver.SetUp(), 553, "Only 2048 page devices supportted by this BBM now", kMixFile));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

// ---- bad blocks ----

TEST(MixBadBlocks, EachBlockReachesItsOwnLists) {
  MixJob job;
  ASSERT_TRUE(job.Run({{5, 6, 4090, 4091}}, false));
  auto list = [](BadBlockMgr* s, int d) {
    std::vector<std::uint32_t> v;
    for (std::uint32_t i = 0; i < s->m_bad_blk_listed[d]; ++i) v.push_back(s->m_bad_blk_table[d][i].blk);
    return v;
  };
  // B - 1 and dev - Rm: the Monahans scheme; B and dev - Rm - 1: the
  // FlashFX scheme, less B; the composite's own list every one.
  EXPECT_EQ(list(job.mix(), 0), (std::vector<std::uint32_t>{5, 6, 4090, 4091}));
  EXPECT_EQ(list(job.mix()->m_mon_mgr, 0), (std::vector<std::uint32_t>{5, 4091}));
  EXPECT_EQ(list(job.mix()->m_fx41_mgr, 0), (std::vector<std::uint32_t>{0, 4084}));
  for (int d = 1; d < 4; ++d) {
    EXPECT_TRUE(list(job.mix(), d).empty());
    EXPECT_TRUE(list(job.mix()->m_mon_mgr, d).empty());
    EXPECT_TRUE(list(job.mix()->m_fx41_mgr, d).empty());
  }
  // The table lists the boot area's and the reserve's blocks only; the
  // FlashFX top block moves the copies down.
  EXPECT_TRUE(job.Logged("RBA area bad blocks - Skt:0 Index:0"));
  EXPECT_EQ(job.Translate(3996), (std::vector<std::uint32_t>{4088, 4089, 4089, 4089}));
  EXPECT_EQ(job.Translate(6), (std::vector<std::uint32_t>{4087, 6, 6, 6}));
  EXPECT_EQ(job.Translate(5), (std::vector<std::uint32_t>{4095, 5, 5, 5}));
}

TEST(MixBadBlocks, ManyFlashFxBadBlocksStayWithinTheMonahansCount) {
  // Six bad FlashFX-area blocks and a perfect boot area: the socket passes
  // with its five-block Monahans reserve untouched.
  MixJob job;
  ASSERT_TRUE(job.Run({ffxtest::Range(100, 105)}, false));
  EXPECT_FALSE(job.Failed(0));
  EXPECT_FALSE(job.LoggedPart("Found too many bad blocks"));
  EXPECT_EQ(job.mix()->m_mon_mgr->m_bad_blk_listed[0], 0u);
  EXPECT_EQ(job.Translate(100)[0], 4088u);
}

TEST(MixBadBlocks, TheChainStopsAtTheFirstStopAnswer) {
  const std::vector<std::uint32_t> six_boot = {1, 2, 3, 4, 5, 4091};
  const struct {
    const char* name;
    std::vector<std::vector<std::uint32_t>> bad;
    bool stop;
    std::uint8_t failed;  // without a stop
    std::vector<std::string> posted, not_posted;
  } cases[] = {
      {"base check", {{0}, six_boot, {100}}, true, 0x1, {"Block 0 is bad on Skt4"},
       {"Found too many bad blocks: 6, on DUT3, max allowed is 5 ", "Main Area bad blocks - Skt:2 Index:2"}},
      {"Monahans", {{}, six_boot, {100}}, true, 0x2, {"Found too many bad blocks: 6, on DUT3, max allowed is 5 "},
       {"Main Area bad blocks - Skt:2 Index:2"}},
      {"FlashFX", {{}, {}, ffxtest::Range(100, 193)}, true, 0x4,
       {"Reserved block array too small, need:94 blocks on DUT3 "}, {}},
      // Without a stop every link runs; a socket one link failed still
      // reaches the next.
      {"no stop", {{0, 100}, six_boot, ffxtest::Range(100, 193)}, false, 0x7,
       {"Block 0 is bad on Skt4", "Found too many bad blocks: 6, on DUT3, max allowed is 5 ",
        "Reserved block array too small, need:94 blocks on DUT3 ", "Main Area bad blocks - Skt:0 Index:2"},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MixJob job(Device(4096, 100));
    ASSERT_FALSE(job.driver.SetUp().exception);
    if (c.stop) job.host().AnswerZeroAtReport(1);
    for (std::size_t d = 0; d < c.bad.size(); ++d) job.driver.SetFactoryBad(static_cast<int>(d), c.bad[d]);
    const auto r = job.driver.ReportBadBlocks();
    if (c.stop) {
      EXPECT_TRUE(RaisedWith(r, 553, "unexpected number or position of bad blocks see eventlog", "..\\stdnand.cpp"));
    } else {
      EXPECT_FALSE(r.exception) << r.error.message;
    }
    // A stop fails every socket still taking part.
    EXPECT_EQ(job.host().FailedMask(), c.stop ? 0xF : c.failed);
    for (const auto& line : c.posted) EXPECT_TRUE(job.Logged(line)) << line << job.Log();
    for (const auto& line : c.not_posted) EXPECT_FALSE(job.Logged(line)) << line;
  }
}

// ---- inner schemes by ID ----

TEST(MixConstruct, InnerSchemesThroughTheRegistry) {
  const struct {
    std::uint32_t id;
    const char* error;  // null: built
    const char* line;
  } cases[] = {
      {0x7B, "Unsupported  ID=0x7B", nullptr},
      {0x8C, "Error, BBM not contructed", "Bad blocking scheme = "},  // named, but not built
      {0x6C, nullptr, "Bad blocking scheme = Monahans BBM"},
      {0xD2, nullptr, "Bad blocking scheme = Datalight FlashFX Pro 4.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    bbmtest::SchemeDriver driver;
    BadBlockMgr::BB_SCHEME_PARAMS p = bbmtest::DeviceParams();
    p.flashapi_p = &driver.Host();
    const int blocks = LM_Phapi::PoolBlocksHeld();
    BadBlockMgr* built = nullptr;
    const auto r = ffxtest::Call(driver, [&] { built = Mix::Construct(&p, c.id); });
    if (c.error) {
      EXPECT_TRUE(RaisedWith(r, 553, c.error, kMixFile));
      EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), blocks);
    } else {
      ASSERT_FALSE(r.exception) << r.error.message;
      ASSERT_NE(built, nullptr);
      EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), blocks + 1);
      built->DeleteObj();
      EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), blocks);
    }
    const auto& log = driver.Host().EventLog();
    if (c.line) {
      EXPECT_NE(std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(c.line, 0) == 0; }),
                log.end())
          << c.line;
    } else {
      EXPECT_TRUE(log.empty());
    }
  }
}

// ---- lifecycle ----

std::uint32_t PoolSize(std::size_t bytes) {
  const std::size_t a = alignof(std::max_align_t);
  return static_cast<std::uint32_t>((bytes + a - 1) / a * a);
}

TEST(MixLifecycle, EveryRaiseAtSetUpLeavesNothingBehind) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::uint32_t>> settings;
    bool keep_rsv;
    std::uint32_t fail_alloc;  // 0: none
    int fill_pool;             // 0: none, 1: all blocks but one, 2: no room for the FlashFX scheme
    std::uint32_t code;
    const char* error;
    const char* file;
  } cases[] = {
      {"B 0", {{"MONFX41_MIX: Monahans blocks", 0}}, true, 0, 0, 553,
       "the value of 'MONFX41_MIX: Monahans blocks' is over range!", kMixFile},
      {"B 4091", {{"MONFX41_MIX: Monahans blocks", 4091}}, true, 0, 0, 553,
       "the value of 'MONFX41_MIX: Monahans blocks' is over range!", kMixFile},
      {"Rm 4096", {{"MON: Number of Reserved blocks", 4096}}, true, 0, 0, 553,
       "the value of 'MON: Number of Reserved blocks' is over range!", kMixFile},
      {"end 4000", {{"MON: Next Block of Reserved Area", 4000}}, true, 0, 0, 553,
       "the value of 'MON: Next Block of Reserved Area' is over range!", kMixFile},
      {"no Rm", {}, false, 0, 0, 553, "Missed Special Feature 'MON: Number of Reserved blocks'", kMonFile},
      {"Rm 511", {{"MON: Number of Reserved blocks", 511}}, true, 0, 0, 553, "No Enough space for the BB table\n",
       kMonFile},
      {"FlashFX too small", {{"MONFX41_MIX: Monahans blocks", 4000}}, true, 0, 0, 553,
       "RBA area of 2 blocks does not fit the BMP", kFxFile},
      {"Monahans' first buffer", {}, true, 1, 0, 553, "No Enough memory allocated\n", kMonFile},
      {"Monahans' fifth buffer", {}, true, 5, 0, 553, "No Enough memory allocated\n", kMonFile},
      {"FlashFX's first buffer", {}, true, 9, 0, 553, "Malloc is not successful.", kFxFile},
      {"pool blocks", {}, true, 0, 1, 31, "too many elements allocated", "..\\LM_Phapi"},
      {"pool bytes", {}, true, 0, 2, 31, nullptr, "..\\LM_Phapi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<void*> filler;
    if (c.fill_pool == 1) {
      while (LM_Phapi::PoolBlocksHeld() < LM_Phapi::kPoolMaxBlocks - 1) filler.push_back(LM_Phapi::AlignedBufGet(16));
    } else if (c.fill_pool == 2) {
      // Room for the composite and the Monahans scheme, not for a third.
      const std::uint32_t room = PoolSize(sizeof(Mix)) + PoolSize(sizeof(BBMgr_Monahans)) + 16;
      filler.push_back(LM_Phapi::AlignedBufGet(LM_Phapi::kPoolBytes - LM_Phapi::PoolBytesUsed() - room));
    }
    {
      MixJob job;
      if (!c.keep_rsv) job.host().RemoveSetting("MON: Number of Reserved blocks");
      for (const auto& [k, v] : c.settings) job.host().SetSettingValue(k, v);
      if (c.fail_alloc) job.host().FailNthAllocation(c.fail_alloc);
      const auto r = job.driver.SetUp();
      ASSERT_TRUE(r.exception);
      EXPECT_EQ(r.error.code, c.code);
      if (c.error) {
        EXPECT_EQ(std::string(r.error.message), c.error);
      }
      EXPECT_EQ(std::string(r.error.file), c.file);
      if (c.code == 553 && std::string(c.file) == kMixFile) {
        EXPECT_TRUE(job.Logged(c.error));
      }
    }
    for (auto it = filler.rbegin(); it != filler.rend(); ++it) LM_Phapi::AlignedBufFree(*it);
    EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
  }
}

TEST(MixLifecycle, AJobHoldsThreeSchemesAndGivesThemBack) {
  // The FlashFX scheme's block, measured on its own.
  std::uint32_t fx_bytes = 0;
  {
    const std::uint32_t before = LM_Phapi::PoolBytesUsed();
    bbmtest::SchemeDriver driver;
    BadBlockMgr::BB_SCHEME_PARAMS p = bbmtest::DeviceParams();
    p.flashapi_p = &driver.Host();
    BadBlockMgr* fx = nullptr;
    ASSERT_FALSE(ffxtest::Call(driver, [&] { fx = Mix::Construct(&p, 0xD2); }).exception);
    fx_bytes = LM_Phapi::PoolBytesUsed() - before;
    fx->DeleteObj();
  }
  MixJob job;
  ASSERT_TRUE(job.Run(kBad));
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), job.driver.PoolBlocksBefore() + 3);
  EXPECT_EQ(LM_Phapi::PoolBytesUsed(),
            job.driver.PoolBytesBefore() + PoolSize(sizeof(Mix)) + PoolSize(sizeof(BBMgr_Monahans)) + fx_bytes);
  ASSERT_FALSE(job.driver.Verify().exception);
  for (int d = 0; d < 4; ++d) {
    for (const auto& [where, bytes] : job.driver.Verified(d)) EXPECT_EQ(job.driver.Expected(d).at(where), bytes);
  }
  const auto destroyed = job.driver.Destroy();
  EXPECT_FALSE(destroyed.exception);
  // The inner schemes go first, the Monahans scheme before the FlashFX one.
  const std::string& dbg = job.driver.DebugText();
  const auto mix = dbg.find("BBMgr_Monahans_FX41_MIX: dtor\n");
  const auto mon = dbg.find("BBMgr_Monahans: dtor\n", mix);
  const auto fx = dbg.find("BBMgrDatalight_v41 Destruct()\n", mix);
  ASSERT_NE(mix, std::string::npos);
  EXPECT_LT(mon, fx);
  EXPECT_NE(fx, std::string::npos);
}

// ---- the expected devices through the tables ----

mixcheck::Geometry MixGeometry() { return mixcheck::Geometry{}; }

bbmtest::DevicePageReader ExpectedReader(const bbmtest::SchemeDriver& driver) {
  return [&driver](int dut, std::uint32_t block, std::uint32_t page) -> std::optional<std::vector<std::uint8_t>> {
    const auto& e = driver.Expected(dut);
    const auto it = e.find({block, page});
    if (it == e.end()) return std::nullopt;
    return it->second;
  };
}

TEST(MixLayout, TablesAgreeWithTheExpectedDevices) {
  std::vector<std::uint32_t> many = ffxtest::Range(100, 192);  // 93: the most the reserve takes
  const struct {
    const char* name;
    std::vector<std::vector<std::uint32_t>> bad;
    std::uint8_t failed;
    std::vector<std::string> lines;
  } cases[] = {
      {"boot area", {{1, 3}, {5}, {}, {2, 3, 4}}, 0, {}},
      {"Monahans reserve", {{2, 4091, 4095}, {4093}, {}, {}}, 0, {}},
      {"B", {{}, {6}, {}, {}}, 0, {"Main Area bad blocks - Skt:1 Index:2"}},
      {"FlashFX top", {{}, {}, {4090}, {}}, 0, {"RBA area bad blocks - Skt:2 Index:0"}},
      {"many", {ffxtest::Range(100, 193), {}, {}, many}, 0x1,
       {"Reserved block array too small, need:94 blocks on DUT1 ", "Main Area bad blocks - Skt:3 Index:5E"}},
      {"the examples", kBad, 0, {"Main Area bad blocks - Skt:3 Index:7"}},
  };
  const std::set<std::uint32_t> job_blocks = [] {
    std::set<std::uint32_t> s;
    for (std::uint32_t b = 0; b < 12; ++b) s.insert(b);
    s.insert({3990, 3991, 3996, 3997});
    return s;
  }();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MixJob job(Device(4096, 100));
    ASSERT_TRUE(job.Run(c.bad));
    EXPECT_EQ(job.host().FailedMask(), c.failed);
    for (const auto& line : c.lines) EXPECT_TRUE(job.Logged(line)) << line << job.Log();
    for (int d = 0; d < 4; ++d) {
      if (c.failed & (1u << d)) continue;
      SCOPED_TRACE("DUT " + std::to_string(d));
      mixcheck::SocketTables t;
      ASSERT_TRUE(mixcheck::ReadSocket(ExpectedReader(job.driver), d, MixGeometry(), t));
      EXPECT_TRUE(mixcheck::CheckSocket(t, MixGeometry(), job_blocks,
                                        [&](std::uint32_t phys) { return job.driver.LogicalAt(d, phys); }));
    }
    if (c.failed & 1u) {
      // The failed socket's last FlashFX block has no place: it stays
      // without one rather than wrap into the boot area.
      EXPECT_EQ(job.Translate(193)[0], kNone);
      EXPECT_EQ(job.Translate(192)[0], 4090u - 2 - 92);
    }
  }
}

// The check finds what is wrong with the tables or the blocks.
TEST(MixLayout, TheCheckRefusesBrokenDevices) {
  MixJob job;
  ASSERT_TRUE(job.Run(kBad));
  const std::set<std::uint32_t> blocks = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 3990, 3991, 3996, 3997};
  // DUT 1: block 3 in 4095; DUT 2: block 6 in 4088.
  mixcheck::SocketTables good[2];
  for (int d : {1, 2}) {
    ASSERT_TRUE(mixcheck::ReadSocket(ExpectedReader(job.driver), d, MixGeometry(), good[d - 1]));
    ASSERT_TRUE(mixcheck::CheckSocket(good[d - 1], MixGeometry(), blocks,
                                      [&](std::uint32_t phys) { return job.driver.LogicalAt(d, phys); }));
  }
  const struct {
    const char* name;
    int dut;
    std::function<void(mixcheck::SocketTables&)> spoil;
    std::optional<std::uint32_t> twice;  // a physical block said to hold block 7 too
  } cases[] = {
      {"table lists a FlashFX block", 1,
       [](auto& t) { t.table.entries.insert(t.table.entries.begin() + 1, {100, 4094}); }, std::nullopt},
      {"replacement holds nothing", 1, [](auto& t) { t.table.entries[0].second = 4094; }, std::nullopt},
      {"reserve block replaced", 1, [](auto& t) { t.table.entries[1].second = 4090; }, std::nullopt},
      {"replacement left out of the map", 2, [](auto& t) { t.map.entries[2] = mixcheck::kFree; }, std::nullopt},
      {"map entry for an empty block", 2, [](auto& t) { t.map.entries[3] = kFormA + 5; }, std::nullopt},
      {"a block in two places", 2, [](auto&) {}, 2000u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mixcheck::SocketTables t = good[c.dut - 1];
    c.spoil(t);
    EXPECT_FALSE(mixcheck::CheckSocket(t, MixGeometry(), blocks, [&](std::uint32_t phys) {
      return c.twice && phys == *c.twice ? std::optional<std::uint32_t>(7) : job.driver.LogicalAt(c.dut, phys);
    }));
  }
}

}  // namespace
