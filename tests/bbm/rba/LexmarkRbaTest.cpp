// The Lexmark RBA table (0xDE) on the scheme driver: the header words and
// entries in each swap mode, both page sizes, the chain of replacements,
// the bit-error allowances, the tables read back from the devices, the
// sockets that fail the count check, the reserved area's checks and the
// host's memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RbaRef.h"
#include "ReservedTablesRef.h"

namespace {

using rbaref::Bytes;
using rbaref::Rig;
using rbaref::SameBytes;
using bbmtest::DeviceParams;
using bbmtest::PatternImage;
using bbmtest::PatternPage;
using Settings = std::vector<std::pair<std::string, std::uint32_t>>;
using Entries = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

constexpr const char* kFile = "..\\BBMgr_Lexmark_RBA";
constexpr std::uint32_t kId = 0xDE;

Settings Lex(std::uint32_t reserved = 80, Settings more = {}) {
  Settings s = {{"Lex: Manufactory ID", 0x2C}, {"Lex: Device ID", 0xDC}, {"Lex: Number of Reserved blocks", reserved}};
  s.insert(s.end(), more.begin(), more.end());
  return s;
}

// This device's header: 2048 words x 64 pages, 80 bad blocks at most.
const rtref::LexHeader kHeader{0xDC2C, 131072, 536870912, 80, 130048, 2048};

Bytes Page0(std::uint32_t mode = 2) { return rtref::LexPage0(PatternPage(0, 0), kHeader, mode, 2048); }
Bytes Page63(const Entries& e, std::uint32_t mode = 2) {
  return rtref::LexTablePage(PatternPage(0, 63), e, mode, 2048, 1024, 32);
}

// The blocks the scan left marked bad for a DUT.
std::vector<std::uint32_t> BadOf(const bbmtest::SchemeDriver& driver, int dut) {
  std::vector<std::uint32_t> bad;
  const auto& info = driver.BadBlockInfo();
  for (std::uint32_t b = 0; b < info.size(); ++b) {
    if (info[b] & (1u << dut)) bad.push_back(b);
  }
  return bad;
}

// ---- The table as written ----

TEST(LexmarkTable, HeaderWordsAndEntriesOfThisDevice) {
  Rig rig(kId, DeviceParams(12), Lex());
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  rig.driver.SetImage(PatternImage(12));
  ASSERT_FALSE(rig.Scan({{2, {10, 4095}}}).exception);
  ASSERT_FALSE(rig.driver.Program().exception);

  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d));
    const Bytes* p0 = rig.At(d, 0, 0);
    ASSERT_NE(p0, nullptr);
    // The words literally: 2C DC 00 00, 131072, 536870912, 80, 130048, 2048.
    const Bytes words = {0x2C, 0xDC, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x20};
    EXPECT_TRUE(SameBytes(Bytes(p0->begin() + 0x44, p0->begin() + 0x50), words));
    EXPECT_TRUE(SameBytes(Bytes(p0->begin() + 0x68, p0->begin() + 0x70), Bytes{0x50, 0, 0, 0, 0x00, 0xFC, 0x01, 0x00}));
    EXPECT_TRUE(SameBytes(Bytes(p0->begin() + 0x84, p0->begin() + 0x88), Bytes{0x00, 0x08, 0x00, 0x00}));
    EXPECT_TRUE(SameBytes(*p0, Page0()));
    const Bytes* p63 = rig.At(d, 0, 63);
    ASSERT_NE(p63, nullptr);
    EXPECT_TRUE(SameBytes(*p63, Page63(d == 2 ? Entries{{4095, 10}, {4094, 4095}} : Entries{})));
    EXPECT_TRUE(SameBytes(*rig.At(d, 0, 62), PatternPage(0, 62)));
  }
  // Replacement low, replacement high, bad low, bad high.
  const Bytes* p63 = rig.At(2, 0, 63);
  EXPECT_TRUE(SameBytes(Bytes(p63->begin() + 1024, p63->begin() + 1032), Bytes{0xFF, 0x0F, 0x0A, 0x00, 0xFE, 0x0F, 0xFF, 0x0F}));
  // 10 goes to 4095, which is listed, and on to 4094.
  EXPECT_EQ(rig.Translate(10), (std::vector<std::uint32_t>{10, 10, 4094, 10}));
  ASSERT_NE(rig.At(2, 4094, 7), nullptr);
  EXPECT_TRUE(SameBytes(*rig.At(2, 4094, 7), PatternPage(10, 7)));
  EXPECT_EQ(rig.At(2, 10, 7), nullptr);
}

TEST(LexmarkTable, EverySwapModeOrdersHeaderAndEntries) {
  const struct {
    std::uint32_t mode;
    Bytes entry;       // (4095, 10)
    Bytes block_words; // 131072 at 0x48
  } cases[] = {
      {2, {0xFF, 0x0F, 0x0A, 0x00}, {0x00, 0x00, 0x02, 0x00}},
      {1, {0x0A, 0x00, 0xFF, 0x0F}, {0x02, 0x00, 0x00, 0x00}},
      {0, {0x00, 0x0A, 0x0F, 0xFF}, {0x00, 0x02, 0x00, 0x00}},
      {7, {0x00, 0x0A, 0x0F, 0xFF}, {0x00, 0x02, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    Rig rig(kId, DeviceParams(12), Lex(80, {{"Lex: Data Swap Mode", c.mode}}));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    rig.driver.SetImage(PatternImage(12));
    ASSERT_FALSE(rig.Scan({{1, {10, 4095}}}).exception);
    ASSERT_FALSE(rig.driver.Program().exception);
    const Bytes* p0 = rig.At(1, 0, 0);
    const Bytes* p63 = rig.At(1, 0, 63);
    ASSERT_TRUE(p0 && p63);
    EXPECT_TRUE(SameBytes(Bytes(p63->begin() + 1024, p63->begin() + 1028), c.entry));
    EXPECT_TRUE(SameBytes(Bytes(p0->begin() + 0x48, p0->begin() + 0x4C), c.block_words));
    EXPECT_TRUE(SameBytes(*p0, Page0(c.mode)));
    EXPECT_TRUE(SameBytes(*p63, Page63({{4095, 10}, {4094, 4095}}, c.mode)));
  }
}

TEST(LexmarkTable, NoBadBlockRewritesOnlyTheSparesCode) {
  Rig rig(kId, DeviceParams(12), Lex());
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  rig.driver.SetImage(PatternImage(12));
  ASSERT_FALSE(rig.Scan({}).exception);
  ASSERT_FALSE(rig.driver.Program().exception);
  const Bytes* p63 = rig.At(0, 0, 63);
  ASSERT_NE(p63, nullptr);
  Bytes want = PatternPage(0, 63);
  for (std::size_t i = 2048 + 32; i < 2048 + 48; ++i) want[i] = (*p63)[i];
  EXPECT_TRUE(SameBytes(*p63, want));
  EXPECT_TRUE(SameBytes(*p63, Page63({})));
}

TEST(LexmarkTable, FiveHundredTwelveBytePagesUsePage30AndSpare0) {
  auto p = DeviceParams(12);
  p.page_size = 512;
  p.spare_size = 16;
  p.blk_pages = 32;
  Rig rig(kId, p, Lex(80));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  rig.driver.SetImage(PatternImage(12, 32, 528));
  ASSERT_FALSE(rig.Scan({{3, {5, 4095}}}).exception);
  ASSERT_FALSE(rig.driver.Program().exception);
  const rtref::LexHeader h{0xDC2C, 512 * 32, 4096u * 512 * 32, 80, 15360, 512};
  ASSERT_NE(rig.At(3, 0, 0), nullptr);
  EXPECT_TRUE(SameBytes(*rig.At(3, 0, 0), rtref::LexPage0(PatternPage(0, 0, 528), h, 2, 512)));
  ASSERT_NE(rig.At(3, 0, 30), nullptr);
  EXPECT_TRUE(SameBytes(*rig.At(3, 0, 30),
                        rtref::LexTablePage(PatternPage(0, 30, 528), {{4095, 5}, {4094, 4095}}, 2, 512, 0, 0)));
  EXPECT_TRUE(SameBytes(*rig.At(3, 0, 31), PatternPage(0, 31, 528)));
  EXPECT_EQ(rig.Translate(5)[3], 4094u);
}

// ---- The chain of replacements ----

TEST(LexmarkChain, EveryUserBadBlockEndsOnItsOwnGoodAreaBlock) {
  std::mt19937 rng(107);
  for (int round = 0; round < 200; ++round) {
    const std::uint32_t reserved = 1 + rng() % 40;
    const std::uint32_t end = reserved + 100 + rng() % (4096 - reserved - 100 + 1);
    const std::uint32_t first = end - reserved;
    std::set<std::uint32_t> s;
    const std::uint32_t n = rng() % (reserved + 1);
    while (s.size() < n) {
      // Half of them in the area, so that replacements are bad too.
      const std::uint32_t b = rng() % 2 ? 1 + rng() % 99 : first + rng() % reserved;
      s.insert(b);
    }
    const std::vector<std::uint32_t> listed(s.begin(), s.end());
    Rig rig(kId, DeviceParams(100), Lex(reserved, {{"Lex: Next Block of Reserved Area", end}}));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    ASSERT_FALSE(rig.Scan({{0, listed}}).exception);
    std::set<std::uint32_t> given;
    for (std::uint32_t b = 1; b < 100; ++b) {
      // By hand: while listed, E minus the number of listed blocks up to it.
      std::uint32_t want = b;
      while (s.count(want)) {
        want = end - static_cast<std::uint32_t>(std::count_if(listed.begin(), listed.end(),
                                                               [&](std::uint32_t x) { return x <= want; }));
      }
      const std::uint32_t got = rig.Translate(b)[0];
      ASSERT_EQ(got, want) << "round " << round << " block " << b;
      if (!s.count(b)) continue;
      EXPECT_GE(got, first);
      EXPECT_LT(got, end);
      EXPECT_TRUE(given.insert(got).second) << got << " given twice";
    }
  }
}

// ---- Bit-error allowances ----

TEST(LexmarkAllowances, NoErrorAreaAndBlockLimit) {
  const struct {
    Settings settings;
    std::vector<std::pair<int, int>> per_sector;  // block, answer
    int per_block;
    const char* max_line;
    const char* area_line;
  } cases[] = {
      {{{"No Error Bits Area: Start Block", 0}, {"No Error Bits Area: Num Blocks", 8}},
       {{0, 0}, {5, 0}, {7, 0}, {8, -1}},
       -1,
       "Only #-1 error-bits allowed at maximum per block",
       "#8 Block(s) from #0 DO NOT allow error-bits"},
      {{{"Max Error Bits Per Block", 6}}, {{0, -1}, {5, -1}}, 6, "Only #6 error-bits allowed at maximum per block",
       "#0 Block(s) from #0 DO NOT allow error-bits"},
      // Compared as signed numbers: from -1, two blocks.
      {{{"No Error Bits Area: Start Block", 0xFFFFFFFFu}, {"No Error Bits Area: Num Blocks", 2}},
       {{0, 0}, {1, -1}},
       -1,
       "Only #-1 error-bits allowed at maximum per block",
       "#2 Block(s) from #-1 DO NOT allow error-bits"},
  };
  for (const auto& c : cases) {
    Rig rig(kId, DeviceParams(12), Lex(80, c.settings));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    for (const auto& [block, want] : c.per_sector) EXPECT_EQ(rig.s()->ErrorBitsAllowedPerSector(block), want) << block;
    EXPECT_EQ(rig.s()->TotallyErrorBitsAllowedInBlock(3), c.per_block);
    EXPECT_TRUE(rig.Logged(c.max_line));
    EXPECT_TRUE(rig.Logged(c.area_line));
  }
}

// ---- Tables read back ----

// A page of DUT d's block 0 read back, and what the scan must make of it.
struct ReadBack {
  const char* name;
  std::uint32_t mode;             // "Lex: Data Swap Mode" of the reading job
  Bytes page;                     // block 0 page 63 on DUTs 0 and 2
  bool accepted;
  std::vector<std::uint32_t> bad;  // on DUTs 0 and 2 when accepted
};

void PrintTo(const ReadBack& r, std::ostream* os) { *os << r.name; }

Bytes Erased() { return Bytes(2112, 0xFF); }

Bytes WithEntries(const Entries& e, std::uint32_t mode = 2) {
  return rtref::LexTablePage(Erased(), e, mode, 2048, 1024, 32);
}

std::vector<ReadBack> ReadBacks() {
  std::vector<ReadBack> cases;
  cases.push_back({"Written", 2, WithEntries({{4095, 10}, {4094, 4095}}), true, {10, 4095}});
  cases.push_back({"WrittenBigEndian", 0, WithEntries({{4095, 10}, {4094, 4095}}, 0), true, {10, 4095}});
  cases.push_back({"WrittenMode1", 1, WithEntries({{4095, 10}, {4094, 4095}}, 1), true, {10, 4095}});
  // Little-endian entries read as big-endian name blocks past the device.
  cases.push_back({"OtherModeBeyondDevice", 0, WithEntries({{4095, 10}, {4094, 4095}}), false, {}});
  // Read with the halves exchanged, the replacements are taken for the bad blocks.
  cases.push_back({"OtherModeTakesTheOtherHalf", 1, WithEntries({{4095, 10}, {4094, 4095}}), true, {4094, 4095}});
  cases.push_back({"Blank", 2, Erased(), false, {}});
  Bytes check = WithEntries({{4095, 10}});
  check[2048 + 33] ^= 0x01;
  cases.push_back({"WrongCheckByte", 2, check, false, {}});
  Bytes code = WithEntries({{4095, 10}});
  code[2048 + 37] ^= 0x40;
  cases.push_back({"WrongCode", 2, code, false, {}});
  Bytes marker = WithEntries({{4095, 10}});
  marker[2048 + 32] = 0x01;
  cases.push_back({"NoZeroMarker", 2, marker, false, {}});
  // Only the first copies count.
  Bytes copies = WithEntries({{4095, 10}});
  copies[2048 + 34] ^= 0xFF;
  copies[2048 + 40] ^= 0xFF;
  cases.push_back({"LaterCopiesIgnored", 2, copies, true, {10}});
  cases.push_back({"BlockF000", 2, WithEntries({{4095, 10}, {4094, 0xF000}}), false, {}});
  cases.push_back({"Block4096", 2, WithEntries({{4095, 4096}}), false, {}});
  cases.push_back({"AfterTheEnd", 2, WithEntries({{4095, 10}, {0x1234, 0xFFFF}, {4094, 20}, {4093, 0xF000}}), true, {10}});
  // 256 entries fill the page to its end with no end mark; entries past the
  // coded sector count as well.
  Entries all;
  std::vector<std::uint32_t> blocks;
  for (std::uint32_t j = 0; j < 256; ++j) {
    all.emplace_back(4095 - j, 100 + j);
    blocks.push_back(100 + j);
  }
  cases.push_back({"TwoHundredFiftySix", 2, WithEntries(all), true, blocks});
  return cases;
}

class LexmarkReadBack : public ::testing::TestWithParam<ReadBack> {};

TEST_P(LexmarkReadBack, ThePageDecidesForItsSocketOnly) {
  const ReadBack& c = GetParam();
  auto p = DeviceParams(12, 300);
  Rig rig(kId, p, Lex(256, {{"Lex: Data Swap Mode", c.mode}, {"bad block detection", 1}}));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  ASSERT_EQ(rig.driver.QueriedStyle(), BBMARK_TABLE);
  // DUTs 0 and 2 read the case's page, DUT 3 a table of its own, DUT 1
  // takes no part and its page is never looked at.
  rig.host().SetSocketsInJob(0x0D);
  rig.driver.SetDevicePage(0, 0, 63, c.page);
  rig.driver.SetDevicePage(2, 0, 63, c.page);
  rig.driver.SetDevicePage(3, 0, 63, WithEntries({{4095, 7}}, c.mode));
  rig.driver.SetFactoryBad(0, {3});
  rig.driver.SetFactoryBad(3, {5});
  const auto r = rig.driver.ReportBadBlocks();
  ASSERT_FALSE(r.exception) << r.error.message;
  const std::vector<std::uint32_t> none;
  EXPECT_EQ(BadOf(rig.driver, 3), std::vector<std::uint32_t>{7});
  EXPECT_EQ(BadOf(rig.driver, 1), none);
  if (c.accepted) {
    EXPECT_EQ(BadOf(rig.driver, 0), c.bad);
    EXPECT_EQ(BadOf(rig.driver, 2), c.bad);
    EXPECT_EQ(rig.host().FailedMask(), 0);
    EXPECT_FALSE(rig.Logged("No valid RBA table on DUT4"));
  } else {
    // The table's socket is failed; the scan's marks are not used for it.
    EXPECT_EQ(rig.host().FailedMask(), 0x05);
    EXPECT_TRUE(rig.Logged("No valid RBA table on DUT4"));
    EXPECT_TRUE(rig.Logged("No valid RBA table on DUT2"));
    EXPECT_EQ(BadOf(rig.driver, 0), none);
    ASSERT_FALSE(rig.driver.Program().exception);
    EXPECT_TRUE(rig.driver.Expected(0).empty());
  }
  EXPECT_FALSE(rig.Logged("No valid RBA table on DUT1"));
  EXPECT_FALSE(rig.Logged("No valid RBA table on DUT3"));
}

INSTANTIATE_TEST_SUITE_P(All, LexmarkReadBack, ::testing::ValuesIn(ReadBacks()),
                         [](const ::testing::TestParamInfo<ReadBack>& i) { return std::string(i.param.name); });

// On either bus width the page is read back in the order it was programmed.
TEST(LexmarkReadBackJob, APageTheSchemeWroteGivesItsBadBlocksBack) {
  for (const bool wide : {false, true}) {
  for (std::uint32_t mode : {0u, 1u, 2u}) {
    SCOPED_TRACE(std::string(wide ? "16-bit" : "8-bit") + " bus, mode " + std::to_string(mode));
    const auto params = wide ? rbaref::WideParams(12) : DeviceParams(12);
    const std::vector<std::pair<int, std::vector<std::uint32_t>>> bad = {{0, {4}}, {1, {10, 4095}}, {3, {6, 7, 4090}}};
    Rig first(kId, params, Lex(80, {{"Lex: Data Swap Mode", mode}}));
    ASSERT_FALSE(first.setup.exception) << first.setup.error.message;
    // The image leaves the entries' area erased, as the target needs.
    Bytes image = PatternImage(12);
    std::fill(image.begin() + 63 * 2112 + 1024, image.begin() + 64 * 2112, 0xFF);
    first.driver.SetImage(image);
    ASSERT_FALSE(first.Scan(bad).exception);
    ASSERT_FALSE(first.driver.Program().exception);

    Rig again(kId, params, Lex(80, {{"Lex: Data Swap Mode", mode}, {"bad block detection", 1}}));
    ASSERT_FALSE(again.setup.exception) << again.setup.error.message;
    again.driver.SetImage(image);
    for (int d = 0; d < 4; ++d) again.driver.SetDevicePage(d, 0, 63, *first.At(d, 0, 63));
    ASSERT_FALSE(again.driver.ReportBadBlocks().exception);
    EXPECT_EQ(again.host().FailedMask(), 0);
    EXPECT_EQ(BadOf(again.driver, 0), std::vector<std::uint32_t>({4}));
    EXPECT_EQ(BadOf(again.driver, 1), std::vector<std::uint32_t>({10, 4095}));
    EXPECT_EQ(BadOf(again.driver, 2), std::vector<std::uint32_t>());
    EXPECT_EQ(BadOf(again.driver, 3), std::vector<std::uint32_t>({6, 7, 4090}));
    ASSERT_FALSE(again.driver.Program().exception);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(again.driver.Expected(d), first.driver.Expected(d)) << "DUT " << d;
  }
  }
}

TEST(LexmarkReadBackJob, WithoutDetectionTheFactoryMarksDecide) {
  Rig rig(kId, DeviceParams(12), Lex());
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  EXPECT_FALSE(rig.driver.QueriedStyle().has_value());
  rig.driver.SetDevicePage(0, 0, 63, WithEntries({{4095, 10}}));
  ASSERT_FALSE(rig.Scan({{0, {11}}}).exception);
  EXPECT_EQ(BadOf(rig.driver, 0), std::vector<std::uint32_t>{11});
}

// ---- Sockets that fail the count check ----

TEST(LexmarkCountCheck, AFailedSocketKeepsNoTableAndTakesPartAgainLater) {
  Rig rig(kId, DeviceParams(40), Lex(2));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  rig.driver.SetImage(PatternImage(40));
  // First devices: the arrays hold the host's fresh bytes. Second: good
  // devices. Third: the arrays hold the second devices' numbers.
  const std::vector<std::vector<std::uint32_t>> sets = {{10, 20, 30}, {10, 20}, {10, 20, 30}};
  for (std::size_t set = 0; set < sets.size(); ++set) {
    SCOPED_TRACE("device set " + std::to_string(set));
    rig.host().ResetSocketStates();
    rig.host().ClearEventLog();
    rig.driver.SetFactoryBad(1, sets[set]);
    ASSERT_FALSE(rig.driver.ReportBadBlocks().exception);
    const bool failed = sets[set].size() > 2;
    EXPECT_EQ(rig.Logged("Found too many bad blocks: 3, on DUT3, max allowed is 2 "), failed);
    EXPECT_EQ(rig.host().FailedMask(), failed ? 0x2 : 0x0);
    for (std::uint32_t b : {10u, 20u, 30u}) {
      const std::uint32_t want = failed || b == 30 ? b : b == 10 ? 4095u : 4094u;
      EXPECT_EQ(rig.Translate(b)[1], want) << b;
    }
    const auto prog = rig.driver.Program();
    ASSERT_FALSE(prog.exception) << prog.error.message;
    for (int d : {0, 2, 3}) EXPECT_NE(rig.At(d, 0, 63), nullptr) << d;
  }
}

TEST(LexmarkCountCheck, TheFailedSocketGetsNoTablePages) {
  Rig rig(kId, DeviceParams(12), Lex(2));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  rig.driver.SetImage(PatternImage(12));
  ASSERT_FALSE(rig.Scan({{1, {5, 6, 7}}}).exception);
  std::uint8_t* data[4] = {};
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
  Bytes image = PatternImage(1);
  ImagePageInfo info;
  info.buf_start = image.data();
  info.buf_end = image.data() + image.size() - 1;
  info.buf_img_offset = 0;
  for (std::uint32_t page : {0u, 63u}) {
    const auto r = rig.host().Call(PROGRAM, [&] {
      rig.s()->PageDataGet(0, page, mode, data, info);
      return 0;
    });
    ASSERT_FALSE(r.exception) << r.error.message;
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_DUT);
    EXPECT_EQ(data[1], nullptr) << page;
    for (int d : {0, 2, 3}) EXPECT_NE(data[d], nullptr) << page;
  }
}

TEST(LexmarkCountCheck, AStopAnswerEndsTheScan) {
  Rig rig(kId, DeviceParams(12), Lex(2), [](sim::SimHost& h) { h.AnswerZeroAtReport(1); });
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  EXPECT_TRUE(tblref::RaisedWith(rig.Scan({{1, {5, 6, 7}}}), 553,
                                 "unexpected number or position of bad blocks see eventlog", ""));
}

TEST(LexmarkReadBackJob, AStopAnsweredToAMissingTableEndsTheScan) {
  Rig rig(kId, DeviceParams(12), Lex(80, {{"bad block detection", 1}}),
          [](sim::SimHost& h) { h.AnswerZeroAtReport(1); });
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  EXPECT_TRUE(tblref::RaisedWith(rig.driver.ReportBadBlocks(), 553,
                                 "unexpected number or position of bad blocks see eventlog", ""));
  EXPECT_TRUE(rig.Logged("No valid RBA table on DUT4"));
}

// ---- Settings and the reserved area ----


BadBlockMgr::BB_SCHEME_PARAMS SmallPages() {
  auto p = DeviceParams(12);
  p.page_size = 512;
  p.spare_size = 16;
  p.blk_pages = 32;
  return p;
}

TEST(LexmarkSettings, TheLargestCountsThatFit) {
  for (const auto& [params, reserved] : {std::pair{DeviceParams(12), 256u}, std::pair{SmallPages(), 88u}}) {
    Rig rig(kId, params, Lex(reserved));
    EXPECT_FALSE(rig.setup.exception) << rig.setup.error.message;
    EXPECT_EQ(rig.s()->NumBlocksProgGet(), 12u);
  }
  // Without a table on its pages the count is bounded by the device only.
  auto p = DeviceParams(12);
  p.page_size = 4096;
  p.spare_size = 128;
  Rig rig(kId, p, Lex(1000));
  EXPECT_FALSE(rig.setup.exception) << rig.setup.error.message;
}

TEST(LexmarkSettings, TheLastReservedBlocksLeaveTheSelectionAndTheAreaMustBeFree) {
  Rig clear(kId, DeviceParams(4096), Lex(80, {{"Lex: Next Block of Reserved Area", 4000}}), [](sim::SimHost& h) {
    h.SelectBlocks(1, 0, 12, true);
    h.SelectBlocks(1, 4016, 80, true);
  });
  ASSERT_FALSE(clear.setup.exception) << clear.setup.error.message;
  EXPECT_TRUE(clear.host().Published(1, 11));
  for (std::uint32_t b = 4016; b < 4096; ++b) EXPECT_FALSE(clear.host().Published(1, b)) << b;
  EXPECT_EQ(clear.s()->NumBlocksProgGet(), 4016u);

  Rig rig(kId, DeviceParams(4096), Lex(80, {{"Lex: Next Block of Reserved Area", 4000}}),
          [](sim::SimHost& h) { h.SelectBlocks(1, 3950, 1, true); });
  EXPECT_TRUE(tblref::RaisedWith(rig.setup, 552, "Reserved area overlaps the image", kFile));
  EXPECT_TRUE(rig.Logged("Reserved area starts at block #3920, but block #3950 is selected"));
  EXPECT_TRUE(rig.Logged("check 'Lex: Number of Reserved blocks' and 'Lex: Next Block of Reserved Area'"));
}

TEST(LexmarkSettings, TranslationPastTheDeviceRaises40ForSocketsTakingPart) {
  Rig rig(kId, DeviceParams(12), Lex());
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  ASSERT_FALSE(rig.Scan({}).exception);
  std::uint32_t out[4] = {};
  const auto r = rig.host().Call(DEV_OP_NONE, [&] {
    rig.s()->BlockNumTranslate(4096, out);
    return 0;
  });
  EXPECT_TRUE(tblref::RaisedWith(r, 40, "", kFile));
}

// ---- Host memory ----

TEST(LexmarkAllocations, EachFailureGivesItsTextAndLeavesNothingBehind) {
  for (std::uint32_t n = 1; n <= 13; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    Rig rig(kId, DeviceParams(12), Lex(), [n](sim::SimHost& h) { h.FailNthAllocation(n); });
    if (n <= 12) {
      EXPECT_TRUE(tblref::RaisedWith(rig.setup, 553, "No Enough memory allocated\n", kFile));
    } else {
      EXPECT_TRUE(tblref::RaisedWith(rig.setup, 32, "assert failed: m_BadBlockInfo_p", kFile));
    }
  }
  Rig rig(kId, DeviceParams(12), Lex(), [](sim::SimHost& h) { h.FailNthAllocation(14); });
  EXPECT_FALSE(rig.setup.exception) << rig.setup.error.message;
}

TEST(LexmarkTraces, ConstructorAndDestructor) {
  Rig rig(kId, DeviceParams(12), Lex());
  ASSERT_FALSE(rig.setup.exception);
  EXPECT_NE(rig.driver.DebugText().find("BBMgrLexmarkRBA: ctor\n"), std::string::npos);
  rig.driver.Destroy();
  EXPECT_NE(rig.driver.DebugText().find("BBMgrLexmarkRBA: dtor\n"), std::string::npos);
}

}  // namespace
