// The helpers schemes share: required settings, socket numbers, long
// event-log texts, byte order and bus-width conversion, the copy of a
// socket's list, the skip translation's range check and the size check.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "BbmTestUtil.h"
#include "SchemeDriver.h"
#include "bbm/BadBlockMgr.h"
#include "include/DeviceGeometry.h"

namespace {

using bbmtest::Call;
using bbmtest::Raised;
using bbmtest::SchemeDriver;
using bbmtest::TestScheme;
using Bytes = std::vector<std::uint8_t>;

// Runs the helpers of the scheme base directly on a TestScheme and checks their results, their
// raises and the bytes around their buffers. Each Fixture owns a SchemeDriver and one scheme built
// from the given device parameters, so a test changes the geometry by passing its own. Calls that
// may raise go through Call, which hands the outcome back as a value; Raised then compares code,
// source line, text and file. Tests that use bad-block lists run Initialize and NewDevicesNotify
// before the first ReportBadBlock.
struct Fixture {
  SchemeDriver driver;
  TestScheme* s = nullptr;
  explicit Fixture(BadBlockMgr::BB_SCHEME_PARAMS p = bbmtest::DeviceParams()) {
    s = bbmtest::Build<TestScheme>(driver, p);
  }
  // Members are destroyed after this body, so the scheme is deleted while the driver and its host
  // still exist.
  ~Fixture() { s->DeleteObj(); }
  const std::vector<std::string>& Log() { return driver.Host().EventLog(); }
};

TEST(Helpers, SocketNumChangeIsItsOwnInverse) {
  // Sockets count from 1 and their order is mirrored: n becomes 5 - n, so 1 gives 4, and 4 gives 1
  // again.
  const std::uint32_t cases[][2] = {{1, 4}, {2, 3}, {3, 2}, {4, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(BadBlockMgr::SocketNumChange(c[0]), c[1]);
    EXPECT_EQ(BadBlockMgr::SocketNumChange(c[1]), c[0]);
  }
}

// The line and file handed to SFValueGetPrivate are the ones the raise reports, here 321 and
// BBMgr_X, so the error points at the caller and not at the helper.
TEST(Helpers, SFValueGetPrivateRaisesForAMissingSetting) {
  Fixture f;
  // The value 0 checks that the answer tells whether the setting exists, not whether its value is
  // non-zero.
  f.driver.Host().SetSettingValue("Present", 0);
  std::uint32_t v = 0xDEAD;
  int answer = 0;
  ASSERT_FALSE(Call(f.driver, [&] { answer = f.s->SFValueGetPrivate("Present", &v, 321, "..\\BBMgr_X"); })
                   .exception);
  EXPECT_NE(answer, 0);
  EXPECT_EQ(v, 0u);
  v = 0xDEAD;
  auto r = Call(f.driver, [&] { f.s->SFValueGetPrivate("Absent", &v, 321, "..\\BBMgr_X"); });
  EXPECT_TRUE(Raised(r, 553, 321, "Missing parameter: Absent", "..\\BBMgr_X"));
  // A missing setting leaves the caller's variable as it was.
  EXPECT_EQ(v, 0xDEADu);
  // A key longer than the message buffer is cut, never written past it.
  const std::string key(150, 'k');
  r = Call(f.driver, [&] { f.s->SFValueGetPrivate(key.c_str(), &v, 7, "..\\BBMgr_X"); });
  ASSERT_TRUE(r.exception);
  // The prefix takes 19 characters, so 80 of the 150 letters fit into the 99 that are kept.
  EXPECT_EQ(std::string(r.error.message), ("Missing parameter: " + key).substr(0, 99));
}

TEST(Helpers, SwapEndianConvertsWordsOfEachWidth) {
  const struct {
    Bytes in;
    std::uint8_t width;
    Bytes out;
  } cases[] = {
      {{1, 2, 3, 4}, 32, {4, 3, 2, 1}},
      {{1, 2, 3, 4}, 16, {2, 1, 4, 3}},
      {{1, 2, 3, 4, 5, 6, 7, 8}, 32, {4, 3, 2, 1, 8, 7, 6, 5}},
      {{1, 2, 3}, 8, {1, 2, 3}},
      {{1, 2, 3, 4}, 0, {1, 2, 3, 4}},  // width 0: the bus width, 8 bits here
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.width));
    Fixture f;
    // No expected output holds 0xEE, so a byte the conversion failed to write shows up.
    Bytes src = c.in, dst(c.in.size(), 0xEE);
    ASSERT_FALSE(Call(f.driver, [&] {
                   f.s->BBMgr_SwapEndian(src.data(), static_cast<std::uint32_t>(src.size()),
                                         dst.data(), c.width);
                 }).exception);
    EXPECT_EQ(dst, c.out);
    // With a separate destination the source must stay intact. The in-place call below relies on
    // that, as it starts from the same bytes.
    EXPECT_EQ(src, c.in);
    // In place: the same result.
    ASSERT_FALSE(Call(f.driver, [&] {
                   f.s->BBMgr_SwapEndian(src.data(), static_cast<std::uint32_t>(src.size()),
                                         nullptr, c.width);
                 }).exception);
    EXPECT_EQ(src, c.out);
  }
}

TEST(Helpers, SwapEndianAtWidth8MovesOverlappingBuffers) {
  Fixture f;
  Bytes b = {1, 2, 3, 4, 5};
  // Source and destination share bytes 1 to 3. A plain forward byte copy would spread the first
  // byte and give 1, 1, 1, 1, 1.
  ASSERT_FALSE(Call(f.driver, [&] { f.s->BBMgr_SwapEndian(b.data(), 4, b.data() + 1, 8); }).exception);
  EXPECT_EQ(b, (Bytes{1, 1, 2, 3, 4}));
}

TEST(Helpers, SwapEndianDefaultsAndRefusals) {
  // Count 0 means a whole page; width 0 on a 16-bit bus means 16.
  auto p16 = bbmtest::DeviceParams();
  // Both sizes count bus words, so the byte sizes are halved for 16 bits and the page stays 2112
  // bytes long.
  p16.page_size = nanddev::kPageMainBytes / 2;
  p16.spare_size = nanddev::kPageSpareBytes / 2;
  p16.bus_bits = 16;
  Fixture f(p16);
  Bytes page(2112 + 2);
  for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i);
  ASSERT_FALSE(Call(f.driver, [&] { f.s->BBMgr_SwapEndian(page.data(), 0, nullptr, 0); }).exception);
  EXPECT_EQ(page[0], 1);
  EXPECT_EQ(page[1], 0);
  // The fill is the index modulo 256: bytes 2110 and 2111 start as 62 and 63 and change places.
  EXPECT_EQ(page[2110], static_cast<std::uint8_t>(2111));
  EXPECT_EQ(page[2111], static_cast<std::uint8_t>(2110));
  EXPECT_EQ(page[2112], static_cast<std::uint8_t>(2112));  // past the page: untouched

  // Each row breaks one condition and leaves the others valid. Two refusals share a text, so the
  // line number tells them apart.
  const struct {
    const char* what;
    bool null_src;
    std::uint32_t n;
    std::uint8_t width;
    std::uint16_t line;
    const char* text;
  } refusals[] = {
      {"no buffers", true, 4, 16, 1055, "wrong parameters 1\n"},
      {"odd count at 16", false, 3, 16, 1076, "wrong parameters A\n"},
      {"6 bytes at 32", false, 6, 32, 1089, "wrong parameters A\n"},
      {"width 24", false, 4, 24, 1104, "wrong parameters 2\n"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.what);
    Bytes b = {1, 2, 3, 4, 5, 6};
    const Bytes before = b;
    auto r = Call(f.driver, [&] {
      f.s->BBMgr_SwapEndian(c.null_src ? nullptr : b.data(), c.n, nullptr, c.width);
    });
    EXPECT_TRUE(Raised(r, 553, c.line, c.text, "..\\BadBlockMgr"));
    // The call works in place, so unchanged bytes show that the count is checked before the first
    // word is swapped. Otherwise 6 bytes at width 32 would leave one word converted.
    EXPECT_EQ(b, before);
  }
}

TEST(Helpers, FlexmemcpyKeepsTheLowByteOfEachWordOnAnEightBitBus) {
  Fixture f;
  // The last word has a non-zero high byte, which must be dropped at width 8: 0xAB43 gives 0x43.
  const std::uint16_t words[] = {0x0041, 0x0042, 0xAB43};
  // One byte more than the three words need; it must keep 0xEE.
  Bytes dst(4, 0xEE);
  std::uint8_t src[sizeof words];
  std::memcpy(src, words, sizeof words);
  // The count is in words, not bytes: 3 reads six source bytes and writes three at width 8, or six
  // at width 16.
  ASSERT_FALSE(Call(f.driver, [&] { f.s->BBTable_Flexmemcpy(dst.data(), src, 3, 8); }).exception);
  EXPECT_EQ(dst, (Bytes{0x41, 0x42, 0x43, 0xEE}));
  // Width 16 gives each word as the bus carried it, bits 15 to 8 first;
  // width 0 is the bus width (8).
  Bytes copy(6, 0);
  ASSERT_FALSE(Call(f.driver, [&] { f.s->BBTable_Flexmemcpy(copy.data(), src, 3, 16); }).exception);
  EXPECT_EQ(copy, (Bytes{0x00, 0x41, 0x00, 0x42, 0xAB, 0x43}));
  dst.assign(4, 0xEE);
  ASSERT_FALSE(Call(f.driver, [&] { f.s->BBTable_Flexmemcpy(dst.data(), src, 2, 0); }).exception);
  EXPECT_EQ(dst, (Bytes{0x41, 0x42, 0xEE, 0xEE}));
  // Count 0 is a whole page of words.
  std::vector<std::uint16_t> page(2112, 0x0155);
  // The byte after the 2112 expected ones guards the end.
  Bytes out(2113, 0xEE);
  std::vector<std::uint8_t> raw(page.size() * 2);
  std::memcpy(raw.data(), page.data(), raw.size());
  ASSERT_FALSE(Call(f.driver, [&] { f.s->BBTable_Flexmemcpy(out.data(), raw.data(), 0, 8); }).exception);
  EXPECT_EQ(out[2111], 0x55);
  EXPECT_EQ(out[2112], 0xEE);
  EXPECT_TRUE(Raised(Call(f.driver, [&] { f.s->BBTable_Flexmemcpy(dst.data(), src, 1, 32); }), 553,
                     1217, "BBTable_Flexmemcpy Error\n", "..\\BadBlockMgr"));
}

TEST(Helpers, MgrLogMsgCutsAfterCommasWithinOneLine) {
  // A line holds at most 85 characters. Longer text is cut after the last comma within that limit,
  // or at 85 when there is none; a rest that fits is posted whole, even with a comma in it.
  const struct {
    const char* what;
    std::string text;
    std::vector<std::size_t> lengths;  // of the posted lines
  } cases[] = {
      {"short", "Skt4 bad blocks= < 1> 17,", {25}},
      {"exactly 85", std::string(84, 'a') + ",", {85}},
      {"list of 1234 entries", [] {
         // Each entry takes 6 characters, so the last comma within 85 stands at 14 * 6 = 84. The
         // 204 characters split into 84, 84 and 36.
         std::string t;
         for (int i = 0; i < 34; ++i) t += " 1234,";
         return t;
       }(), {84, 84, 36}},
      {"no comma: cut at 85", std::string(200, 'x'), {85, 85, 30}},
      // The line may end with a comma at its 85th character, never later.
      {"only comma the 85th character", std::string(84, 'a') + "," + std::string(20, 'b'), {85, 20}},
      {"only comma the 86th character", std::string(85, 'a') + "," + std::string(20, 'b'), {85, 21}},
      {"commas at the 51st and the 85th character",
       std::string(50, 'a') + "," + std::string(33, 'a') + "," + std::string(20, 'b'), {85, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    // The size includes the terminator, which must not reach the log.
    f.s->MgrLogMsg(c.text.c_str(), static_cast<int>(c.text.size() + 1));
    std::string joined;
    ASSERT_EQ(f.Log().size(), c.lengths.size());
    for (std::size_t i = 0; i < f.Log().size(); ++i) {
      EXPECT_EQ(f.Log()[i].size(), c.lengths[i]);
      joined += f.Log()[i];
    }
    // Joined, the pieces give the text back: cutting drops nothing and repeats nothing.
    EXPECT_EQ(joined, c.text);
  }
}

TEST(Helpers, MgrLogMsgReadsNoFurtherThanItsSize) {
  Fixture f;
  const char text[] = {'a', 'b', 'c', 'd'};  // no terminator within the size
  // The size ends the text here, so 'd' stays out of the log.
  f.s->MgrLogMsg(text, 3);
  ASSERT_EQ(f.Log().size(), 1u);
  EXPECT_EQ(f.Log()[0], "abc");
}

TEST(Helpers, GetBadBlockTableCopiesOneSocketsList) {
  Fixture f;
  ASSERT_FALSE(Call(f.driver, [&] { f.s->Initialize(); }).exception);
  f.s->NewDevicesNotify();
  // The first argument is a socket mask, while GetBadBlockTable takes an index: 0x4 is DUT 2 and
  // 0x1 is DUT 0.
  f.s->ReportBadBlock(0x4, 3);
  f.s->ReportBadBlock(0x4, 9);
  f.s->ReportBadBlock(0x1, 11);
  std::uint32_t* table = nullptr;
  EXPECT_EQ(f.s->GetBadBlockTable(2, &table), 2u);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table[0], 3u);
  EXPECT_EQ(table[1], 9u);
  // The list is closed by a zero entry after the counted ones.
  EXPECT_EQ(table[2], 0u);
  // The buffer is shared: the next call overwrites it.
  EXPECT_EQ(f.s->GetBadBlockTable(0, &table), 1u);
  EXPECT_EQ(table[0], 11u);
  // Socket 2 had 9 in this slot. Without a zero after the new list, a reader going on to the end
  // mark would take that stale block for one of socket 0.
  EXPECT_EQ(table[1], 0u);

  EXPECT_TRUE(Raised(Call(f.driver, [&] { f.s->GetBadBlockTable(0, nullptr); }), 32, 1304,
                     "assert failed: pBBTable != NULL", "..\\BadBlockMgr"));
  // Sockets run from 0 to 3, so 4 is the first index refused.
  EXPECT_TRUE(Raised(Call(f.driver, [&] { f.s->GetBadBlockTable(4, &table); }), 32, 1305,
                     "assert failed: nDUT < MAX_SOCKET_NUM", "..\\BadBlockMgr"));
}

TEST(Helpers, UserDataSizeCheck) {
  // A non-zero available size changes the checks: the whole image is then compared with avail
  // instead of max, and max limits the die area. That is why an image of 100 bytes with max 10
  // passes in the last row. Die sizes are end minus start, without adding one: 21 - 10 = 11.
  const struct {
    const char* what;
    // Needs 64 bits: 4294967396 cut to 32 bits would be 100 and pass the limit of 1000.
    std::uint64_t image;
    std::uint32_t max, avail, die_avail_start, die_avail_end, die_img_start, die_img_end;
    int line;  // 0: passes
    const char* text;
  } cases[] = {
      {"equal sizes pass", 1000, 1000, 0, 0, 0, 0, 0, 0, nullptr},
      {"image above max", 1001, 1000, 0, 0, 0, 0, 0, 617,
       "User data image size exceeds maximum available size (1001 bytes provided, 1000 bytes max)"},
      {"4 GiB image does not wrap", 4294967396ull, 1000, 0, 0, 0, 0, 0, 617,
       "User data image size exceeds maximum available size (4294967396 bytes provided, 1000 bytes "
       "max)"},
      {"whole image above the available size", 5001, 9000, 5000, 0, 0, 0, 0, 627,
       "Whole user data image size exceeds whole maximum available size on the devic (5001 bytes "
       "provided, 5000 bytes max)"},
      {"4 GiB against the available size", 4294967296ull, 9000, 5000, 0, 0, 0, 0, 627,
       "Whole user data image size exceeds whole maximum available size on the devic (4294967296 "
       "bytes provided, 5000 bytes max)"},
      {"die image above the die area", 100, 9000, 5000, 10, 20, 10, 21, 637,
       "User data image size for the Die exceeds maximum available size on the Die (11 bytes "
       "provided, 10 bytes max)"},
      {"die area above max", 100, 9, 5000, 10, 20, 10, 20, 647,
       "User data image size exceeds maximum available size on the Die for the requirement of the "
       "BadBlockScheme (10 bytes provided, 9 bytes max)"},
      {"die checks pass", 100, 10, 5000, 10, 20, 12, 20, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = bbmtest::DeviceParams();
    p.dev_avail_size = c.avail;
    p.die_avail_start = c.die_avail_start;
    p.die_avail_end = c.die_avail_end;
    p.die_img_start = c.die_img_start;
    p.die_img_end = c.die_img_end;
    Fixture f(p);
    f.driver.Host().SetImageSizeText(c.image);
    auto r = Call(f.driver, [&] { f.s->UserDataSizeCheck(c.max); });
    if (c.line) {
      EXPECT_TRUE(Raised(r, 41, static_cast<std::uint16_t>(c.line), c.text, "..\\BadBlockMgr"));
    } else {
      EXPECT_FALSE(r.exception);
    }
  }
}

TEST(Helpers, SkipTranslationRangeCheckSparesSocketsOutOfTheJob) {
  auto p = bbmtest::DeviceParams();
  // Blocks run from 0 to 9. With block 9 bad, logical 9 lands on 10, the first place past the
  // device.
  p.dev_blocks = 10;
  p.blk_bad_max = 4;
  Fixture f(p);
  ASSERT_FALSE(Call(f.driver, [&] { f.s->Initialize(); }).exception);
  f.s->NewDevicesNotify();
  f.s->ReportBadBlock(0x1, 9);  // DUT 0
  f.s->ReportBadBlock(0x2, 9);  // DUT 1
  f.driver.Host().SetSocketsInJob(0x2);  // only DUT 1 takes part
  std::uint32_t out[4] = {};
  // Logical 9 reaches 10 = the device size on DUTs 0 and 1.
  auto r = Call(f.driver, [&] { f.s->BlockNumTranslate_Skip(9, out, 0); });
  EXPECT_TRUE(Raised(r, 40, 1164, "", "..\\BadBlockMgr"));
  // Mask 0x0C selects DUTs 2 and 3, whose lists are empty, so no socket in the job leaves the
  // device and the call does not raise.
  f.driver.Host().SetSocketsInJob(0x0C);
  ASSERT_FALSE(Call(f.driver, [&] { f.s->BlockNumTranslate_Skip(9, out, 0); }).exception);
  EXPECT_EQ(out[0], 10u);  // out of the job: the value stays
  EXPECT_EQ(out[1], 10u);
  EXPECT_EQ(out[2], 9u);
  EXPECT_EQ(out[3], 9u);
  // From a lower bound above the bad block nothing is counted.
  ASSERT_FALSE(Call(f.driver, [&] { f.s->BlockNumTranslate_Skip(8, out, 9); }).exception);
  EXPECT_EQ(out[0], 8u);
}

TEST(Helpers, SkipWalkGivesThePlaceWithoutARangeCheck) {
  auto p = bbmtest::DeviceParams();
  p.dev_blocks = 10;
  p.blk_bad_max = 4;
  Fixture f(p);
  ASSERT_FALSE(Call(f.driver, [&] { f.s->Initialize(); }).exception);
  f.s->NewDevicesNotify();
  // Out of order on purpose: the walk counts by windows.
  for (std::uint32_t b : {9u, 3u, 4u}) f.s->ReportBadBlock(0x1, b);
  // Worked with bad blocks 3, 4 and 9: logical 7 counts two of them in 0 to 7 and moves to 9. The
  // new window, 8 to 9, holds one more, so it moves to 10, where no further bad block is met.
  struct Case {
    // Bad blocks below the lower bound are not counted: 4 from 4 passes over block 4 alone and
    // gives 5, though block 3 is bad too.
    std::uint32_t logical, from;
    std::uint64_t place;
  } cases[] = {
      {2, 0, 2},   // below the bad blocks
      {3, 0, 5},   // two in a row passed over
      {6, 0, 8},
      {7, 0, 10},  // past the device, with DUT 0 taking part: no raise
      {8, 0, 11},
      {4, 4, 5},   // counted from a listed block
      {1, 5, 1},   // below the lower bound: nothing counted
  };
  for (const Case& c : cases) {
    std::uint64_t got = 0;
    // SkipWalk answers with the place itself and leaves the range to its caller.
    // BlockNumTranslate_Skip raises 40 when a DUT in the job reaches the device size.
    ASSERT_FALSE(Call(f.driver, [&] { got = f.s->SkipWalk(0, c.logical, c.from); }).exception);
    EXPECT_EQ(got, c.place) << c.logical << " from " << c.from;
    EXPECT_EQ(f.s->SkipWalk(1, c.logical, c.from), c.logical) << "DUT 1 lists nothing";
  }
}

}  // namespace
