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

#include "WctTestUtil.h"

namespace {

using namespace wcttest;

constexpr std::uint32_t kMapOffset = 21 * 64 * 2048 - 4;
const std::vector<std::uint32_t> kBlockTable = {1, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55};
const RegionHeader kRegion{1, 1, 6, 4, 0, 4, 0, 64};
const std::vector<std::uint32_t> kRegionTable = {Entry(1000, 0), Entry(1001, 0), Entry(1002, 0),
                                                 Entry(1003, 0), Entry(1010, 0), Entry(1020, 0)};
constexpr std::uint32_t kExAddr = 2048 - 100;

// Partitions: 0 from block 2, 1 (the header's entries) 4 to 6, 2 with the
// control pages, 3 right behind it, 4 with its mapping table from page 1
// and its block in the list page's first slot, 5 the U-Image; the file
// system (partition 6) from block 14. The header in blocks 5 and 6.
Settings Feature1() {
  Settings s;
  s.fmd = 0x500;
  s.features = 1;
  s.map_offset = kMapOffset;
  s.ex_block = 5 | 6 << 16;
  s.ex_addr = kExAddr;
  s.parts = {{2, 2, 0, 0}, {4, 3, 0, 0}, {7, 1, 0, 0}, {8, 2, 0, 0}, {10, 2, 0x29, 0}, {12, 1, 0x10, 0}, {14, 6, 4, 0}};
  return s;
}

Bytes Header(std::uint8_t seed) {
  Bytes h(128);
  for (std::size_t i = 0; i < h.size(); ++i) h[i] = static_cast<std::uint8_t>(seed + 3 * i);
  return h;
}

Image Feature1Image() {
  Image img(22, wcttest::Mark);
  img.BlockTable(kMapOffset, 0, kBlockTable);
  img.Region(14, kRegion, kRegionTable);
  img.ExHeader(5, kExAddr, Header(0x11));
  img.ExHeader(6, kExAddr, Header(0x77));
  return img;
}

// Socket d's values of logical blocks 4 to 12, and its placement.
Device Feature1Device(const Image& img, const std::vector<std::uint32_t>& index) {
  using namespace wctref;
  Device dev;
  std::map<std::uint32_t, std::uint32_t> phys = {{2, 0}, {3, 1}, {15, 1020}, {16, 1000}, {17, 1001}, {18, 1002}, {19, 1003}};
  std::map<std::uint32_t, std::uint32_t> value;
  for (std::uint32_t i = 0; i < index.size(); ++i) {
    value[4 + i] = index[i];
    phys[4 + i] = kBlockTable[index[i]];
  }
  for (const auto& [logical, physical] : phys) dev.blocks[physical] = logical;
  // The header as block 5 holds it, with the entries of partition 1's
  // blocks (4 to 6) and its last block.
  Bytes header = Header(0x11);
  for (std::uint32_t b = 4; b <= 6; ++b) Put32(header, 0x20 + 4 * (b - 4), value.at(b));
  Put32(header, 0x48, value.at(6));
  Bytes boot = Boot(img.Page(2, 0), {phys.at(3), 0, 0, 0, 0, 0}, HeaderXor(header));
  CodeSpare(boot);
  dev.pages[{0, 0}] = boot;
  // Both header blocks: 100 bytes at the end of page 0, 28 at the start of
  // page 1.
  for (std::uint32_t b : {5u, 6u}) {
    Bytes first = img.Page(b, 0);
    std::copy(header.begin(), header.begin() + 100, first.begin() + kExAddr);
    CodeSpare(first);
    dev.pages[{phys.at(b), 0}] = first;
    Bytes second = img.Page(b, 1);
    std::copy(header.begin() + 100, header.end(), second.begin());
    CodeSpare(second);
    dev.pages[{phys.at(b), 1}] = second;
  }
  dev.pages[{phys.at(7), 0}] = ListHeader(img.Page(7, 0));
  // The U-Image moves to the slot: three fewer listed than code partitions
  // in the list, four fewer in the space page.
  Bytes space = SpacePage(img.Page(7, 1), 2, {Record{value.at(8), value.at(9), value.at(9)},
                                             Record{value.at(10), value.at(11), value.at(11)}},
                          SpaceSlot(std::make_pair(value.at(12), value.at(12)), {}));
  CodeSpare(space);
  dev.pages[{phys.at(7), 1}] = space;
  std::array<Slot, 10> slots;
  for (int j = 0; j < 10; ++j) slots[j] = {0u, nullptr};
  // Slot 0 holds partition 4's block (its first-slot bit), not partition 2's.
  slots[0] = {value.at(10), nullptr};
  slots[1] = {value.at(8), nullptr};
  slots[2] = {value.at(10), "ENFB"};
  Bytes list = ListPage(img.Page(7, 2), slots, 3);
  CodeSpare(list);
  dev.pages[{phys.at(7), 2}] = list;
  // Partition 4's table from page 1; page 0 stays the image's.
  Bytes table = CodeTable(img.Page(10, 1), {value.at(11), value.at(12)});
  CodeSpare(table);
  dev.pages[{phys.at(10), 1}] = table;
  Bytes fs = img.Page(15, 0);
  FsSpare(fs, std::nullopt);
  dev.pages[{1020, 0}] = fs;
  return dev;
}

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

TEST(WctFeature1, FailingAllocations) {
  const auto cases = wcttest::AllocationOrder({{4, {"the block maps", "the page buffers", "the table indices"}},
                                               {1, {"the FS region pairs"}},
                                               {4, {"the remap records"}},
                                               {4, {"the extended headers"}}});
  mtktest::ExpectAllocationFailures([] { return std::make_unique<Job>(0xB2, Feature1(), Feature1Image()); }, cases,
                                    "..\\BBMgr_MTK_WCT");
}

}  // namespace
