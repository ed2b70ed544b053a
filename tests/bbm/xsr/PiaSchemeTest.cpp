// The GBBM v2.2 scheme for PIA files (0x4D) on the scheme driver: its
// partition list, the byte units of the partition page, its one-sector
// maps and their socket limit, the LPCB header naming its own block, and
// the read-back of the control blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "XsrRig.h"
#include "frame/LM_Phapi.h"

namespace {

using xsrref::Bytes;
using xsrtest::kPia;
using xsrtest::Layout;
using xsrtest::XsrRig;

constexpr const char* kFile = "..\\BBMgr_GBBM2_PIA_RFS121";

TEST(PiaPartitions, ListEndsAtTheFirstMissingKey) {
  struct Case {
    const char* name;
    std::vector<std::array<std::uint32_t, 4>> parts;  // partitions 1, 2, ... (ID, attribute, start, length)
    const char* missing;                               // one more key, of the next partition
    std::vector<std::string> lines;
    std::vector<xsrref::Partition> page;
    std::string trace;
  };
  std::vector<std::array<std::uint32_t, 4>> all;
  std::vector<xsrref::Partition> all_page;
  for (std::uint32_t n = 1; n <= 31; ++n) {
    all.push_back({n, 0x10 + n, 100 * n, 7});
    all_page.push_back({n, 0x10 + n, 100 * n, 7});
  }
  const Case cases[] = {
      {"three and a gap",
       {{1, 2, 0, 100}, {3, 4, 100, 200}, {5, 6, 300, 50}},
       nullptr,
       {"Partition info number is 3 ", "Last partition info = 3, ID =    5, Attribute =    6, Start =  12C, m_Length =   32, "},
       {{1, 2, 0, 100}, {3, 4, 100, 200}, {5, 6, 300, 50}},
       "m_partition_num = 3\n"},
      {"starts 0, 0 and 300",
       {{1, 2, 0, 100}, {3, 4, 0, 200}, {5, 6, 300, 50}},
       nullptr,
       {"Partition info number is 3 ", "Last partition info = 3, ID =    5, Attribute =    6, Start =  12C, m_Length =   32, "},
       {{1, 2, 0, 100}, {3, 4, 0, 200}},
       "m_partition_num = 2\n"},
      // Every start nonzero: one more than read, held to the 31 read.
      {"all 31", all, nullptr, {}, all_page, "m_partition_num = 31\n"},
      {"partition 2 without its attribute", {{1, 2, 0, 100}}, "Partition 2 ID",
       {"Partition info number is 1 ", "Last partition info = 1, ID =    1, Attribute =    2, Start =    0, m_Length =   64, "},
       {{1, 2, 0, 100}},
       "m_partition_num = 1\n"},
      {"no partition 1 ID", {}, nullptr, {"Partition info number is 0 "}, {}, "m_partition_num = 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XsrRig rig(kPia);
    for (std::uint32_t n = 1; n <= 3; ++n) rig.RemovePartition(n);
    for (std::size_t i = 0; i < c.parts.size(); ++i) {
      const auto& p = c.parts[i];
      rig.Partition(static_cast<std::uint32_t>(i + 1), p[0], p[1], p[2], p[3]);
    }
    if (c.missing) rig.Set(c.missing, 9);  // a lone key of the next partition
    rig.Start();
    const auto& log = rig.driver.Host().EventLog();
    std::vector<std::string> got;
    for (const auto& line : log) {
      if (line.rfind("Partition info", 0) == 0 || line.rfind("Last partition", 0) == 0) got.push_back(line);
    }
    EXPECT_EQ(got, c.lines);
    EXPECT_NE(rig.driver.DebugText().find(c.trace), std::string::npos);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(rig.Main(1, d), xsrref::PartitionMain(c.page)) << d;
    rig.driver.Destroy();
  }
}

TEST(PiaPartitions, LongLastPartitionLineIsSplitAtCommas) {
  XsrRig rig(kPia);
  rig.RemovePartition(2);
  rig.RemovePartition(3);
  rig.Partition(1, 0xFFFFFFFFu, 0xABCDEF01u, 0x12345678u, 0x87654321u);
  rig.Start();
  // The host records a line past 85 characters as a violation; the driver
  // fails the test on any.
  const auto& log = rig.driver.Host().EventLog();
  std::string joined;
  for (const auto& line : log) {
    EXPECT_LE(line.size(), 85u) << line;
    if (line.rfind("Last partition", 0) == 0 || (!joined.empty() && joined.back() == ',')) joined += line;
  }
  EXPECT_EQ(joined.rfind("Last partition info = 1, ID = FFFFFFFF, Attribute = ABCDEF01, Start = 12345678, m_Length = 87654321, ",
                         0),
            0u)
      << joined;
  rig.driver.Destroy();
}

TEST(PiaPartitions, StartsAndLengthsInBytes) {
  XsrRig rig(kPia);
  rig.Set("Partition Table Format start size", 1);
  // 64 pages of 2048 bytes: 131072 bytes a block.
  rig.Partition(2, 3, 4, 262144, 131072 + 65536);
  rig.Partition(3, 5, 6, 131071, 0);
  rig.Start();
  EXPECT_EQ(rig.Main(1, 0), xsrref::PartitionMain({{1, 2, 0, 0}, {3, 4, 2, 1}, {5, 6, 0, 0}}));
  rig.driver.Destroy();
}

TEST(PiaPartitions, MissingUnitEndsTheScan) {
  // The PIA-file scheme and the two GBBM2 schemes with a partition list.
  const std::pair<std::uint32_t, const char*> schemes[] = {
      {kPia, kFile}, {xsrtest::kGbbm2Xsr, "..\\BBMgr_Samsung_GBBM2_XSR"}, {xsrtest::kAdi, "..\\BBMgr_ADI_XSR"}};
  for (const auto& [scheme, file] : schemes) {
    for (bool any_partition : {true, false}) {
      SCOPED_TRACE(std::string(file) + (any_partition ? ", three partitions" : ", no partition"));
      XsrRig rig(scheme, Layout{4, 216, 40, 30}, xsrtest::Geometry(256, 512, 16, 8, 32));
      rig.Remove("Partition Table Format start size");
      if (!any_partition) rig.RemovePartition(1);
      ASSERT_FALSE(rig.driver.SetUp().exception);
      const auto r = rig.driver.ReportBadBlocks();
      ASSERT_TRUE(r.exception);
      EXPECT_EQ(r.error.code, 553u);
      EXPECT_STREQ(r.error.message, "Missing parameter: Partition Table Format start size");
      EXPECT_STREQ(r.error.file, file);
      rig.driver.Destroy();
    }
  }
}

TEST(PiaImages, FiveImagesOneSectorMapsAndTheLpcbNamingItself) {
  XsrRig rig(kPia);
  rig.Start({{1, {20, 500}}, {3, {4095}}});
  auto& s = rig.S();
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d));
    EXPECT_EQ(rig.Main(0, d), xsrref::HeaderMain("ULOCKPCH", s.m_second_UPCB_blk[d]));
    EXPECT_EQ(rig.Main(2, d), xsrref::HeaderMain("LOCKPCHD", s.m_first_LPCB_blk[d]));
    // The mark and the 4-byte code of the image's first sector, then 0xFF.
    for (std::uint32_t i = 0; i < 5; ++i) {
      const Bytes image = rig.Image(i, d);
      Bytes chunk = xsrref::PiaChunk(xsrref::SectorOf(image, 0));
      chunk.resize(64, 0xFF);
      EXPECT_EQ(Bytes(image.begin() + 2048, image.end()), chunk) << "image " << i;
    }
    EXPECT_EQ(s.m_pcb_page[5][d], nullptr);
    EXPECT_EQ(s.m_pcb_page[6][d], nullptr);
  }
  EXPECT_EQ(rig.Main(2, 3), xsrref::HeaderMain("LOCKPCHD", 4094));
  EXPECT_EQ(rig.Main(3, 1), xsrref::MapMain({{500, 4}}, 1));
  EXPECT_EQ(rig.Main(4, 1), xsrref::MapMain({{20, 93}}, 1));
  EXPECT_NE(rig.driver.DebugText().find("BBMgr_GBBM2_PIA_RFS121::ctor\n"), std::string::npos);
  rig.driver.Destroy();
  EXPECT_NE(rig.driver.DebugText().find("BBMgr_GBBM2_PIA_RFS121: dtor\nBadBlockMgr: dtor\n"), std::string::npos);
}

TEST(PiaImages, HundredTwentySevenListedPassAndOneMoreFails) {
  for (std::uint32_t listed : {127u, 128u}) {
    SCOPED_TRACE(std::to_string(listed) + " listed");
    XsrRig rig(kPia, Layout{10, 3900, 196, 100});
    std::vector<std::uint32_t> bad;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
    for (std::uint32_t i = 0; i < listed; ++i) {
      bad.push_back(200 + i);
      entries.push_back({200 + i, 4 + i});
    }
    rig.Start({{0, bad}});
    const bool fails = listed > 127;
    EXPECT_EQ(rig.Logged("Map table is too small for 128 blocks on DUT1 "), fails);
    EXPECT_EQ(rig.driver.Host().FailedMask(), fails ? 0x1 : 0x0);
    EXPECT_EQ(rig.Main(3, 0), fails ? xsrref::FfBytes(2048) : xsrref::MapMain(entries, 1));
    rig.driver.Destroy();
  }
}

TEST(PiaReadBack, ControlBlocksAreVerifiedAndRead) {
  XsrRig rig(kPia, Layout{}, bbmtest::DeviceParams(4096));
  rig.driver.Opts().blocks_per_range = 64;
  rig.Start({{2, {4001}}});
  auto& s = rig.S();
  EXPECT_EQ(s.NumBlocksProgGet(), 3996u);
  EXPECT_EQ(s.NumBlocksReadGet(), 3996u);
  ASSERT_FALSE(rig.driver.Program().exception);
  ASSERT_FALSE(rig.driver.Verify().exception);
  for (int d = 0; d < 4; ++d) {
    // Verify compares every control page the program wrote.
    for (std::uint32_t k = 0; k < 6; ++k) {
      std::uint32_t phys[4] = {};
      s.BlockNumTranslate(3990 + k, phys);
      for (std::uint32_t p = 0; p < 64; ++p) {
        const auto w = rig.driver.Expected(d).find({phys[d], p});
        const auto v = rig.driver.Verified(d).find({phys[d], p});
        ASSERT_NE(w, rig.driver.Expected(d).end());
        ASSERT_NE(v, rig.driver.Verified(d).end());
        EXPECT_EQ(v->second, w->second);
      }
    }
  }
  ASSERT_FALSE(rig.driver.Read().exception);
  std::size_t control_pages = 0;
  for (const auto& r : rig.driver.ReadPlacements()) {
    if (r.block < 3990) continue;
    ++control_pages;
    EXPECT_EQ(r.offset, (r.block * 64ull + r.page) * 2112);
    EXPECT_EQ(r.words, 2112u);
  }
  EXPECT_EQ(control_pages, 6u * 64);
  EXPECT_EQ(rig.driver.ReadPlacements().back().physical[2], 4094u);
  rig.driver.Destroy();
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
  EXPECT_EQ(rig.driver.Host().LiveAllocations(), 0u);
}

}  // namespace
