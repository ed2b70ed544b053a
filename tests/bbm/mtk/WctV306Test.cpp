// The WCT layout V306 (0xB9) on the scheme driver, feature set 1 under FMD
// 5: a U-Image in front of the B-Image, a partition whose first placed
// block moves to its end, the extended header rebuilt in place in each
// header block, and the remap records of a second device set.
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
using namespace wctfix::v306;

TEST(WctV306, UImageBImageRotationAndHeadersInPlace) {
  const Image img = V306Image();
  Job job(0xB9, V306(), img);
  // DUT 1: an entry of the rotated partition; DUT 2: data block 1's block.
  ASSERT_TRUE(mtktest::Run(job.driver, {{}, {12}, {1001}, {}}));
  EXPECT_EQ(job.host().FailedMask(), 0);
  // Partition 4 on entries 5 to 7 (blocks 10 to 12) ends on 6, 7, 5; with
  // block 12 bad, on blocks 10, 11, 13 it ends on 11, 13, 10.
  Socket dut1;
  dut1.index = {{4, 1}, {5, 2}, {6, 3}, {8, 4}, {9, 6}, {10, 8}, {11, 5}, {12, 9}, {13, 10}, {14, 11}};
  Socket dut2;
  dut2.index = kClean;
  dut2.data1 = 1010;
  dut2.table_bytes = {{2, 4}, {48, 5}};
  Socket clean;
  clean.index = kClean;
  wcttest::ExpectDevice(job.driver, 0, img, V306Device(img, clean));
  wcttest::ExpectDevice(job.driver, 1, img, V306Device(img, dut1));
  wcttest::ExpectDevice(job.driver, 2, img, V306Device(img, dut2));
  wcttest::ExpectDevice(job.driver, 3, img, V306Device(img, clean));
  EXPECT_EQ(mtktest::Translate(job.driver, 9)[1], 11u);
  EXPECT_EQ(mtktest::Translate(job.driver, 10)[1], 13u);
  EXPECT_EQ(mtktest::Translate(job.driver, 11)[1], 10u);

  // A second device set in the same job, with no bad blocks: the first
  // set's moved block is gone from the file-system table page.
  for (int d = 0; d < 4; ++d) job.driver.SetFactoryBad(d, {});
  ASSERT_FALSE(job.driver.ReportBadBlocks().exception);
  Bytes fresh = img.Page(16, 0);
  wctref::FsSpare(fresh, std::nullopt);
  const auto pages = wcttest::PageOf(job.driver, img, 16, 0);
  for (int d = 0; d < 4; ++d) EXPECT_TRUE(pages[d] == fresh) << d;
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(WctV306, AUImageAtIndex0IsNeverCounted) {
  using namespace wctref;
  Settings s = V306();
  s.parts[0].attr = 0x10;
  s.parts[5].attr = 0;
  const Image img = V306Image();
  Job job(0xB9, s, img);
  ASSERT_TRUE(wcttest::Scan(job));
  auto v = [](std::uint32_t l) { return kClean.at(l); };
  // The slots end at the B-Image; partition 5 is an ordinary one.
  std::array<Slot, 10> slots;
  for (int j = 0; j < 10; ++j) slots[j] = {0u, nullptr};
  slots[1] = {v(8), nullptr};
  slots[2] = {v(9), nullptr};
  slots[3] = {v(12), nullptr};
  Bytes list = ListPage(img.Page(6, 2), slots, 4);
  CodeSpare(list);
  EXPECT_TRUE(wcttest::PageOf(job.driver, img, 6, 2)[0] == list);
  Bytes space = SpacePage(img.Page(6, 1), 3,
                          {Record{v(8), v(8), v(8)}, Record{v(9), v(11), v(11)}, Record{v(12), v(12), v(12)}},
                          SpaceSlot({}, std::make_pair(v(13), v(14))));
  CodeSpare(space);
  EXPECT_TRUE(wcttest::PageOf(job.driver, img, 6, 1)[0] == space);
}

TEST(WctV306, RotationOfShortPartitions) {
  // Partition 4 of one block stays; of two blocks its blocks trade places.
  for (const auto& [size, blocks] : {std::pair{1u, std::vector<std::uint32_t>{10}},
                                     std::pair{2u, std::vector<std::uint32_t>{11, 10}}}) {
    SCOPED_TRACE(size);
    Settings s = V306();
    s.parts[4].size = size;
    Job job(0xB9, s, V306Image());
    ASSERT_TRUE(wcttest::Scan(job));
    for (std::uint32_t k = 0; k < size; ++k) EXPECT_EQ(wcttest::At(job, 9 + k, 0), blocks[k]) << k;
  }
}

TEST(WctV306, HeaderAcrossTwoPagesKeepsEachBlocksOwnBytes) {
  using namespace wctref;
  // 48 bytes in page 0, 80 in page 1: entries 0 to 3 in page 0, the rest
  // and the last block's value (0x48) in page 1.
  Settings s = V306();
  s.ex_addr = 2048 - 48;
  const Image img = V306Image();
  Job job(0xB9, s, img);
  ASSERT_TRUE(mtktest::Run(job.driver));
  auto v = [](std::uint32_t l) { return kClean.at(l); };
  for (std::uint32_t b : {4u, 5u}) {
    SCOPED_TRACE(b);
    Bytes first = img.Page(b, 0);
    Put32(first, 2000 + 0x20, v(4));
    Put32(first, 2000 + 0x24, v(5));
    CodeSpare(first);
    EXPECT_TRUE(mtktest::At(job.driver, 0, kBlockTable[b - 3], 0) == first);
    Bytes second = img.Page(b, 1);
    Put32(second, 0x48 - 48, v(5));
    CodeSpare(second);
    EXPECT_TRUE(mtktest::At(job.driver, 0, kBlockTable[b - 3], 1) == second);
  }
  // The boot page's XOR counts block 4's header, both pages of it.
  Bytes header(128);
  const Bytes p0 = img.Page(4, 0), p1 = img.Page(4, 1);
  std::copy(p0.begin() + 2000, p0.begin() + 2048, header.begin());
  std::copy(p1.begin(), p1.begin() + 80, header.begin() + 48);
  Put32(header, 0x20, v(4));
  Put32(header, 0x24, v(5));
  Put32(header, 0x48, v(5));
  Bytes boot = Boot(img.Page(2, 0), {1, 0, 0, 0, 0, 0}, HeaderXor(header));
  CodeSpare(boot);
  EXPECT_TRUE(mtktest::At(job.driver, 0, 0, 0) == boot);
}

TEST(WctV306, SelectionAppliedPerCodePartitionAndAtTheEnd) {
  Job v306(0xB9, V306(), V306Image());
  ASSERT_FALSE(v306.driver.SetUp().exception);
  // Seven code partitions and the end.
  EXPECT_EQ(v306.host().UpdateBatches().size(), 8u);
  Settings s = V306();
  s.parts[5].attr = 0;
  s.parts[6].attr = 0;
  Job wct(0xB2, s, V306Image());
  ASSERT_FALSE(wct.driver.SetUp().exception);
  // The region, the header blocks, and the code partitions' batch.
  EXPECT_EQ(wct.host().UpdateBatches().size(), 3u);
  for (std::uint32_t b = 0; b < 22; ++b) {
    EXPECT_EQ(v306.host().Published(1, b), wct.host().Published(1, b)) << b;
  }
}

TEST(WctV306, SixteenBitBus) {
  const Image img = V306Image();
  Image bus = img;
  bus.SwapWords();
  Job job(0xB9, V306(), bus);
  job.driver.Opts().params = wcttest::WideParams(22);
  ASSERT_TRUE(mtktest::Run(job.driver, {{}, {12}}));
  Socket clean;
  clean.index = kClean;
  Socket dut1;
  dut1.index = {{4, 1}, {5, 2}, {6, 3}, {8, 4}, {9, 6}, {10, 8}, {11, 5}, {12, 9}, {13, 10}, {14, 11}};
  wcttest::ExpectDevice(job.driver, 0, bus, wcttest::Swapped(V306Device(img, clean)));
  wcttest::ExpectDevice(job.driver, 1, bus, wcttest::Swapped(V306Device(img, dut1)));
}

TEST(WctV306, FailingAllocations) {
  const auto cases = wcttest::AllocationOrder({{1, {"the extended header"}},
                                               {4, {"the block maps", "the page buffers", "the table indices"}},
                                               {1, {"the FS region pairs"}},
                                               {4, {"the remap records"}}});
  mtktest::ExpectAllocationFailures([] { return std::make_unique<Job>(0xB9, V306(), V306Image()); }, cases,
                                    "..\\BBMgr_MTK_WCT_V306");
}

}  // namespace
