// The flash bad-block table page: every variant's page against one worked
// out here from the format (tests/bbm/imx/ImxTestUtil.h), the two parities
// the format prints, the refusals, and the reader's pattern test and pairs.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ImxTestUtil.h"
#include "SchemeDriver.h"
#include "bbm/BbmTestUtil.h"
#include "bbm/imx/MtdBbtPage.h"

namespace {

using bbm::imx::MtdBbtFormat;
using bbm::imx::MtdBbtPage;
using bbm::imx::TableCode;
using bbm::imx::TablePlacement;
using imxtest::Blocks;
using imxtest::Page;
using imxtest::SamePage;

constexpr const char* kFile = "..\\Test";

std::vector<BadBlockMgr::BadBlkTable> List(const Blocks& blocks) {
  std::vector<BadBlockMgr::BadBlkTable> list;
  for (std::uint32_t b : blocks) list.push_back({b, 0});
  return list;
}

MtdBbtFormat Reference(bool main, TableCode code = TableCode::kReedSolomon35, std::uint32_t sectors = 0xF,
                       bool swap16 = false) {
  return {main ? bbm::imx::kMainPattern : bbm::imx::kMirrorPattern, 7, 512, TablePlacement::kGapped, 0, code, sectors,
          swap16, true};
}
MtdBbtFormat Linear(bool bus16) {
  return {bus16 ? bbm::imx::kMainPatternSwapped : bbm::imx::kMainPattern, 7, 512, TablePlacement::kGapped, 0,
          TableCode::kReedSolomon35, 0x3, false, false};
}
MtdBbtFormat Hamming() {
  return {bbm::imx::kAcceptedPattern, 6, 512, TablePlacement::kLinear, 512, TableCode::kHamming, 0, false, false};
}

// Records what the writer tells its scheme.
struct Recorder : MtdBbtPage::Trace {
  std::vector<std::uint8_t> self;
  std::vector<std::vector<std::uint32_t>> added;  // block, raw, byte
  std::vector<std::uint32_t> coded;
  void SelfChecked(const std::uint8_t* c) override { self.assign(c, c + 9); }
  void BlockAdded(std::uint32_t b, std::uint32_t raw, std::uint8_t byte) override { added.push_back({b, raw, byte}); }
  void SectorCoded(std::uint32_t k, const std::uint8_t*) override { coded.push_back(k); }
};

struct Writer {
  bbmtest::SchemeDriver driver;  // the host the writer raises through
  Page page = Page(imxtest::kPageBytes, 0xA5);
  std::uint32_t left_out = 0;
  bbmtest::SchemeDriver::Result Build(const MtdBbtFormat& f, const Blocks& bad, const Page* base = nullptr,
                                      std::uint32_t dev_blocks = 4096, Recorder* trace = nullptr) {
    const auto list = List(bad);
    return bbmtest::Call(driver, [&] {
      const MtdBbtPage::Target target{page.data(), static_cast<std::uint32_t>(page.size()), dev_blocks, &driver.Host(),
                                      kFile};
      left_out = MtdBbtPage::Build(target, base ? base->data() : nullptr, f, list.data(),
                                   static_cast<std::uint32_t>(list.size()), trace);
    });
  }
};

Page Bytes(const Page& p, std::size_t from, std::size_t n) {
  return Page(p.begin() + static_cast<std::ptrdiff_t>(from), p.begin() + static_cast<std::ptrdiff_t>(from + n));
}

TEST(TablePage, ReferencePagesWithoutBadBlocksCarryThePrintedParity) {
  const struct {
    bool main;
    Page parity;
  } cases[] = {
      {true, {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}},
      {false, {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.main ? "main" : "mirror");
    Writer w;
    ASSERT_FALSE(w.Build(Reference(c.main), {}).exception);
    EXPECT_TRUE(SamePage(w.page, imxtest::RefTablePage(c.main, {})));
    EXPECT_EQ(Bytes(w.page, 519, 9), c.parity);
    // Empty sectors code to nine 0xFF; every table byte is four good blocks.
    for (std::size_t at : {1047u, 1575u, 2103u}) EXPECT_EQ(Bytes(w.page, at, 9), Page(9, 0xFF)) << at;
    EXPECT_EQ(Bytes(w.page, 0, 512), Page(512, 0xFF));
    EXPECT_EQ(Bytes(w.page, 528, 512), Page(512, 0xFF));
    EXPECT_EQ(w.left_out, 0u);
  }
}

TEST(TablePage, EachVariantPlacesItsBlocksAndCodes) {
  Page image = bbmtest::PatternPage(4095, 0);
  const struct {
    const char* name;
    MtdBbtFormat format;
    Blocks bad;
    const Page* base;
    Page want;
    std::uint32_t left_out;
  } cases[] = {
      {"reference {5, 9}", Reference(true), {5, 9}, nullptr, imxtest::RefTablePage(true, {5, 9}), 0},
      // Table byte 512 is raw 528: the pattern at raw 512 stays whole.
      {"reference block 2048", Reference(true), {2048}, nullptr, imxtest::RefTablePage(true, {2048}), 0},
      {"reference 3000 and 4095", Reference(false), {3000, 4095}, nullptr,
       imxtest::RefTablePage(false, {3000, 4095}), 0},
      {"16-bit swap", Reference(true, TableCode::kReedSolomon35, 0xF, true), {5, 2048}, nullptr,
       imxtest::RefTablePage(true, {5, 2048}, {0, 1, 2, 3}, true), 0},
      {"i.MX25 codec, sectors 0 and 1", Reference(true, TableCode::kReedSolomon25, 0x3), {5, 2048}, nullptr,
       imxtest::RefTablePage(true, {5, 2048}, {0, 1}), 0},
      {"linear controller page", Linear(false), {5, 9, 3000}, nullptr, imxtest::RefLinearPage({5, 9, 3000}), 0},
      {"linear controller page, 16-bit pattern", Linear(true), {5, 2048}, nullptr,
       imxtest::RefLinearPage({5, 2048}, true), 0},
      // Blocks from 2048 on do not fit the linear table.
      {"Hamming", Hamming(), {5, 2047, 2048, 3000}, &image, imxtest::RefHammingPage(image, {5, 2047}), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Writer w;
    ASSERT_FALSE(w.Build(c.format, c.bad, c.base).exception);
    EXPECT_TRUE(SamePage(w.page, c.want));
    EXPECT_EQ(w.left_out, c.left_out);
  }
}

TEST(TablePage, KnownBytesOfTheVariants) {
  Writer ref;
  ASSERT_FALSE(ref.Build(Reference(true), {5, 9, 2048}).exception);
  EXPECT_EQ(ref.page[1], 0xF3);
  EXPECT_EQ(ref.page[2], 0xF3);
  EXPECT_EQ(ref.page[528], 0xFC);
  EXPECT_EQ(Bytes(ref.page, 512, 7), (Page{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF}));

  Writer wide;
  ASSERT_FALSE(wide.Build(Reference(true, TableCode::kReedSolomon35, 0xF, true), {}).exception);
  EXPECT_EQ(Bytes(wide.page, 512, 6), (Page{0x62, 0x42, 0x30, 0x74, 0xFF, 0x01}));

  Writer lin;
  ASSERT_FALSE(lin.Build(Linear(false), {0, 5, 3000}).exception);
  EXPECT_EQ(lin.page[0], 0xFC);  // block 0: bits 0 and 1 of byte 0
  EXPECT_EQ(lin.page[1], 0xF3);  // block 5: bits 2 and 3 of byte 1
  EXPECT_EQ(lin.page[766], 0xFC);
  EXPECT_EQ(Bytes(lin.page, 512, 7), (Page{0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF}));
}

TEST(TablePage, TheTraceSeesTheSelfCheckEachBlockAndEachSector) {
  Writer w;
  Recorder r;
  ASSERT_FALSE(w.Build(Reference(true), {5, 6, 2048}, nullptr, 4096, &r).exception);
  EXPECT_EQ(r.self, (Page{0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
  const std::vector<std::vector<std::uint32_t>> added = {{5, 1, 0xF3}, {6, 1, 0xC3}, {2048, 528, 0xFC}};
  EXPECT_EQ(r.added, added);
  EXPECT_EQ(r.coded, (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

TEST(TablePage, ACodecThatMissesTheKnownParityEndsTheJob) {
  // A 64-block device clears only 16 table bytes: with the rest of sector 0
  // taken from a page of zeros, the check over it cannot give the known
  // parity.
  Writer w;
  const Page zeros(imxtest::kPageBytes, 0x00);
  MtdBbtFormat f = Reference(true);
  const auto r = w.Build(f, {}, &zeros, 64);
  EXPECT_TRUE(mpftest::RaisedWith(r, 552, "Bbt0 Signature has wrong ECC value.", kFile));
  Page sector(zeros.begin(), zeros.begin() + 519);
  std::fill(sector.begin(), sector.begin() + 16, 0xFF);
  const std::uint8_t pattern[7] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF};
  std::copy(pattern, pattern + 7, sector.begin() + 512);
  const auto computed = ecc_ref::ImxNfcRef(sector);
  char line[64];
  std::snprintf(line, sizeof line, "BB-TABLE ECC Calculation Error! 0 C8 %X ", unsigned{computed[0]});
  ASSERT_NE(computed[0], 0xC8);
  EXPECT_TRUE(mpftest::Logged(w.driver.Host(), line)) << line;
}

TEST(TablePage, AFormatThatDoesNotFitThePageIsRefusedBeforeAnythingIsWritten) {
  const struct {
    const char* name;
    MtdBbtFormat format;
    std::size_t page_bytes;
  } cases[] = {
      {"four sectors on one", Reference(true), 528},
      {"pattern past the page", Reference(true, TableCode::kReedSolomon35, 0x1), 516},
      {"Hamming codes past the page", Hamming(), 520},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Writer w;
    w.page.assign(c.page_bytes, 0xA5);
    const auto r = w.Build(c.format, {5});
    EXPECT_TRUE(mpftest::RaisedWith(r, 552, "BB-TABLE layout does not fit the page", kFile));
    EXPECT_EQ(w.page, Page(c.page_bytes, 0xA5));
  }
}

TEST(TablePage, ReadWordsBecomeBytesByBusWidth) {
  const std::uint16_t words[3] = {0x1234, 0xAB42, 0x00FF};
  Page eight(3, 0), sixteen(6, 0);
  EXPECT_TRUE(MtdBbtPage::CopyRead(words, 3, 8, eight.data(), 3));
  EXPECT_EQ(eight, (Page{0x34, 0x42, 0xFF}));
  EXPECT_TRUE(MtdBbtPage::CopyRead(words, 3, 16, sixteen.data(), 6));
  EXPECT_EQ(sixteen, (Page{0x12, 0x34, 0xAB, 0x42, 0x00, 0xFF}));
  // Never past the page, and nothing for another width.
  Page short_page(2, 0x77);
  EXPECT_TRUE(MtdBbtPage::CopyRead(words, 3, 16, short_page.data(), 2));
  EXPECT_EQ(short_page, (Page{0x12, 0x34}));
  EXPECT_FALSE(MtdBbtPage::CopyRead(words, 3, 32, eight.data(), 3));
}

TEST(TablePage, OnlyTheMainPatternAndVersionOneAreATable) {
  const struct {
    const char* name;
    std::size_t at;
    std::uint8_t value;
    bool accepted;
  } cases[] = {
      {"main", 0, 0x42, true},
      {"mirror", 512, 0x31, false},
      {"version 02", 516, 0x02, false},
      {"0xFF at 512", 512, 0xFF, false},
      {"517 not 0xFF", 517, 0x00, false},
      {"518 is not looked at", 518, 0x00, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page p = imxtest::RefTablePage(true, {});
    if (c.at) p[c.at] = c.value;
    EXPECT_EQ(MtdBbtPage::IsMainTable(p.data(), static_cast<std::uint32_t>(p.size()), 512), c.accepted);
  }
  const Page p = imxtest::RefTablePage(true, {});
  EXPECT_FALSE(MtdBbtPage::IsMainTable(p.data(), 517, 512));
}

std::vector<std::uint32_t> ReadBad(const Page& p, const MtdBbtFormat& f, std::uint32_t dev_blocks = 4096) {
  std::vector<std::uint32_t> bad;
  MtdBbtPage::ForEachBad(p.data(), static_cast<std::uint32_t>(p.size()), f, dev_blocks, 2048,
                         [&](std::uint32_t b, std::uint32_t) { bad.push_back(b); });
  return bad;
}

TEST(TablePage, OnlyA00PairIsABadBlock) {
  Page p = imxtest::RefTablePage(true, {});
  p[0] = 0x1B;  // pairs 11, 10, 01, 00 for blocks 0 to 3
  p[528 + 1] = 0x3F;  // table byte 513: block 2055
  EXPECT_EQ(ReadBad(p, Reference(true)), (std::vector<std::uint32_t>{3, 2055}));
  // What the writer wrote reads back as it was.
  EXPECT_EQ(ReadBad(imxtest::RefTablePage(true, {5, 9, 2048, 4095}), Reference(true)),
            (std::vector<std::uint32_t>{5, 9, 2048, 4095}));
}

TEST(TablePage, TheLinearReaderStaysInItsTableArea) {
  const Page image = bbmtest::PatternPage(4095, 0);
  // The pattern and codes after raw 511 are no table bytes; nor are bytes
  // past the device's blocks.
  EXPECT_EQ(ReadBad(imxtest::RefHammingPage(image, {}), Hamming()), std::vector<std::uint32_t>{});
  EXPECT_EQ(ReadBad(imxtest::RefHammingPage(image, {7, 2047}), Hamming()), (std::vector<std::uint32_t>{7, 2047}));
  Page p(imxtest::kPageBytes, 0xFF);
  p[10] = 0x00;
  EXPECT_EQ(ReadBad(p, Hamming(), 40), (std::vector<std::uint32_t>{}));
  EXPECT_EQ(ReadBad(p, Hamming(), 42), (std::vector<std::uint32_t>{40, 41}));
}

}  // namespace
