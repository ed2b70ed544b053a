// The special bad-block mark tables: sizes and codes per builder, the three
// mark settings, and their refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "MpfTestUtil.h"
#include "SchemeDriver.h"
#include "bbm/common/BlockMarkMaskTable.h"
#include "bbm/BbmTestUtil.h"

namespace {

using bbm::BlockMarkMaskTable;
using bbm::MarkGeometry;
using bbmtest::SchemeDriver;
using mpftest::RaisedWith;

constexpr const char* kFile = "..\\Test";

enum class Builder { kPerSpareWord, kFixed64, kByPage, kNine, kInfinion };

struct Settings {
  int valid = -1, offset = -1, masks = -1;  // -1: not given
};

void Apply(sim::SimHost& host, const Settings& s) {
  if (s.valid >= 0) host.SetSettingValue("Special BB Mark Valid", s.valid);
  if (s.offset >= 0) host.SetSettingValue("Bad Block Marker Offset", s.offset);
  if (s.masks >= 0) host.SetSettingValue("Bad Block Mark Masks", s.masks);
}

SchemeDriver::Result Build(SchemeDriver& driver, BlockMarkMaskTable& t, Builder b,
                           const MarkGeometry& g) {
  return bbmtest::Call(driver, [&] {
    FlashProgAPI* host = &driver.Host();
    switch (b) {
      case Builder::kPerSpareWord: t.BuildPerSpareWord(host, g, kFile); break;
      case Builder::kFixed64: t.BuildFixed64(host, g, kFile); break;
      case Builder::kByPage: t.BuildByPage(host, g, kFile); break;
      case Builder::kNine: t.BuildNine(host, g, kFile); break;
      case Builder::kInfinion: t.BuildInfinion(host, g, kFile); break;
    }
  });
}

// A table of `size` zeros ending in 15, with the given codes set.
std::vector<std::uint16_t> Expect(std::uint32_t size,
                                  std::vector<std::pair<std::uint32_t, std::uint16_t>> set) {
  std::vector<std::uint16_t> t(size, 0);
  t[size - 1] = 15;
  for (auto [i, c] : set) t[i] = c;
  return t;
}

TEST(MarkTable, BuildersGiveTheirKnownTables) {
  const MarkGeometry k2k8{2048, 64, 8}, k512x8{512, 16, 8}, k4k8{4096, 224, 8};
  const MarkGeometry k1k16{1024, 32, 16}, k256x16{256, 8, 16};
  const struct {
    const char* what;
    Builder builder;
    MarkGeometry g;
    Settings s;
    std::vector<std::uint16_t> want;
  } cases[] = {
      {"2048 + 64 bytes, no settings", Builder::kPerSpareWord, k2k8, {}, Expect(64, {{0, 3}})},
      {"512-byte page marks byte 5 too", Builder::kPerSpareWord, k512x8, {},
       Expect(16, {{0, 3}, {5, 3}})},
      {"4096-byte page: one entry per spare byte", Builder::kPerSpareWord, k4k8, {},
       Expect(224, {{0, 3}})},
      {"valid mark at offset 4", Builder::kPerSpareWord, k2k8, {1, 4, -1},
       Expect(64, {{0, 3}, {4, 3}})},
      {"offset without valid changes nothing", Builder::kPerSpareWord, k2k8, {0, 4, 0},
       Expect(64, {{0, 3}})},
      {"masks without valid change nothing", Builder::kPerSpareWord, k1k16, {0, 4, 1},
       Expect(32, {{0, 1}})},
      // One entry per spare bus word, not per spare byte: the scan and the
      // image's mark check take one entry for each spare word they read and
      // stop at the spare's word count, so entries past the 32nd would
      // never be looked at (see the refusals).
      {"16-bit bus, no settings: one entry per spare word", Builder::kPerSpareWord, k1k16, {},
       Expect(32, {{0, 1}})},
      {"16-bit bus, valid mark", Builder::kPerSpareWord, k1k16, {1, 7, 0},
       Expect(32, {{0, 1}, {7, 1}})},
      {"16-bit bus, masks 1", Builder::kPerSpareWord, k1k16, {1, 7, 1},
       Expect(32, {{0, 3}, {7, 3}})},
      {"16-bit bus, masks 2", Builder::kPerSpareWord, k1k16, {1, 7, 2},
       Expect(32, {{0, 5}, {7, 5}})},
      {"16-bit bus, 256-word page, masks 1", Builder::kPerSpareWord, k256x16, {1, 2, 1},
       Expect(8, {{0, 3}, {2, 3}, {5, 3}})},
      {"16-bit bus, 256-word page, masks 2", Builder::kPerSpareWord, k256x16, {1, 6, 2},
       Expect(8, {{0, 5}, {5, 5}, {6, 5}})},
      {"16-bit bus, 256-word page, no masks", Builder::kPerSpareWord, k256x16, {},
       Expect(8, {{0, 1}, {5, 1}})},
      {"fixed 64 on this device", Builder::kFixed64, k2k8, {1, 62, 0},
       Expect(64, {{0, 3}, {62, 3}})},
      {"fixed 64 on a 512-byte page", Builder::kFixed64, k512x8, {}, Expect(64, {{0, 3}, {5, 3}})},
      {"by page: 512 bytes", Builder::kByPage, k512x8, {}, Expect(16, {{0, 3}, {5, 3}})},
      {"by page: 2048 bytes", Builder::kByPage, k2k8, {1, 9, 0}, Expect(64, {{0, 3}, {9, 3}})},
      {"by page: 4096 bytes", Builder::kByPage, k4k8, {}, Expect(224, {{0, 3}})},
      {"by page: 16-bit 1024 words", Builder::kByPage, k1k16, {1, 3, 2},
       Expect(64, {{0, 5}, {3, 5}})},
      {"nine, 8-bit", Builder::kNine, k2k8, {1, 4, 0},
       {3, 0, 0, 0, 0, 3, 15, 0, 15}},
      {"nine, 16-bit", Builder::kNine, k1k16, {}, {1, 0, 0, 0, 0, 1, 15, 0, 15}},
      {"Infinion, 8-bit", Builder::kInfinion, k2k8, {1, 4, 0},
       Expect(55, {{0, 3}, {52, 3}, {53, 3}})},
      {"Infinion, 16-bit: the end at 28, every other entry 0", Builder::kInfinion, k1k16, {},
       Expect(55, {{0, 1}, {26, 1}, {27, 1}, {28, 15}, {54, 0}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeDriver driver;
    Apply(driver.Host(), c.s);
    BlockMarkMaskTable t;
    ASSERT_FALSE(Build(driver, t, c.builder, c.g).exception);
    ASSERT_TRUE(t.Built());
    EXPECT_EQ(std::vector<std::uint16_t>(t.Codes(), t.Codes() + t.Size()), c.want);
    t.Free(&driver.Host());
    EXPECT_EQ(driver.Host().LiveAllocations(), 0u) << driver.Host().LeakReport();
  }
}

TEST(MarkTable, Refusals) {
  const MarkGeometry k2k8{2048, 64, 8};
  const char* kOver = "the value of 'Bad Block Marker Offset' is over range!";
  const char* kGeometry = "Not supported NAND GEOMETRY ";
  const char* kWidth = "device data width specified niether 16 nor 8!?";
  const struct {
    const char* what;
    Builder builder;
    MarkGeometry g;
    Settings s;
    int fail_alloc;  // 0: none
    const char* text;
    bool logged;
  } cases[] = {
      {"offset on the end entry", Builder::kPerSpareWord, k2k8, {1, 63, 0}, 0, kOver, true},
      {"offset past the table", Builder::kFixed64, k2k8, {1, 64, 0}, 0, kOver, true},
      {"offset past a 16-entry table", Builder::kByPage, {512, 16, 8}, {1, 15, 0}, 0, kOver, true},
      // On a 16-bit bus an offset past the spare's 32 words names a word the
      // scan never reads: refused, not kept in a table sized by bytes.
      {"16-bit bus, offset on the end entry", Builder::kPerSpareWord, {1024, 32, 16}, {1, 31, 0}, 0, kOver, true},
      {"16-bit bus, offset past the spare words", Builder::kPerSpareWord, {1024, 32, 16}, {1, 40, 1}, 0, kOver,
       true},
      {"main area of 1024 bytes", Builder::kPerSpareWord, {1024, 32, 8}, {}, 0, kGeometry, false},
      {"main area of 1024 bytes by page", Builder::kByPage, {1024, 32, 8}, {}, 0, kGeometry, false},
      {"spare area too small for the marks", Builder::kPerSpareWord, {2048, 4, 8}, {}, 0,
       kGeometry, false},
      {"32-bit bus", Builder::kFixed64, {512, 16, 32}, {}, 0, kWidth, false},
      {"32-bit bus, nine entries", Builder::kNine, {512, 16, 32}, {}, 0, kWidth, false},
      {"32-bit bus, Infinion", Builder::kInfinion, {512, 16, 32}, {}, 0, kWidth, false},
      {"no memory", Builder::kFixed64, k2k8, {}, 1,
       "No enough memory for the bad block mark table", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeDriver driver;
    Apply(driver.Host(), c.s);
    if (c.fail_alloc) driver.Host().FailNthAllocation(c.fail_alloc);
    BlockMarkMaskTable t;
    EXPECT_TRUE(RaisedWith(Build(driver, t, c.builder, c.g), 553, c.text, kFile));
    EXPECT_EQ(mpftest::Logged(driver.Host(), c.text), c.logged);
    t.Free(&driver.Host());
    EXPECT_EQ(driver.Host().LiveAllocations(), 0u) << driver.Host().LeakReport();
  }
}

TEST(MarkTable, AnUnknownWidthLeavesOnlyTheEndEntry) {
  SchemeDriver driver;
  BlockMarkMaskTable t;
  EXPECT_TRUE(RaisedWith(Build(driver, t, Builder::kFixed64, {2048, 64, 32}), 553,
                         "device data width specified niether 16 nor 8!?"));
  ASSERT_TRUE(t.Built());
  EXPECT_EQ(std::vector<std::uint16_t>(t.Codes(), t.Codes() + t.Size()), Expect(64, {}));
  t.Free(&driver.Host());
}

TEST(MarkTable, FixedCodesAndTheirBounds) {
  SchemeDriver driver;
  BlockMarkMaskTable t;
  const BlockMarkMaskTable::MarkAt marks[] = {{0, 3}, {5, 4}};
  ASSERT_FALSE(bbmtest::Call(driver, [&] { t.BuildCodes(&driver.Host(), 9, marks, 2, kFile); })
                   .exception);
  EXPECT_EQ(std::vector<std::uint16_t>(t.Codes(), t.Codes() + t.Size()),
            Expect(9, {{0, 3}, {5, 4}}));
  t.Free(&driver.Host());
  const BlockMarkMaskTable::MarkAt on_end[] = {{8, 3}};
  EXPECT_TRUE(RaisedWith(
      bbmtest::Call(driver, [&] { t.BuildCodes(&driver.Host(), 9, on_end, 1, kFile); }), 553,
      "Not supported NAND GEOMETRY "));
  EXPECT_FALSE(t.Built());
}

// The table belongs to the first Initialize: later setting changes are not
// read. Through a registered scheme.
TEST(MarkTable, ASecondInitializeKeepsTheFirstTable) {
  SchemeDriver driver;
  driver.Opts().scheme_id = 0x1A;
  mpftest::SetPartitions(driver.Host(), {{0, 19, 16}});
  driver.Host().SetSettingValue("Special BB Mark Valid", 1);
  driver.Host().SetSettingValue("Bad Block Marker Offset", 4);
  ASSERT_FALSE(driver.SetUp().exception);
  const std::uint16_t* first = driver.Scheme()->GetSpecialBBmark();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first[4], 3);
  driver.Host().SetSettingValue("Bad Block Marker Offset", 9);
  ASSERT_FALSE(bbmtest::Call(driver, [&] { driver.Scheme()->Initialize(); }).exception);
  EXPECT_EQ(driver.Scheme()->GetSpecialBBmark(), first);
  EXPECT_EQ(first[4], 3);
  EXPECT_EQ(first[9], 0);
  EXPECT_FALSE(driver.Destroy().exception);
}

// Which table each registered scheme hands to the scan on this device, and
// whether it asks for it at all.
TEST(MarkTable, PerScheme) {
  const struct {
    std::uint32_t id;
    bool has;
    std::uint32_t size;       // up to and with the first 15
    std::uint16_t at4;        // with "Special BB Mark Valid=1", offset 4
  } cases[] = {
      {0x1A, true, 64, 3},  {0x103, true, 64, 3}, {0xBE, true, 64, 3}, {0x99, true, 64, 3},
      {0xDD, true, 64, 3},  {0xD9, true, 64, 3},  {0x69, true, 7, 0},  {0x74, false, 7, 0},
      {0x88, true, 55, 0},  {0x42, true, 64, 3},  {0xD7, true, 64, 3}, {0x78, false, 0, 0},
      {0x95, false, 0, 0},
  };
  // The same on a 16-bit device of this geometry (1024 + 32 words): the
  // reference table has one entry per spare word, the others keep their
  // fixed sizes; the low-byte code 1 marks the positions.
  const struct {
    std::uint32_t id;
    bool has;
    std::uint32_t size;
    std::uint16_t at4;
  } wide[] = {
      {0x1A, true, 32, 1}, {0xBE, true, 64, 1}, {0xD9, true, 64, 1}, {0x69, true, 7, 0}, {0x88, true, 29, 0},
  };
  auto check = [](std::uint32_t id, const BadBlockMgr::BB_SCHEME_PARAMS& params, bool has, std::uint32_t size,
                  std::uint16_t first, std::uint16_t at4) {
    SchemeDriver driver;
    driver.Opts().scheme_id = id;
    driver.Opts().params = params;
    mpftest::SetPartitions(driver.Host(), {{0, 19, 16}});
    mpftest::SetPartitions(driver.Host(), {{0, 19, 16}}, "IMP");
    mpftest::SetSmp(driver.Host(), {{0, 1279, 1024}});
    driver.SetImage(bbmtest::PatternImage(1, nanddev::kPagesPerBlock,
                                          (params.page_size + params.spare_size) * (params.bus_bits / 8)));
    driver.Host().SetSettingValue("Special BB Mark Valid", 1);
    driver.Host().SetSettingValue("Bad Block Marker Offset", 4);
    ASSERT_FALSE(driver.SetUp().exception);
    EXPECT_EQ(driver.Scheme()->HasSpecialBBmark(), has);
    const std::uint16_t* t = driver.Scheme()->GetSpecialBBmark();
    if (size == 0) {
      EXPECT_EQ(t, nullptr);
    } else {
      ASSERT_NE(t, nullptr);
      std::uint32_t n = 0;
      while (t[n] != 15) ++n;
      EXPECT_EQ(n + 1, size);
      EXPECT_EQ(t[0], first);
      EXPECT_EQ(t[4], at4);
    }
    EXPECT_FALSE(driver.Destroy().exception);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    check(c.id, bbmtest::DeviceParams(), c.has, c.size, 3, c.at4);
  }
  for (const auto& c : wide) {
    SCOPED_TRACE("16-bit " + std::to_string(c.id));
    check(c.id, bbmtest::DeviceParams16(), c.has, c.size, 1, c.at4);
  }
}

}  // namespace
