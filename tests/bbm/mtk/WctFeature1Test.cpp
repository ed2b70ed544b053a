// The WCT layout (0xB2) under feature set 1 (FMD 5) on the scheme driver:
// the extended header over two pages of both header blocks, its XOR on the
// boot page, the control pages in partition 2's first block with a U-Image
// as last code partition, a mapping table from page 1, and the file system
// as a partition of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "WctFixtures.h"
#include "WctTestUtil.h"

namespace {

using namespace wcttest;
using namespace wctfix::feature1;

TEST(WctFeature1, ExtendedHeaderOverTwoPagesAndTheUImageSlot) {
  const Image img = Feature1Image();
  Job job(0xB2, Feature1(), img);
  ASSERT_TRUE(mtktest::Run(job.driver, {{}, {}, {41}, {}}));
  EXPECT_EQ(job.host().FailedMask(), 0);
  // Partition 3 follows partition 2 directly: five entries stay free.
  const std::vector<std::uint32_t> clean = {1, 2, 3, 4, 10, 11, 12, 13, 14};
  const std::vector<std::uint32_t> dut2 = {1, 3, 4, 5, 11, 12, 13, 14, 15};
  for (int d : {0, 1, 3}) wcttest::ExpectDevice(job.driver, d, img, Feature1Device(img, clean));
  wcttest::ExpectDevice(job.driver, 2, img, Feature1Device(img, dut2));
  EXPECT_FALSE(job.host().Selected(1, 13));
  EXPECT_FALSE(job.host().Selected(1, 14));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(WctFeature1, AHeaderEndingAtThePagesEndRebuildsThatPageOnly) {
  Settings s = Feature1();
  s.ex_addr = 2048 - 128;
  Image img = Feature1Image();
  img.ExHeader(5, s.ex_addr, Header(0x11));
  Job job(0xB2, s, img);
  ASSERT_TRUE(mtktest::Run(job.driver));
  Bytes header = Header(0x11);
  for (std::uint32_t b = 4; b <= 6; ++b) wctref::Put32(header, 0x20 + 4 * (b - 4), b - 3);
  wctref::Put32(header, 0x48, 3);
  for (std::uint32_t b : {5u, 6u}) {
    SCOPED_TRACE(b);
    Bytes first = img.Page(b, 0);
    std::copy(header.begin(), header.end(), first.begin() + s.ex_addr);
    wctref::CodeSpare(first);
    EXPECT_TRUE(mtktest::At(job.driver, 0, kBlockTable[b - 3], 0) == first);
    // The next page, its spare included, is the image's.
    EXPECT_TRUE(mtktest::At(job.driver, 0, kBlockTable[b - 3], 1) == img.Page(b, 1));
  }
}

TEST(WctFeature1, HeaderInBlock0NamesTheFirstTenBlocks) {
  // With "Ex-Header Block" 0 the entries are logical blocks 0 to 6 (the
  // last of partition 1); blocks without a table index give 0xFFFFFFFF.
  Settings s = Feature1();
  s.ex_block = 0 | 6 << 16;
  Image img = Feature1Image();
  img.ExHeader(0, kExAddr, Header(0x40));
  Job job(0xB2, s, img);
  ASSERT_TRUE(mtktest::Run(job.driver));
  Bytes header = Header(0x40);
  for (std::uint32_t b = 0; b <= 6; ++b) wctref::Put32(header, 0x20 + 4 * b, b < 4 ? kNone : b - 3);
  wctref::Put32(header, 0x48, 3);
  Bytes first = img.Page(6, 0);
  std::copy(header.begin(), header.begin() + 100, first.begin() + kExAddr);
  wctref::CodeSpare(first);
  EXPECT_TRUE(mtktest::At(job.driver, 0, 42, 0) == first);
  // Block 0 is a header block: never programmed.
  EXPECT_EQ(wcttest::At(job, 0, 0), 4095u);
}

TEST(WctFeature1, AHeaderPastTheImageEndIsRefusedBeforeAnythingIsSelected) {
  // The image ends at the header's last byte, one byte before it, or inside
  // the header's first page. A header read whole lets set-up go on to the
  // file system's region, which lies past that end.
  const std::string header_short = "Image Error: extended header past the image end";
  const std::string region_short = "Image Error: FS region 0 header over range";
  struct Case {
    const char* name;
    std::uint32_t id;
    Settings settings;
    Image image;
    std::uint64_t end;
    const std::string& text;
  };
  const Image f1 = Feature1Image();
  const Image v306 = wctfix::v306::V306Image();
  // 0xB2: 100 bytes at the end of block 5's page 0, 28 at the start of
  // page 1. 0xB9: 128 bytes from byte 100 of block 4's page 0.
  const Case cases[] = {
      {"0xB2, ends at the header's end", 0xB2, Feature1(), f1, f1.RawOffset(5, 1, 28), region_short},
      {"0xB2, ends one byte short", 0xB2, Feature1(), f1, f1.RawOffset(5, 1, 27), header_short},
      {"0xB2, ends in the first page", 0xB2, Feature1(), f1, f1.RawOffset(5, 0, 2047), header_short},
      {"0xB9, ends at the header's end", 0xB9, wctfix::v306::V306(), v306, v306.RawOffset(4, 0, 228), region_short},
      {"0xB9, ends one byte short", 0xB9, wctfix::v306::V306(), v306, v306.RawOffset(4, 0, 227), header_short},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image img = c.image;
    img.Truncate(c.end);
    Job job(c.id, c.settings, img);
    wcttest::ExpectSetUp(job, 552, c.text, c.id == 0xB2 ? "..\\BBMgr_MTK_WCT" : "..\\BBMgr_MTK_WCT_V306");
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(WctFeature1, FailingAllocations) {
  const auto cases = wcttest::AllocationOrder({{4, {"the block maps", "the page buffers", "the table indices"}},
                                               {1, {"the FS region pairs"}},
                                               {4, {"the remap records"}},
                                               {4, {"the extended headers"}}});
  mtktest::ExpectAllocationFailures([] { return std::make_unique<Job>(0xB2, Feature1(), Feature1Image()); }, cases,
                                    "..\\BBMgr_MTK_WCT");
}

}  // namespace
