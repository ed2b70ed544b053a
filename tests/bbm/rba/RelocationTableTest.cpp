// The relocation-table schemes on the scheme driver: the replacement rule,
// each writer's table page on both bus widths, on-chip ECC per block, the
// settings and their checks, the sockets that fail the count check, and the
// host's allocations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RbaRef.h"
#include "bbm/rba/BBMgr_Monahans.h"
#include "bbm/rba/BootRomRelocationTable.h"

namespace {

using namespace rbaref;
using bbmtest::DeviceParams;
using bbmtest::PatternImage;
using bbmtest::PatternPage;
using Settings = std::vector<std::pair<std::string, std::uint32_t>>;
using Entries = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Expected file text of a raised error, compared together with its code and message. The doubled
// backslashes are one in the string.
constexpr const char* kMonFile = "..\\BBMgr_Monahans";
constexpr const char* kBootFile = "..\\BBMgr_BootRom";

// Keeps the order it is given and leaves the second field of each entry at 0. Every caller here
// passes ascending, duplicate-free blocks, so that an entry's index plus one is its rank among the
// listed blocks.
std::vector<BadBlockMgr::BadBlkTable> List(const std::vector<std::uint32_t>& blocks) {
  std::vector<BadBlockMgr::BadBlkTable> l;
  for (std::uint32_t b : blocks) l.push_back({b, 0});
  return l;
}

// `index` is the position in `blocks`, not a block number; WalkReplacement, the reference, takes
// the block number instead. `end` is exclusive, so a downward search starts at end - 1 and an
// upward one at `first`.
std::uint32_t Repl(const std::vector<std::uint32_t>& blocks, std::uint32_t index, bool downward,
                   std::uint32_t first, std::uint32_t end) {
  const auto l = List(blocks);
  return bbm::rba::Replacement(l.data(), static_cast<std::uint32_t>(l.size()), index,
                               downward ? bbm::rba::Direction::kDownward : bbm::rba::Direction::kUpward,
                               first, end);
}

// ---- The replacement rule ----

TEST(Replacement, CasesOfTheFormat) {
  // want[j] answers listed[j]. With 10, 3998 and 3999 listed and the end at 4000, the downward
  // walk passes over 3999 and 3998, so ranks 1 to 3 get 3997, 3996 and 3995. Upward from 4015 with
  // 4015 listed, ranks 1 and 2 get 4016 and 4017.
  const struct {
    std::vector<std::uint32_t> listed;
    bool downward;
    std::uint32_t first, end;
    std::vector<std::uint32_t> want;
  } cases[] = {
      {{10, 20, 4095}, true, 4080, 4096, {4094, 4093, 4092}},  // 4095 uses up rank 3
      {{10, 4094}, true, 4080, 4096, {4095, 4093}},             // 4094 lies below the candidate
      {{10, 4015}, false, 4015, 4096, {4016, 4017}},
      {{10}, false, 4015, 4096, {4015}},
      {{10, 20}, true, 3984, 4000, {3999, 3998}},
      {{10, 3998, 3999}, true, 3984, 4000, {3997, 3996, 3995}},
  };
  for (const auto& c : cases) {
    for (std::uint32_t j = 0; j < c.listed.size(); ++j) {
      EXPECT_EQ(Repl(c.listed, j, c.downward, c.first, c.end), c.want[j])
          << "entry " << j << " of " << c.listed.size() << (c.downward ? " downward" : " upward");
    }
  }
}

// Compares the rule with the block-by-block walk on generated lists, then checks what a table
// needs: replacements that lie inside the area, are not bad themselves and are used once. The
// fixed seed feeds the same generator sequence to each run.
TEST(Replacement, RandomListsGetDistinctUnlistedAreaBlocks) {
  std::mt19937 rng(27);
  for (int round = 0; round < 300; ++round) {
    const std::uint32_t reserved = 1 + rng() % 40;
    const bool downward = rng() % 2 == 0;
    // The remainder is at most 4096 - reserved, so `end` runs from `reserved` to 4096 and `first`
    // cannot go below 0. With 40 reserved blocks the area ends somewhere from 40 to 4096.
    const std::uint32_t end = reserved + rng() % (4096 - reserved + 1);
    const std::uint32_t first = end - reserved;
    std::set<std::uint32_t> s;
    // No more blocks are listed than are reserved. If k of the n listed blocks lie in the area or
    // above it, at most n - k ranks are needed below it, and at least reserved - k good blocks are
    // there to serve them.
    const std::uint32_t n = rng() % (reserved + 1);
    // Loops on the set's size, not on the number of draws, because a repeated block or a drawn 0
    // adds nothing.
    while (s.size() < n) {
      // Half of them near the area, so that it holds bad blocks too.
      const std::uint32_t b = rng() % 2 ? rng() % 4096 : first + rng() % reserved;
      // Block 0 stays out of the lists: it holds the table page and is not replaced.
      if (b > 0) s.insert(b);
    }
    // The set hands the blocks over in ascending order, which ties each index to its rank.
    const std::vector<std::uint32_t> listed(s.begin(), s.end());
    std::set<std::uint32_t> given;
    for (std::uint32_t j = 0; j < listed.size(); ++j) {
      const std::uint32_t r = Repl(listed, j, downward, first, end);
      EXPECT_EQ(r, WalkReplacement(listed, listed[j], downward, first, end))
          << "round " << round << " entry " << j;
      // The range checks would not hold for such entries: they come last in the ascending list, so
      // their ranks may reach past the good blocks of the area. The comparison with the walk above
      // still covers them.
      if (listed[j] >= first) continue;  // its entry shows 0xFFFF
      EXPECT_GE(r, first);
      EXPECT_LT(r, end);
      EXPECT_EQ(s.count(r), 0u) << r << " is listed";
      EXPECT_TRUE(given.insert(r).second) << r << " given twice";
    }
  }
}

// ---- The table page of each writer ----

enum class Code { kHamming6, kAtmel, kOnDie, kBchExchanged, kBchAsItStands };

// One row of the parameterized table test. `code` picks the reference that fills the spare bytes,
// and `always` marks a writer that adds its code even when "Spare area" is 0.
struct Writer {
  const char* name;
  std::uint32_t id;
  Settings settings;  // besides the reserved count
  Code code;
  bool always = false;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name for a failing
// parameter, where it would otherwise dump the struct's bytes.
void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }

// Other tests pick rows by position, index 0 for 0x6C and index 1 for 0xC9, so new rows belong at
// the end. Id 0xE9 has two rows because a block count of 0 changes its spare code from Hamming
// bytes to the on-die 0xFF filling. The names also become test name suffixes and must be unique.
const Writer kWriters[] = {
    {"Monahans", 0x6C, {}, Code::kHamming6},
    {"Atmel", 0xC9, {}, Code::kAtmel},
    {"InternalECC", 0xE6, {}, Code::kOnDie},
    {"InternalECC_V2", 0xE9, {}, Code::kHamming6},
    {"InternalECC_V2_count0", 0xE9, {{"OMAP ECC Block Cnt", 0}}, Code::kOnDie},
    {"BchEcc", 0xF8, {}, Code::kBchExchanged},
    {"BootRom", 0xE1, {}, Code::kBchAsItStands, true},
};

// 0xE1 reads its reserved count under a key of its own; the other ids share the "MON:" key. The
// writer's own settings come first and the two common ones are appended.
Settings WithReserved(const Writer& w, std::uint32_t reserved, bool spare) {
  Settings s = w.settings;
  s.emplace_back(w.id == 0xE1 ? "RBA area: Number of blocks" : "MON: Number of Reserved blocks", reserved);
  s.emplace_back("Spare area", spare ? 1 : 0);
  return s;
}

// The page the writer must hand the device for socket entries `e`.
Bytes ExpectedTable(const Writer& w, const Entries& e, bool wide, bool code_on, bool swap = false) {
  // The table replaces only the start of the last page of block 0. With 16 reserved blocks that is
  // 4 + 4 * 16 = 68 bytes; from byte 68 on the image's pattern must survive.
  const Bytes image = PatternPage(0, 63);
  Bytes p = TablePage(image, 16, e);
  // The exchange has to come before the codes, since they are computed over the page in the form
  // the bus carries. Exchanging afterwards would leave codes that belong to other bytes.
  if (wide) p = WideTable(p, 16);
  // With the code off, the spare bytes stay those of the image page, unless the writer is marked
  // `always`.
  if (!code_on && !w.always) return p;
  // Only the order of the bytes differs between the two BCH cases. On a 16-bit bus kBchExchanged
  // feeds the code a copy with every byte pair exchanged, which puts the table back in 8-bit order
  // but turns the image bytes round; kBchAsItStands feeds it the page unchanged. On an 8-bit bus
  // both give the same result. `swap` matters to the Atmel case alone, and there only when `wide`
  // is set.
  switch (w.code) {
    case Code::kHamming6: PutHamming6(p, wide ? 2 : 1, wide); break;
    case Code::kAtmel: PutAtmel(p, wide && !swap); break;
    case Code::kOnDie: PutOnDieFF(p); break;
    case Code::kBchExchanged: PutBch(p, wide ? Exchanged(p) : p, wide); break;
    case Code::kBchAsItStands: PutBch(p, p, wide); break;
  }
  return p;
}

class WriterTest : public ::testing::TestWithParam<Writer> {};

// Runs each writer through both bus widths with the code on and off, with a fresh rig for each
// combination so that no programmed page carries over. Sockets 1 and 3 have no bad blocks and must
// still receive a table, with a count of 0.
TEST_P(WriterTest, EachSocketGetsItsOwnTableOnBothBusWidths) {
  const Writer& w = GetParam();
  for (bool wide : {false, true}) {
    for (bool spare : {true, false}) {
      SCOPED_TRACE(std::string(wide ? "16-bit" : "8-bit") + (spare ? ", code on" : ", code off"));
      Rig rig(w.id, wide ? WideParams(4) : DeviceParams(4), WithReserved(w, 16, spare));
      ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
      rig.driver.SetImage(PatternImage(4));
      ASSERT_FALSE(rig.Scan({{2, {10, 20, 4095}}, {0, {3}}}).exception);
      const auto prog = rig.driver.Program();
      ASSERT_FALSE(prog.exception) << prog.error.message;
      // The area is blocks 4080 to 4095. Block 4095 is bad, so 10 and 20 take 4094 and 4093, and
      // 4095 itself shows kNone because it lies in the area. Blocks 10 and 20 are beyond the
      // four-block image, yet the table lists them: it covers the device, not just the image.
      const Entries listed3 = {{10, 4094}, {20, 4093}, {4095, kNone}};
      for (int d = 0; d < 4; ++d) {
        SCOPED_TRACE("DUT " + std::to_string(d));
        const Entries e = d == 2 ? listed3 : d == 0 ? Entries{{3, 4095}} : Entries{};
        const Bytes* got = rig.At(d, 0, 63);
        ASSERT_NE(got, nullptr);
        EXPECT_TRUE(SameBytes(*got, ExpectedTable(w, e, wide, spare)));
        // Block 0's other pages and the blocks behind it are image data.
        ASSERT_NE(rig.At(d, 0, 62), nullptr);
        EXPECT_TRUE(SameBytes(*rig.At(d, 0, 62), PatternPage(0, 62)));
      }
      // Image block 3 sits in DUT 0's replacement.
      ASSERT_NE(rig.At(0, 4095, 5), nullptr);
      EXPECT_TRUE(SameBytes(*rig.At(0, 4095, 5), PatternPage(3, 5)));
      // A null page means that nothing was programmed there, so the bad block itself must stay
      // untouched.
      EXPECT_EQ(rig.At(0, 3, 5), nullptr);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(All, WriterTest, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer>& i) { return std::string(i.param.name); });

// With the setting at 1 the expected code bytes on a 16-bit bus stay in 8-bit order, while the
// table words are still exchanged. On an 8-bit bus the page must equal the one written without the
// setting.
TEST(TablePage, AtmelSwapSettingKeepsTheCodeOrderOnA16BitBusOnly) {
  const Writer& atmel = kWriters[1];
  for (bool wide : {false, true}) {
    Settings s = WithReserved(atmel, 16, true);
    s.emplace_back("ECC Byte Swap Enable", 1);
    Rig rig(0xC9, wide ? WideParams(4) : DeviceParams(4), s);
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    rig.driver.SetImage(PatternImage(4));
    ASSERT_FALSE(rig.Scan({}).exception);
    ASSERT_FALSE(rig.driver.Program().exception);
    ASSERT_NE(rig.At(1, 0, 63), nullptr);
    EXPECT_TRUE(SameBytes(*rig.At(1, 0, 63), ExpectedTable(atmel, {}, wide, true, true))) << wide;
  }
}

// The setting is compared with exactly 1: a value of 2 leaves all 64 pages programmed. With 1,
// page 63 must still be written because it holds the table, and so must pages 0 to 39.
TEST(TablePage, ForceFillingLeavesPages40To62ErasedOnlyForTheValueOne) {
  for (std::uint32_t value : {1u, 2u}) {
    Rig rig(0x6C, DeviceParams(4),
            {{"MON: Number of Reserved blocks", 16}, {"MON: Force filling FF to reserved bad block tables", value}});
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    rig.driver.SetImage(PatternImage(4));
    ASSERT_FALSE(rig.Scan({}).exception);
    ASSERT_FALSE(rig.driver.Program().exception);
    for (int d = 0; d < 4; ++d) {
      for (std::uint32_t page = 0; page < 64; ++page) {
        const bool erased = value == 1 && page >= 40 && page <= 62;
        EXPECT_EQ(rig.At(d, 0, page) == nullptr, erased) << value << " DUT " << d << " page " << page;
      }
    }
  }
}

// ---- On-chip ECC per block ----

TEST(OnChipEcc, PerSchemeAndCount) {
  // Each wanted value is a mask with one bit per socket: 15 means on-chip ECC for all four, 0 for
  // none. For 0xE9 the count is the number of leading blocks without it, so 10 turns it off for
  // blocks 0 to 9 and on from block 10. Left out, it acts as 1 here, and 0xFFFFFFFF acts as 0, not
  // as a huge count.
  const struct {
    std::uint32_t id;
    Settings settings;
    std::vector<std::pair<int, int>> want;  // block, sockets
  } cases[] = {
      {0xE6, {}, {{0, 15}, {1, 15}, {4079, 15}}},
      {0xE9, {}, {{0, 0}, {1, 15}, {11, 15}}},
      {0xE9, {{"OMAP ECC Block Cnt", 0}}, {{0, 15}, {1, 15}}},
      {0xE9, {{"OMAP ECC Block Cnt", 0xFFFFFFFFu}}, {{0, 15}, {5, 15}}},
      {0xE9, {{"OMAP ECC Block Cnt", 10}}, {{0, 0}, {9, 0}, {10, 15}}},
      {0xC9, {}, {{0, 0}, {10, 0}}},
      {0xF8, {}, {{0, 0}, {10, 0}}},
  };
  for (const auto& c : cases) {
    Settings s = c.settings;
    s.emplace_back("MON: Number of Reserved blocks", 16);
    Rig rig(c.id, DeviceParams(4), s);
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    for (const auto& [block, sockets] : c.want) {
      EXPECT_EQ(rig.s()->QueryExpOnChipECCState(block), sockets) << std::hex << c.id << " block " << block;
    }
  }
}

// ---- Settings, programmed range and checks ----

TEST(Settings, ProgrammedRangeEndsBelowTheDevicesLastReservedBlocks) {
  // The wanted value is the smaller of the image's block count and 4096 minus the reserved count:
  // 4090 with 16 reserved gives 4080, while 3000 stays 3000. In the third row the area is 3984 to
  // 3999 and the limit is still 4080, so it does not follow the area's end.
  const struct {
    std::uint32_t img;
    Settings settings;
    std::uint32_t want;
  } cases[] = {
      {3000, {{"MON: Number of Reserved blocks", 16}}, 3000},
      {4090, {{"MON: Number of Reserved blocks", 16}}, 4080},
      {4090, {{"MON: Number of Reserved blocks", 16}, {"MON: Next Block of Reserved Area", 4000}}, 4080},
      {4096, {{"MON: Number of Reserved blocks", 510}}, 3586},
  };
  for (const auto& c : cases) {
    // Selects only blocks 0 to 11, well clear of each area used here, because a selected block
    // inside the area ends set-up.
    Rig rig(0x6C, DeviceParams(c.img), c.settings, [](sim::SimHost& h) { h.SelectBlocks(1, 0, 12, true); });
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    EXPECT_EQ(rig.s()->NumBlocksProgGet(), c.want);
    EXPECT_EQ(rig.s()->NumBlocksReadGet(), c.want);
  }
  // The same limit holds for an area that starts at 3000: 4096 - 81 = 4015.
  Rig rig(0xE1, DeviceParams(4096), {{"RBA area: Number of blocks", 81}, {"RBA area: Start block", 3000}},
          [](sim::SimHost& h) { h.SelectBlocks(1, 0, 12, true); });
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  EXPECT_EQ(rig.s()->NumBlocksProgGet(), 4015u);
}

// Blocks 4080 to 4095 are selected on purpose. Set-up must drop them and not raise the overlap
// error, even when the area ends at 4096 and is made of these same blocks. No pending change may
// remain, so the new selection has also been published.
TEST(Settings, TheDevicesLastBlocksLeaveTheDataSelectionWhereverTheAreaEnds) {
  for (std::uint32_t end : {4096u, 4000u}) {
    Rig rig(0x6C, DeviceParams(4096),
            {{"MON: Number of Reserved blocks", 16}, {"MON: Next Block of Reserved Area", end}},
            [](sim::SimHost& h) {
              h.SelectBlocks(1, 0, 12, true);
              h.SelectBlocks(1, 4080, 16, true);
            });
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    EXPECT_TRUE(rig.host().Published(1, 11));
    for (std::uint32_t b = 4080; b < 4096; ++b) EXPECT_FALSE(rig.host().Published(1, b)) << b;
    EXPECT_EQ(rig.host().PendingSelectionChanges(), 0u);
  }
}

TEST(Settings, AreaEndAt4000MovesReplacementsBelowIt) {
  Rig rig(0x6C, DeviceParams(12),
          {{"MON: Number of Reserved blocks", 16}, {"MON: Next Block of Reserved Area", 4000}});
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  rig.driver.SetImage(PatternImage(12));
  // The area is 3984 to 3999. Block 10 gets 3999; 3990 lies inside the area and 4085 above it, so
  // both are listed without a replacement.
  ASSERT_FALSE(rig.Scan({{2, {10, 3990, 4085}}}).exception);
  EXPECT_EQ(rig.Translate(10), (std::vector<std::uint32_t>{10, 10, 3999, 10}));
  ASSERT_FALSE(rig.driver.Program().exception);
  ASSERT_NE(rig.At(2, 0, 63), nullptr);
  // "Spare area" is not among the settings, and the page is expected without a code, as if it were
  // 0.
  const Bytes want = ExpectedTable(kWriters[0], {{10, 3999}, {3990, kNone}, {4085, kNone}}, false, false);
  EXPECT_TRUE(SameBytes(*rig.At(2, 0, 63), want));
}

// One set of settings that set-up must reject, with the error code, message and file text it has
// to raise.
struct Refusal {
  const char* name;
  std::uint32_t id;
  Settings settings;
  std::uint32_t code;
  const char* text;
  const char* file;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

// Against a device of 4096 blocks. A count of 511 needs 4 + 4 * 511 = 2048 bytes, the whole main
// area, and is refused as too large for the page; 4097 fails the range check first and gives the
// other message. An area end may be neither above 4096 nor below the reserved count, and a start
// of 4050 with 81 blocks would reach 4131.
const Refusal kRefusals[] = {
    {"MonahansMissing", 0x6C, {}, 553, "Missed Special Feature 'MON: Number of Reserved blocks'", kMonFile},
    {"Monahans511", 0x6C, {{"MON: Number of Reserved blocks", 511}}, 553, "No Enough space for the BB table\n", kMonFile},
    {"Monahans4097", 0x6C, {{"MON: Number of Reserved blocks", 4097}}, 553,
     "the value of 'MON: Number of Reserved blocks' is over range!", kMonFile},
    {"EndPastDevice", 0x6C, {{"MON: Number of Reserved blocks", 16}, {"MON: Next Block of Reserved Area", 4097}},
     553, "the value of 'MON: Next Block of Reserved Area' is over range!", kMonFile},
    {"EndBelowCount", 0x6C, {{"MON: Number of Reserved blocks", 16}, {"MON: Next Block of Reserved Area", 15}},
     553, "the value of 'MON: Next Block of Reserved Area' is over range!", kMonFile},
    {"AtmelMissing", 0xC9, {}, 553, "Missed Special Feature 'MON: Number of Reserved blocks'",
     "..\\BBMgr_Monahans_AtmelECC"},
    {"InternalMissing", 0xE6, {}, 553, "Missed Special Feature 'MON: Number of Reserved blocks'",
     "..\\BBMgr_Monahans_InternalECC"},
    {"V2EndPastDevice", 0xE9, {{"MON: Number of Reserved blocks", 16}, {"MON: Next Block of Reserved Area", 5000}},
     553, "the value of 'MON: Next Block of Reserved Area' is over range!", "..\\BBMgr_Monahans_InternalECC_V2"},
    {"BchMissing", 0xF8, {}, 553, "Missed Special Feature 'MON: Number of Reserved blocks'",
     "..\\BBMgr_Monahans_with_BCH_ECC"},
    {"BootRomMissing", 0xE1, {}, 553, "Missed Special Feature 'RBA area: Number of blocks'", kBootFile},
    {"BootRom4097", 0xE1, {{"RBA area: Number of blocks", 4097}}, 553,
     "the value of 'RBA area: Number of blocks' is over range!", kBootFile},
    {"BootRom600", 0xE1, {{"RBA area: Number of blocks", 600}}, 553, "No Enough space for the BB table\n", kBootFile},
    {"BootRomStart4050", 0xE1, {{"RBA area: Number of blocks", 81}, {"RBA area: Start block", 4050}}, 553,
     "the value of 'RBA area: Start block' is over range!", kBootFile},
};

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusalTest, EndsSetUpBeforeAnythingIsWritten) {
  const Refusal& r = GetParam();
  Rig rig(r.id, DeviceParams(4096), r.settings);
  EXPECT_TRUE(tblref::RaisedWith(rig.setup, r.code, r.text, r.file));
}

INSTANTIATE_TEST_SUITE_P(All, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// The largest count accepted: 4 + 4 * 510 = 2044 bytes, just below the 2048 of the main area.
TEST(Settings, FiveHundredTenReservedBlocksStillFitThePage) {
  Rig rig(0x6C, DeviceParams(4096), {{"MON: Number of Reserved blocks", 510}});
  EXPECT_FALSE(rig.setup.exception) << rig.setup.error.message;
}

TEST(Settings, OnlyLargePagesAreServed) {
  auto p = DeviceParams(4096);
  // The page size stays as it was; the smaller spare alone is enough to be refused.
  p.spare_size = 16;
  for (std::uint32_t id : {0x6Cu, 0xE1u}) {
    // Both count keys are given so that one list serves both ids and neither can stop at its
    // missing-key error.
    Rig rig(id, p, {{"MON: Number of Reserved blocks", 16}, {"RBA area: Number of blocks", 16}});
    EXPECT_TRUE(tblref::RaisedWith(rig.setup, 553, "Only Large page devices supportted by this BBM now",
                                   id == 0x6C ? kMonFile : kBootFile));
  }
}

// The selected blocks lie inside the areas 3984 to 3999 and 3000 to 3080. Besides the raised
// error, the log must name the area's first block, the selected block and the settings to look at,
// so a change of wording there breaks this test too.
TEST(ReservedAreaGuard, ASelectedBlockInsideTheAreaEndsSetUp) {
  const struct {
    std::uint32_t id;
    Settings settings;
    std::uint32_t selected;
    const char* first_line;
    const char* keys_line;
    const char* file;
  } cases[] = {
      {0x6C,
       {{"MON: Number of Reserved blocks", 16}, {"MON: Next Block of Reserved Area", 4000}},
       3990,
       "Reserved area starts at block #3984, but block #3990 is selected",
       "check 'MON: Number of Reserved blocks' and 'MON: Next Block of Reserved Area'",
       kMonFile},
      {0xE1,
       {{"RBA area: Number of blocks", 81}, {"RBA area: Start block", 3000}},
       3050,
       "Reserved area starts at block #3000, but block #3050 is selected",
       "check 'RBA area: Number of blocks' and 'RBA area: Start block'",
       kBootFile},
  };
  for (const auto& c : cases) {
    const std::uint32_t selected = c.selected;
    Rig rig(c.id, DeviceParams(4096), c.settings,
            [selected](sim::SimHost& h) { h.SelectBlocks(1, selected, 1, true); });
    EXPECT_TRUE(tblref::RaisedWith(rig.setup, 552, "Reserved area overlaps the image", c.file));
    EXPECT_TRUE(rig.Logged(c.first_line));
    EXPECT_TRUE(rig.Logged(c.keys_line));
    // The same settings with nothing selected in the area pass.
    Rig clear(c.id, DeviceParams(4096), c.settings, [](sim::SimHost& h) { h.SelectBlocks(1, 0, 12, true); });
    EXPECT_FALSE(clear.setup.exception) << clear.setup.error.message;
  }
}

// A page of 512 words of four bytes has the 2048 + 64 bytes of a large page, so set-up accepts it.
// The bus width is refused only later, when the scan builds the tables.
TEST(Settings, ABusOfAnotherWidthIsRefusedWhenTheTablesAreBuilt) {
  auto p = DeviceParams(4);
  p.page_size = 512;
  p.spare_size = 16;
  p.bus_bits = 32;
  for (std::uint32_t id : {0x6Cu, 0xE1u, 0xF8u}) {
    Rig rig(id, p, {{"MON: Number of Reserved blocks", 16}, {"RBA area: Number of blocks", 16}});
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    const auto r = rig.Scan({});
    EXPECT_TRUE(tblref::RaisedWith(r, 553, "Not Supportted A\n", ""));
  }
}

// ---- Sockets that fail the count check ----

TEST(CountCheck, ExactlyRListedPassesAndOneMoreFailsThatSocketOnly) {
  Rig rig(0x6C, DeviceParams(120), {{"MON: Number of Reserved blocks", 16}});
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  rig.driver.SetImage(PatternImage(120));
  // Socket 1 lists blocks 100 to 116, one more than the 16 reserved, and socket 3 lists 100 to
  // 115, exactly 16.
  ASSERT_FALSE(rig.Scan({{1, tblref::Range(100, 17)}, {3, tblref::Range(100, 16)}}).exception);
  // The DUT number in the log is not the socket index: index 1 is reported as DUT3. The next check
  // therefore looks for socket 3 under DUT1.
  EXPECT_TRUE(rig.Logged("Found too many bad blocks: 17, on DUT3, max allowed is 16 "));
  EXPECT_EQ(rig.LoggedCount("Found too many bad blocks: 16, on DUT1, max allowed is 16 "), 0u);
  EXPECT_EQ(rig.host().FailedMask(), 0x2);
  ASSERT_FALSE(rig.driver.Program().exception);
  EXPECT_EQ(rig.At(1, 0, 63), nullptr);
  EXPECT_NE(rig.At(3, 0, 63), nullptr);
  // Block 115 is the 16th listed block of socket 3 and takes the last replacement, 4095 - 15 =
  // 4080. Socket 1 failed, so its block 116 is not redirected.
  EXPECT_EQ(rig.Translate(115)[3], 4080u);
  EXPECT_EQ(rig.Translate(116)[1], 116u);
}

// Runs three device sets on one rig, so that numbers left in the arrays by an earlier set would
// show up in the translation of a later one.
TEST(CountCheck, AFailedSocketTranslatesToItselfAndTakesPartAgainOnTheNextDevices) {
  Rig rig(0x6C, DeviceParams(120), {{"MON: Number of Reserved blocks", 16}});
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  rig.driver.SetImage(PatternImage(120));
  const std::vector<std::uint32_t> seventeen = tblref::Range(100, 17);
  // First devices: the arrays hold the host's fresh 0xA5 bytes. Second: good
  // devices. Third: the arrays hold the second devices' numbers.
  const std::vector<std::vector<std::uint32_t>> sets = {seventeen, {10}, seventeen};
  for (std::size_t set = 0; set < sets.size(); ++set) {
    SCOPED_TRACE("device set " + std::to_string(set));
    // Clears the failure from the set before; without it socket 1 would still be out when the good
    // devices arrive.
    rig.host().ResetSocketStates();
    rig.driver.SetFactoryBad(1, sets[set]);
    ASSERT_FALSE(rig.driver.ReportBadBlocks().exception);
    const bool failed = sets[set].size() > 16;
    EXPECT_EQ(rig.host().FailedMask(), failed ? 0x2 : 0x0);
    // Block 10 moves to 4095 only for the good set, where it is the one bad block. In the third
    // set it must translate to itself again, although the second left 4095 behind.
    for (std::uint32_t b : {10u, 100u, 116u}) EXPECT_EQ(rig.Translate(b)[1], failed || b != 10 ? b : 4095u) << b;
    const auto prog = rig.driver.Program();
    ASSERT_FALSE(prog.exception) << prog.error.message;
    for (int d : {0, 2, 3}) EXPECT_NE(rig.At(d, 0, 63), nullptr) << d;
  }
}

// The host's answer to the too-many-blocks report decides what follows. In the tests above the
// scan goes on without the failed socket; an answer of zero makes the scan itself raise an error.
TEST(CountCheck, AStopAnswerEndsTheScan) {
  Rig rig(0x6C, DeviceParams(120), {{"MON: Number of Reserved blocks", 16}},
          [](sim::SimHost& h) { h.AnswerZeroAtReport(1); });
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  const auto r = rig.Scan({{1, tblref::Range(100, 17)}});
  EXPECT_TRUE(tblref::RaisedWith(r, 553, "unexpected number or position of bad blocks see eventlog", ""));
}

// ---- Host memory ----

TEST(Allocations, EachFailureGivesItsTextAndLeavesNothingBehind) {
  // `allocations` is the number of host allocations set-up makes for the id; 0xF8 makes one more
  // than 0x6C. A change that adds or removes one has to change this number.
  const struct {
    std::uint32_t id;
    int allocations;
    const char* file;
  } cases[] = {{0x6C, 8, kMonFile}, {0xE1, 8, kBootFile}, {0xF8, 9, "..\\BBMgr_Monahans_with_BCH_ECC"}};
  for (const auto& c : cases) {
    for (int n = 1; n <= c.allocations; ++n) {
      SCOPED_TRACE(std::to_string(c.id) + " allocation " + std::to_string(n));
      Rig rig(c.id, DeviceParams(4), {{"MON: Number of Reserved blocks", 16}, {"RBA area: Number of blocks", 16}},
              [n](sim::SimHost& h) { h.FailNthAllocation(static_cast<std::uint32_t>(n)); });
      EXPECT_TRUE(tblref::RaisedWith(rig.setup, 553, "No Enough memory allocated\n", c.file));
    }
    // Making the allocation after the last one fail must do no harm, which proves that the counts
    // above are complete.
    Rig rig(c.id, DeviceParams(4), {{"MON: Number of Reserved blocks", 16}, {"RBA area: Number of blocks", 16}},
            [&](sim::SimHost& h) { h.FailNthAllocation(static_cast<std::uint32_t>(c.allocations + 1)); });
    EXPECT_FALSE(rig.setup.exception) << rig.setup.error.message;
  }
}

// Set-up and destruction write the class name to the debug text. 0xF8 is expected under the same
// name as 0x6C, whereas 0xC9, 0xE6 and 0xE1 print their own.
TEST(Traces, NameTheClass) {
  const struct {
    std::uint32_t id;
    const char* init;
    const char* dtor;
  } cases[] = {
      {0x6C, "BBMgr_Monahans::Initialize () m_dev_word_size = #1Byte\n", "BBMgr_Monahans: dtor\n"},
      {0xF8, "BBMgr_Monahans::Initialize () m_dev_word_size = #1Byte\n", "BBMgr_Monahans: dtor\n"},
      {0xC9, "BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #1Byte\n", "BBMgr_Monahans_AtmelECC: dtor\n"},
      {0xE6, "BBMgr_Monahans_InternalECC::Initialize () m_dev_word_size = #1Byte\n",
       "BBMgr_Monahans_InternalECC: dtor\n"},
      {0xE1, "BBMgr_BootRom::Initialize () m_dev_word_size = #1Byte\n", "BBMgr_BootRom: dtor\n"},
  };
  for (const auto& c : cases) {
    Rig rig(c.id, DeviceParams(4), {{"MON: Number of Reserved blocks", 16}, {"RBA area: Number of blocks", 16}});
    ASSERT_FALSE(rig.setup.exception);
    EXPECT_NE(rig.driver.DebugText().find(c.init), std::string::npos) << rig.driver.DebugText();
    EXPECT_NE(rig.driver.DebugText().find("Number of Reserved blocks=#16\n"), std::string::npos);
    // Destroyed explicitly because the destructor's line can be looked for only while the driver
    // still exists to return its text.
    rig.driver.Destroy();
    EXPECT_NE(rig.driver.DebugText().find(c.dtor), std::string::npos) << rig.driver.DebugText();
  }
}

}  // namespace
