// The FlashFX Pro 3.3 header schemes on the scheme driver: the "dBBM5.00"
// header of 0xCE with its blocks, entries and CRC, the reserve and its
// bounds, and the header page's spare area of 0xD0 and 0x107.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "FfxTestUtil.h"
#include "ecc_ref/HammingRef.h"

namespace {

using ffxtest::Bytes;
using ffxtest::Geometry;
using ffxtest::HeaderRef;
using ffxtest::Job;
using ffxtest::Range;
using ffxtest::kNone;
using ffxtest::PageMap;
using ffxtest::RefHeader;

constexpr std::uint32_t kType1 = 0x10000000u;
constexpr std::uint32_t kRange = 200;  // the programming range; the image covers it

Geometry Small() {
  Geometry g;
  g.img_blocks = kRange;
  return g;
}

// The header page a socket gets: the image's page with its main area
// replaced by the header's bytes from p * M (0xFF past the header); on a
// 16-bit bus the header exchanged.
Bytes HeaderPage(const Geometry& g, std::uint32_t logical, std::uint32_t p, Bytes header) {
  const std::uint32_t m = g.MainBytes();
  if (g.bus_bits == 16) ffxtest::SwapPairs(header, 0, header.size());
  Bytes page = bbmtest::PatternPage(logical, p, g.PageBytes());
  for (std::uint32_t i = 0; i < m; ++i) {
    const std::size_t at = static_cast<std::size_t>(p) * m + i;
    page[i] = at < header.size() ? header[at] : 0xFF;
  }
  return page;
}

TEST(HeaderLayout, HeaderBlocksEntriesAndReplacements) {
  const struct {
    const char* what;
    std::vector<std::uint32_t> bad;  // on DUT 1
    std::uint32_t header, next;
    std::map<std::uint32_t, std::uint32_t> entries;
    std::map<std::uint32_t, std::uint32_t> moved;
  } cases[] = {
      {"no bad block", {}, 4094, 4095, {{4095, kType1 | 4095}, {4094, kType1 | 4094}}, {}},
      {"block 4095 bad", {4095}, 4093, 4094,
       {{4095, 4095}, {4094, kType1 | 4094}, {4093, kType1 | 4093}}, {}},
      {"a bad data block", {100}, 4094, 4095,
       {{4095, kType1 | 4095}, {4094, kType1 | 4094}, {4093, 100}}, {{100, 4093}}},
      {"the reserve's first block keeps itself", {100, 4000}, 4094, 4095,
       {{4095, kType1 | 4095}, {4094, kType1 | 4094}, {4093, 100}, {4000, 4000}}, {{100, 4093}}},
      {"replacements past the header blocks and bad reserved blocks", {100, 101, 4093, 4095}, 4092, 4094,
       {{4095, 4095}, {4094, kType1 | 4094}, {4093, 4093}, {4092, kType1 | 4092}, {4091, 100}, {4090, 101}},
       {{100, 4091}, {101, 4090}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job(0xCE, Small(), kRange);
    ASSERT_TRUE(job.Run({{}, c.bad}));
    EXPECT_EQ(job.host().FailedMask(), 0) << job.Log();
    const Geometry& g = job.geo();
    HeaderRef h;
    h.pages = g.blk_pages;
    h.next = c.next;
    h.entries = c.entries;
    const Bytes header = RefHeader(h);
    ASSERT_EQ(header.size(), 440u);
    std::map<std::uint32_t, std::uint32_t> data;
    for (std::uint32_t b = 0; b < kRange; ++b) {
      if (b == kRange - 2) continue;
      const auto it = c.moved.find(b);
      data[it != c.moved.end() ? it->second : b] = b;
    }
    PageMap pages;
    pages[{c.header, 0}] = HeaderPage(g, kRange - 2, 0, header);
    for (std::uint32_t p = 1; p < g.blk_pages; ++p) pages[{c.header, p}] = bbmtest::PatternPage(kRange - 2, p, g.PageBytes());
    job.ExpectDevice(1, data, pages);
    for (const auto& [logical, phys] : c.moved) {
      EXPECT_EQ(job.Translate(logical), (std::vector<std::uint32_t>{logical, phys, logical, logical}));
    }
    EXPECT_EQ(job.Translate(kRange - 2), (std::vector<std::uint32_t>{4094, c.header, 4094, 4094}));
    if (c.bad.empty()) {
      // The values the format gives for no bad block.
      EXPECT_EQ(ffxtest::Slice(header, 20, 12), (Bytes{0x62, 0, 0, 0, 0x9E, 0x0F, 0, 0, 0x62, 0, 0, 0}));
      EXPECT_EQ(ffxtest::Slice(header, 36, 4), (Bytes{0xFF, 0x0F, 0, 0}));
      EXPECT_EQ(ffxtest::Slice(header, 0, 8), (Bytes{0x64, 0x42, 0x42, 0x4D, 0x35, 0x2E, 0x30, 0x30}));
      EXPECT_EQ(ffxtest::Get32(header, 48), 0x10000FFFu);
      EXPECT_EQ(ffxtest::Get32(header, 52), 0x10000FFEu);
    }
  }
}

TEST(HeaderLayout, SerialNumberAndCrc) {
  Job job(0xCE, Small(), kRange);
  job.host().SetSettingValue("Serial Number", 0x12345678);
  ASSERT_TRUE(job.Run({}, false));
  const auto page = job.Page(kRange - 2, 0);
  EXPECT_EQ(ffxtest::Slice(page[0], 8, 4), (Bytes{0x78, 0x56, 0x34, 0x12}));
  // The CRC over the 440 bytes with its own four bytes zero.
  Bytes body = ffxtest::Slice(page[0], 0, 440);
  const std::uint32_t stored = ffxtest::Get32(body, 44);
  ffxtest::Put32(body, 44, 0);
  EXPECT_EQ(stored, ecc_ref::CrcModel(ecc_ref::kCrc32, body));
  HeaderRef h;
  h.serial = 0x12345678;
  h.pages = 4;
  h.entries = {{4095, kType1 | 4095}, {4094, kType1 | 4094}};
  EXPECT_EQ(ffxtest::Slice(page[3], 0, 440), RefHeader(h));
  EXPECT_TRUE(job.LoggedPart("WARNNING!!!!Only #200 blocks had been supported by the algo while this chips has")) << job.Log();
}

TEST(HeaderLayout, ReserveSettingAndSelection) {
  const struct {
    std::uint32_t value;  // "BB: max allowed"; 0: not given
    std::uint32_t q;
  } cases[] = {{0, 96}, {4096, 96}, {5000, 96}, {4094, 96}, {4093, 4093}, {10, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Geometry g;  // the whole device is the range
    Job job(0xCE, g, 8);
    if (c.value) job.host().SetSettingValue("BB: max allowed", c.value);
    ASSERT_TRUE(job.Run({}, false));
    EXPECT_EQ(job.driver.Scheme()->m_blk_bad_max, c.q);
    const std::uint32_t first = 4096 - c.q;
    // The reserve is deselected but for the header's logical block.
    EXPECT_TRUE(job.host().Selected(1, 4094));
    EXPECT_FALSE(job.host().Selected(1, 4095));
    EXPECT_FALSE(job.host().Selected(1, first));
    if (first > 0 && first - 1 < 8) {
      EXPECT_TRUE(job.host().Selected(1, first - 1));
    }
    const std::string line = "Please note the blocks from #" + std::to_string(first) +
                             " to #4095 of data file will be truncated as this is bad block reserved area!";
    // Cut after 85 characters.
    EXPECT_TRUE(job.Logged(line.substr(0, 85))) << job.Log();
    EXPECT_TRUE(job.Logged(line.substr(85))) << job.Log();
    EXPECT_TRUE(job.Logged("Please NOTE that LOAD FROM MASTER with this BBM might cannot work!")) << job.Log();
    EXPECT_FALSE(job.LoggedPart("WARNNING")) << job.Log();
  }
  // A reserve of 4093 blocks: the header spans all four pages of its block.
  Job job(0xCE, Geometry{}, 8);
  job.host().SetSettingValue("BB: max allowed", 4093);
  ASSERT_TRUE(job.Run({}, false));
  HeaderRef h;
  h.pages = 4;
  h.reserved = 4095;
  h.entries = {{4095, kType1 | 4095}, {4094, kType1 | 4094}};
  const Bytes header = RefHeader(h);
  ASSERT_EQ(header.size(), 16428u);
  for (std::uint32_t p = 0; p < 4; ++p) {
    EXPECT_EQ(ffxtest::Slice(job.Page(4094, p)[2], 0, 2048), ffxtest::Slice(header, 2048 * p, 2048)) << p;
  }
}

TEST(HeaderBounds, SocketsWithoutTheirBlocksFail) {
  const struct {
    const char* what;
    std::vector<std::string> settings;
    std::vector<std::uint32_t> bad;
    std::string line;  // "" passes
  } cases[] = {
      {"the top Q blocks bad", {}, Range(4000, 4095), "FAILED to found m_HeaderPhyBlockNext at dut1"},
      {"a reserve of 2 with its second block bad", {"2"}, {4094}, "FAILED to found m_HeaderPhyBlock at dut1"},
      {"95 bad data blocks: the last finds no replacement", {}, Range(300, 394),
       "FAILED to found a replacement for block 394 at dut1"},
      {"94 bad data blocks fit", {}, Range(300, 393), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job(0xCE, Small(), kRange);
    for (const auto& v : c.settings) job.host().SetSettingValue("BB: max allowed", std::stoul(v));
    ASSERT_TRUE(job.Run({{}, c.bad}));
    EXPECT_EQ(job.Failed(1), !c.line.empty()) << job.Log();
    if (!c.line.empty()) {
      EXPECT_TRUE(job.Logged(c.line)) << job.Log();
    }
    // Nothing placed below the reserve, and every place once.
    std::set<std::uint32_t> used;
    for (std::uint32_t b : c.bad) {
      const std::uint32_t p = job.Translate(b)[1];
      if (b >= 4000 || p == kNone) continue;
      EXPECT_GE(p, 4000u) << b;
      EXPECT_TRUE(used.insert(p).second) << b;
    }
  }
  // A zero answer to a report stops the scan.
  Job job(0xCE, Small(), kRange);
  ASSERT_FALSE(job.driver.SetUp().exception);
  job.driver.SetFactoryBad(0, Range(4000, 4095));
  job.driver.SetFactoryBad(1, Range(4000, 4095));
  job.host().AnswerZeroAtReport(1);
  const auto r = job.driver.ReportBadBlocks();
  ASSERT_TRUE(r.exception);
  EXPECT_STREQ(r.error.message, "unexpected number or position of bad blocks see eventlog");
  EXPECT_TRUE(job.Logged("FAILED to found m_HeaderPhyBlockNext at dut0")) << job.Log();
  EXPECT_FALSE(job.LoggedPart("at dut1")) << job.Log();
}

// ---- the header page's spare area ----

// The tag, C2 C2, the sector ECC and the spare code written into a page in
// the target's order, as the variants describe them.
struct Spare {
  std::uint32_t tag_at;
  Bytes tag;
  int c2_at;                // -1 none
  std::uint32_t code_from;  // 0 no code
};

Bytes WithSpare(Bytes page, const Geometry& g, const Spare& s, std::uint32_t offset) {
  const std::uint32_t m = g.MainBytes();
  const bool wide = g.bus_bits == 16;
  if (wide) ffxtest::SwapPairs(page, 0, page.size());
  for (std::size_t i = 0; i < s.tag.size(); ++i) page[m + s.tag_at + i] = s.tag[i];
  if (s.c2_at >= 0) page[m + s.c2_at] = page[m + s.c2_at + 1] = 0xC2;
  const std::uint32_t n = m / 512;
  for (std::uint32_t k = 0; k < n; ++k) {
    const std::uint32_t e = ecc_ref::NANDCalcSwEcc(ffxtest::Slice(page, 512 * k, 512));
    page[m + offset + 3 * k] = static_cast<std::uint8_t>(~e & 0xFF);
    page[m + offset + 3 * k + 1] = static_cast<std::uint8_t>(~(e >> 8) & 0xFF);
    page[m + offset + 3 * k + 2] = static_cast<std::uint8_t>(~(e >> 16) & 0xFF);
  }
  if (s.code_from) {
    Bytes work(528, 0xFF);
    std::copy(page.begin() + m, page.begin() + m + s.code_from, work.begin());
    const std::uint32_t f = ~ecc_ref::NANDCalcSwEcc(ffxtest::Slice(work, 0, 512));
    page[m + offset + 3 * n] = static_cast<std::uint8_t>(f & 0xFF);
    page[m + offset + 3 * n + 1] = static_cast<std::uint8_t>((f >> 12) & 0xFF);
  }
  if (wide) ffxtest::SwapPairs(page, 0, page.size());
  return page;
}

const Spare kBcmLarge{1, {0x0F, 0x42, 0x64, 0xD9, 0x12}, -1, 32};
const Spare kBcmSmall{0, {0x42, 0x64, 0xD9, 0x12, 0x0F}, -1, 8};
const Spare kTeraLarge{0, {0xFF, 0x0F, 0x42, 0x64, 0xD9, 0x12}, 44, 0};
const Spare kTeraSmall{0, {0x42, 0x64, 0xD9, 0x12, 0x0F, 0xFF}, 11, 0};

Geometry Page512() {
  Geometry g = Small();
  g.page_words = 512;
  g.spare_words = 16;
  g.blk_pages = 32;
  return g;
}
Geometry Bus16() {
  Geometry g = Small();
  g.page_words = 1024;
  g.spare_words = 32;
  g.bus_bits = 16;
  return g;
}

TEST(HeaderSpare, TagEccAndCodeOfTheVariants) {
  const struct {
    const char* what;
    std::uint32_t id;
    Geometry g;
    std::uint32_t setting;  // "ECC store from"; kNone: not given
    const Spare* spare;
    std::uint32_t offset;
    std::string line;  // in the event log ("" none)
  } cases[] = {
      {"BCM5892 defaults", 0xD0, Small(), kNone, &kBcmLarge, 32, "ECC result store from #32 byte of spare area, 0 based."},
      {"BCM5892 at 50: the code at 62 and 63", 0xD0, Small(), 50, &kBcmLarge, 50,
       "ECC result store from #50 byte of spare area, 0 based."},
      {"BCM5892 refuses 51", 0xD0, Small(), 51, &kBcmLarge, 32,
       "WARNNING! The value 51 of [ECC store from] is invalid, max #50 allowed"},
      {"BCM5892 at 0 over the tag", 0xD0, Small(), 0, &kBcmLarge, 0, ""},
      {"BCM5892 on 512 + 16", 0xD0, Page512(), kNone, &kBcmSmall, 8, "ECC result store from #8 byte of spare area, 0 based."},
      {"BCM5892 on 512 + 16 refuses 12", 0xD0, Page512(), 12, &kBcmSmall, 8,
       "WARNNING! The value 12 of [ECC store from] is invalid, max #11 allowed"},
      {"BCM5892 on a 16-bit bus", 0xD0, Bus16(), kNone, &kBcmLarge, 32, ""},
      {"Tera at 32", 0x107, Small(), 32, &kTeraLarge, 32, ""},
      {"Tera at 52", 0x107, Small(), 52, &kTeraLarge, 52, ""},
      {"Tera at 42 over C2 C2", 0x107, Small(), 42, &kTeraLarge, 42, ""},
      {"Tera at 0 over the tag", 0x107, Small(), 0, &kTeraLarge, 0, ""},
      {"Tera on 512 + 16", 0x107, Page512(), 8, &kTeraSmall, 8, ""},
      {"Tera on a 16-bit bus", 0x107, Bus16(), 32, &kTeraLarge, 32, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job(c.id, c.g, kRange);
    if (c.setting != kNone) job.host().SetSettingValue("ECC store from", c.setting);
    ASSERT_TRUE(job.Run({{}, {100}}));
    if (!c.line.empty()) {
      EXPECT_TRUE(job.Logged(c.line)) << job.Log();
    }
    const bool tera = c.id == 0x107;
    const std::uint32_t logical = kRange - (tera ? 1 : 2);
    for (int d : {0, 1}) {
      SCOPED_TRACE(d);
      HeaderRef h;
      h.pages = c.g.blk_pages;
      h.main_bytes = c.g.MainBytes();
      h.reserved = tera ? 82 : 98;
      // Tera: the header in the highest good block, the next below it.
      h.next = tera ? 4094 : 4095;
      h.entries = {{4095, kType1 | 4095}, {4094, kType1 | 4094}};
      if (d == 1) h.entries[4093] = 100;
      const std::uint32_t header_block = tera ? 4095 : 4094;
      const Bytes want = WithSpare(HeaderPage(c.g, logical, 0, RefHeader(h)), c.g, *c.spare, c.offset);
      const auto& got = job.driver.Expected(d);
      const auto it = got.find({header_block, 0});
      ASSERT_NE(it, got.end());
      EXPECT_EQ(it->second, want);
      // The other pages of the block are the image's.
      EXPECT_EQ(got.at({header_block, 1}), bbmtest::PatternPage(logical, 1, c.g.PageBytes()));
    }
    EXPECT_EQ(job.Translate(100)[1], 4093u);
  }
}

TEST(HeaderSpare, TeraEccStoreFromIsRequiredAndBounded) {
  const struct {
    std::uint32_t value;  // kNone: not given
    std::uint32_t code;
    std::string text;
  } cases[] = {
      {kNone, 545, "<<ECC store from>> missed, check Database !!!"},
      {53, 553, "the value of 'ECC store from' is over range!"},
      {0xFFFFFFFFu - 4, 553, "the value of 'ECC store from' is over range!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Job job(0x107, Small(), kRange);
    job.host().SetSettingValue("Spare area", 1);
    if (c.value != kNone) job.host().SetSettingValue("ECC store from", c.value);
    const auto r = job.driver.SetUp();
    ASSERT_TRUE(r.exception);
    EXPECT_EQ(r.error.code, c.code);
    EXPECT_EQ(std::string(r.error.message), c.text);
    EXPECT_STREQ(r.error.file, "..\\BBMgr_Datalight_FlashFX_Tera");
    // Raised before the base initialisation.
    EXPECT_FALSE(job.LoggedPart("Spare Area settings")) << job.Log();
    EXPECT_EQ(job.driver.DebugText().find("BadBlockMgr: _BB_DEBUG defined"), std::string::npos);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(HeaderSpare, TeraReserveAndRange) {
  Job job(0x107, Geometry{}, 8);
  job.host().SetSettingValue("ECC store from", 32);
  ASSERT_TRUE(job.Run({}, false));
  EXPECT_EQ(job.driver.Scheme()->m_blk_bad_max, 80u);
  EXPECT_TRUE(job.host().Selected(1, 4095));
  EXPECT_FALSE(job.host().Selected(1, 4094));
  EXPECT_FALSE(job.host().Selected(1, 4016));
  EXPECT_EQ(job.Translate(4095), (std::vector<std::uint32_t>{4095, 4095, 4095, 4095}));
  EXPECT_EQ(job.driver.Scheme()->NumBlocksReadGet(), 4096u);
  const std::string line =
      "Please note the blocks from #4016 to #4095 of data file will be truncated as this is bad block reserved area!";
  EXPECT_TRUE(job.Logged(line.substr(0, 85))) << job.Log();
  EXPECT_NE(job.driver.DebugText().find("m_ECCStoreFrom_Byte = 20\n"), std::string::npos);
}

TEST(HeaderBus16, HeaderExchanged) {
  Job job(0xCE, Bus16(), kRange);
  ASSERT_TRUE(job.Run({{4095}}));
  HeaderRef h;
  h.pages = 4;
  h.next = 4094;
  h.entries = {{4095, 4095}, {4094, kType1 | 4094}, {4093, kType1 | 4093}};
  const auto& got = job.driver.Expected(0);
  ASSERT_NE(got.find({4093, 0}), got.end());
  EXPECT_EQ(got.at({4093, 0}), HeaderPage(job.geo(), kRange - 2, 0, RefHeader(h)));
  EXPECT_EQ(got.at({4093, 0})[0], 0x42);  // "dB" as the pair B d
  EXPECT_EQ(got.at({4093, 0})[1], 0x64);
}

TEST(HeaderMemory, BuffersAreChecked) {
  for (std::uint32_t id : {0xCEu, 0xD0u, 0x107u}) {
    for (std::uint32_t n = 1; n <= 8; ++n) {
      SCOPED_TRACE(std::to_string(id) + " allocation " + std::to_string(n));
      Job job(id, Small(), kRange);
      job.host().SetSettingValue("ECC store from", 32);
      job.host().FailNthAllocation(n);
      const auto r = job.driver.SetUp();
      ASSERT_TRUE(r.exception);
      EXPECT_EQ(r.error.code, 553u);
      EXPECT_STREQ(r.error.message, "NO enough memory gotten\n");
      EXPECT_FALSE(job.driver.Destroy().exception);
    }
  }
}

TEST(HeaderTraces, OfEachClass) {
  const struct {
    std::uint32_t id;
    std::vector<std::string> traces;
  } cases[] = {
      {0xCE, {"m_blk_bad_max = 0x60 m_ReservedAreaBlocks = 0x62\n", "Serial Number = 0x0\n",
              "BBMgrDatalight_v33: dtor\n"}},
      {0xD0, {"BBMgrDatalight_v33_BCM5892 construct\n", "BBMgrDatalight_v33_BCM5892 Initialize()\n",
              "BBMgrDatalight_v33_BCM5892 Destruct()\n", "BBMgrDatalight_v33: dtor\n"}},
      {0x107, {"m_blk_bad_max = 0x50 m_ReservedAreaBlocks = 0x52\n", "m_ECCStoreFrom_Byte = 20\n",
               "BBMgr_Datalight_FlashFX_Tera: dtor\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Job job(c.id, Small(), kRange);
    job.host().SetSettingValue("ECC store from", 32);
    ASSERT_TRUE(job.Run({{100}}));
    ASSERT_FALSE(job.driver.Destroy().exception);
    std::size_t at = 0;
    for (const auto& t : c.traces) {
      const auto found = job.driver.DebugText().find(t, at);
      EXPECT_NE(found, std::string::npos) << t << job.driver.DebugText();
      if (found != std::string::npos) at = found;
    }
    EXPECT_NE(job.driver.DebugText().find("HEADER was programmed to phical block for [0~3]: #"), std::string::npos);
  }
}

}  // namespace
