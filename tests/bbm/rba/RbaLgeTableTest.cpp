// The reserved-block-area table schemes on the scheme driver: RBALGE25
// (0x113), RBALGE22 (0x118), RBALGE14 (0x115) and HYUNDAI (0xDA). Table
// pages and filler pages byte for byte, replacements and counts, the table
// blocks, the checks and their lines, the socket reports and the host's
// memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "RbaTableRef.h"

namespace {

using namespace rbatab;
using bbmtest::DeviceParams;
using bbmtest::PatternImage;
using bbmtest::PatternPage;
using tblref::RaisedWith;
using tblref::Rig;
using tblref::SameBytes;

constexpr const char* k25 = "..\\BBMgr_RBA_LGE25";
// 0x118 uses this name for errors at setup. Errors in its scan are expected under k25, and its
// destructor trace is the one of 0x113 too.
constexpr const char* k22 = "..\\BBMgr_RBA_LGE22";
constexpr const char* k14 = "..\\BBMgr_RBA_LGE14";
constexpr const char* kHy = "..\\BBMgr_HyundaiTelecom";
// Raised with an empty file name once the host answers a report with zero.
constexpr const char* kStopText = "unexpected number or position of bad blocks see eventlog";

// Twelve pattern blocks at logical block `first`, selected for data and
// erasing as the host selects an image file.
std::function<void(sim::SimHost&)> ImageAt(std::uint32_t first, std::function<void(sim::SimHost&)> more = {}) {
  // The arguments are captured by value because the function returned here runs later, when the
  // rig is set up. `more` comes last, so it can adjust what is set here, and is tested first
  // because calling an empty std::function throws.
  return [first, more](sim::SimHost& h) {
    // The image counts from logical block 0, so it must be `first` blocks longer than the twelve
    // that are selected.
    h.SetImage(PatternImage(first + 12));
    h.SelectBlocks(1, first, 12, true);
    h.SelectBlocks(0, first, 12, true);
    if (more) more(h);
  };
}

std::vector<std::uint32_t> Range(std::uint32_t first, std::uint32_t count) { return tblref::Range(first, count); }

// The entries {first + j, top - j} of consecutive listed blocks.
Entries Descending(std::uint32_t first, std::uint32_t count, std::uint32_t top) {
  // Matches a socket whose reserved blocks are all good: Descending(100, 3, 4095) gives {100,
  // 4095}, {101, 4094} and {102, 4093}. A bad reserved block would leave a gap, which this cannot
  // express.
  Entries e;
  for (std::uint32_t j = 0; j < count; ++j) e.emplace_back(first + j, top - j);
  return e;
}

bool LoggedInOrder(Rig& rig, const std::string& first, const std::string& second) {
  // Compares the first occurrence of each line. A line that was not logged, or the same text given
  // twice, yields false.
  const auto& log = rig.host().EventLog();
  const auto a = std::find(log.begin(), log.end(), first);
  const auto b = std::find(log.begin(), log.end(), second);
  return a != log.end() && b != log.end() && a < b;
}

// Every page of a physical block of a DUT equal to `page` from page `from` on.
::testing::AssertionResult PagesAre(Rig& rig, int dut, std::uint32_t block, std::uint32_t from, const Bytes& page) {
  // Stops at the first page that is missing or different and names it, which a plain bool could
  // not. A page that was not programmed is a failure whatever content is expected.
  for (std::uint32_t p = from; p < 64; ++p) {
    const Bytes* got = rig.At(dut, block, p);
    if (!got) return ::testing::AssertionFailure() << "block " << block << " page " << p << " not programmed";
    auto same = SameBytes(*got, page);
    if (!same) return same << " at block " << block << " page " << p;
  }
  return ::testing::AssertionSuccess();
}

// ---- RBALGE25 ----

TEST(Lge25, TableEdgeCasesOnOneSocket) {
  // The copies lie in the lowest and highest good blocks of 1976 to 1983. Replacements run down
  // from 4095, and `redirect` is the next block below those used or passed over: {5, 4095} gives 5
  // to 4094 and 4093 next. `count` takes bad user blocks and the bad reserved blocks that were
  // passed over, so that row counts 2 while {5, 2000} counts 1. A bad candidate uses a replacement
  // and gets an entry, yet is not counted.
  const struct {
    const char* name;
    std::vector<std::uint32_t> listed;  // DUT 2
    std::uint32_t count, redirect;
    Entries entries;
    std::uint32_t first_copy, second_copy;
  } cases[] = {
      {"no bad blocks", {}, 0, 4095, {}, 1976, 1983},
      {"first candidate bad", {1976}, 0, 4094, {{1976, 4095}}, 1977, 1983},
      {"last candidate bad", {1983}, 0, 4094, {{1983, 4095}}, 1976, 1982},
      {"bad between the copies: an entry, not counted", {1980}, 0, 4094, {{1980, 4095}}, 1976, 1983},
      {"bad reserved block passed over: counted", {5, 4095}, 2, 4093, {{5, 4094}}, 1976, 1983},
      {"bad reserved block not reached: not counted", {5, 2000}, 1, 4094, {{5, 4095}}, 1976, 1983},
      {"two user blocks", {5, 9}, 2, 4093, {{5, 4095}, {9, 4094}}, 1976, 1983},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(0x113, DeviceParams(), {}, ImageAt(0));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    ASSERT_FALSE(rig.Scan({{2, c.listed}}).exception);
    EXPECT_EQ(rig.host().FailedMask(), 0);
    EXPECT_EQ(rig.Translate(1976), (std::vector<std::uint32_t>{1976, 1976, c.first_copy, 1976}));
    // Logical 1977 stands for the second copy and not for the next block: with all candidates good
    // it lies in 1983.
    EXPECT_EQ(rig.Translate(1977), (std::vector<std::uint32_t>{1983, 1983, c.second_copy, 1983}));
    for (const auto& [bad, repl] : c.entries) {
      // Entries for table candidates are left out, since logical 1976 leads to a table copy and
      // not to the replacement in the entry.
      if (bad < 12) {
        EXPECT_EQ(rig.Translate(bad)[2], repl) << bad;
      }
    }
    ASSERT_FALSE(rig.driver.Program().exception);
    const Bytes table = Lge25Page(c.count, c.redirect, c.entries);
    const Bytes empty = Lge25Page(0, 4095, {});
    for (int d = 0; d < 4; ++d) {
      const std::uint32_t first = d == 2 ? c.first_copy : 1976, second = d == 2 ? c.second_copy : 1983;
      for (std::uint32_t copy : {first, second}) {
        ASSERT_NE(rig.At(d, copy, 0), nullptr) << "DUT " << d << " block " << copy;
        EXPECT_TRUE(SameBytes(*rig.At(d, copy, 0), d == 2 ? table : empty)) << "DUT " << d << " block " << copy;
        EXPECT_TRUE(PagesAre(rig, d, copy, 1, Lge25Filler())) << "DUT " << d;
      }
    }
    // The moved image blocks.
    for (const auto& [bad, repl] : c.entries) {
      if (bad >= 12) continue;
      ASSERT_NE(rig.At(2, repl, 0), nullptr);
      EXPECT_TRUE(SameBytes(*rig.At(2, repl, 63), PatternPage(bad, 63)));
      EXPECT_EQ(rig.At(2, bad, 0), nullptr);
    }
  }
}

TEST(Lge25, HeaderAndEntriesAreBigEndianWords) {
  Rig rig(0x113, DeviceParams(), {}, ImageAt(0));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  ASSERT_FALSE(rig.Scan({{2, {5, 9}}}).exception);
  ASSERT_FALSE(rig.driver.Program().exception);
  ASSERT_NE(rig.At(2, 1976, 0), nullptr);
  const Bytes head(rig.At(2, 1976, 0)->begin(), rig.At(2, 1976, 0)->begin() + 28);
  // Four fixed bytes, then the count 2, the next replacement 0x0FFD = 4093, and the pairs 5,
  // 0x0FFF = 4095 and 9, 0x0FFE = 4094. That is 12 bytes of header and 8 for each entry, 28 in
  // all.
  const Bytes want = {0x81, 0x92, 0xA5, 0xA7, 0, 0, 0, 2, 0, 0, 0x0F, 0xFD, 0, 0, 0, 5,
                      0,    0,    0x0F, 0xFF, 0, 0, 0, 9, 0, 0, 0x0F, 0xFE};
  EXPECT_TRUE(SameBytes(head, want));
}

TEST(Lge25, NoTwoGoodTableCandidatesEndTheJob) {
  // Two copies need two good candidates. Seven bad blocks out of the eight at 1976, or fifteen out
  // of the sixteen at 3952, leave one, at the upper end in the first row of each pair and at the
  // lower end in the second.
  const struct {
    std::uint32_t id;
    std::vector<std::uint32_t> listed;
  } cases[] = {
      {0x113, Range(1976, 7)},
      {0x113, Range(1977, 7)},
      {0x118, Range(3952, 15)},
      {0x118, Range(3953, 15)},
  };
  for (const auto& c : cases) {
    Rig rig(c.id, DeviceParams(), {}, ImageAt(0));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    EXPECT_TRUE(bbmtest::Raised(rig.Scan({{1, c.listed}}), 553, 615, ".", k25)) << c.id;
  }
}

TEST(Lge25, Block0IsReportedTwiceAndAStopAnswerAtTheSecondEndsTheScan) {
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stop" : "go on");
    Rig rig(0x113, DeviceParams(), {}, ImageAt(0, [stop](sim::SimHost& h) {
              if (stop) h.AnswerZeroAtReport(2);
            }));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    // Two checks report block 0 of this socket, one after the other, and the host's zero answer is
    // set for the second report. DUT 0 appears as Skt4 in one line and DUT4 in the other.
    const auto r = rig.Scan({{0, {0, 9}}});
    EXPECT_TRUE(LoggedInOrder(rig, "Block 0 is bad on Skt4", "0 block is bad block on DUT4 "));
    if (stop) {
      EXPECT_TRUE(RaisedWith(r, 553, kStopText, ""));
      continue;
    }
    ASSERT_FALSE(r.exception) << r.error.message;
    EXPECT_EQ(rig.host().FailedMask(), 0x1);
    ASSERT_FALSE(rig.driver.Program().exception);
    // The failed socket gets nothing, block 0 least of all; the others go on.
    EXPECT_TRUE(rig.driver.Expected(0).empty());
    ASSERT_NE(rig.At(1, 1976, 0), nullptr);
    EXPECT_TRUE(SameBytes(*rig.At(1, 1976, 0), Lge25Page(0, 4095, {})));
  }
}

TEST(Lge25, PageZeroIsPerSocketAndTheOtherPagesShareTheFiller) {
  const struct {
    std::uint32_t id;
    std::uint32_t table_block;  // logical
    std::uint32_t first;        // image
  } cases[] = {{0x113, 1976, 0}, {0x113, 1977, 0}, {0x118, 3953, 0}, {0x115, 959, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " block " + std::to_string(c.table_block));
    Rig rig(c.id, DeviceParams(), {}, ImageAt(c.first));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    // DUT 3 has a bad block and DUT 2 has none, so their tables must differ in bytes as well as in
    // address.
    ASSERT_FALSE(rig.Scan({{3, {20}}}).exception);
    const PageData zero = Ask(rig, c.table_block, 0);
    EXPECT_EQ(zero.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    EXPECT_NE(zero.data[2], zero.data[3]);
    EXPECT_NE(zero.pages[2], zero.pages[3]);
    for (std::uint32_t page : {1u, 63u}) {
      const PageData later = Ask(rig, c.table_block, page);
      EXPECT_EQ(later.mode, BadBlockMgr::DATA_MODE_ALL_DUTS);
      // One shared buffer is expected here, so the pointers are compared and not just the bytes.
      for (int d = 1; d < 4; ++d) EXPECT_EQ(later.data[d], later.data[0]);
      EXPECT_TRUE(SameBytes(later.pages[0], c.id == 0x115 ? Lge14Page({}) : Lge25Filler()));
    }
    // Other blocks keep the image's pages.
    EXPECT_EQ(Ask(rig, c.first + 3, 0).mode, BadBlockMgr::DATA_MODE_ALL_DUTS);
  }
}

// ---- The allowance and the page ----

TEST(LgeFamily, TheAllowanceIsClampedToTheAreaAndMustKeepTheTableInItsPage) {
  // A 2048-byte page holds the 12-byte header and 254 entries of 8 bytes: 12 + 254 * 8 = 2044,
  // while 255 would need 2052. The limit is applied after clamping to the reserved area, which is
  // why 4095 is refused for 0x113 but becomes 128 for 0x118, and 600 becomes 80 for 0xDA.
  const struct {
    std::uint32_t id;
    std::uint32_t allowance;
    std::uint32_t clamped;  // 0: refused
    const char* file;
  } cases[] = {
      {0x113, 254, 254, k25}, {0x113, 255, 0, k25},  {0x113, 4095, 0, k25},
      {0x115, 254, 254, k14}, {0x115, 255, 0, k14},  {0x118, 4095, 128, k22},
      {0xDA, 600, 80, kHy},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " allowance " + std::to_string(c.allowance));
    Rig rig(c.id, DeviceParams(4096, c.allowance), {}, ImageAt(c.id == 0x115 ? 1 : 0));
    if (c.clamped == 0) {
      EXPECT_TRUE(RaisedWith(rig.setup, 553, "the value of 'BB: max allowed' is over range!", c.file));
      EXPECT_TRUE(rig.Logged("the value of 'BB: max allowed' is over range!"));
      // Refused before anything is selected.
      EXPECT_TRUE(rig.host().Published(1, 3));
      continue;
    }
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    EXPECT_EQ(rig.s()->m_blk_bad_max, c.clamped);
  }
}

TEST(LgeFamily, TwoHundredFiftyFourEntriesEndAtByte2043) {
  const std::vector<std::uint32_t> listed = Range(100, 254);
  const Entries entries = Descending(100, 254, 4095);
  {
    Rig rig(0x113, DeviceParams(4096, 254), {}, ImageAt(0));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    ASSERT_FALSE(rig.Scan({{3, listed}}).exception);
    ASSERT_FALSE(rig.driver.Program().exception);
    ASSERT_NE(rig.At(3, 1976, 0), nullptr);
    const Bytes& page = *rig.At(3, 1976, 0);
    EXPECT_TRUE(SameBytes(page, Lge25Page(254, 4095 - 254, entries)));
    // Byte 2043 is the last of entry 253, whose replacement is 4095 - 253 = 3842 = 0x0F02; stored
    // high byte first, it ends in 0x02. The zero after it shows that nothing runs on past the
    // table.
    EXPECT_EQ(page[2043], (4095 - 253) & 0xFF);
    EXPECT_EQ(page[2044], 0);
  }
  {
    // The allowance must be raised to 254 here too: with the default one, 81 bad blocks already
    // fail a socket of this scheme.
    Rig rig(0x115, DeviceParams(4096, 254), {}, ImageAt(1));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    ASSERT_FALSE(rig.Scan({{3, listed}}).exception);
    ASSERT_FALSE(rig.driver.Program().exception);
    ASSERT_NE(rig.At(3, 0, 0), nullptr);
    EXPECT_TRUE(SameBytes(*rig.At(3, 0, 0), Lge14Page(Lge14Content(254, 4095 - 254, entries, 254))));
  }
}

// ---- RBALGE22 ----

TEST(Lge22, ConstantsOfTheLargerUserArea) {
  // Same search as for 0x113 with other numbers: the candidates are 3952 to 3967, the last sixteen
  // blocks before the 128 reserved ones, since 4096 - 128 = 3968.
  const struct {
    std::vector<std::uint32_t> listed;
    std::uint32_t first_copy, second_copy;
  } cases[] = {{{}, 3952, 3967}, {{3952}, 3953, 3967}, {{3967}, 3952, 3966}};
  for (const auto& c : cases) {
    Rig rig(0x118, DeviceParams(), {}, ImageAt(0));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    EXPECT_TRUE(rig.Logged("Device Total Blocks=4096, Reserved Area Blocks = 128"));
    EXPECT_TRUE(rig.Logged("User Block Start=0"));
    // 3952 user blocks and the two logical table blocks after them.
    EXPECT_EQ(rig.s()->NumBlocksProgGet(), 3954u);
    EXPECT_EQ(rig.s()->NumBlocksReadGet(), 3954u);
    ASSERT_FALSE(rig.Scan({{0, c.listed}, {1, {5}}}).exception);
    EXPECT_EQ(rig.Translate(3952)[0], c.first_copy);
    EXPECT_EQ(rig.Translate(3953)[0], c.second_copy);
    EXPECT_EQ(rig.Translate(5)[1], 4095u);
    ASSERT_FALSE(rig.driver.Program().exception);
    ASSERT_NE(rig.At(1, 3952, 0), nullptr);
    EXPECT_TRUE(SameBytes(*rig.At(1, 3952, 0), Lge25Page(1, 4094, {{5, 4095}})));
  }
}

TEST(LgeFamily, LayoutChecksRaiseAtTheirLines) {
  auto params = [](std::uint32_t dev, std::uint32_t img) {
    auto p = DeviceParams(img);
    p.dev_blocks = dev;
    return p;
  };
  // The image size is checked first, then the user area, then the reserved area, so a row has to
  // satisfy the earlier checks to reach its own. That is why image and device sizes are equal in
  // the rows for the later two.
  const struct {
    std::uint32_t id;
    BadBlockMgr::BB_SCHEME_PARAMS p;
    const char* text;
    std::uint16_t line;
    const char* file;
  } cases[] = {
      {0x113, params(4096, 4097), "Image blks exceed device blks", 306, k25},
      {0x113, params(0, 0), "UBA area exceeds device size.", 309, k25},
      {0x113, params(1000, 1000), "RBA area exceeds device size.", 312, k25},
      {0x118, params(4096, 4097), "Image blks exceed device blks", 261, k22},
      {0x118, params(0, 0), "UBA area exceeds device size.", 264, k22},
      {0x118, params(3000, 3000), "RBA area exceeds device size.", 267, k22},
      {0x115, params(4096, 4097), "Image blks exceed device blks", 343, k14},
      {0x115, params(0, 0), "UBA area exceeds device size.", 346, k14},
      {0x115, params(900, 900), "RBA area exceeds device size.", 349, k14},
      {0xDA, params(4096, 4097), "Image blks exceed device blks", 256, kHy},
      {0xDA, params(0, 0), "UBA area exceeds device size.", 259, kHy},
      {0xDA, params(2, 2), "UBA start block is in RBA area.", 266, kHy},
  };
  for (const auto& c : cases) {
    Rig rig(c.id, c.p);
    EXPECT_TRUE(bbmtest::Raised(rig.setup, 553, c.line, c.text, c.file)) << c.id << " " << c.text;
  }
}

TEST(LgeFamily, EachSchemeSelectsItsTableBlocksAndClearsTheRest) {
  // `tables` are the logical blocks each scheme adds to the selection; from `clear_from` up to but
  // not including `clear_to` the rest must be gone. `clear_first` matters where the tables lie
  // inside that range, as 1976 and 1977 do: clearing after selecting them would take them out
  // again. For 0x115 and 0xDA they lie outside, and the tables are selected first.
  const struct {
    std::uint32_t id;
    std::uint32_t first;  // image
    std::vector<std::uint32_t> tables;
    std::uint32_t clear_from, clear_to;
    bool clear_first;
  } cases[] = {
      {0x113, 0, {1976, 1977}, 1976, 4096, true},
      {0x118, 0, {3952, 3953}, 3952, 4096, true},
      {0x115, 1, {959}, 960, 4096, false},
      {0xDA, 0, {4094, 4095}, 4014, 4094, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // A selection of the whole device, as an image covering it would give.
    Rig rig(c.id, DeviceParams(), {}, [&c](sim::SimHost& h) {
      h.SetImage(PatternImage(c.first + 12));
      h.SelectBlocks(1, c.first, 4096 - c.first, true);
    });
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    for (std::uint32_t b : c.tables) EXPECT_TRUE(rig.host().Published(1, b)) << b;
    for (std::uint32_t b = c.clear_from; b < c.clear_to; ++b) {
      if (std::find(c.tables.begin(), c.tables.end(), b) == c.tables.end()) {
        ASSERT_FALSE(rig.host().Published(1, b)) << b;
      }
    }
    EXPECT_TRUE(rig.host().Published(1, c.first + 11));
    // Two batches, in the scheme's order.
    const auto& batches = rig.host().UpdateBatches();
    ASSERT_GE(batches.size(), 2u);
    // The last two batches are the ones looked at. With `clear_first` the clears are second to
    // last and the sets last, otherwise the reverse.
    const auto& clears = batches[batches.size() - (c.clear_first ? 2 : 1)];
    const auto& sets = batches[batches.size() - (c.clear_first ? 1 : 2)];
    ASSERT_FALSE(clears.empty());
    EXPECT_FALSE(clears.front().selected);
    EXPECT_EQ(sets.size(), c.tables.size());
    for (const auto& s : sets) EXPECT_TRUE(s.selected);
  }
}

// ---- RBALGE14 ----

TEST(Lge14, TableEdgeCases) {
  // The table is logical 959, kept in physical 0, and user blocks are shifted by one, so physical
  // 959 is an ordinary user block here: when bad it is counted and gets an entry, unlike a bad
  // table candidate of 0x113. The 70-entry row ends inside the second 512-byte chunk: 12 + 70 * 8
  // = 572 = 512 + 60.
  const struct {
    const char* name;
    std::vector<std::uint32_t> listed;  // DUT 2, physical blocks
    std::uint32_t count, redirect;
    Entries entries;
  } cases[] = {
      {"empty table", {}, 0, 4095, {}},
      {"bad 959: counted, replaced, an entry", {959}, 1, 4094, {{959, 4095}}},
      {"a bad user block", {5}, 1, 4094, {{5, 4095}}},
      {"a bad reserved block passed over", {5, 4095}, 2, 4093, {{5, 4094}}},
      {"70 entries: chunk 0 and 60 data bytes of chunk 1", Range(100, 70), 70, 4025, Descending(100, 70, 4095)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(0x115, DeviceParams(), {}, ImageAt(1));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    EXPECT_TRUE(rig.Logged("Device Total Blocks=4096, Reserved Area Blocks = 3136"));
    EXPECT_TRUE(rig.Logged("User Block Start=1"));
    EXPECT_EQ(rig.s()->NumBlocksProgGet(), 960u);
    ASSERT_FALSE(rig.Scan({{2, c.listed}}).exception);
    EXPECT_EQ(rig.host().FailedMask(), 0);
    ASSERT_FALSE(rig.driver.Program().exception);
    const Bytes content = Lge14Content(c.count, c.redirect, c.entries, c.listed.size());
    for (int d = 0; d < 4; ++d) {
      ASSERT_NE(rig.At(d, 0, 0), nullptr) << d;
      EXPECT_TRUE(SameBytes(*rig.At(d, 0, 0), Lge14Page(d == 2 ? content : Lge14Content(0, 4095, {}, 0)))) << d;
      EXPECT_TRUE(PagesAre(rig, d, 0, 1, Lge14Page({}))) << d;
      EXPECT_EQ(rig.At(d, 1, 0), nullptr) << "physical block 1 is never written";
    }
    // Logical L in physical L + 1, or its replacement.
    for (std::uint32_t l = 1; l <= 12; ++l) {
      // Entries are keyed by the physical block, so the shift comes before the lookup: with 5 bad,
      // logical 4 goes to physical 5 and from there to 4095.
      std::uint32_t phys = l + 1;
      for (const auto& [bad, repl] : c.entries) phys = bad == l + 1 ? repl : phys;
      ASSERT_NE(rig.At(2, phys, 0), nullptr) << l;
      EXPECT_TRUE(SameBytes(*rig.At(2, phys, 0), PatternPage(l, 0))) << l;
    }
  }
}

TEST(Lge14, HeaderAndEntriesAreLittleEndianWords) {
  Rig rig(0x115, DeviceParams(), {}, ImageAt(1));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  ASSERT_FALSE(rig.Scan({{2, {5}}}).exception);
  ASSERT_FALSE(rig.driver.Program().exception);
  ASSERT_NE(rig.At(2, 0, 0), nullptr);
  const Bytes head(rig.At(2, 0, 0)->begin(), rig.At(2, 0, 0)->begin() + 24);
  // Low byte first, unlike the table of 0x113: count 1, next replacement 0x0FFE = 4094, then 5 and
  // 0x0FFF = 4095. The last four bytes lie past the single entry and are zero.
  const Bytes want = {0xA6, 0xA5, 0x92, 0x81, 1, 0, 0, 0, 0xFE, 0x0F, 0, 0, 5, 0, 0, 0, 0xFF, 0x0F, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(SameBytes(head, want));
}

TEST(Lge14, TranslationShiftsByOneAndSendsTheTableToBlock0) {
  Rig rig(0x115, DeviceParams(), {}, ImageAt(1));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  ASSERT_FALSE(rig.Scan({{1, {959}}}).exception);
  // Logical 958 is physical 959, which is bad on DUT 1 and goes to 4095 there. Logical 959, the
  // table, and logical 0 both come out at physical 0, which is why an image that uses block 0 is
  // refused.
  const struct {
    std::uint32_t logical;
    std::vector<std::uint32_t> physical;
  } cases[] = {
      {0, {0, 0, 0, 0}},
      {1, {2, 2, 2, 2}},
      {958, {959, 4095, 959, 959}},
      {959, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(rig.Translate(c.logical), c.physical) << c.logical;
}

TEST(Lge14, OwnChecksPassBlock0OverAndReportThroughTheHost) {
  // The area runs from 0 to 9 and so includes block 0. A bad block 0 must still not be reported
  // for it, since the table's own check covers that block.
  const std::vector<std::pair<std::string, std::uint32_t>> good_area = {
      {"Required good block area: Start block", 0}, {"Required good block area: Number of blocks", 10}};
  const struct {
    const char* name;
    std::vector<std::uint32_t> listed;  // DUT 1
    std::vector<std::string> lines;
    std::vector<std::string> absent;
  } cases[] = {
      {"block 0 only: the table's report", {0}, {"0 block is bad block on DUT3 "},
       {"Bad block in Required good block area on Skt3", "Block 0 is bad on Skt3"}},
      {"a block of the required-good area", {0, 5}, {"Bad block in Required good block area on Skt3"}, {}},
      {"too many", Range(100, 81), {"To many bad blocks on Skt3, need:82 blocks"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(0x115, DeviceParams(), good_area, ImageAt(1));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    ASSERT_FALSE(rig.Scan({{1, c.listed}}).exception);
    for (const auto& line : c.lines) EXPECT_TRUE(rig.Logged(line)) << line;
    for (const auto& line : c.absent) EXPECT_FALSE(rig.Logged(line)) << line;
    EXPECT_EQ(rig.host().FailedMask(), 0x2);
  }
  // A stop answer to either report ends the scan.
  for (const auto& listed : {std::vector<std::uint32_t>{5}, std::vector<std::uint32_t>{0}}) {
    // The zero answer meets a different report in each round: the one for the required-good area
    // with block 5, the one for the table's block with block 0.
    Rig rig(0x115, DeviceParams(), good_area, ImageAt(1, [](sim::SimHost& h) { h.AnswerZeroAtReport(1); }));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    EXPECT_TRUE(RaisedWith(rig.Scan({{1, listed}}), 553, kStopText, ""));
  }
}

TEST(Lge14, AnImageBlock0IsRefusedBeforeAnythingIsWritten) {
  // ImageAt(0) selects logical block 0, which the other 0x115 tests avoid by starting at 1.
  Rig rig(0x115, DeviceParams(), {}, ImageAt(0));
  EXPECT_TRUE(RaisedWith(rig.setup, 552, "Logical block 0 overlaps the RBA table block", k14));
  EXPECT_TRUE(rig.Logged("Logical block 0 shares physical block 0 with the RBA table, deselect it"));
}

// ---- HYUNDAI ----

TEST(Hyundai, TableEdgeCases) {
  // Replacements run down from 4093, below the two table blocks. A bad reserved block that is
  // passed over gets an entry with replacement 0 and is counted, so 7 and 4093 bad give 7 to 4092
  // and 4093 to 0. 79 bad user blocks reach down to 4015, the most that fits.
  const struct {
    const char* name;
    std::vector<std::uint32_t> listed;  // DUT 2
    std::uint32_t count;
    Entries entries;
  } cases[] = {
      {"no bad blocks", {}, 0, {}},
      {"bad user block and bad reserved block", {7, 4093}, 2, {{7, 4092}, {4093, 0}}},
      {"bad first reserved block: replaced though not programmed", {4014}, 1, {{4014, 4093}}},
      {"79 user blocks fill the area", Range(100, 79), 79, Descending(100, 79, 4093)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(0xDA, DeviceParams(), {}, ImageAt(0));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    EXPECT_TRUE(rig.Logged("Device Total Blocks=4096, Reserved Area Blocks = 80"));
    EXPECT_EQ(rig.s()->NumBlocksProgGet(), 4096u);
    ASSERT_FALSE(rig.Scan({{2, c.listed}}).exception);
    EXPECT_EQ(rig.host().FailedMask(), 0);
    for (const auto& [bad, repl] : c.entries) {
      // Replacement 0 marks a bad reserved block and is no address, so there is no move to look
      // up.
      if (repl != 0) {
        EXPECT_EQ(rig.Translate(bad)[2], repl) << bad;
      }
    }
    ASSERT_FALSE(rig.driver.Program().exception);
    for (int d = 0; d < 4; ++d) {
      for (std::uint32_t b : {4094u, 4095u}) {
        ASSERT_NE(rig.At(d, b, 0), nullptr);
        EXPECT_TRUE(SameBytes(*rig.At(d, b, 0), d == 2 ? HyundaiPage(c.count, c.entries) : HyundaiPage(0, {})))
            << "DUT " << d << " block " << b;
        // The table blocks' other pages are image pages (blank here).
        ASSERT_NE(rig.At(d, b, 1), nullptr);
        EXPECT_TRUE(SameBytes(*rig.At(d, b, 1), Bytes(kPage, 0xFF)));
      }
    }
  }
}

TEST(Hyundai, SocketsWhoseLayoutDoesNotFitFailAlone) {
  // In the last two rows the final bad user block, 179 or 169, would need 4014; it gets no
  // replacement and keeps its own number. The table blocks have no substitute, so one bad one is
  // enough to fail the socket, and each is reported by itself.
  const struct {
    const char* name;
    std::vector<std::uint32_t> listed;  // DUT 0
    std::vector<std::string> lines;
    std::uint32_t unreplaced;  // maps to itself; 0: none
  } cases[] = {
      {"bad duplicate table block", {4095}, {"Not enough blocks for bad block table area 4095 on DUT4 "}, 0},
      {"both table blocks bad",
       {4094, 4095},
       {"Not enough blocks for bad block table area 4094 on DUT4 ",
        "Not enough blocks for bad block table area 4095 on DUT4 "},
       0},
      {"80 bad user blocks", Range(100, 80), {"Not enough blocks in reserved area on DUT4 "}, 179},
      {"70 bad user blocks and 10 bad reserved blocks",
       [] {
         auto v = Range(100, 70);
         for (std::uint32_t b = 4084; b <= 4093; ++b) v.push_back(b);
         return v;
       }(),
       {"Not enough blocks in reserved area on DUT4 "},
       169},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(0xDA, DeviceParams(), {}, ImageAt(0));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    ASSERT_FALSE(rig.Scan({{0, c.listed}}).exception);
    for (const auto& line : c.lines) EXPECT_TRUE(rig.Logged(line)) << line;
    EXPECT_EQ(rig.host().FailedMask(), 0x1);
    if (c.unreplaced) {
      EXPECT_EQ(rig.Translate(c.unreplaced)[0], c.unreplaced);
    }
    // Replacement 0 in an entry must not leak into the translation. The sweep over the whole
    // device proves that no logical block other than 0 is sent to block 0.
    for (std::uint32_t l = 0; l < 4096; l += 1) {
      if (rig.Translate(l)[0] == 0) {
        ASSERT_EQ(l, 0u) << "logical " << l << " sent to block 0";
      }
    }
    ASSERT_FALSE(rig.driver.Program().exception);
    // The failed socket gets no page at all, while the good ones are still programmed, with empty
    // tables.
    EXPECT_TRUE(rig.driver.Expected(0).empty());
    ASSERT_NE(rig.At(1, 4095, 0), nullptr);
    EXPECT_TRUE(SameBytes(*rig.At(1, 4095, 0), HyundaiPage(0, {})));
  }
}

TEST(Hyundai, AStopAnswerToATableBlockReportEndsTheScan) {
  // Bad block 4094 gives the first report of the scan, so the zero answer falls on the table-block
  // check.
  Rig rig(0xDA, DeviceParams(), {}, ImageAt(0, [](sim::SimHost& h) { h.AnswerZeroAtReport(1); }));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  EXPECT_TRUE(RaisedWith(rig.Scan({{0, {4094}}}), 553, kStopText, ""));
}

// ---- The whole family ----

TEST(LgeFamily, AFailedSocketTakesPartAgainOnTheNextDevices) {
  const struct {
    std::uint32_t id;
    std::uint32_t first;
    std::vector<std::uint32_t> bad;  // DUT 1 on the first and third device sets
    std::uint32_t table;             // physical table block holding DUT 1's page
  } cases[] = {
      {0x113, 0, {0}, 1976},
      {0x115, 1, {0}, 0},
      {0xDA, 0, {4095}, 4094},
      {0xDA, 0, Range(100, 80), 4094},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Rig rig(c.id, DeviceParams(), {}, ImageAt(c.first));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    // Bad, good, bad: the second set shows that the socket recovers from a failure, the third that
    // it fails again after a good one.
    for (int set = 0; set < 3; ++set) {
      SCOPED_TRACE("device set " + std::to_string(set));
      rig.host().ResetSocketStates();
      rig.driver.SetFactoryBad(1, set == 1 ? std::vector<std::uint32_t>{} : c.bad);
      ASSERT_FALSE(rig.driver.ReportBadBlocks().exception);
      EXPECT_EQ(rig.host().FailedMask(), set == 1 ? 0x0 : 0x2);
      // Expected(1) keeps the pages of earlier sets, so growth is measured and not emptiness; on
      // the third set it must stay as the second left it.
      const std::size_t before = rig.driver.Expected(1).size();
      ASSERT_FALSE(rig.driver.Program().exception);
      // Only the good devices get DUT 1's pages, its table page among them.
      EXPECT_EQ(rig.driver.Expected(1).size() > before, set == 1);
      if (set == 1) {
        EXPECT_NE(rig.At(1, c.table, 0), nullptr);
      }
    }
  }
}

TEST(LgeFamily, EachAllocationFailureNamesItsMember) {
  // The first eight allocations come in pairs, a block map and a table page for each of four
  // sockets; the ninth is for m_PBankpage, which 0xDA does not allocate.
  const struct {
    std::uint32_t id;
    std::uint32_t first;
    std::uint32_t allocations;
    const char* file;
  } cases[] = {{0x113, 0, 9, k25}, {0x118, 0, 9, k22}, {0x115, 1, 9, k14}, {0xDA, 0, 8, kHy}};
  for (const auto& c : cases) {
    for (std::uint32_t n = 1; n <= c.allocations; ++n) {
      SCOPED_TRACE(std::to_string(c.id) + " allocation " + std::to_string(n));
      Rig rig(c.id, DeviceParams(), {}, ImageAt(c.first, [n](sim::SimHost& h) { h.FailNthAllocation(n); }));
      // 9 is tested first because it is odd and would otherwise be taken for a block map.
      const char* member = n == 9 ? "m_PBankpage" : n % 2 ? "dwBlockMap" : "m_pBBTPage";
      EXPECT_TRUE(RaisedWith(rig.setup, 553, std::string("No enough space for malloc ") + member + ".", c.file));
      if (n == 9 && c.id == 0x115) {
        EXPECT_EQ(rig.setup.error.line, 372u);
      }
    }
    // One past the count: no allocation fails, which proves that the counts above are complete.
    Rig rig(c.id, DeviceParams(), {}, ImageAt(c.first, [&c](sim::SimHost& h) { h.FailNthAllocation(c.allocations + 1); }));
    EXPECT_FALSE(rig.setup.exception) << rig.setup.error.message;
  }
}

TEST(LgeFamily, DestructorTraces) {
  const struct {
    std::uint32_t id;
    std::uint32_t first;
    const char* dtor;
  } cases[] = {{0x113, 0, "BBMgrRBALGE25: dtor\n"},
               {0x118, 0, "BBMgrRBALGE25: dtor\n"},
               {0x115, 1, "BBMgrRBALGE14: dtor\n"},
               {0xDA, 0, "BBMgrHYUNDAI: dtor\n"}};
  for (const auto& c : cases) {
    Rig rig(c.id, DeviceParams(), {}, ImageAt(c.first));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    ASSERT_FALSE(rig.Scan({{2, {5}}}).exception);
    EXPECT_NE(rig.driver.DebugText().find("MapBlocks()\n"), std::string::npos);
    EXPECT_NE(rig.driver.DebugText().find("BBMgrRBA4LGE::Make BadBlock Table Data\n"), std::string::npos);
    rig.driver.Destroy();
    EXPECT_NE(rig.driver.DebugText().find(c.dtor), std::string::npos) << rig.driver.DebugText();
  }
}

}  // namespace
