// The file-system map (0xB) and the BFFI map block (0x10) on the scheme
// driver: replacements, the map bytes on both bus widths, the checks, the
// block-0 report, the BFFI search and its counts, the map pages' spare
// code, the shifted image pages and the host's memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "RbaRef.h"

namespace {

using namespace rbaref;
using bbmtest::DeviceParams;
using bbmtest::PatternImage;
using bbmtest::PatternPage;
using Pairs = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

constexpr const char* kFsFile = "..\\BBMgr_FS";
constexpr const char* kBffiFile = "..\\BBMgr_SamMS";

// Block 0, page 0 of a socket: the image's first eight bytes, then the
// (bad, replacement) pairs, then 0xFF to the end of the spare area.
Bytes FsMapPage(const Pairs& pairs, bool high_first = false) {
  // Each pair takes four bytes from byte 8 on, so a page of 2112 bytes holds at most 526 pairs;
  // the loop below has no bound of its own and relies on callers staying within that. Bytes no
  // pair reaches keep 0xFF, which is also how a socket without bad blocks looks after its eight
  // image bytes.
  Bytes p(kPage, 0xFF);
  const Bytes image = PatternPage(0, 0);
  std::copy(image.begin(), image.begin() + 8, p.begin());
  std::size_t at = 8;
  for (const auto& [bad, repl] : pairs) {
    for (std::uint32_t v : {bad, repl}) {
      // Both branches write the same 16-bit value in opposite byte orders: 4016 is 0x0FB0, stored
      // as B0 0F by default and as 0F B0 with high_first.
      p[at] = static_cast<std::uint8_t>(high_first ? v >> 8 : v);
      p[at + 1] = static_cast<std::uint8_t>(high_first ? v : v >> 8);
      at += 2;
    }
  }
  return p;
}

// ---- File-system map ----

TEST(FsMap, ReplacementsCountUpwardFromTheAreaPastItsListedBlocks) {
  // The area is the last 80 of 4096 blocks and starts at 4016. Replacements are handed out in list
  // order and step over area blocks that are themselves listed: with {10, 20, 4017}, block 10 gets
  // 4016, block 20 skips 4017 and gets 4018, and 4017 gets 4019. A bad area block thus still has
  // its own pair in the map.
  const struct {
    std::vector<std::uint32_t> listed;
    std::vector<std::uint32_t> want;
  } cases[] = {
      {{10, 20}, {4016, 4017}},
      {{10, 20, 4017}, {4016, 4018, 4019}},
      {{10, 4016, 4017}, {4018, 4019, 4020}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    Rig rig(0xB, DeviceParams(12));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    rig.driver.SetImage(PatternImage(12));
    ASSERT_FALSE(rig.Scan({{2, c.listed}}).exception);
    Pairs pairs;
    for (std::size_t j = 0; j < c.listed.size(); ++j) {
      EXPECT_EQ(rig.Translate(c.listed[j])[2], c.want[j]) << c.listed[j];
      pairs.emplace_back(c.listed[j], c.want[j]);
    }
    ASSERT_FALSE(rig.driver.Program().exception);
    // The bad blocks were given to socket 2 alone, so the other three must hold a map page without
    // pairs. Page 1 is compared too, to show that the map replaces page 0 and leaves the next
    // image page as it was.
    for (int d = 0; d < 4; ++d) {
      ASSERT_NE(rig.At(d, 0, 0), nullptr);
      EXPECT_TRUE(SameBytes(*rig.At(d, 0, 0), FsMapPage(d == 2 ? pairs : Pairs{}))) << "DUT " << d;
      EXPECT_TRUE(SameBytes(*rig.At(d, 0, 1), PatternPage(0, 1)));
    }
    // Unlisted blocks stay; blocks from the area's start are shifted past it.
    EXPECT_EQ(rig.Translate(11), (std::vector<std::uint32_t>{11, 11, 11, 11}));
    // Shifted by the 80 blocks of the area, 4016 becomes 4096, the first number past the device.
    EXPECT_EQ(rig.Translate(4016)[0], 4096u);
  }
}

TEST(FsMap, SixteenBitBusStoresHighByteFirstUnlessTheImageComesSwapped) {
  for (bool swapped : {false, true}) {
    // The flag has to be set in the host hook, since the driver is set up while the rig is
    // constructed.
    Rig rig(0xB, WideParams(4), {}, [swapped](sim::SimHost& h) { h.SetImageByteSwapped(swapped); });
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    rig.driver.SetImage(PatternImage(4));
    ASSERT_FALSE(rig.Scan({{1, {10, 20}}}).exception);
    ASSERT_FALSE(rig.driver.Program().exception);
    ASSERT_NE(rig.At(1, 0, 0), nullptr);
    // Only the order of the pairs' bytes depends on the flag: block 10 is stored as 00 0A when the
    // image is not swapped and as 0A 00 when it is.
    EXPECT_TRUE(SameBytes(*rig.At(1, 0, 0), FsMapPage({{10, 4016}, {20, 4017}}, !swapped))) << swapped;
  }
}

TEST(FsMap, TheMapIsTheRequiredGoodAreaWhateverTheSettingsSay) {
  // The two settings ask for ten good blocks from block 5. The scheme must still end up with start
  // 0 and size 1, because the map lives in block 0.
  Rig rig(0xB, DeviceParams(12),
          {{"Required good block area: Start block", 5}, {"Required good block area: Number of blocks", 10}});
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  EXPECT_EQ(rig.s()->m_needed_good_blk_start, 0u);
  EXPECT_EQ(rig.s()->m_needed_good_blk_size, 1u);
  ASSERT_FALSE(rig.Scan({{2, {7}}}).exception);
  EXPECT_EQ(rig.host().FailedMask(), 0);
  EXPECT_TRUE(rig.Logged("m_usRBAStartNo=4016, m_usRBABlkAmount=80"));
  EXPECT_TRUE(rig.Logged("m_usUBAStartNo=0"));
  // The limit is everything below the reserve, spare bytes included: 4016 blocks * 64 pages * 2112
  // bytes = 542834688.
  EXPECT_TRUE(rig.Logged("Max user data size = 542834688 bytes"));
  EXPECT_TRUE(rig.Logged("No image page get."));
}

TEST(FsMap, ChecksOfTheGeometryAndTheAllowance) {
  auto params = [](std::uint32_t dev, std::uint32_t img, std::uint32_t bad_max) {
    auto p = DeviceParams(img, bad_max);
    p.dev_blocks = dev;
    return p;
  };
  // Each row gets past the checks listed before it and fails at its own. With 0 blocks the image
  // still fits, but map block 0 does not; 200 reserved blocks exceed a device of 100; 80 reserved
  // out of 80 start at block 0, where the map is. For the page, 8 + 4 * 527 = 2116 bytes is too
  // long, while 526 pairs give exactly 2112.
  const struct {
    BadBlockMgr::BB_SCHEME_PARAMS p;
    const char* text;  // null: accepted
  } cases[] = {
      {params(4096, 4097, 80), "Image blks exceed device blks"},
      {params(0, 0, 0), "UBA area exceeds device size."},
      {params(100, 100, 200), "RBA area exceeds device size."},
      {params(80, 80, 80), "UBA start block is in RBA area."},
      {params(4096, 1, 527), "the value of 'BB: max allowed' is over range!"},
      {params(4096, 1, 526), nullptr},
  };
  for (const auto& c : cases) {
    Rig rig(0xB, c.p);
    if (c.text) {
      EXPECT_TRUE(tblref::RaisedWith(rig.setup, 553, c.text, kFsFile));
    } else {
      EXPECT_FALSE(rig.setup.exception) << rig.setup.error.message;
    }
  }
}

TEST(FsMap, FiveHundredTwentySixEntriesFillThePageToItsLastByte) {
  Rig rig(0xB, DeviceParams(1, 526));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  rig.driver.SetImage(PatternImage(1));
  const auto listed = tblref::Range(100, 526);
  ASSERT_FALSE(rig.Scan({{3, listed}}).exception);
  ASSERT_FALSE(rig.driver.Program().exception);
  Pairs pairs;
  // The area of 526 blocks starts at 3570 and contains none of the listed blocks 100 to 625, so
  // nothing is skipped and entry j gets 3570 + j, up to 4095.
  for (std::uint32_t j = 0; j < listed.size(); ++j) pairs.emplace_back(listed[j], 4096 - 526 + j);
  ASSERT_NE(rig.At(3, 0, 0), nullptr);
  EXPECT_TRUE(SameBytes(*rig.At(3, 0, 0), FsMapPage(pairs)));
  // Byte 2111 is the high byte of the last replacement: 8 + 4 * 525 + 3 = 2111, holding 0x0F from
  // 4095.
  EXPECT_EQ((*rig.At(3, 0, 0))[2111], (4096 - 1) >> 8);
}

TEST(FsMap, Block0BadIsReportedTwiceAndAStopAnswerEndsTheScan) {
  for (bool stop : {false, true}) {
    // The zero answer is given at the second report, so both messages are in the log even in the
    // run that stops.
    Rig rig(0xB, DeviceParams(12), {}, [stop](sim::SimHost& h) {
      if (stop) h.AnswerZeroAtReport(2);
    });
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    const auto r = rig.Scan({{0, {0, 9}}});
    const auto& log = rig.host().EventLog();
    // The two messages number the same socket differently: index 0 appears as Skt4 in the first
    // and as DUT1 in the second. The order of the two lines is checked as well.
    const auto first = std::find(log.begin(), log.end(), "Block 0 is bad on Skt4");
    const auto second = std::find(log.begin(), log.end(), "Block 0 for map table is bad on DUT1.");
    EXPECT_TRUE(first != log.end() && second != log.end() && first < second);
    if (stop) {
      EXPECT_TRUE(tblref::RaisedWith(r, 553, "unexpected number or position of bad blocks see eventlog", ""));
    } else {
      EXPECT_FALSE(r.exception);
      // Socket 0 is bit 0 of the mask. Failing it does not stop the map: block 0 takes 4016 as the
      // first listed block, which leaves 4017 for block 9.
      EXPECT_EQ(rig.host().FailedMask(), 0x1);
      // The map is still built.
      EXPECT_EQ(rig.Translate(9)[0], 4017u);
    }
  }
}

TEST(FsMap, UserDataLargerThanTheAreaBelowTheReserveIsRefused) {
  // One byte more than the 542834688 bytes that fit below the reserve.
  Rig rig(0xB, DeviceParams(12), {}, [](sim::SimHost& h) { h.SetImageSizeText(542834689ull); });
  EXPECT_TRUE(tblref::RaisedWith(
      rig.setup, 41, "User data image size exceeds maximum available size (542834689 bytes provided, 542834688 bytes max)",
      ""));
}

TEST(FsMap, EachAllocationFailureGivesItsText) {
  // Two allocations for each of the four sockets make eight. The expected text alternates with n,
  // odd for the map and even for its page 0.
  for (std::uint32_t n = 1; n <= 8; ++n) {
    Rig rig(0xB, DeviceParams(4), {}, [n](sim::SimHost& h) { h.FailNthAllocation(n); });
    EXPECT_TRUE(tblref::RaisedWith(rig.setup, 553,
                                   n % 2 ? "Allocation of FS map Failed." : "Allocation of FS map page 0 Failed.",
                                   kFsFile))
        << n;
  }
}

// ---- BFFI map block ----

struct BffiRig : Rig {
  // The hook moves out of the constructor's own parameter through a reference, so it must run
  // while Rig is being constructed; kept for later, it would refer to a dead object. The
  // programming range is the whole device of 4096 blocks, although the image covers only its first
  // few.
  explicit BffiRig(std::uint32_t per_range = 4, std::vector<std::uint8_t> image = PatternImage(12))
      : Rig(0x10, DeviceParams(4096), {}, [&image](sim::SimHost& h) {
          // Rounds up to whole blocks of 64 * 2112 = 135168 bytes: the 12-block image gives 12 and
          // one of 1000 bytes gives 1. It has to be computed before the move below empties the
          // vector.
          const std::size_t blocks = (image.size() + 64 * kPage - 1) / (64 * kPage);
          h.SetImage(std::move(image));
          h.SelectBlocks(1, 0, static_cast<std::uint32_t>(blocks), true);
          h.SelectBlocks(0, 0, static_cast<std::uint32_t>(blocks), true);
        }) {
    driver.Opts().blocks_per_range = per_range;
  }
  // Map page q of socket d, as programmed into page q + 1 of its BFFI block.
  const Bytes& MapPage(int d, std::uint32_t bffi, std::uint32_t q) {
    // The function returns a reference, so the page for the failing case needs static storage. It
    // is empty, which is why the search test asserts the size before it reads entries.
    static const Bytes none;
    const Bytes* p = At(d, bffi, q + 1);
    EXPECT_NE(p, nullptr) << "DUT " << d << " map page " << q;
    return p ? *p : none;
  }
};

// The second argument is a byte offset, not an entry number; the low byte comes first.
std::uint32_t Entry(const Bytes& page, std::uint32_t at) { return page[at] | page[at + 1] << 8; }

TEST(Bffi, SearchAndCountCases) {
  // The map block is the last good block and replacements go downward from the one below it. With
  // {7, 4093} the map is at 4095, 7 gets 4094, and 4093 gets 4092 because 4093 itself is bad. A
  // bad block within the reserve counts twice, so this list gives 3 and {4095} alone gives 2. An
  // entry of 0xFFFF means not replaced.
  const struct {
    std::vector<std::uint32_t> listed;
    std::uint32_t bffi;
    std::uint32_t count;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;  // block, its entry
  } cases[] = {
      {{}, 4095, 0, {{7, 0xFFFF}, {4095, 0xFFFF}}},
      {{4095}, 4094, 2, {{4095, 4093}, {4094, 0xFFFF}}},
      {{7, 4093}, 4095, 3, {{7, 4094}, {4093, 4092}, {8, 0xFFFF}}},
  };
  for (const auto& c : cases) {
    BffiRig rig;
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    ASSERT_FALSE(rig.Scan({{1, c.listed}}).exception);
    EXPECT_EQ(rig.Translate(4015)[1], c.bffi);
    EXPECT_EQ(rig.Translate(4015)[0], 4095u);
    ASSERT_FALSE(rig.driver.Program().exception);
    const Bytes& page0 = rig.MapPage(1, c.bffi, 0);
    ASSERT_EQ(page0.size(), kPage);
    EXPECT_EQ(Entry(page0, 0), c.count);
    for (const auto& [block, entry] : c.entries) {
      // Entry 0 of the first map page holds the count, so each block's entry sits one further on.
      // Block 4095 has index 4096 and therefore falls on map page 4, entry 0.
      const std::uint32_t index = block + 1;
      EXPECT_EQ(Entry(rig.MapPage(1, c.bffi, index / 1024), 2 * (index % 1024)), entry) << block;
      // Logical block 4015 stands for the map block, so only blocks below it can be compared with
      // their entry this way.
      if (entry != 0xFFFF && block < 4015) {
        EXPECT_EQ(rig.Translate(block)[1], entry);
      }
    }
  }
}

TEST(Bffi, MapPagesCarryTheImagesSpareWithTheirCodeAndTheLastOneStaysErased) {
  BffiRig rig;
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  ASSERT_FALSE(rig.Scan({{2, {7, 4093}}}).exception);
  ASSERT_FALSE(rig.driver.Program().exception);
  const Bytes image0 = PatternPage(0, 0);
  // Page 0 of the BFFI block: the image's first page.
  ASSERT_NE(rig.At(2, 4095, 0), nullptr);
  EXPECT_TRUE(SameBytes(*rig.At(2, 4095, 0), image0));
  // The loop covers the rest of the map block, pages 1 to 63. Bad block 7 shows at entry 8 of map
  // page 0, and 4093, with index 4094, at entry 1022 of map page 3.
  for (std::uint32_t q = 0; q < 63; ++q) {
    SCOPED_TRACE("map page " + std::to_string(q));
    Bytes want(kPage, 0xFF);
    for (std::uint32_t e = 0; e < 1024; ++e) {
      const std::uint32_t index = q * 1024 + e;
      if (index == 0) {
        Le16(want, 0, 3);
      } else if (index - 1 == 7) {
        Le16(want, 2 * e, 4094);
      } else if (index - 1 == 4093) {
        Le16(want, 2 * e, 4092);
      }
    }
    // Only the first four map pages get the image's spare bytes. The code is taken over the first
    // 512 bytes, so it is computed once the entries are in place, and it overwrites spare bytes 8
    // to 10 of the copied area.
    if (q < 4) {
      std::copy(image0.begin() + kMain, image0.end(), want.begin() + kMain);
      const auto code = ecc_ref::make_ecc_512(Bytes(want.begin(), want.begin() + 512));
      for (int i = 0; i < 3; ++i) want[kMain + 8 + i] = code[i];
    }
    EXPECT_TRUE(SameBytes(rig.MapPage(2, 4095, q), want));
  }
}

TEST(Bffi, ImagePagesMoveOnePageEarlierAndTheRangesLastPageComesFromTheImage) {
  // Twelve image blocks split into twelve ranges, three full ranges, or 5 + 5 + 2, so the page
  // borrowed from the next block is tried both inside a range and across its end.
  for (std::uint32_t per_range : {1u, 4u, 5u}) {
    SCOPED_TRACE("blocks per range " + std::to_string(per_range));
    BffiRig rig(per_range);
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    ASSERT_FALSE(rig.Scan({{3, {7}}}).exception);
    ASSERT_FALSE(rig.driver.Program().exception);
    const Bytes erased(kPage, 0xFF);
    for (std::uint32_t b = 0; b < 12; ++b) {
      const std::uint32_t phys = b == 7 ? 4094 : b;
      for (std::uint32_t p = 0; p < 64; ++p) {
        const Bytes* got = rig.At(3, phys, p);
        ASSERT_NE(got, nullptr) << "block " << b << " page " << p;
        // Image page 0 went to the map block, so every other page lies one earlier: page 63 of
        // block 0 holds image page 64, the first of block 1. For the last page of block 11, k is
        // 768 and 768 / 64 = 12, past the image, hence erased.
        const std::uint32_t k = 64 * b + p + 1;
        const Bytes want = k / 64 < 12 ? PatternPage(k / 64, k % 64) : erased;
        ASSERT_TRUE(SameBytes(*got, want)) << "block " << b << " page " << p;
      }
    }
  }
}

TEST(Bffi, AnImageShorterThanThePageAskedForGivesErasedBytes) {
  std::vector<std::uint8_t> image = PatternImage(1);
  image.resize(1000);
  BffiRig rig(1, image);
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  ASSERT_FALSE(rig.Scan({}).exception);
  ASSERT_FALSE(rig.driver.Program().exception);
  Bytes want(kPage, 0xFF);
  std::copy(image.begin(), image.end(), want.begin());
  ASSERT_NE(rig.At(0, 4095, 0), nullptr);
  // The 1000 bytes of the image come first and the other 1112 bytes of the page are 0xFF.
  EXPECT_TRUE(SameBytes(*rig.At(0, 4095, 0), want));
  // The last page of block 0 reads past the image: erased bytes, not the
  // host's fresh memory.
  ASSERT_NE(rig.At(0, 0, 63), nullptr);
  EXPECT_TRUE(SameBytes(*rig.At(0, 0, 63), Bytes(kPage, 0xFF)));
}

TEST(Bffi, TheMapBlockIsSelectedEvenWhenTheImageDoesNotReachIt) {
  BffiRig rig;
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  // The image selects blocks 0 to 11 only, so 4015 can be selected by nothing but the scheme's own
  // set-up.
  EXPECT_TRUE(rig.host().Published(1, 4015));
  EXPECT_FALSE(rig.host().Published(1, 4014));
}

TEST(Bffi, TooManyBadBlocksFailTheSocket) {
  // The count must stay below 80. The third list has 79 blocks, but 4095 lies in the reserve and
  // counts twice, which makes 80.
  const struct {
    std::vector<std::uint32_t> listed;
    bool fails;
  } cases[] = {
      {tblref::Range(100, 79), false},
      {tblref::Range(100, 80), true},
      {[] {
         auto v = tblref::Range(100, 78);
         v.push_back(4095);  // counted twice
         return v;
       }(),
       true},
  };
  for (const auto& c : cases) {
    BffiRig rig;
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    ASSERT_FALSE(rig.Scan({{0, c.listed}}).exception);
    EXPECT_EQ(rig.Logged("Number of bad blocks exceeds maximum on dut4"), c.fails);
    EXPECT_EQ(rig.host().FailedMask(), c.fails ? 0x1 : 0x0);
    ASSERT_FALSE(rig.driver.Program().exception);
    // A failed socket gets no map page at all, while one that passes has page 1 of its map block
    // programmed.
    EXPECT_EQ(rig.At(0, rig.Translate(4015)[0], 1) == nullptr, c.fails);
  }
  BffiRig stop;
  // Set after construction but before the scan, so the zero answers the first bad-block report and
  // turns it into an exception.
  stop.host().AnswerZeroAtReport(1);
  const auto r = stop.Scan({{0, tblref::Range(100, 80)}});
  EXPECT_TRUE(tblref::RaisedWith(r, 553, "unexpected number or position of bad blocks see eventlog", ""));
}

TEST(Bffi, OnePagePerBlockLeavesNoRoomForTheMap) {
  auto p = DeviceParams(4096);
  // Page 0 of the map block belongs to the image's first page, so with one page per block no map
  // page is left.
  p.blk_pages = 1;
  Rig rig(0x10, p);
  EXPECT_TRUE(tblref::RaisedWith(rig.setup, 553, "Bad pBFFI", kBffiFile));
}

TEST(Bffi, EachAllocationFailureGivesItsText) {
  for (std::uint32_t n = 1; n <= 7; ++n) {
    Rig rig(0x10, DeviceParams(4096), {}, [n](sim::SimHost& h) { h.FailNthAllocation(n); });
    EXPECT_TRUE(tblref::RaisedWith(rig.setup, 553, "Allocation of BFFI buffers Failed.", kBffiFile)) << n;
  }
  // The eighth allocation is not one that set-up depends on, which shows that the loop above has
  // covered all the failing ones.
  Rig rig(0x10, DeviceParams(4096), {}, [](sim::SimHost& h) { h.FailNthAllocation(8); });
  EXPECT_FALSE(rig.setup.exception) << rig.setup.error.message;
}

}  // namespace
