// The HiFFS map sector and its two schemes on the scheme driver:
// MTK_MTD_MP (0xD6, two map blocks) and ADI With HiFFS System (0xA3, boot
// partition, map-table blocks, spare code). Sectors and pages byte for
// byte, the map blocks, the replacements, the checks, the reserved-area
// guard, the 16-bit form and the host's memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "RbaTableRef.h"
#include "bbm/rba/HiffsMapSector.h"

namespace {

using namespace rbatab;
using bbm::rba::HiffsMapSector;
using bbmtest::DeviceParams;
using bbmtest::PatternImage;
using bbmtest::PatternPage;
using tblref::RaisedWith;
using tblref::Rig;
using tblref::SameBytes;
using Settings = std::vector<std::pair<std::string, std::uint32_t>>;

constexpr const char* kTdFile = "..\\BBMgr_TD_HIFFS";
constexpr const char* kAdiFile = "..\\BBMgr_HiFFS_ADI";

// The returned hook owns a copy of the extra step, since it outlives this call. The extra step
// runs last, on top of the image and the selection of blocks 0 to 11. It may be empty, and calling
// an empty std::function would throw, hence the test.
std::function<void(sim::SimHost&)> Img12(std::function<void(sim::SimHost&)> more = {}) {
  return [more](sim::SimHost& h) {
    h.SetImage(PatternImage(12));
    h.SelectBlocks(1, 0, 12, true);
    h.SelectBlocks(0, 0, 12, true);
    if (more) more(h);
  };
}

// The event log's lines run together: a text longer than a line shows.
std::string Joined(Rig& rig) {
  std::string all;
  for (const auto& line : rig.host().EventLog()) all += line;
  return all;
}

Bytes Built(std::uint32_t sequence, std::uint32_t page, const std::vector<std::uint32_t>& entries) {
  // The buffer starts as 0xAA rather than zero, so a byte that Build fails to write shows up in
  // the comparison.
  Bytes s(512, 0xAA);
  HiffsMapSector::Build(std::span<std::uint8_t, 512>(s.data(), 512), sequence, page, entries);
  return s;
}

// ---- The map sector ----

TEST(HiffsMapSector, AnAreaWithoutBadBlocksAndTwoMapBlocks) {
  // 82 entries are the 80 reserved blocks plus the two map blocks. Entry k describes block 4014 +
  // k.
  const auto entries = AreaEntries(82, {{0, kMap}, {1, kMap}});
  const Bytes s = Built(0, 0, entries);
  EXPECT_TRUE(SameBytes(s, Sector(0, 0, entries)));
  // Worked by hand: 0x5DB3C70E + 2 * 0x00FFFFFC + 80 * 0x00FFFFFF + 38 * 0xFFFFFFFF.
  EXPECT_EQ(tblref::GetLe32(s, 508), 0xAFB3C690u);
  // The first 24 bytes are the twelve-byte header and the first three entries, each stored low
  // byte first.
  const Bytes head(s.begin(), s.begin() + 24);
  EXPECT_TRUE(SameBytes(head, Bytes{0x0E, 0xC7, 0xB3, 0x5D, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0xFC, 0xFF, 0xFF, 0x00, 0xFC, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00}));
  // Entry 81 is the last of the area and is free; entries 82 to 119 lie beyond it and carry the
  // other mark, so a reader can tell an unused spare from no block at all.
  EXPECT_EQ(tblref::GetLe32(s, 12 + 4 * 81), kFree);
  EXPECT_EQ(tblref::GetLe32(s, 12 + 4 * 82), kPast);
  EXPECT_EQ(tblref::GetLe32(s, 12 + 4 * 119), kPast);
  // The entries end at 12 + 4 * 120 = 492, and the checksum takes the last four bytes. The gap
  // between them must be zero.
  for (std::uint32_t i = 492; i < 508; ++i) EXPECT_EQ(s[i], 0) << i;
}

TEST(HiffsMapSector, ChecksumIsTheWordSumAndFollowsTheSequence) {
  // The rows cover an empty list, a full sector, a list of 150 cut to the 120 that fit, and
  // entries of 0xFFFFFFFF, whose sum overflows and has to wrap at 32 bits.
  const struct {
    std::uint32_t sequence, page;
    std::vector<std::uint32_t> entries;
  } cases[] = {
      {0, 0, {}},
      {1, 0, AreaEntries(120, {{0, kBad}, {3, 4095}, {119, 7}})},
      {0xFFFFFFFFu, 3, AreaEntries(150, {{2, kMap}})},  // the first 120 only
      {7, 1, std::vector<std::uint32_t>(120, 0xFFFFFFFFu)},
  };
  for (const auto& c : cases) {
    const Bytes s = Built(c.sequence, c.page, c.entries);
    EXPECT_TRUE(SameBytes(s, Sector(c.sequence, c.page, c.entries))) << c.sequence;
    // The sum runs over the 127 words before the checksum field. Checksum is given the whole
    // sector and must still return the stored value, so it leaves that last word out.
    EXPECT_EQ(tblref::GetLe32(s, 508), ecc_ref::WordSum(Bytes(s.begin(), s.begin() + 508)));
    EXPECT_EQ(HiffsMapSector::Checksum(std::span<const std::uint8_t, 512>(s.data(), 512)), tblref::GetLe32(s, 508));
    // One step in the sequence is one step in the checksum.
    const Bytes next = Built(c.sequence + 1, c.page, c.entries);
    // The subtraction is unsigned, so the step is 1 even in the row where sequence 0xFFFFFFFF
    // wraps to 0.
    EXPECT_EQ(tblref::GetLe32(next, 508) - tblref::GetLe32(s, 508), 1u);
  }
}

// ---- MTK_MTD_MP ----

TEST(TdHiffs, MapSectorsOfEachSocket) {
  // The two map blocks go on the first good blocks of the area, the lower one with sequence 1 and
  // the next with sequence 0. Replacements come down from the device's end, and each entry names
  // the bad block it replaces: with {5, 9, 4095}, entry 81 is marked bad, entry 80 (block 4094)
  // holds 5 and entry 79 (block 4093) holds 9.
  const struct {
    const char* name;
    std::vector<std::uint32_t> listed;  // DUT 2
    std::uint32_t map2, map1;           // sequences 1 and 0
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> moved;
  } cases[] = {
      {"no bad blocks", {}, 4014, 4015, {{0, kMap}, {1, kMap}}, {}},
      {"first reserved block bad", {4014}, 4015, 4016, {{0, kBad}, {1, kMap}, {2, kMap}}, {}},
      {"bad user blocks and a bad last block",
       {5, 9, 4095},
       4014,
       4015,
       {{0, kMap}, {1, kMap}, {79, 9}, {80, 5}, {81, kBad}},
       {{5, 4094}, {9, 4093}}},
      {"two user blocks below a run of bad reserved blocks",
       {100, 200, 4093, 4094, 4095},
       4014,
       4015,
       {{0, kMap}, {1, kMap}, {77, 200}, {78, 100}, {79, kBad}, {80, kBad}, {81, kBad}},
       {{100, 4092}, {200, 4091}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(0xD6, DeviceParams(), {}, Img12());
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    ASSERT_FALSE(rig.Scan({{2, c.listed}}).exception);
    EXPECT_EQ(rig.host().FailedMask(), 0);
    // Logical blocks 4014 and 4015 stand for the map blocks, so Translate shows where each socket
    // has put them; only socket 2 may differ from the plain numbers.
    EXPECT_EQ(rig.Translate(4014), (std::vector<std::uint32_t>{4014, 4014, c.map2, 4014}));
    EXPECT_EQ(rig.Translate(4015), (std::vector<std::uint32_t>{4015, 4015, c.map1, 4015}));
    for (const auto& [bad, repl] : c.moved) EXPECT_EQ(rig.Translate(bad)[2], repl) << bad;
    ASSERT_FALSE(rig.driver.Program().exception);
    const auto entries = AreaEntries(82, c.entries);
    const auto plain = AreaEntries(82, {{0, kMap}, {1, kMap}});
    for (int d = 0; d < 4; ++d) {
      const auto& e = d == 2 ? entries : plain;
      // Sockets without bad blocks are checked against the plain layout in each case, so an entry
      // that leaked from socket 2 into another socket's map would be noticed.
      const std::uint32_t m2 = d == 2 ? c.map2 : 4014, m1 = d == 2 ? c.map1 : 4015;
      ASSERT_NE(rig.At(d, m2, 0), nullptr) << d;
      ASSERT_NE(rig.At(d, m1, 0), nullptr) << d;
      EXPECT_TRUE(SameBytes(*rig.At(d, m2, 0), SectorPage(Sector(1, 0, e)))) << "DUT " << d;
      EXPECT_TRUE(SameBytes(*rig.At(d, m1, 0), SectorPage(Sector(0, 0, e)))) << "DUT " << d;
      // The two differ in byte 4 and in the checksum only.
      const Bytes& a = *rig.At(d, m2, 0);
      const Bytes& b = *rig.At(d, m1, 0);
      for (std::size_t i = 0; i < kPage; ++i) {
        // Byte 4 is the low byte of the sequence and 508 to 511 hold the checksum, which follows
        // it by one.
        if (i != 4 && (i < 508 || i > 511)) {
          ASSERT_EQ(a[i], b[i]) << i;
        }
      }
      EXPECT_EQ(tblref::GetLe32(a, 508) - tblref::GetLe32(b, 508), 1u);
    }
    for (const auto& [bad, repl] : c.moved) {
      // Only blocks 0 to 11 have image data. Bad blocks such as 100 and 200 are replaced in the
      // map, but there is no page content to compare.
      if (bad >= 12) continue;
      ASSERT_NE(rig.At(2, repl, 7), nullptr);
      EXPECT_TRUE(SameBytes(*rig.At(2, repl, 7), PatternPage(bad, 7)));
    }
  }
}

TEST(TdHiffs, SetUpPostsTheMapBlocksAndSelectsThem) {
  Rig rig(0xD6, DeviceParams(), {}, Img12());
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  // The text is looked for in the joined log because it may be spread over several event lines.
  EXPECT_NE(Joined(rig).find("The two sectors(#4015, #4014) of sector table are reserved as 'BBM map blocks' and "
                             "there should be empty in your data file"),
            std::string::npos);
  // Both blocks lie far above the image's twelve, so their selection comes from the scheme's
  // set-up.
  EXPECT_TRUE(rig.host().Published(1, 4014));
  EXPECT_TRUE(rig.host().Published(1, 4015));
  EXPECT_EQ(rig.s()->NumBlocksProgGet(), 4096u);
  EXPECT_EQ(rig.s()->NumBlocksReadGet(), 4096u);
  EXPECT_NE(rig.driver.DebugText().find("BBMgr_TD_HIFFS: ctor\n"), std::string::npos);
  EXPECT_NE(rig.driver.DebugText().find("BBMgr_TD_HIFFS::Initialize()\n"), std::string::npos);
  // The destructor's trace can only be looked for after the driver has been destroyed.
  rig.driver.Destroy();
  EXPECT_NE(rig.driver.DebugText().find("BBMgr_TD_HIFFS: dtor\n"), std::string::npos);
}

TEST(TdHiffs, AtMost118BadBlocksFitTheSector) {
  // A sector has 120 entries and the two map blocks take one each, which leaves 118 for the
  // allowance. With 119 the area would need 121 entries.
  for (std::uint32_t b : {118u, 119u, 120u, 121u}) {
    SCOPED_TRACE(b);
    Rig rig(0xD6, DeviceParams(4096, b), {}, Img12());
    if (b == 118) {
      ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
      // The first replacement's entry, B + 1, is the sector's last.
      ASSERT_FALSE(rig.Scan({{1, {7}}}).exception);
      EXPECT_EQ(rig.Translate(7)[1], 4095u);
      // The area starts at 4096 - 120 = 3976, which is also the first map block. Block 7 is
      // replaced by 4095, and 4095 - 3976 = 119, the last entry; pages[1] is the page for socket
      // 1.
      const PageData p = Ask(rig, 4096 - 120, 0);
      EXPECT_EQ(tblref::GetLe32(p.pages[1], 12 + 4 * 119), 7u);
      continue;
    }
    EXPECT_TRUE(bbmtest::Raised(rig.setup, 553, 187, "Too many bad block allowed", kTdFile));
    EXPECT_TRUE(rig.Logged("ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #" +
                           std::to_string(b)));
  }
}

TEST(TdHiffs, TheReservedAreaMayHoldNoImageBlock) {
  const struct {
    std::uint32_t select;  // also selected for data
    // The two map blocks may be selected, since set-up selects them itself; 4013 lies just below
    // the area. From 4016 on, a selected block would collide with the replacements and is refused.
    bool refused;
  } cases[] = {{4013, false}, {4014, false}, {4016, true}, {4020, true}, {4095, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.select);
    // The hook refers to the loop's row, which outlives the rig built from it.
    Rig rig(0xD6, DeviceParams(), {}, Img12([&c](sim::SimHost& h) { h.SelectBlocks(1, c.select, 1, true); }));
    if (!c.refused) {
      EXPECT_FALSE(rig.setup.exception) << rig.setup.error.message;
      continue;
    }
    EXPECT_TRUE(RaisedWith(rig.setup, 552, "Reserved area overlaps the image", kTdFile));
    EXPECT_TRUE(rig.Logged("Reserved area starts at block #4014, but block #" + std::to_string(c.select) +
                           " is selected"));
    EXPECT_TRUE(rig.Logged("check 'BB: max allowed'"));
  }
}

TEST(TdHiffs, AProgrammingRangeShorterThanTheAreaIsRefused) {
  // The area needs 80 + 2 = 82 blocks, more than the 60 that are programmed.
  Rig rig(0xD6, DeviceParams(60), {}, Img12());
  EXPECT_TRUE(RaisedWith(rig.setup, 553, "the value of 'BB: max allowed' is over range!", kTdFile));
}

TEST(TdHiffs, EachAllocationFailureNamesItsMember) {
  // Two sectors for each of the four sockets make eight allocations, odd ones for the first member
  // and even ones for the second. With n at 9 the failure is never reached and set-up succeeds.
  for (std::uint32_t n = 1; n <= 9; ++n) {
    SCOPED_TRACE(n);
    Rig rig(0xD6, DeviceParams(), {}, Img12([n](sim::SimHost& h) { h.FailNthAllocation(n); }));
    if (n == 9) {
      EXPECT_FALSE(rig.setup.exception) << rig.setup.error.message;
      continue;
    }
    EXPECT_TRUE(RaisedWith(rig.setup, 553,
                           n % 2 ? "No enough space for malloc m_pMapSector1." : "No enough space for malloc m_pMapSector2.",
                           kTdFile));
  }
}

// ---- ADI With HiFFS System ----

Settings Adi(std::uint32_t version, std::uint32_t boot_code) {
  // The names must match the setting texts exactly, as a missing one is refused by name.
  return {{"HiFFS Version", version}, {"BootCode SizeBlock", boot_code}};
}

TEST(AdiHiffs, NoBadBlocksTwoMapTableBlocksAndFourBootBlocks) {
  // A version of 0 gives two map-table blocks. In the cases with 3 and 100, the number is itself
  // the count of map-table blocks.
  Rig rig(0xA3, DeviceParams(), Adi(0, 4), Img12());
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  for (std::uint32_t b = 0; b < 4; ++b) EXPECT_TRUE(rig.host().Published(1, b)) << b;
  // The image had selected blocks 0 to 11, so set-up must have taken 4 to 7 out again: the boot
  // partition is eight blocks long and the boot code fills only four of them.
  for (std::uint32_t b = 4; b < 8; ++b) EXPECT_FALSE(rig.host().Published(1, b)) << b;
  for (std::uint32_t b : {4014u, 4015u}) {
    EXPECT_TRUE(rig.host().Published(1, b));
    EXPECT_TRUE(rig.host().Published(0, b));
  }
  // The programmed blocks end with the second map-table block, 4014 + 2 = 4016. The 80 spare
  // blocks above are reached only as replacements.
  EXPECT_EQ(rig.s()->NumBlocksProgGet(), 4016u);
  EXPECT_EQ(rig.s()->NumBlocksReadGet(), 4016u);
  ASSERT_FALSE(rig.Scan({}).exception);
  ASSERT_FALSE(rig.driver.Program().exception);
  const auto entries = AreaEntries(82, {{0, kMap}, {1, kMap}});
  for (int d = 0; d < 4; ++d) {
    for (std::uint32_t c = 0; c < 2; ++c) {
      ASSERT_NE(rig.At(d, 4014 + c, 0), nullptr);
      // The sequence rises with the block here, 0 on 4014 and 1 on 4015, the reverse of the
      // MTK_MTD_MP map blocks.
      EXPECT_TRUE(SameBytes(*rig.At(d, 4014 + c, 0), AdiMapPage(Sector(c, 0, entries)))) << d << " " << c;
      for (std::uint32_t p = 1; p < 64; ++p) {
        ASSERT_NE(rig.At(d, 4014 + c, p), nullptr);
        ASSERT_TRUE(SameBytes(*rig.At(d, 4014 + c, p), Bytes(kPage, 0xFF))) << p;
      }
    }
    for (std::uint32_t b = 4; b < 8; ++b) EXPECT_EQ(rig.At(d, b, 0), nullptr);
  }
  // An erased page is the same for every socket, so one page serves all of them; the map differs
  // by socket and needs one page each.
  const PageData blank = Ask(rig, 4014, 1);
  EXPECT_EQ(blank.mode, BadBlockMgr::DATA_MODE_ALL_DUTS);
  const PageData map = Ask(rig, 4015, 0);
  EXPECT_EQ(map.mode, BadBlockMgr::DATA_MODE_PER_DUT);
}

TEST(AdiHiffs, BootCodeGoesOnTheFirstGoodBootBlocks) {
  // Boot code is packed onto the good blocks among 0 to 7 in order. With 2 and 3 bad, logical 2
  // moves to 4 and logical 3 to 5. Five bad blocks leave three good ones, one fewer than the four
  // needed, and the socket fails.
  const struct {
    std::vector<std::uint32_t> listed;  // DUT 2
    std::vector<std::uint32_t> boot;    // logical 0 to 3
    bool fails;
  } cases[] = {
      {{2, 3}, {0, 1, 4, 5}, false},
      {{1, 2, 3, 4}, {0, 5, 6, 7}, false},
      {{1, 2, 3, 4, 5}, {}, true},
  };
  for (const auto& c : cases) {
    Rig rig(0xA3, DeviceParams(), Adi(0, 4), Img12());
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    ASSERT_FALSE(rig.Scan({{2, c.listed}}).exception);
    if (c.fails) {
      EXPECT_NE(Joined(rig).find("There are too many bad blocks in boot partition on the device need:4 blocks of "
                                 "padding on DUT2 "),
                std::string::npos);
      // The mask 0x4 is bit 2, the same socket that the log line calls DUT2.
      EXPECT_EQ(rig.host().FailedMask(), 0x4);
      continue;
    }
    EXPECT_EQ(rig.host().FailedMask(), 0);
    for (std::uint32_t l = 0; l < 4; ++l) EXPECT_EQ(rig.Translate(l)[2], c.boot[l]) << l;
    ASSERT_FALSE(rig.driver.Program().exception);
    for (std::uint32_t l = 0; l < 4; ++l) {
      ASSERT_NE(rig.At(2, c.boot[l], 9), nullptr);
      // The data must follow the logical block: the block that took over still holds the page of
      // boot block l, not that of its own number.
      EXPECT_TRUE(SameBytes(*rig.At(2, c.boot[l], 9), PatternPage(l, 9)));
    }
  }
}

TEST(AdiHiffs, ReservedAreaEntriesAndReplacements) {
  // Replacements are handed out downward from 4095 and skip bad pool blocks, and each entry index
  // is the block minus the area's first block. With {10, 500, 4095}, 10 goes to 4094 (entry 80)
  // and 500 to 4093 (entry 79). Block 4050 is marked bad at entry 4050 - 4014 = 36 although no
  // replacement gets that far.
  const struct {
    const char* name;
    std::uint32_t version;
    std::vector<std::uint32_t> listed;  // DUT 1
    std::vector<std::uint32_t> maps;    // physical map-table blocks
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> moved;
  } cases[] = {
      {"a user block and a pool block", 0, {10, 500, 4095}, {4014, 4015},
       {{0, kMap}, {1, kMap}, {79, 500}, {80, 10}, {81, kBad}}, {{10, 4094}, {500, 4093}}},
      {"three map-table blocks: the pool stays", 3, {10}, {4013, 4014, 4015},
       {{0, kMap}, {1, kMap}, {2, kMap}, {82, 10}}, {{10, 4095}}},
      {"a bad pool block the walk never reaches", 0, {4050}, {4014, 4015}, {{0, kMap}, {1, kMap}, {36, kBad}}, {}},
      {"a bad block at the pool's first block", 0, {4016, 10}, {4014, 4015},
       {{0, kMap}, {1, kMap}, {2, kBad}, {81, 10}}, {{10, 4095}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(0xA3, DeviceParams(), Adi(c.version, 8), Img12());
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    ASSERT_FALSE(rig.Scan({{1, c.listed}}).exception);
    EXPECT_EQ(rig.host().FailedMask(), 0);
    // Every further map-table block moves the start of the area down by one and leaves the 80 pool
    // blocks in place: 4014 for two, 4013 for three.
    const std::uint32_t first = 4096 - 80 - static_cast<std::uint32_t>(c.maps.size());
    for (std::uint32_t i = 0; i < c.maps.size(); ++i) EXPECT_EQ(rig.Translate(first + i)[1], c.maps[i]);
    for (const auto& [bad, repl] : c.moved) EXPECT_EQ(rig.Translate(bad)[1], repl) << bad;
    ASSERT_FALSE(rig.driver.Program().exception);
    const auto entries = AreaEntries(80 + static_cast<std::uint32_t>(c.maps.size()), c.entries);
    for (std::uint32_t i = 0; i < c.maps.size(); ++i) {
      ASSERT_NE(rig.At(1, c.maps[i], 0), nullptr);
      EXPECT_TRUE(SameBytes(*rig.At(1, c.maps[i], 0), AdiMapPage(Sector(i, 0, entries)))) << i;
    }
  }
}

TEST(AdiHiffs, BadMapTableBlocksKeepBothMarks) {
  // 4014 and 4015 bad and 78 bad user blocks: the map-table blocks move to
  // 4016 and 4017 and the replacements stop at 4018.
  std::vector<std::uint32_t> listed = tblref::Range(100, 78);
  // These two bring the list to 80 bad blocks, the full allowance, so this case leaves no spare
  // entry in the area.
  listed.push_back(4014);
  listed.push_back(4015);
  Rig rig(0xA3, DeviceParams(), Adi(0, 8), Img12());
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  ASSERT_FALSE(rig.Scan({{3, listed}}).exception);
  EXPECT_EQ(rig.host().FailedMask(), 0);
  EXPECT_EQ(rig.Translate(4014)[3], 4016u);
  EXPECT_EQ(rig.Translate(4015)[3], 4017u);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> set = {{0, kBad}, {1, kBad}, {2, kMap}, {3, kMap}};
  // Replacement j is block 4095 - j, and its entry is 4095 - j - 4014 = 81 - j. The last one, j =
  // 77, lands on block 4018 at entry 4, right behind the two moved map-table blocks.
  for (std::uint32_t j = 0; j < 78; ++j) {
    set.emplace_back(81 - j, 100 + j);
    EXPECT_EQ(rig.Translate(100 + j)[3], 4095 - j);
  }
  ASSERT_FALSE(rig.driver.Program().exception);
  const auto entries = AreaEntries(82, set);
  ASSERT_NE(rig.At(3, 4016, 0), nullptr);
  ASSERT_NE(rig.At(3, 4017, 0), nullptr);
  EXPECT_TRUE(SameBytes(*rig.At(3, 4016, 0), AdiMapPage(Sector(0, 0, entries))));
  EXPECT_TRUE(SameBytes(*rig.At(3, 4017, 0), AdiMapPage(Sector(1, 0, entries))));
}

TEST(AdiHiffs, AHundredMapTableBlocksHoldTwoSectorsEach) {
  // E = 180: two sectors per map-table block, dwSequence = p + 2c.
  Rig rig(0xA3, DeviceParams(), Adi(100, 8), Img12());
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  ASSERT_FALSE(rig.Scan({}).exception);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> set;
  for (std::uint32_t k = 0; k < 100; ++k) set.emplace_back(k, kMap);
  const auto entries = AreaEntries(180, set);
  // The first sector takes entries 0 to 119, so the second page carries the remaining 60 and marks
  // its unused slots as past the area.
  const std::vector<std::uint32_t> second(entries.begin() + 120, entries.end());
  const std::uint32_t first = 4096 - 180;
  // The first, second and last blocks are asked for. Block 99 must carry sequences 198 and 199,
  // and from page 2 on a map-table block is erased.
  for (std::uint32_t c : {0u, 1u, 99u}) {
    SCOPED_TRACE(c);
    const PageData p0 = Ask(rig, first + c, 0);
    const PageData p1 = Ask(rig, first + c, 1);
    const PageData p2 = Ask(rig, first + c, 2);
    EXPECT_EQ(p0.mode, BadBlockMgr::DATA_MODE_PER_DUT);
    EXPECT_TRUE(SameBytes(p0.pages[0], AdiMapPage(Sector(2 * c, 0, entries))));
    EXPECT_TRUE(SameBytes(p1.pages[3], AdiMapPage(Sector(2 * c + 1, 1, second))));
    EXPECT_EQ(p2.mode, BadBlockMgr::DATA_MODE_ALL_DUTS);
    EXPECT_TRUE(SameBytes(p2.pages[0], Bytes(kPage, 0xFF)));
  }
  // Past the last map-table block.
  const PageData past = Ask(rig, rig.s()->NumBlocksProgGet(), 0);
  // The programmed blocks end at 3916 + 100 = 4016, so the block asked for gives a copy number of
  // 100, the first that fails the assertion.
  EXPECT_TRUE(bbmtest::Raised(past.result, 32, 781, "assert failed: bmp_copy < MAP_TABLE_NUM_BLOCKS && bmp_copy >= 0",
                              kAdiFile));
}

TEST(AdiHiffs, AShorterProgrammingRangeKeepsItsMapTableBlocksBehindTheUserBlocks) {
  // 3000 blocks programmed: user blocks 0 to 2917, then the two map-table
  // blocks, which go to the area's first blocks of the device.
  Rig rig(0xA3, DeviceParams(3000), Adi(0, 8), Img12());
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  // 3000 - 82 = 2918 user blocks remain, and two map-table blocks follow them, which makes 2920.
  EXPECT_EQ(rig.s()->NumBlocksProgGet(), 2920u);
  EXPECT_TRUE(rig.host().Published(1, 2918));
  EXPECT_TRUE(rig.host().Published(1, 2919));
  EXPECT_FALSE(rig.host().Published(1, 4014));
  ASSERT_FALSE(rig.Scan({{0, {100}}}).exception);
  // Logical numbers follow the short range while physical ones follow the device, so 2918 and 2919
  // land on 4014 and 4015 on all four sockets.
  EXPECT_EQ(rig.Translate(2918), (std::vector<std::uint32_t>{4014, 4014, 4014, 4014}));
  EXPECT_EQ(rig.Translate(2919), (std::vector<std::uint32_t>{4015, 4015, 4015, 4015}));
  EXPECT_EQ(rig.Translate(100)[0], 4095u);
  ASSERT_FALSE(rig.driver.Program().exception);
  const auto entries = AreaEntries(82, {{0, kMap}, {1, kMap}, {81, 100}});
  ASSERT_NE(rig.At(0, 4014, 0), nullptr);
  EXPECT_TRUE(SameBytes(*rig.At(0, 4014, 0), AdiMapPage(Sector(0, 0, entries))));
  // The physical block 2918 stays unprogrammed, because the logical block of that number went to
  // 4014.
  EXPECT_EQ(rig.At(0, 2918, 0), nullptr);
  // A range too short for the area and the boot partition.
  Rig short_range(0xA3, DeviceParams(89), Adi(0, 8), Img12());
  // The area takes 82 blocks and the boot partition 8, together 90, one more than the 89 that are
  // programmed.
  EXPECT_TRUE(RaisedWith(short_range.setup, 553, "the value of 'HiFFS Version' is over range!", kAdiFile));
}

TEST(AdiHiffs, SixteenBitBusExchangesTheMapPageUnlessTheHostDoes) {
  for (bool host_swaps : {false, true}) {
    SCOPED_TRACE(host_swaps);
    Rig rig(0xA3, rbaref::WideParams(), Adi(0, 8), [host_swaps](sim::SimHost& h) { h.SetImageByteSwapped(host_swaps); });
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    ASSERT_FALSE(rig.Scan({}).exception);
    // The sequence is 1 because block 4015 is the second map-table block.
    const Bytes page = AdiMapPage(Sector(1, 0, AreaEntries(82, {{0, kMap}, {1, kMap}})), 2);
    const PageData p = Ask(rig, 4015, 0);
    // The exchange must happen exactly once: the scheme does it when the host does not, and hands
    // out the page in plain order when the host will.
    EXPECT_TRUE(SameBytes(p.pages[2], host_swaps ? page : rbaref::Exchanged(page)));
  }
}

TEST(AdiHiffs, SettingsAreRequiredAndChecked) {
  // The area and the eight boot blocks must fit in 4096 blocks. A version of 4008 gives 4088
  // reserved and leaves exactly eight; 4009 leaves seven and is refused. Boot code may fill the
  // partition, so 8 is accepted and 9 is not, and 0 is allowed too. A line of 0 means that the
  // raised line is not checked.
  const struct {
    Settings settings;
    const char* text;  // null: accepted
    std::uint16_t line;
  } cases[] = {
      {{{"BootCode SizeBlock", 4}}, "Missing parameter: HiFFS Version", 232},
      {{{"HiFFS Version", 2}}, "Missing parameter: BootCode SizeBlock", 256},
      {Adi(5000, 4), "the value of 'HiFFS Version' is over range!", 0},
      {Adi(4009, 4), "the value of 'HiFFS Version' is over range!", 0},
      {Adi(4008, 4), nullptr, 0},
      {Adi(2, 9), "the value of 'BootCode SizeBlock' is over range!", 0},
      {Adi(2, 8), nullptr, 0},
      {Adi(2, 0), nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "accepted");
    Rig rig(0xA3, DeviceParams(), c.settings, Img12());
    if (!c.text) {
      EXPECT_FALSE(rig.setup.exception) << rig.setup.error.message;
      continue;
    }
    EXPECT_TRUE(RaisedWith(rig.setup, 553, c.text, kAdiFile));
    if (c.line) {
      EXPECT_EQ(rig.setup.error.line, c.line);
    }
    // Refused before anything is selected.
    EXPECT_TRUE(rig.host().Published(1, 5));
    // Block 5 had been selected by the image hook, and a completed set-up with four boot blocks
    // would have taken it out. Still finding it, with no update batch sent, shows that the check
    // came first.
    EXPECT_EQ(rig.host().UpdateBatches().size(), 0u);
  }
}

TEST(AdiHiffs, AFailedSocketTakesPartAgainOnTheNextDevices) {
  Rig rig(0xA3, DeviceParams(), Adi(0, 4), Img12());
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  // One rig serves three sets of devices: the first and third have five bad boot blocks on socket
  // 0 and fail, while the second has one and must pass. Anything the scheme kept from the failed
  // set would show in the second.
  for (int set = 0; set < 3; ++set) {
    SCOPED_TRACE(set);
    rig.host().ResetSocketStates();
    rig.driver.SetFactoryBad(0, set == 1 ? std::vector<std::uint32_t>{2} : tblref::Range(1, 5));
    ASSERT_FALSE(rig.driver.ReportBadBlocks().exception);
    EXPECT_EQ(rig.host().FailedMask(), set == 1 ? 0x0 : 0x1);
    // The expected pages build up from set to set, so only the growth during this run tells
    // whether socket 0 was programmed.
    const std::size_t before = rig.driver.Expected(0).size();
    ASSERT_FALSE(rig.driver.Program().exception);
    EXPECT_EQ(rig.driver.Expected(0).size() > before, set == 1);
  }
}

TEST(AdiHiffs, EachAllocationFailureNamesItsMember) {
  // The table follows the order of allocation: four arrays, one for each socket, then the single
  // blank page, then map page, boot map and map block for each of the four sockets, 4 + 1 + 4 * 3
  // = 17 in all.
  const char* const members[] = {"m_RBAArray", "m_RBAArray", "m_RBAArray",     "m_RBAArray", "m_pBlankPage",
                                 "m_pMapPage", "m_BootBlockMap", "m_MapBlock", "m_pMapPage", "m_BootBlockMap",
                                 "m_MapBlock", "m_pMapPage", "m_BootBlockMap", "m_MapBlock", "m_pMapPage",
                                 "m_BootBlockMap", "m_MapBlock"};
  for (std::uint32_t n = 1; n <= 18; ++n) {
    SCOPED_TRACE(n);
    Rig rig(0xA3, DeviceParams(), Adi(0, 4), Img12([n](sim::SimHost& h) { h.FailNthAllocation(n); }));
    // The eighteenth allocation is never reached during set-up. Leaving the loop body here also
    // keeps members[n - 1] within its 17 names.
    if (n == 18) {
      EXPECT_FALSE(rig.setup.exception) << rig.setup.error.message;
      continue;
    }
    EXPECT_TRUE(RaisedWith(rig.setup, 553, std::string("No enough space for malloc ") + members[n - 1] + ".", kAdiFile));
  }
}

TEST(AdiHiffs, Traces) {
  Rig rig(0xA3, DeviceParams(), Adi(0, 4), Img12());
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  ASSERT_FALSE(rig.Scan({}).exception);
  const std::string& text = rig.driver.DebugText();
  // The last two traces come from building the boot map and the map pages, so a scan has to run
  // before the text is searched.
  for (const char* t : {"BBMgr_ADI_HiFFS::ctor\n", "BBMgr_ADI_HiFFS::Initialize\n",
                        "BBMgr_ADI_HiFFS::BootLoaderBlockMapGenerate()\n", "BBMgr_ADI_HiFFS::BMPBufferGenerate()\n"}) {
    EXPECT_NE(text.find(t), std::string::npos) << t;
  }
  rig.driver.Destroy();
  EXPECT_NE(rig.driver.DebugText().find("BBMgr_ADI_HiFFS: dtor\n"), std::string::npos);
}

}  // namespace
