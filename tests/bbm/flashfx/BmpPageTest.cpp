// The FlashFX Pro 3.0 block-map page: the parity rule of its header words,
// the printed example, the page classes and map sizes of other pages, and
// the 16-bit exchanged form, each page as the 0x4C scheme builds it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FfxTestUtil.h"
#include "bbm/flashfx/BBMgr_FfxBmpLayout.h"
#include "bbm/flashfx/DatalightBmpPage.h"

namespace {

using ffxtest::BmpRef;
using ffxtest::Bytes;
using ffxtest::Geometry;
using ffxtest::Job;
using ffxtest::kCopy;
using ffxtest::RefBmpPage;

TEST(BmpParity, OddAndEvenParityOfHeaderWords) {
  const struct {
    std::uint32_t word;
    int kind;
    int pos;
    bool wide;  // the 32-bit form
    std::uint32_t want;
  } cases[] = {
      {4000, 1, 31, true, 0x80000FA0u},  // six ones: the bit is set
      {96, 1, 15, false, 0x8060u},
      {3839, 1, 31, true, 0x00000EFFu},  // eleven ones: left clear
      {0x4000, 1, 15, true, 0x4000u},    // a 16 KiB block's code
      {17, 1, 15, true, 0x8011u},        // a 128 KiB block's code
      {0x80000EFFu, 1, 31, true, 0x00000EFFu},  // a wrong bit is replaced
      {96, 0, 15, false, 0x0060u},       // even parity
      {3839, 2, 31, true, 0x80000EFFu},  // any kind but 1 is even parity
      {0x00010000u, 1, 15, true, 0x00010000u},  // the upper half counts in the 32-bit form
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.word) + " kind " + std::to_string(c.kind));
    if (c.wide) {
      std::uint32_t w = c.word;
      EXPECT_TRUE(bbm::flashfx::InsertParity(w, c.kind, c.pos));
      EXPECT_EQ(w, c.want);
    } else {
      std::uint16_t w = static_cast<std::uint16_t>(c.word);
      EXPECT_TRUE(bbm::flashfx::InsertParity(w, c.kind, c.pos));
      EXPECT_EQ(w, c.want);
    }
    EXPECT_EQ(ffxtest::OddParity(c.word, static_cast<unsigned>(c.pos)) == c.want, c.kind == 1);
  }
}

TEST(BmpParity, PositionOutsideTheWordRaises553) {
  Job job(0x4C);
  ASSERT_FALSE(job.driver.SetUp().exception);
  auto* scheme = static_cast<BBMgr_FfxBmpLayout*>(job.driver.Scheme());
  const struct {
    bool wide;
    int pos;
  } cases[] = {{false, 16}, {true, 32}, {false, -1}, {true, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.pos));
    std::uint16_t w16 = 0x1234;
    std::uint32_t w32 = 0x12345678;
    const auto r = ffxtest::Call(job.driver, [&] {
      if (c.wide) {
        scheme->InsertParityBit(w32, 1, c.pos);
      } else {
        scheme->InsertParityBit(w16, 1, c.pos);
      }
    });
    ASSERT_TRUE(r.exception);
    EXPECT_EQ(r.error.code, 553u);
    EXPECT_STREQ(r.error.message, "parity bit location invalid");
    EXPECT_STREQ(r.error.file, "..\\BBMgr_Datalight_v3");
    EXPECT_EQ(w16, 0x1234);
    EXPECT_EQ(w32, 0x12345678u);
  }
  // Inside the word the member sets the bit.
  std::uint16_t r96 = 96;
  ASSERT_FALSE(ffxtest::Call(job.driver, [&] { scheme->InsertParityBit(r96, 1, 15); }).exception);
  EXPECT_EQ(r96, 0x8060);
}

TEST(BmpPage, PrintedExampleBothCopies) {
  // 4096 blocks of 64 pages of 2048 + 64 bytes, R = 96, no bad blocks.
  Geometry g;
  g.blk_pages = 64;
  Job job(0x4C, g, 1);
  ASSERT_TRUE(job.Run({}, false));
  const Bytes example = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C, 0xA0, 0x0F, 0x00, 0x80, 0x11,
                         0x80, 0x00, 0x00, 0xA0, 0x0F, 0x00, 0x80, 0x11, 0x80, 0x00, 0x08, 0xFF, 0xFF,
                         0x60, 0x80, 0x60, 0x80, 0xFF, 0xFF};
  BmpRef ref;
  ref.entries = {{0, kCopy}, {1, kCopy}};
  // The reference itself gives the printed bytes.
  EXPECT_EQ(ffxtest::Slice(RefBmpPage(ref), 0, 32), example);
  const auto copy0 = job.Page(4000, 0);
  const auto copy1 = job.Page(4001, 0);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(copy0[d], RefBmpPage(ref));
    ref.copy = 1;
    EXPECT_EQ(copy1[d], RefBmpPage(ref));
    ref.copy = 0;
  }
  // Copy 1 differs only in bytes 14 and 15.
  for (std::size_t i = 0; i < copy0[0].size(); ++i) {
    if (i == 14 || i == 15) {
      EXPECT_EQ(copy0[0][i], 0x00);
      EXPECT_EQ(copy1[0][i], 0xFF);
    } else {
      EXPECT_EQ(copy0[0][i], copy1[0][i]) << i;
    }
  }
  // Page 0 of the copies is per socket, the other pages are erased.
  EXPECT_EQ(job.Page(4000, 1)[2], ffxtest::Erased(2112));
}

TEST(BmpPage, PageClassesAndMapSizes) {
  const struct {
    const char* what;
    Geometry g;
    std::uint64_t block_bytes;
    std::uint32_t class_bytes;  // bytes 22 and 23
  } cases[] = {
      {"4096 + 128 bytes", {4096, 4096, 64, 80, 4096, 128, 8}, 256 * 1024, 2048},
      {"512 + 16 bytes, a 16 KiB block", {4096, 4096, 32, 80, 512, 16, 8}, 16 * 1024, 512},
      {"2048 + 64 bytes, 4 pages", {4096, 4096, 4, 80, 2048, 64, 8}, 8 * 1024, 2048},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job(0x4C, c.g, 1);
    ASSERT_TRUE(job.Run({{}, {4090}}, false));
    const std::uint32_t main = c.g.MainBytes();
    BmpRef ref;
    ref.main_bytes = main;
    ref.spare_bytes = c.g.spare_words;
    ref.block_bytes = c.block_bytes;
    ref.entries = {{0, kCopy}, {1, kCopy}};
    const auto page = job.Page(4000, 0);
    EXPECT_EQ(page[0], RefBmpPage(ref));
    EXPECT_EQ(page[0][22] | page[0][23] << 8, static_cast<int>(c.class_bytes));
    ref.entries[5] = ffxtest::kBad;  // block 4090 on DUT 1
    EXPECT_EQ(page[1], RefBmpPage(ref));
  }
}

TEST(BmpPage, SixteenBitBusExchangesTheMainArea) {
  Geometry g;
  g.page_words = 1024;
  g.spare_words = 32;
  g.bus_bits = 16;
  g.blk_pages = 64;
  Job job(0x4C, g, 1);
  ASSERT_TRUE(job.Run({{4095}}, false));
  const auto page = job.Page(4000, 0);
  EXPECT_EQ(ffxtest::Slice(page[1], 0, 8), (Bytes{0xC0, 0xDB, 0x77, 0x95, 0x5C, 0x7A, 0x2C, 0xF7}));
  // D = 4000 as (v >> 8), v, (v >> 24), (v >> 16); R as (v >> 8), v.
  EXPECT_EQ(ffxtest::Slice(page[1], 8, 4), (Bytes{0x0F, 0xA0, 0x80, 0x00}));
  EXPECT_EQ(ffxtest::Slice(page[1], 26, 2), (Bytes{0x80, 0x60}));
  BmpRef ref;
  ref.spare_bytes = 64;
  ref.entries = {{0, kCopy}, {1, kCopy}};
  ref.wide = true;
  EXPECT_EQ(page[1], RefBmpPage(ref));
  ref.entries = {{0, ffxtest::kBad}, {1, kCopy}, {2, kCopy}};
  EXPECT_EQ(page[0], RefBmpPage(ref));
}

TEST(BmpPage, WriterRefusesWhatTheFormatCannotHold) {
  std::vector<std::uint8_t> page(2112, 0x5A);
  const std::vector<std::uint32_t> map(504, 0xFFFFFFFFu);
  const bbm::flashfx::DatalightBmpPage::Fields ok{4000, 128 * 1024, 96};
  EXPECT_TRUE(bbm::flashfx::DatalightBmpPage::Write(page, 2048, ok, 1, map));
  const std::vector<std::uint8_t> written = page;
  page.assign(2112, 0x5A);
  const bbm::flashfx::DatalightBmpPage::Fields odd_block{4000, 48 * 1024, 96};
  EXPECT_FALSE(bbm::flashfx::DatalightBmpPage::Write(page, 2048, odd_block, 0, map));
  EXPECT_FALSE(bbm::flashfx::DatalightBmpPage::Write(page, 2048, ok, 2, map));
  EXPECT_FALSE(bbm::flashfx::DatalightBmpPage::Write(std::span(page).first(2000), 2048, ok, 0, map));
  EXPECT_FALSE(bbm::flashfx::DatalightBmpPage::Write(page, 2048, ok, 0, std::span(map).first(503)));
  EXPECT_EQ(page, std::vector<std::uint8_t>(2112, 0x5A));  // nothing written
  BmpRef ref;
  ref.copy = 1;
  EXPECT_EQ(written, RefBmpPage(ref));
  // The seven sizes from 32 KiB on, and nothing between them.
  for (std::uint32_t c = 15; c <= 21; ++c) {
    std::uint32_t code = 0;
    EXPECT_TRUE(bbm::flashfx::BlockSizeCode(std::uint64_t{1} << c, code));
    EXPECT_EQ(code, c);
    EXPECT_FALSE(bbm::flashfx::BlockSizeCode((std::uint64_t{1} << c) + 2048, code));
  }
  std::uint32_t code = 0;
  EXPECT_TRUE(bbm::flashfx::BlockSizeCode(0x7FFF, code));
  EXPECT_EQ(code, 0x7FFFu);
  EXPECT_FALSE(bbm::flashfx::BlockSizeCode(std::uint64_t{1} << 22, code));
}

}  // namespace
