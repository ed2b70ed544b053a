// The reference codes against their printed vectors, and the PalmOne and
// HCC EFFS table pages against references built from their formats.
#include <gtest/gtest.h>

#include "TableRef.h"
#include "bbm/skip/BBMgr_Skip_HCC_EFFS.h"
#include "bbm/skip/BBMgr_Skip_PalmOne.h"

namespace {

using namespace tblref;
using bbmtest::DeviceParams;
using bbmtest::PatternImage;
using bbmtest::PatternPage;

// Copies the text without its terminator and leaves the rest zero. n must be at least the text's
// length, because the memcpy has no bound of its own.
Bytes Padded(const char* s, std::size_t n) {
  Bytes b(n, 0);
  std::memcpy(b.data(), s, std::strlen(s));
  return b;
}

TEST(Reference, CodesMatchTheirPrintedVectors) {
  // With no 1 bits both syndromes stay 0, so the complement leaves all 24 code bits set.
  EXPECT_EQ(EccWord256(std::vector<std::uint16_t>(256, 0)), 0x00FFFFFFu);
  EXPECT_EQ(Ecc1Chunk(Padded("abc", 256).data()), 0xB00B);
  const Bytes abc = Text("abc"), digits = Text("123456789");
  EXPECT_EQ(HccCrc(abc.data(), abc.size()), 0x03794644u);
  EXPECT_EQ(HccCrc(digits.data(), digits.size()), 0x04FC6C0Au);
  // HccSpare reads whole groups of four bytes only, so the three bytes of "abc" alone would give
  // 0. The zero pad completes the group and adds no 1 bits.
  const Bytes abc0 = Padded("abc", 4);
  EXPECT_EQ(HccSpare(abc0.data(), 4), 0x000B000Bu);  // 0B 00 0B 00, low byte first
  const Bytes eight = Text("12345678");
  // Of the eight bytes, "1234" runs through the CRC register and "5678" is XORed in big-endian at
  // the end, so both halves of PalmCrc are exercised.
  EXPECT_EQ(PalmCrc(eight.data(), 8), 0x6C5C0C6Du);
}

// ---- PalmOne ----

Bytes PalmTable(const std::vector<std::uint32_t>& list) {
  // The count sits at 4, the 32-bit entries start at 8 and the closing mark follows the last entry
  // directly. For {2, 291} the entries take bytes 8 to 15 and the mark 16 to 19; whatever is not
  // written stays 0xFF.
  Bytes p(kPage, 0xFF);
  const Bytes head = {0xCE, 0xFA, 0xAD, 0xBA}, tail = {0xAF, 0xDE, 0xFE, 0xCA};
  std::copy(head.begin(), head.end(), p.begin());
  Le32(p, 4, static_cast<std::uint32_t>(list.size()));
  std::size_t at = 8;
  for (std::uint32_t b : list) {
    Le32(p, at, b);
    at += 4;
  }
  std::copy(tail.begin(), tail.end(), p.begin() + static_cast<long>(at));
  // The CRC covers the full 2048 main bytes, fill and closing mark included, so it has to come
  // after them. It is stored at 2049 to 2052, which leaves spare byte 2048 at 0xFF.
  Le32(p, 2049, PalmCrc(p.data(), 2048));
  return p;
}

TEST(PalmOne, Page15OfBlock0HoldsEachSocketsTable) {
  Rig rig(0x27, DeviceParams(4));
  rig.driver.SetImage(PatternImage(4));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  // Block 2 lies inside the four-block image and shifts the data after it on DUT 1. Block 291 lies
  // beyond the image and shows only in the table, where 0x123 checks the byte order as 23 01 00
  // 00.
  ASSERT_FALSE(rig.Scan({{1, {2, 291}}}).exception);
  const auto prog = rig.driver.Program();
  ASSERT_FALSE(prog.exception) << prog.error.message;
  const Bytes* t = rig.At(1, 0, 15);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Bytes(t->begin(), t->begin() + 24),
            (Bytes{0xCE, 0xFA, 0xAD, 0xBA, 2, 0, 0, 0, 2, 0, 0, 0, 0x23, 1, 0, 0, 0xAF, 0xDE, 0xFE,
                   0xCA, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_TRUE(SameBytes(*t, PalmTable({2, 291})));
  // The pages on both sides of the table still carry the image, so the table replaces page 15
  // alone.
  EXPECT_EQ((*rig.At(1, 0, 14)), PatternPage(0, 14));
  EXPECT_EQ((*rig.At(1, 0, 16)), PatternPage(0, 16));
  // Bad block 2 is skipped: logical block 2 lands on physical block 3, and logical 3 on physical
  // 4.
  EXPECT_EQ((*rig.At(1, 3, 0)), PatternPage(2, 0));
  EXPECT_EQ((*rig.At(1, 4, 0)), PatternPage(3, 0));
  // A socket without bad blocks still gets a table. Its count is 0, so the closing mark moves up
  // to byte 8.
  for (int d : {0, 2, 3}) {
    const Bytes* e = rig.At(d, 0, 15);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Bytes(e->begin(), e->begin() + 12),
              (Bytes{0xCE, 0xFA, 0xAD, 0xBA, 0, 0, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA}));
    EXPECT_TRUE(SameBytes(*e, PalmTable({})));
  }
  EXPECT_EQ(rig.host().FailedMask(), 0);
  // Verify compares against the same table pages.
  ASSERT_FALSE(rig.driver.Verify().exception);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(rig.driver.Verified(d).at({0, 15}), *rig.At(d, 0, 15));
}

TEST(PalmOne, ThirdEarlyBadBlockFailsTheSocket) {
  {
    Rig rig(0x27, DeviceParams(4));
    ASSERT_FALSE(rig.Scan({{1, {0, 2, 3}}}).exception);
    // The default check comes first; the early-bad-block line numbers the DUT.
    ASSERT_GE(rig.host().EventLog().size(), 2u);
    EXPECT_TRUE(rig.Logged("Block 0 is bad on Skt3"));
    EXPECT_EQ(rig.LoggedCount("Too many early bad blocks on Skt1"), 1u);
    // The mask has one bit per DUT: DUT 1 gives 1 << 1 = 0x02. The default check calls the same
    // DUT Skt3, so the two log lines cannot be matched by socket number.
    EXPECT_EQ(rig.host().FailedMask(), 0x02);
    const auto& log = rig.host().EventLog();
    EXPECT_LT(std::find(log.begin(), log.end(), "Block 0 is bad on Skt3"),
              std::find(log.begin(), log.end(), "Too many early bad blocks on Skt1"));
  }
  {
    Rig rig(0x27, DeviceParams(4));
    // Three bad blocks are listed here too, but block 5 does not count as early, which leaves two
    // and no report.
    ASSERT_FALSE(rig.Scan({{1, {1, 2, 5}}}).exception);
    EXPECT_EQ(rig.host().FailedMask(), 0);
    EXPECT_EQ(rig.host().Reports().size(), 0u);
  }
  {
    Rig rig(0x27, DeviceParams(4));
    ASSERT_FALSE(rig.Scan({{3, {1, 2, 3}}}).exception);
    EXPECT_TRUE(rig.Logged("Too many early bad blocks on Skt3"));
    EXPECT_EQ(rig.host().FailedMask(), 0x08);
  }
}

TEST(PalmOne, StopAnswerToTheEarlyBadBlockReportStopsTheJob) {
  Rig rig(0x27, DeviceParams(4));
  // The report's answer decides between failing one socket and ending the job. In the test above
  // the scan goes on after the same finding; a zero answer to the first report makes it raise,
  // after the line has been logged.
  rig.host().AnswerZeroAtReport(1);
  const auto scan = rig.Scan({{1, {1, 2, 3}}});
  EXPECT_TRUE(scan.exception);
  EXPECT_TRUE(rig.Logged("Too many early bad blocks on Skt1"));
}

// ---- HCC EFFS ----

Bytes HccTable(const std::vector<std::uint32_t>& list) {
  Bytes p(kPage, 0xFF);
  p[0] = 0x42, p[1] = 0x23, p[2] = 0x1A, p[3] = 0xBB;
  // The count and the entries are 16 bits wide here, so {2, 291} takes bytes 8 to 13.
  Le16(p, 8, static_cast<std::uint32_t>(list.size()));
  std::size_t at = 10;
  for (std::uint32_t b : list) {
    Le16(p, at, b);
    at += 2;
  }
  // The order of these two codes matters. The CRC covers bytes 8 to 2047 and is stored at 4; the
  // spare code covers bytes 0 to 2047, so the CRC must already be in place when it is computed.
  Le32(p, 4, HccCrc(p.data() + 8, 2040));
  Le32(p, 2052, HccSpare(p.data(), 2048));
  p[2056] = 0x53, p[2057] = 0x74, p[2058] = 0x98, p[2059] = 0x78;
  return p;
}

TEST(HccEffs, LastPageOfBlock0HoldsEachSocketsBadBlockPage) {
  Rig rig(0xA6, DeviceParams(4));
  rig.driver.SetImage(PatternImage(4));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  ASSERT_FALSE(rig.Scan({{0, {2, 291}}}).exception);
  ASSERT_FALSE(rig.driver.Program().exception);
  const Bytes* t = rig.At(0, 0, 63);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Bytes(t->begin() + 8, t->begin() + 16), (Bytes{2, 0, 2, 0, 0x23, 1, 0xFF, 0xFF}));
  EXPECT_TRUE(SameBytes(*t, HccTable({2, 291})));
  EXPECT_EQ(*rig.At(0, 0, 62), PatternPage(0, 62));
  EXPECT_EQ(*rig.At(0, 3, 0), PatternPage(2, 0));
  for (int d : {1, 2, 3}) {
    const Bytes* e = rig.At(d, 0, 63);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ((*e)[8], 0);
    EXPECT_EQ((*e)[9], 0);
    // An empty table has only its count after the header; the rest of the main area stays 0xFF up
    // to byte 2047.
    EXPECT_TRUE(std::all_of(e->begin() + 10, e->begin() + 2048, [](auto b) { return b == 0xFF; }));
    EXPECT_TRUE(SameBytes(*e, HccTable({})));
  }
  ASSERT_FALSE(rig.driver.Verify().exception);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(rig.driver.Verified(d).at({0, 63}), *rig.At(d, 0, 63));
}

TEST(HccEffs, OtherGeometriesAreRefused) {
  auto wide = DeviceParams(4);
  wide.bus_bits = 16;  // 4096 bytes of main area
  auto small = DeviceParams(4);
  small.page_size = 512;
  small.spare_size = 16;
  auto no_spare = DeviceParams(4);
  // The page's codes and closing bytes reach up to byte 2059, twelve bytes into the spare area, so
  // eight are too few.
  no_spare.spare_size = 8;
  for (const auto& p : {wide, small, no_spare}) {
    Rig rig(0xA6, p);
    EXPECT_TRUE(RaisedWith(rig.setup, 553, "Not supported NAND GEOMETRY ", "..\\BBMgr_Skip_HCC_EFFS"));
  }
  // Twelve spare bytes are enough.
  Rig ok(0xA6, [] {
    auto p = DeviceParams(4);
    p.spare_size = 12;
    return p;
  }());
  EXPECT_FALSE(ok.setup.exception);
}

// ---- Capacity of both pages ----
struct Capacity {
  std::uint32_t id;
  // Number of consecutive bad blocks to list, starting at block 100 so that the early-bad-block
  // check stays out of the result.
  std::uint32_t listed;
  bool fits;
};

class PageCapacityTest : public ::testing::TestWithParam<Capacity> {};

TEST_P(PageCapacityTest, TableFitsOrTheSocketFails) {
  const Capacity c = GetParam();
  Rig rig(c.id, DeviceParams(10, 1100));
  ASSERT_FALSE(rig.setup.exception);
  ASSERT_FALSE(rig.Scan({{3, Range(100, c.listed)}}).exception);
  // This line says Skt1 for DUT 3, while the mask bit 0x08 follows the DUT index.
  EXPECT_EQ(rig.Logged("Bad block table does not fit on Skt1"), !c.fits);
  EXPECT_EQ(rig.host().FailedMask(), c.fits ? 0 : 0x08);
  if (!c.fits) return;
  // The page is compared while the rig is alive, since the rig's destructor destroys the scheme.
  const std::uint8_t* page = c.id == 0x27 ? dynamic_cast<BBMgr_Skip_PalmOne*>(rig.s())->TablePage(3)
                                          : dynamic_cast<BBMgr_Skip_HCC_EFFS*>(rig.s())->TablePage(3);
  const Bytes want = c.id == 0x27 ? PalmTable(Range(100, c.listed)) : HccTable(Range(100, c.listed));
  EXPECT_TRUE(SameBytes(Bytes(page, page + kPage), want));
}

// Each pair sits on the edge of the 2048 main bytes. PalmOne: 8 + 509 * 4 + 4 = 2048, and one more
// entry needs 2052. HCC: 10 + 1019 * 2 = 2048, and one more needs 2050.
INSTANTIATE_TEST_SUITE_P(Limits, PageCapacityTest,
                         ::testing::Values(Capacity{0x27, 509, true}, Capacity{0x27, 510, false},
                                           Capacity{0xA6, 1019, true}, Capacity{0xA6, 1020, false}),
                         [](const auto& info) {
                           return std::string(info.param.id == 0x27 ? "PalmOne_" : "Hcc_") +
                                  std::to_string(info.param.listed);
                         });

TEST(TablePages, AllocationFailureIsReportedAndNothingIsLeft) {
  for (std::uint32_t id : {0x27u, 0xA6u}) {
    for (std::uint32_t n : {1u, 4u}) {
      // The failure has to be armed before set-up runs, hence the hook. Refusing the fourth
      // allocation checks that the earlier ones are given back.
      Rig rig(id, DeviceParams(4), {}, [n](sim::SimHost& h) { h.FailNthAllocation(n); });
      EXPECT_TRUE(rig.setup.exception);
      EXPECT_EQ(rig.setup.error.code, 553u);
      EXPECT_EQ(std::string(rig.setup.error.message), "No enough memory for the table pages");
      EXPECT_EQ(rig.host().LiveAllocations(), 0u);
    }
  }
}

}  // namespace

namespace {

TEST(TablePages, DestructorsTraceAndFreeEverything) {
  const struct {
    std::uint32_t id;
    const char* trace;
  } schemes[] = {{0x35, "BBMgr_MODE4: dtor\n"},        {0x48, "BBMgr_MODE5: dtor\n"},
                 {0x27, "BBMgr_Skip_PalmOne: dtor\n"}, {0xA6, "BBMgr_Skip_HCC_EFFS: dtor\n"},
                 {0xE3, "BBMgr_SG_BBT: dtor\n"},       {0x54, "BBMgr_Skip_DPS: dtor\n"}};
  for (const auto& s : schemes) {
    SCOPED_TRACE(s.trace);
    tblref::SchemeDriver driver;
    driver.Opts().scheme_id = s.id;
    driver.Opts().params = bbmtest::DeviceParams(8);
    ASSERT_FALSE(driver.SetUp().exception);
    driver.SetFactoryBad(0, {3});
    ASSERT_FALSE(driver.ReportBadBlocks().exception);
    // Shows that the scheme really holds memory at this point; otherwise the zero after Destroy
    // would prove nothing.
    EXPECT_GT(driver.Host().LiveAllocations(), 0u);
    ASSERT_FALSE(driver.Destroy().exception);
    EXPECT_NE(driver.DebugText().find(s.trace), std::string::npos);
    EXPECT_EQ(driver.Host().LiveAllocations(), 0u);
  }
}

}  // namespace
