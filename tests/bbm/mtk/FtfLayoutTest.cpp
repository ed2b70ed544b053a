// The file-transfer format (0x63) on the scheme driver: where each socket
// gets the code, file-system and pattern blocks, the pages rewritten with
// physical block numbers (against pages built here from the format), the
// checks of the settings and of the region table, the sockets that do not
// fit, the host's stop answer and failing allocations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "MtkTestUtil.h"
#include "bbm/BbmTestUtil.h"
#include "bbm/mtk/BBMgr_MtkFtfLayout.h"

namespace {

using mtktest::Bytes;
using mtktest::kNone;
using mtktest::Part;
using mtktest::SchemeDriver;

constexpr const char* kFile = "..\\BBMgr_MTK";

// Partition 1: blocks 0 to 3; partition 2: 4 to 7 with a block table; the
// file system from block 64, 512 blocks (two regions), 10 blocks in the
// image: pattern blocks 74 and 75, the region table in block 76.
const std::vector<Part> kParts = {{0, 4, 1, 0}, {4, 4, 1, 1}, {64, 512, 0, 10}};
const std::vector<std::uint32_t> kTable = mtktest::Range(0, 10);

struct Job {
  SchemeDriver driver;
  explicit Job(const std::vector<Part>& parts = kParts, const std::vector<std::uint32_t>& table = kTable,
               std::uint32_t table_block = 76, std::uint32_t range = 128) {
    driver.Opts().scheme_id = 0x63;
    driver.Opts().params = bbmtest::DeviceParams(range);
    mtktest::SetPartitions(driver.Host(), parts);
    // Image blocks 0 to 76: pattern pages in the code blocks and the ten
    // file-system blocks; the region table in its block.
    std::vector<std::uint32_t> data = mtktest::Range(0, 8);
    for (std::uint32_t b = 64; b < 74; ++b) data.push_back(b);
    driver.SetImage(mtktest::Image(77, data, 0, {}));
    mtktest::PlaceTable(driver.Host(), table_block, table);
  }
  sim::SimHost& host() { return driver.Host(); }
  BBMgr_MtkFtfLayout& scheme() { return *static_cast<BBMgr_MtkFtfLayout*>(driver.Scheme()); }
};

// What one socket's device must hold: physical -> logical for the blocks
// programmed with image pages, and the rewritten pages.
struct Device {
  std::map<std::uint32_t, std::uint32_t> blocks;
  std::map<std::pair<std::uint32_t, std::uint32_t>, Bytes> pages;
};

// The image page of a logical block of Job's image.
Bytes ImagePage(std::uint32_t logical, std::uint32_t page) {
  const bool data = logical < 8 || (logical >= 64 && logical < 74);
  return data ? bbmtest::PatternPage(logical, page) : Bytes(mtktest::kPageBytes, 0xFF);
}

void ExpectDevice(const SchemeDriver& driver, int dut, const Device& want) {
  SCOPED_TRACE("DUT " + std::to_string(dut));
  bbmtest::ExpectedDevice all;
  for (const auto& [phys, logical] : want.blocks) {
    for (std::uint32_t p = 0; p < 64; ++p) {
      const auto r = want.pages.find({phys, p});
      all[{phys, p}] = r != want.pages.end() ? r->second : ImagePage(logical, p);
    }
  }
  ASSERT_EQ(driver.Expected(dut).size(), all.size());
  for (const auto& [where, bytes] : all) {
    EXPECT_EQ(mtktest::At(driver, dut, where.first, where.second), bytes)
        << "block " << where.first << " page " << where.second;
  }
}

// The pages of kParts rewritten for one socket, from the format: `phys` is
// the socket's physical block of each logical block concerned.
Device KPartsDevice(const std::map<std::uint32_t, std::uint32_t>& phys, std::uint32_t bad_region0,
                    std::uint32_t bad_region1) {
  Device dev;
  for (std::uint32_t l = 0; l < 8; ++l) dev.blocks[phys.at(l)] = l;
  for (std::uint32_t l = 64; l < 76; ++l) dev.blocks[phys.at(l)] = l;
  // Block 0 page 0: eight copies of entries 1 to 6 (partition 1 has 4
  // blocks: entries 1 to 3), 14 bytes apart from byte 50.
  Bytes boot = bbmtest::PatternPage(0, 0);
  for (int c = 0; c < 8; ++c) {
    for (std::uint32_t q = 1; q <= 6; ++q) mtktest::Put16(boot, 50 + 14 * c + 2 * (q - 1), q < 4 ? phys.at(q) : 0);
  }
  mtktest::RefSpare(boot, false, 0);
  dev.pages[{phys.at(0), 0}] = boot;
  // The partition start table in partition 2's last page: entry 1 its
  // block and "ENFB", entries 2 to 10 no block, the count 1.
  Bytes start = bbmtest::PatternPage(4, 63);
  for (int q = 1; q <= 10; ++q) mtktest::Put32(start, 8 * q, q == 1 ? phys.at(4) : 0);
  std::memcpy(start.data() + 12, "ENFB", 4);
  mtktest::Put16(start, 88, 1);
  mtktest::RefSpare(start, false, 0);
  dev.pages[{phys.at(4), 63}] = start;
  // Its block table on page 0: logical 5 to 8.
  Bytes table = bbmtest::PatternPage(4, 0);
  for (std::uint32_t e = 0; e < 4; ++e) mtktest::Put32(table, 4 * e, phys.at(5 + e));
  mtktest::RefSpare(table, false, 0);
  dev.pages[{phys.at(4), 0}] = table;
  // The pattern pages: the region's bad blocks plus 12, on an erased page.
  for (std::uint32_t r = 0; r < 2; ++r) {
    Bytes pattern(mtktest::kPageBytes, 0xFF);
    const std::uint32_t value = (r == 0 ? bad_region0 : bad_region1) + 12;
    mtktest::Put32(pattern, 64, value);
    mtktest::Put32(pattern, 320, value);
    mtktest::RefSpare(pattern, true, value);
    dev.pages[{phys.at(74 + r), 0}] = pattern;
  }
  return dev;
}

TEST(FtfLayout, CodeAndFileSystemBlocksWithTheirTables) {
  Job job;
  // DUT 1 (socket 3): a code block and region 0's second block bad.
  ASSERT_TRUE(mtktest::Run(job.driver, {{}, {2, 65}}));
  EXPECT_EQ(job.host().FailedMask(), 0);
  std::map<std::uint32_t, std::uint32_t> clean, shifted;
  for (std::uint32_t l = 0; l < 9; ++l) {
    clean[l] = l;
    shifted[l] = l < 2 ? l : l + 1;
  }
  // File-system block k is the region's good block k + 1, after the
  // pattern block.
  for (std::uint32_t k = 0; k < 10; ++k) {
    clean[64 + k] = 65 + k;
    shifted[64 + k] = 66 + k;
  }
  clean[74] = shifted[74] = 64;
  clean[75] = shifted[75] = 320;
  for (int d : {0, 2, 3}) ExpectDevice(job.driver, d, KPartsDevice(clean, 0, 0));
  ExpectDevice(job.driver, 1, KPartsDevice(shifted, 1, 0));

  // Verify compares what was programmed; blocks mapped nowhere go to the
  // last block and carry no data.
  ASSERT_FALSE(job.driver.Verify().exception);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(job.driver.Verified(d), job.driver.Expected(d)) << d;
  EXPECT_EQ(mtktest::Translate(job.driver, 76), std::vector<std::uint32_t>(4, 4095));
  EXPECT_NE(job.driver.DebugText().find("unused 76 blk in 0 has called\n"), std::string::npos);
  for (std::uint32_t b : {8u, 63u}) EXPECT_FALSE(job.host().Selected(1, b)) << b;
  for (std::uint32_t b : {76u, 4095u}) EXPECT_FALSE(job.host().Selected(1, b)) << b;
  EXPECT_EQ(job.scheme().NumBlocksProgGet(), 4096u - 80u);
  EXPECT_FALSE(job.driver.Destroy().exception);
  for (const char* trace : {"BBMgr_MTK: ctor\n", "BBMgr_MTK: dtor\n",
                            "m_region_num = 2, m_logical_blk_num = 10, m_Codepart_num = 2\n",
                            "m_BadBlksInRegion[1][0] = 1\n", "Make Pattern blk 320 ==> 320\n"}) {
    EXPECT_NE(job.driver.DebugText().find(trace), std::string::npos) << trace;
  }
}

TEST(FtfLayout, ForwardsTheMediaTekCode) {
  Bytes sector(512);
  for (std::size_t i = 0; i < sector.size(); ++i) sector[i] = static_cast<std::uint8_t>(i * 37 + 5);
  const auto got = BBMgr_MtkFtfLayout::GetECCVal(std::span<const std::uint8_t, 512>(sector.data(), 512));
  const auto want = ecc_ref::GetECCVal(sector);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin()));
}

TEST(FtfLayout, PagesOfOneSector) {
  // A main area of 512 words: one sector, its code at spare 8 and the check
  // sum in the last word on ordinary pages, at spare 0 with the value at
  // spare 12 on pattern pages.
  constexpr std::uint32_t kBytes = 528;
  auto p = bbmtest::DeviceParams(128);
  p.page_size = 512;
  p.spare_size = 16;
  SchemeDriver driver;
  driver.Opts().scheme_id = 0x63;
  driver.Opts().params = p;
  mtktest::SetPartitions(driver.Host(), kParts);
  Bytes image = bbmtest::PatternImage(77, 64, kBytes);
  for (std::uint32_t k = 0; k < 10; ++k) mtktest::Put32(image, 76 * 64 * kBytes + 4 * k, k);
  driver.SetImage(image);
  ASSERT_TRUE(mtktest::Run(driver));
  Bytes boot = bbmtest::PatternPage(0, 0, kBytes);
  for (int c = 0; c < 8; ++c) {
    for (std::uint32_t q = 1; q <= 6; ++q) mtktest::Put16(boot, 50 + 14 * c + 2 * (q - 1), q < 4 ? q : 0);
  }
  const auto code = ecc_ref::GetECCVal(mtktest::Sector(boot, 0, 512));
  std::memcpy(boot.data() + 512 + 8, code.data(), 4);
  mtktest::RefCheckSum(boot, 512);
  EXPECT_EQ(mtktest::At(driver, 0, 0, 0), boot);
  Bytes pattern = bbmtest::PatternPage(74, 0, kBytes);
  mtktest::Put32(pattern, 64, 12);
  mtktest::Put32(pattern, 320, 12);
  const auto pcode = ecc_ref::GetECCVal(mtktest::Sector(pattern, 0, 512));
  std::memcpy(pattern.data() + 512, pcode.data(), 4);
  mtktest::Put32(pattern, 512 + 12, 12);
  EXPECT_EQ(mtktest::At(driver, 0, 64, 0), pattern);
  EXPECT_FALSE(driver.Destroy().exception);
}

TEST(FtfLayout, RefusesAPageItsSparesDoNotFit) {
  // 512 words with 8 spare words: the pattern layout's value does not fit.
  for (const std::uint32_t id : {0x63u, 0x9Du}) {
    for (const std::uint32_t spare : {16u, 8u}) {
      SCOPED_TRACE(std::to_string(id) + " " + std::to_string(spare));
      auto p = bbmtest::DeviceParams();
      p.page_size = 512;
      p.spare_size = spare;
      SchemeDriver driver;
      driver.Opts().scheme_id = id;
      driver.Opts().params = p;
      mtktest::SetPartitions(driver.Host(), kParts, id == 0x9D);
      const auto r = driver.SetUp();
      if (spare == 16) {
        EXPECT_FALSE(r.exception) << r.error.message;
      } else {
        EXPECT_TRUE(mtktest::RaisedWith(r, 553, "Not supported NAND GEOMETRY ",
                                        id == 0x63 ? "..\\BBMgr_MTK" : "..\\BBMgr_MTK_FDM45"));
      }
      EXPECT_FALSE(driver.Destroy().exception);
    }
  }
}

// Where the file-system blocks land in region 0 (first block 64) of a clean
// socket and of one with bad blocks, for tables that test the placement.
struct Placement {
  const char* name;
  std::vector<std::uint32_t> bad;    // DUT 0's
  std::vector<std::uint32_t> table;  // values
  std::uint32_t pattern0;
  std::vector<std::uint32_t> placed;  // physical block of each file-system block
};

TEST(FtfLayout, PlacesFileSystemBlocksByRegionCapacity) {
  const Placement cases[] = {
      {"no bad blocks", {}, {0, 1, 2}, 64, {65, 66, 67}},
      // A bad first block: the pattern takes the next good block, the first
      // file-system block the one after it.
      {"region's first block bad", {64}, {0, 1, 2}, 65, {66, 67, 68}},
      // Region 0 holds 244 less its bad blocks: 243 here, so value 243 is
      // region 1's, which starts its own count.
      {"capacity less the bad blocks", {100}, {0, 242, 243, 244}, 64, {65, 66, 321, 322}},
      // The first value past region 0's capacity: region 0 still has its
      // pattern block.
      {"first value in region 1", {}, {244, 487}, 64, {321, 322}},
      // Repeated values give a region one good block each.
      {"repeated values", {66}, {5, 5, 5}, 64, {65, 67, 68}},
  };
  for (const Placement& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Part> parts = kParts;
    parts[2].flag = static_cast<std::uint32_t>(c.table.size());
    const std::uint32_t patterns = 64 + parts[2].flag;
    Job job(parts, c.table, patterns + 2);
    ASSERT_TRUE(mtktest::Scan(job.driver, {c.bad}));
    EXPECT_EQ(job.host().FailedMask(), 0);
    EXPECT_EQ(mtktest::Translate(job.driver, patterns)[0], c.pattern0);
    EXPECT_EQ(mtktest::Translate(job.driver, patterns + 1)[0], 320u);
    for (std::size_t k = 0; k < c.placed.size(); ++k) {
      EXPECT_EQ(mtktest::Translate(job.driver, 64 + static_cast<std::uint32_t>(k))[0], c.placed[k]) << k;
    }
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(FtfLayout, ARegionFillsExactlyAndNoFurther) {
  // 255 blocks in region 0 with its pattern block: every block of the
  // region. A 256th has no block left there.
  for (const std::uint32_t blocks : {255u, 256u}) {
    SCOPED_TRACE(blocks);
    std::vector<Part> parts = kParts;
    parts[2].flag = blocks;
    Job job(parts, std::vector<std::uint32_t>(blocks, 0), 64 + blocks + 2);
    ASSERT_FALSE(job.driver.SetUp().exception);
    // DUT 0 alone takes part.
    job.host().SetSocketsInJob(0x1);
    const auto r = job.driver.ReportBadBlocks();
    if (blocks == 255) {
      ASSERT_FALSE(r.exception) << r.error.message;
      EXPECT_EQ(job.host().FailedMask(), 0);
      EXPECT_EQ(mtktest::Translate(job.driver, 64 + 254)[0], 319u);
    } else {
      EXPECT_TRUE(r.exception);
      EXPECT_EQ(job.host().FailedMask(), 0x1);
      EXPECT_TRUE(mtktest::Logged(job.host(), "FS block 255 does not fit region 0 on DUT4 "));
      // The failed socket gets no block at all.
      EXPECT_EQ(mtktest::Translate(job.driver, 64)[0], 4095u);
    }
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(FtfLayout, RegionTableGuards) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> table;
    std::uint32_t served;  // bytes of the table the host serves
    std::uint32_t code;    // 0: socket reports
    std::string text;
  } cases[] = {
      // The host copies fewer bytes than the table holds.
      {"short read", kTable, 39, 552, "Image Error: region table past the image end"},
      {"back to region 0", {0, 1, 2, 3, 4, 5, 6, 7, 244, 5}, 40, 552,
       "Image Error: region table entry 9 goes back to region 0"},
      // At or past the total capacity: region 2 of two.
      {"past the last region", {0, 1, 2, 3, 4, 5, 6, 7, 8, 1000000}, 40, 0, "FS block 9 does not fit region 2 on DUT"},
      {"total capacity", {0, 1, 2, 3, 4, 5, 6, 7, 8, 488}, 40, 0, "FS block 9 does not fit region 2 on DUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job(kParts, c.table);
    job.host().SetImageServedSize(static_cast<std::uint32_t>(76 * mtktest::kBlockBytes + c.served));
    ASSERT_FALSE(job.driver.SetUp().exception);
    const auto r = job.driver.ReportBadBlocks();
    if (c.code != 0) {
      EXPECT_TRUE(mtktest::RaisedWith(r, c.code, c.text, kFile));
    } else {
      // Every socket reported; the host answers stop at the last one.
      EXPECT_TRUE(mtktest::RaisedWith(r, 553, "unexpected number or position of bad blocks see eventlog",
                                      "..\\stdnand.cpp"));
      for (int socket = 1; socket <= 4; ++socket) {
        EXPECT_TRUE(mtktest::Logged(job.host(), c.text + std::to_string(socket) + " ")) << socket;
      }
      EXPECT_EQ(job.host().FailedMask(), 0xF);
    }
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
  // One value below the total capacity fits (region 1's last good block).
  std::vector<std::uint32_t> table = kTable;
  table[9] = 487;
  Job job(kParts, table);
  ASSERT_TRUE(mtktest::Scan(job.driver));
  EXPECT_EQ(job.host().FailedMask(), 0);
  EXPECT_EQ(mtktest::Translate(job.driver, 73)[0], 321u);
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(FtfLayout, FileSystemAreaAllowance) {
  // Two regions and 10 blocks: 478 bad blocks allowed in 64 to 575; a bad
  // block at 576, right after the area, does not count.
  struct Case {
    std::uint32_t in_area;
    bool extra_after;
    bool fails;
  } cases[] = {{478, true, false}, {479, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in_area);
    Job job;
    job.driver.Opts().params = bbmtest::DeviceParams(128, 600);
    std::vector<std::uint32_t> bad;
    for (std::uint32_t b = 80; bad.size() < c.in_area; ++b) bad.push_back(b);
    if (c.extra_after) bad.push_back(576);
    ASSERT_TRUE(mtktest::Scan(job.driver, {{}, bad}));
    const std::string line = "Found too many bad blocks in FS area: " + std::to_string(c.in_area) +
                             ", on DUT3, max allowed is 478 ";
    EXPECT_EQ(mtktest::Logged(job.host(), line), c.fails);
    EXPECT_EQ(job.host().FailedMask(), c.fails ? 0x2 : 0);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(FtfLayout, ARegionWithoutAGoodBlockFailsThatSocket) {
  // Region 0 (64 to 319) wholly bad on socket 3, within the file-system
  // allowance: it has no block for its pattern. With one good block left
  // the pattern takes it and the file-system blocks go to region 1.
  for (const std::uint32_t good : {0u, 1u}) {
    SCOPED_TRACE(good);
    Job job({{0, 4, 1, 0}, {4, 4, 1, 1}, {64, 512, 0, 10}}, mtktest::Range(0, 10));
    job.driver.Opts().params = bbmtest::DeviceParams(128, 600);
    ASSERT_TRUE(mtktest::Scan(job.driver, {{}, mtktest::Range(64 + good, 320)}));
    EXPECT_EQ(mtktest::Logged(job.host(), "No good block in region 0 on DUT3 "), good == 0);
    EXPECT_EQ(job.host().FailedMask(), good == 0 ? 0x2 : 0);
    EXPECT_EQ(mtktest::Translate(job.driver, 74)[1], good == 0 ? 4095u : 64u);
    if (good == 1) {
      EXPECT_EQ(mtktest::Translate(job.driver, 64)[1], 321u);
    }
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(FtfLayout, CodeAreaMayNotReachTheFileSystemArea) {
  // Partition 2 ends at 64 = the file system's first block (at 64) or one
  // in front of it (at 65); one bad code block moves its last block up.
  for (const std::uint32_t fs : {64u, 65u}) {
    SCOPED_TRACE(fs);
    std::vector<Part> parts = {{0, 4, 1, 0}, {4, 60, 1, 1}, {fs, 256, 0, 2}};
    Job job(parts, {0, 1}, fs + 3);
    ASSERT_TRUE(mtktest::Scan(job.driver, {{}, {10}}));
    const bool fails = fs == 64;
    EXPECT_EQ(mtktest::Logged(job.host(), "Code area runs into FS area on DUT3 "), fails);
    EXPECT_EQ(job.host().FailedMask(), fails ? 0x2 : 0);
    EXPECT_EQ(mtktest::Translate(job.driver, 63)[1], fails ? 4095u : 64u);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(FtfLayout, BlocksInFrontOfTheFileSystemStayInFrontOfIt) {
  // No code partition: the blocks in front of the file system are laid out
  // by skipping all the same; a bad one takes the last of them into region
  // 0, onto its pattern block.
  Job job({{64, 256, 0, 2}}, {0, 1}, 67);
  ASSERT_TRUE(mtktest::Scan(job.driver, {{}, {10}}));
  EXPECT_TRUE(mtktest::Logged(job.host(), "Code area runs into FS area on DUT3 "));
  EXPECT_EQ(job.host().FailedMask(), 0x2);
  EXPECT_EQ(mtktest::Translate(job.driver, 63)[0], 63u);
  EXPECT_FALSE(job.driver.Destroy().exception);
}

// Settings refused in Initialize, each at the first value refused, and the
// last value accepted beside it.
struct SettingCase {
  const char* name;
  std::vector<Part> parts;
  std::uint32_t bad_max;
  std::string text;  // empty: accepted
};

TEST(FtfLayout, SettingsChecks) {
  const SettingCase cases[] = {
      // A Start past the device is the format's own refusal; equal to the
      // device passes on a partition that takes no part.
      {"start at the device", {{0, 4, 1}, {64, 256, 0, 2}, {4096, 0, 1}}, 80, ""},
      {"start past the device", {{0, 4, 1}, {64, 256, 0, 2}, {4097, 0, 1}}, 80, "Partition Address exceeds device size."},
      {"code start unused", {{0, 4, 1}, {kNone, 4, 1}, {64, 256, 0, 2}}, 80,
       "the value of 'MTK Partition 2 Start' is over range!"},
      {"code start at the previous end", {{0, 4, 1}, {4, 4, 1}, {64, 256, 0, 2}}, 80, ""},
      {"code start inside the previous", {{0, 4, 1}, {3, 4, 1}, {64, 256, 0, 2}}, 80,
       "the value of 'MTK Partition 2 Start' is over range!"},
      {"swapped code partitions", {{4, 4, 1}, {0, 4, 1}, {64, 256, 0, 2}}, 80,
       "the value of 'MTK Partition 2 Start' is over range!"},
      {"code size 1", {{0, 1, 1}, {64, 256, 0, 2}}, 80, ""},
      {"code size 0", {{0, 0, 1}, {64, 256, 0, 2}}, 80, "the value of 'MTK Partition 1 Size' is over range!"},
      {"code ends at the file system", {{0, 64, 1}, {64, 256, 0, 2}}, 80, ""},
      {"code ends past the file system", {{0, 65, 1}, {64, 256, 0, 2}}, 80,
       "the value of 'MTK Partition 1 Size' is over range!"},
      {"file system ends at the device", {{0, 4, 1}, {3840, 256, 0, 2}}, 80, ""},
      {"file system ends past the device", {{0, 4, 1}, {3840, 257, 0, 2}}, 80,
       "the value of 'MTK Partition 2 Size' is over range!"},
      {"file system past the device", {{0, 4, 1}, {4000, 512, 0, 10}}, 80,
       "the value of 'MTK Partition 2 Size' is over range!"},
      // The regions' capacity: 244 a region, none under 256 blocks.
      {"blocks at capacity", {{0, 4, 1}, {64, 512, 0, 488}}, 80, ""},
      {"blocks past capacity", {{0, 4, 1}, {64, 512, 0, 489}}, 80, "the value of 'MTK Partition 2 MFlag' is over range!"},
      {"no region, no blocks", {{0, 4, 1}, {64, 255, 0, 0}}, 80, ""},
      {"no region, one block", {{0, 4, 1}, {64, 255, 0, 1}}, 80, "the value of 'MTK Partition 2 MFlag' is over range!"},
      // The pattern blocks below the blocks programmed (4016), the table
      // inside the device.
      {"patterns up to the programmed blocks", {{0, 4, 1}, {3840, 256, 0, 175}}, 80, ""},
      {"patterns past the programmed blocks", {{0, 4, 1}, {3840, 256, 0, 176}}, 80,
       "the value of 'MTK Partition 2 MFlag' is over range!"},
      {"table in the last block", {{0, 4, 1}, {4095, 0, 0, 0}}, 0, ""},
      {"table past the device", {{0, 4, 1}, {4096, 0, 0, 0}}, 0, "the value of 'MTK Partition 2 MFlag' is over range!"},
      // Partitions behind the file system take no part.
      {"unchecked behind the file system", {{0, 4, 1}, {64, 256, 0, 2}, {10, 0, 1}, {5, 9999, 1}}, 80, ""},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.name);
    SchemeDriver driver;
    driver.Opts().scheme_id = 0x63;
    driver.Opts().params = bbmtest::DeviceParams(4096, c.bad_max);
    mtktest::SetPartitions(driver.Host(), c.parts);
    const auto r = driver.SetUp();
    if (c.text.empty()) {
      EXPECT_FALSE(r.exception) << r.error.message;
    } else {
      EXPECT_TRUE(mtktest::RaisedWith(r, 553, c.text, kFile));
      // Refused before any selection changed.
      EXPECT_TRUE(driver.Host().UpdateBatches().empty());
      EXPECT_EQ(driver.Host().PendingSelectionChanges(), 0u);
      if (c.text.rfind("the value", 0) == 0) {
        EXPECT_TRUE(mtktest::Logged(driver.Host(), c.text));
      }
    }
    EXPECT_FALSE(driver.Destroy().exception);
  }
}

TEST(FtfLayout, EveryKeyIsRequired) {
  for (const char* key : {"MTK Partition 1 Start", "MTK Partition 7 MFlag", "MTK Partition 16 CodeFlag"}) {
    SCOPED_TRACE(key);
    SchemeDriver driver;
    driver.Opts().scheme_id = 0x63;
    mtktest::SetPartitions(driver.Host(), kParts);
    driver.Host().RemoveSetting(key);
    EXPECT_TRUE(mtktest::RaisedWith(driver.SetUp(), 553, std::string("Missing parameter: ") + key, kFile));
    EXPECT_FALSE(driver.Destroy().exception);
  }
}

TEST(FtfLayout, WithoutAFileSystemPartitionTheDeviceIsCodeArea) {
  // No CodeFlag 0, or a file-system partition that is not used: no code
  // partition, so no table but the boot table, and the count 0xFFFF.
  for (const std::vector<Part>& parts :
       {std::vector<Part>{{0, 4, 1, 0}, {4, 4, 1, 1}}, std::vector<Part>{{0, 4, 1, 0}, {4, 4, 1, 1}, {kNone, 0, 0, 5}}}) {
    Job job(parts);
    for (int n = static_cast<int>(parts.size()); n < 16; ++n) {
      job.host().SetSettingValue("MTK Partition " + std::to_string(n + 1) + " CodeFlag", 1);
    }
    ASSERT_TRUE(mtktest::Run(job.driver, {{}, {2}}));
    EXPECT_EQ(job.scheme().m_FS_Start, 4096u);
    EXPECT_EQ(job.scheme().m_Codepart_num, 0u);
    EXPECT_EQ(mtktest::Translate(job.driver, 3)[1], 4u);
    const Bytes start = mtktest::At(job.driver, 0, 4, 63);
    ASSERT_EQ(start.size(), mtktest::kPageBytes);
    EXPECT_EQ(mtktest::Get32(start, 8), 0u);
    EXPECT_EQ(start[88], 0xFF);
    EXPECT_EQ(start[89], 0xFF);
    // No block table: partition 2's page 0 is the image's.
    EXPECT_EQ(mtktest::At(job.driver, 0, 4, 0), bbmtest::PatternPage(4, 0));
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(FtfLayout, CodeBlockTablePages) {
  // Partition 2 of 512 blocks (one page of entries) and partition 3 of 513,
  // both with a table.
  const std::vector<Part> parts = {{0, 4, 1, 0}, {4, 512, 1, 1}, {516, 513, 1, 1}, {1100, 256, 0, 2}};
  SchemeDriver driver;
  driver.Opts().scheme_id = 0x63;
  driver.Opts().params = bbmtest::DeviceParams(1200);
  mtktest::SetPartitions(driver.Host(), parts);
  driver.SetImage(mtktest::Image(5, {}, 0, {}));
  mtktest::PlaceTable(driver.Host(), 1103, {0, 1});
  // DUT 2 has a bad block inside partition 2.
  ASSERT_TRUE(mtktest::Run(driver, {{}, {}, {300}}));
  auto table_page = [&](int dut, std::uint32_t start, std::uint32_t size, std::uint32_t page) {
    Bytes want(mtktest::kPageBytes, 0xFF);
    for (std::uint32_t e = 512 * page; e < 512 * page + 512 && e < size; ++e) {
      const std::uint32_t logical = start + 1 + e;
      mtktest::Put32(want, 4 * (e - 512 * page), dut == 2 && logical >= 300 ? logical + 1 : logical);
    }
    mtktest::RefSpare(want, false, 0);
    return want;
  };
  for (int d : {0, 2}) {
    SCOPED_TRACE(d);
    // Page 0 holds all 512 entries, page 1 none but a new spare, page 2 is
    // the image's.
    EXPECT_EQ(mtktest::At(driver, d, 4, 0), table_page(d, 4, 512, 0));
    EXPECT_EQ(mtktest::At(driver, d, 4, 1), table_page(d, 4, 512, 1));
    EXPECT_EQ(mtktest::At(driver, d, 4, 2), Bytes(mtktest::kPageBytes, 0xFF));
    const std::uint32_t p3 = d == 2 ? 517 : 516;
    // 513 entries: page 1 holds the last one.
    EXPECT_EQ(mtktest::At(driver, d, p3, 0), table_page(d, 516, 513, 0));
    EXPECT_EQ(mtktest::At(driver, d, p3, 1), table_page(d, 516, 513, 1));
    EXPECT_EQ(mtktest::At(driver, d, p3, 2), Bytes(mtktest::kPageBytes, 0xFF));
  }
  EXPECT_FALSE(driver.Destroy().exception);
}

TEST(FtfLayout, AStopAnswerToASocketReportEndsTheScan) {
  struct Case {
    const char* name;
    std::vector<Part> parts;
    std::vector<std::uint32_t> table;
    std::uint32_t table_block;
    std::vector<std::uint32_t> bad;  // DUT 1's
    std::string line;
  } cases[] = {
      {"file-system allowance", {{0, 4, 1}, {64, 256, 0, 243}}, {}, 308, {100, 101}, "Found too many bad blocks"},
      {"code area", {{0, 4, 1}, {4, 60, 1, 1}, {64, 256, 0, 2}}, {0, 1}, 67, {10}, "Code area runs into FS area"},
      {"file-system block", kParts, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9999}, 76, {}, "FS block 9 does not fit"},
      {"region without a good block", kParts, kTable, 76, mtktest::Range(64, 320), "No good block in region 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job(c.parts, c.table, c.table_block);
    job.driver.Opts().params = bbmtest::DeviceParams(128, 600);
    ASSERT_FALSE(job.driver.SetUp().exception);
    job.driver.SetFactoryBad(1, c.bad);
    job.host().AnswerZeroAtReport(1);
    EXPECT_TRUE(mtktest::RaisedWith(job.driver.ReportBadBlocks(), 553,
                                    "unexpected number or position of bad blocks see eventlog", "..\\stdnand.cpp"));
    bool logged = false;
    for (const auto& l : job.host().EventLog()) logged = logged || l.rfind(c.line, 0) == 0;
    EXPECT_TRUE(logged);
    EXPECT_EQ(job.host().Reports().size(), 1u);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(FtfLayout, FailingAllocationsEndSetUpAndLeaveNothing) {
  // Initialize asks the host for the four maps, the four page buffers, the
  // four region counters and the region table, in that order.
  mtktest::ExpectAllocationFailures([] { return std::make_unique<Job>(); },
                                    {{1, "No enough memory for the block maps"},
                                     {4, "No enough memory for the block maps"},
                                     {5, "No enough memory for the page buffers"},
                                     {8, "No enough memory for the page buffers"},
                                     {9, "No enough memory for the region counters"},
                                     {12, "No enough memory for the region counters"},
                                     {13, "No enough memory for the region table"}},
                                    kFile);
  // A second Initialize keeps what the first allocated.
  Job job;
  ASSERT_FALSE(job.driver.SetUp().exception);
  const auto calls = job.host().AllocationCalls();
  ASSERT_FALSE(bbmtest::Call(job.driver, [&] { job.scheme().Initialize(); }).exception);
  EXPECT_EQ(job.host().AllocationCalls(), calls);
  EXPECT_FALSE(job.driver.Destroy().exception);
}

}  // namespace
