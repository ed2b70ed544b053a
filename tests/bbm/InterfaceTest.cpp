// The scheme interface: the sizes the constructor derives, and what every
// slot with a default gives a scheme that implements only the pure slots.
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "BbmTestUtil.h"
#include "SchemeDriver.h"
#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "include/DeviceGeometry.h"

namespace {

using bbmtest::SchemeDriver;
using bbmtest::TestScheme;

// Checks what the scheme base gives a derived class: the member values after construction, the
// answers of the slots that have a default, and how the read slots get theirs. The first test
// constructs in raw memory on the stack; the other two take the scheme through Build and give it
// back with DeleteObj. CountingScheme overrides two slots with recognisable answers, so a read
// slot shows whether its default went through the override or used a body of its own.
TEST(SchemeInterface, ConstructorDerivesSizesFromTheGeometry) {
  const struct {
    // Sizes come in bus words and are derived in bytes: 1024 main and 32 spare words at 16 bits
    // make 2048 + 64 = 2112 bytes, or 1056 words a page.
    std::uint32_t main_words, spare_words;
    std::uint8_t bus;
    std::uint32_t main_bytes, spare_bytes, page_bytes, word_size, page_words;
  } cases[] = {
      {2048, 64, 8, 2048, 64, 2112, 1, 2112},
      {1024, 32, 16, 2048, 64, 2112, 2, 1056},
      {256, 8, 16, 512, 16, 528, 2, 264},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.main_words) + " words, " + std::to_string(c.bus) + " bits");
    // The pool does not clear its blocks: the constructor sets every member.
    alignas(TestScheme) unsigned char block[sizeof(TestScheme)];
    // A member the constructor missed would keep its 0xA5 bytes and fail a check below.
    std::memset(block, 0xA5, sizeof block);
    // The last six arguments are distinct numbers, so two exchanged fields would show. Their order
    // is both starts first, then both ends, with the available area before the image each time.
    auto* s = ::new (block) TestScheme(4096, 100, 64, 20, c.main_words, c.spare_words, nullptr,
                                     c.bus, 1, 2, 3, 4, 5, 7);
    EXPECT_EQ(s->m_dev_blocks, 4096u);
    EXPECT_EQ(s->m_img_blocks, 100u);
    EXPECT_EQ(s->m_blk_pages, 64u);
    EXPECT_EQ(s->m_blk_bad_max, 20u);
    // m_page_size counts the main area alone; m_page_words adds the spare area.
    EXPECT_EQ(s->m_page_size, c.main_words);
    EXPECT_EQ(s->m_main_words, c.main_words);
    EXPECT_EQ(s->m_spare_size, c.spare_words);
    EXPECT_EQ(s->m_page_words, c.page_words);
    EXPECT_EQ(s->m_mainarea_sz_bytes, c.main_bytes);
    EXPECT_EQ(s->m_spare_sz_bytes, c.spare_bytes);
    EXPECT_EQ(s->m_page_bytes, c.page_bytes);
    EXPECT_EQ(s->m_page_sz_bytes, c.page_bytes);
    EXPECT_EQ(s->m_dev_word_size, c.word_size);
    EXPECT_EQ(s->m_dev_bus_width, c.bus);
    EXPECT_EQ(s->m_die_avail_start, 1u);
    EXPECT_EQ(s->m_die_img_start, 2u);
    EXPECT_EQ(s->m_die_avail_end, 3u);
    EXPECT_EQ(s->m_die_img_end, 4u);
    EXPECT_EQ(s->m_dev_avail_size, 5u);
    EXPECT_EQ(s->m_bb_mark_offset, 7u);
    EXPECT_EQ(s->GetBadBlockMarkOffset(), 7u);
    EXPECT_EQ(s->m_prog_spare, 0u);
    EXPECT_EQ(s->m_needed_good_blk_start, 0u);
    EXPECT_EQ(s->m_needed_good_blk_size, 0u);
    EXPECT_FALSE(s->m_initialized);
    EXPECT_EQ(s->m_bb_table, nullptr);
    EXPECT_EQ(s->m_post_count, 0u);
    for (int d = 0; d < 4; ++d) {
      // Construction alone sets up no per-DUT list.
      EXPECT_EQ(s->m_bad_blk_table[d], nullptr);
      EXPECT_EQ(s->m_bad_blk_listed[d], 0u);
      EXPECT_EQ(s->m_bad_blk_found[d], 0u);
    }
    // The block is on the stack, so only the destructor runs; DeleteObj is for schemes placed in
    // the pool.
    s->~TestScheme();
  }
}

TEST(SchemeInterface, DefaultsOfEverySlot) {
  SchemeDriver driver;
  auto* s = bbmtest::Build<TestScheme>(driver, bbmtest::DeviceParams());
  std::uint8_t info[4] = {};
  int i = 0, page = 0, block = 0;
  std::uint32_t u = 0;
  std::uint32_t* blocks = nullptr;
  std::uint16_t w[4] = {};
  std::uint16_t* pw = w;
  EXPECT_EQ(s->ReportBackBadBlock(info), 0);
  EXPECT_EQ(s->GetBadBlockMarkOffset(), 0u);
  EXPECT_EQ(s->GetBlocksToMarkBad(&i, &blocks, info, &i), 2);
  s->CleanUpGetBlocksToMarkBad(&i, &blocks);
  EXPECT_FALSE(s->FillBadBlocksWithZeros());
  EXPECT_FALSE(s->EraseBadBlockBeforeFillWithZeros());
  EXPECT_FALSE(s->HasSpecialBBmark());
  EXPECT_EQ(s->GetSpecialBBmark(), nullptr);
  EXPECT_EQ(s->GetNumBlocksPreProg(), 0);
  // The numeric defaults are not uniform: -1 here, 2 from GetBlocksToMarkBad, 0xFF00 from
  // BB_MarkAnalyzePageResult. A caller has to know the value of the slot it asks.
  EXPECT_EQ(s->GetPreProgBlock(0, &u), -1);
  EXPECT_FALSE(s->BBMDisturbBlankCheck());
  EXPECT_EQ(s->BB_QueryStyle(), BBMARK_DEFAULT);
  EXPECT_EQ(s->BB_InitialHandleBBMark(), 1);
  EXPECT_EQ(s->BB_MarkQueryPage(0, 5, page, w, w), 0);
  EXPECT_EQ(s->BB_MarkAnalyzePageResult(0, 5, w), 0xFF00);
  EXPECT_EQ(s->BB_MarkGetNumPages(5), 0);
  EXPECT_FALSE(s->BB_TableQueryPage(0, block, page));
  EXPECT_EQ(s->BB_TableAnalyzeResult(0, &pw), 0);
  EXPECT_EQ(s->BB_TableGetNumPages(), 0);
  EXPECT_FALSE(s->BB_GetBadBlockInfo(info));
  EXPECT_EQ(s->GetPIValue(&u, 0), 0);
  EXPECT_EQ(s->QueryExpOnChipECCState(5), 0);
  EXPECT_FALSE(s->NeedBBMStyleErase());
  EXPECT_EQ(s->ErrorBitsAllowedPerSector(5), -1);
  EXPECT_EQ(s->TotallyErrorBitsAllowedInBlock(5), -1);
  // The defaults with a body leave the socket information alone.
  for (auto b : info) EXPECT_EQ(b, 0);
  s->NewImageDataNotify();
  s->DeleteObj();
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
}

// Slots that go through the operation table, and the one that does not.
class CountingScheme : public TestScheme {
 public:
  using TestScheme::TestScheme;
  // NumWordsReadPerPageGet is not overridden here, so getting 7 from it shows that its default
  // calls this slot.
  std::uint32_t NumWordsProgPerPageGet(std::uint32_t, std::uint32_t) override { return 7; }
  void PageDataGet(std::uint32_t, std::uint32_t, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo&) override {
    mode = DATA_MODE_PER_DUT;
    // Null pointers make the difference visible: PageDataGetRead still gives a place in the
    // buffer, so its default does not take the answer from here.
    for (int d = 0; d < 4; ++d) data[d] = nullptr;
  }
};

TEST(SchemeInterface, ReadSlotsReachTheTableAndTheBaseBody) {
  SchemeDriver driver;
  auto* s = bbmtest::Build<CountingScheme>(driver, bbmtest::DeviceParams(4));
  s->prog_blocks = s->read_blocks = 4;
  EXPECT_EQ(s->NumWordsReadPerPageGet(1, 2), 7u);
  std::vector<std::uint8_t> buf(4 * nanddev::kBlockBytes);
  ImagePageInfo info;
  info.buf_start = buf.data();
  // buf_end is the last byte itself, not one past it.
  info.buf_end = buf.data() + buf.size() - 1;
  std::uint8_t* p = nullptr;
  s->PageDataGetRead(1, 2, p, info);
  // Page 2 of block 1 comes after all pages of block 0 and two pages of block 1.
  EXPECT_EQ(p, buf.data() + (nanddev::kPagesPerBlock + 2) * nanddev::kPageBytes);
  s->DeleteObj();
}

}  // namespace
