// The XSR reserved area on the GBBM v2.2 scheme: the special blocks and
// replacements of each socket, the refusals that end or fail it, and every
// control page image against the layout built in the test.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "XsrRig.h"

namespace {

using xsrref::Bytes;
using xsrtest::kAmax;
using xsrtest::kPia;
using xsrtest::kSmd;
using xsrtest::Layout;
using xsrtest::XsrRig;

constexpr std::uint32_t R = 4000;  // RBA start of the default layout
constexpr std::uint32_t kDev = 4096;

// ---------------------------------------------------------------- special blocks

using Blocks = XsrRig::Special;

TEST(XsrReservedArea, SpecialBlocksAndReplacementsPerSocket) {
  XsrRig rig(kSmd);
  // DUT 0 none; DUT 1 a bad block at R + 1; DUT 2 two locked, one unlocked
  // and one RBA block; DUT 3 the device's last block.
  rig.Start({{1, {R + 1}}, {2, {20, 30, 500, R + 10}}, {3, {kDev - 1}}});
  auto& s = rig.S();
  const Blocks want[4] = {
      {R, R + 1, R + 2, R + 3, kDev - 1, kDev - 2},
      {R, R + 2, R + 3, R + 4, kDev - 1, kDev - 2},
      {R, R + 1, R + 2, R + 3, kDev - 1, kDev - 2},
      {R, R + 1, R + 2, R + 3, kDev - 2, kDev - 3},
  };
  for (int d = 0; d < 4; ++d) rig.ExpectSpecialBlocks(d, want[d]);
  // Locked blocks from the top down in list order, the unlocked one from
  // above the UPCB blocks, the RBA block itself.
  const std::uint32_t repl[4] = {kDev - 3, kDev - 4, R + 4, R + 10};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(s.m_bad_blk_table[2][i].repl_blk, repl[i]) << i;
  EXPECT_EQ(rig.Main(3, 2), xsrref::MapMain({{500, 4}}, 4));
  EXPECT_EQ(rig.Main(4, 2), xsrref::MapMain({{20, kDev - 3 - R}, {30, kDev - 4 - R}}, 4));
  // No bad block: both maps hold the four headers and nothing else.
  EXPECT_EQ(rig.Main(3, 0), xsrref::MapMain({}, 4));
  EXPECT_EQ(rig.Main(4, 0), xsrref::MapMain({}, 4));
  // The replacement of the DUT 1 bad block R + 1 is itself; it is in no map.
  EXPECT_EQ(rig.Main(3, 1), xsrref::MapMain({}, 4));
  EXPECT_NE(rig.driver.DebugText().find(" m_first_UPCB_blk[1] = 4003 m_first_LPCB_blk[1] = 4095\n"),
            std::string::npos);
  rig.driver.Destroy();
}

// A scheme whose lists can hold `limit` entries, with the RBA of six blocks
// at the top of a 4096-block device.
struct SixBlockRba {
  XsrRig rig{kSmd, Layout{10, 4090, 6, 100}};
  explicit SixBlockRba(std::uint32_t limit) {
    rig.Start();
    auto& s = rig.S();
    s.m_blk_bad_max = limit;
    for (auto& list : s.m_bad_blk_table) {
      delete[] list;
      list = new BadBlockMgr::BadBlkTable[limit + 1]();
    }
  }
  void List(int d, const std::vector<std::uint32_t>& blocks) {
    auto& s = rig.S();
    for (std::size_t i = 0; i < blocks.size(); ++i) s.m_bad_blk_table[d][i] = {blocks[i], 0};
    s.m_bad_blk_listed[d] = static_cast<std::uint32_t>(blocks.size());
  }
  bbmtest::SchemeDriver::Result Calculate() {
    return rig.driver.Host().Call(DEV_OP_NONE, [this] { return static_cast<int>(rig.S().CalculateReplacementBlks()); });
  }
};

TEST(XsrReservedArea, SixGoodRbaBlocksFitAndAnyMoreOverflow) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> listed;
    bool overflow;
  };
  const Case cases[] = {
      {"six good blocks", {}, false},
      // The unlocked block's replacement is the second LPCB block: the ends met.
      {"one unlocked bad block", {200}, true},
      {"one locked bad block", {20}, true},
      // The downward search would run below the RBA.
      {"every RBA block listed", {4090, 4091, 4092, 4093, 4094, 4095}, true},
      // The upward search would run past the device.
      {"the top three listed", {4093, 4094, 4095}, true},
      {"a bad block at the RBA's bottom", {4090}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SixBlockRba area(8);
    area.List(0, c.listed);
    const auto r = area.Calculate();
    if (c.overflow) {
      ASSERT_TRUE(r.exception);
      EXPECT_EQ(r.error.code, 552u);
      EXPECT_STREQ(r.error.message, "RBA table overflow");
      EXPECT_STREQ(r.error.file, "..\\BBMgr_GBBM22_SMDImageFormat");
    } else {
      ASSERT_FALSE(r.exception);
      auto& s = area.rig.S();
      // Bottom to top: blank, blank, UPCB, UPCB, second LPCB, first LPCB.
      EXPECT_EQ(s.m_first_blank_blk[0], 4090u);
      EXPECT_EQ(s.m_second_blank_blk[0], 4091u);
      EXPECT_EQ(s.m_first_UPCB_blk[0], 4092u);
      EXPECT_EQ(s.m_second_UPCB_blk[0], 4093u);
      EXPECT_EQ(s.m_second_LPCB_blk[0], 4094u);
      EXPECT_EQ(s.m_first_LPCB_blk[0], 4095u);
    }
    area.rig.driver.Destroy();
  }
}

TEST(XsrReservedArea, ListBeyondTheLimitFailsThatSocketOnly) {
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "host answers stop" : "host answers go on");
    SixBlockRba area(0);
    // A list past its limit (the entry past the limit is its room).
    area.List(1, {200});
    if (stop) area.rig.driver.Host().AnswerZeroAtReport(1);
    const auto r = area.Calculate();
    ASSERT_FALSE(r.exception);
    EXPECT_EQ(r.result, stop ? 1 : 0);
    EXPECT_TRUE(area.rig.Logged("Reserved block array too small, need:1 blocks on DUT2 ")) << r.result;
    ASSERT_EQ(area.rig.driver.Host().Reports().size(), 1u);
    EXPECT_EQ(area.rig.driver.Host().Reports()[0].mask, 0x2);
    EXPECT_EQ(area.rig.driver.Host().Reports()[0].op, READ);
    EXPECT_EQ(area.rig.S().m_first_UPCB_blk[0], 4092u);
    area.rig.driver.Destroy();
  }
}

// ---------------------------------------------------------------- images

TEST(XsrControlImages, HeaderPartitionAndEpiaPagesOfEachSocket) {
  XsrRig rig(kAmax);
  rig.Start({{1, {R + 1}}, {3, {kDev - 1}}});
  auto& s = rig.S();
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d));
    EXPECT_EQ(rig.Main(0, d), xsrref::HeaderMain("ULOCKPCH", s.m_second_UPCB_blk[d]));
    EXPECT_EQ(rig.Main(5, d), xsrref::HeaderMain("ULOCKPCH", s.m_first_UPCB_blk[d]));
    EXPECT_EQ(rig.Main(2, d), xsrref::HeaderMain("LOCKPCHD", s.m_second_LPCB_blk[d]));
    EXPECT_EQ(rig.Main(1, d), xsrref::PartitionMain({{1, 2, 10, 3990}}));
    EXPECT_EQ(rig.Main(6, d), xsrref::EpiaMain(0x12345678, 0x20000, "first text", "second"));
    // Every image of a 2048-word page: the mark in spare bytes 0 to 7.
    for (std::uint32_t i = 0; i < 7; ++i) {
      const Bytes image = rig.Image(i, d);
      EXPECT_EQ(Bytes(image.begin() + 2048, image.end()),
                []() {
                  Bytes b(64, 0xFF);
                  b[5] = 0xFE;
                  return b;
                }())
          << "image " << i;
    }
  }
  EXPECT_EQ(rig.Main(0, 1), xsrref::HeaderMain("ULOCKPCH", R + 4));
  EXPECT_EQ(rig.Main(2, 3), xsrref::HeaderMain("LOCKPCHD", kDev - 3));
  rig.driver.Destroy();
}

TEST(XsrControlImages, ThirtyOnePartitionsEndAtOffset512) {
  XsrRig rig(kSmd);
  rig.Set("NumOfPartEntry", 31);
  std::vector<xsrref::Partition> parts;
  for (std::uint32_t n = 1; n <= 31; ++n) {
    rig.Partition(n, 0x100 + n, 0x200 + n, 10 * n, 0x10000 + n);
    parts.push_back({0x100 + n, 0x200 + n, 10 * n, 0x10000 + n});
  }
  rig.Start();
  const Bytes main = rig.Main(1, 0);
  EXPECT_EQ(main, xsrref::PartitionMain(parts));
  // The last entry's length ends at 511.
  EXPECT_EQ(main[508], 0x1F);
  EXPECT_EQ(main[510], 0x01);
  EXPECT_EQ(main[512], 0xFF);
  rig.driver.Destroy();
}

TEST(XsrControlImages, TheHundredAndTwentyEighthEntryOpensTheSecondSector) {
  XsrRig rig(kSmd, Layout{10, 3900, 196, 100});
  std::vector<std::uint32_t> bad;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
  for (std::uint32_t i = 0; i < 128; ++i) {
    bad.push_back(200 + i);
    entries.push_back({200 + i, 4 + i});  // from the fifth RBA block up
  }
  rig.Start({{0, bad}});
  const Bytes ubmp = rig.Main(3, 0);
  EXPECT_EQ(ubmp, xsrref::MapMain(entries, 4));
  // Entry 127 sits behind the second sector's header.
  EXPECT_EQ(ubmp[512 + 4], (200 + 127) & 0xFF);
  EXPECT_EQ(ubmp[512 + 6], 4 + 127);
  EXPECT_EQ(ubmp[508], (200 + 126) & 0xFF);
  rig.driver.Destroy();
}

TEST(XsrControlImages, EpiaTextFields) {
  struct Case {
    const char* name;
    const char* text1;  // null: the setting is absent
    const char* text2;
  };
  const std::string a256(256, 'A');
  const std::string b256(256, 'B');
  const Case cases[] = {
      {"short texts", "hello", "x"},
      {"first absent", nullptr, "second"},
      {"second absent", "hello", nullptr},
      {"both absent", nullptr, nullptr},
      {"256 characters each", a256.c_str(), b256.c_str()},
      {"digits only", "12345678", "0x10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XsrRig rig(kSmd);
    rig.Remove("EPIAInf1");
    rig.Remove("EPIAInf2");
    if (c.text1) rig.driver.Host().SetSetting("EPIAInf1", c.text1);
    if (c.text2) rig.driver.Host().SetSetting("EPIAInf2", c.text2);
    rig.Start();
    const Bytes main = rig.Main(6, 2);
    EXPECT_EQ(main, xsrref::EpiaMain(0x12345678, 0x20000, c.text1 ? c.text1 : "", c.text2 ? c.text2 : ""));
    // The last eight bytes of the EPIA area are not on the page and stay 0xFF.
    for (int i = 504; i < 512; ++i) EXPECT_EQ(rig.S().m_EPIAInfo[i], 0xFF) << i;
    rig.driver.Destroy();
  }
  // "hello" without a second text: bytes 13 to 511 are all zero.
  XsrRig rig(kSmd);
  rig.Remove("EPIAInf2");
  rig.driver.Host().SetSetting("EPIAInf1", "hello");
  rig.Start();
  const Bytes main = rig.Main(6, 0);
  EXPECT_EQ(std::string(main.begin() + 8, main.begin() + 13), "hello");
  for (int i = 13; i < 512; ++i) ASSERT_EQ(main[i], 0x00) << i;
  rig.driver.Destroy();
}

// ---------------------------------------------------------------- spare values

struct GeometryCase {
  const char* name;
  std::uint32_t page_words, spare_words;
  std::uint8_t bus;
  std::uint32_t blocks;  // of a device with the RBA [blocks - 32, blocks)
};
const GeometryCase kGeometries[] = {
    {"2048 words, 8-bit", 2048, 64, 8, 1024},
    {"1024 words, 16-bit", 1024, 32, 16, 1024},
    {"512 words, 8-bit", 512, 16, 8, 1024},
    {"512 words, 16-bit", 512, 16, 16, 1024},
};
Layout SmallLayout(std::uint32_t blocks) { return Layout{4, blocks - 32, 32, 40}; }

TEST(XsrSpareValues, EveryImageOfEveryGeometry) {
  for (const auto& g : kGeometries) {
    SCOPED_TRACE(g.name);
    XsrRig rig(kSmd, SmallLayout(g.blocks), xsrtest::Geometry(g.blocks, g.page_words, g.spare_words, g.bus));
    rig.driver.Host().SetImageByteSwapped(true);  // the images as laid out, unswapped
    rig.Start();
    const std::uint32_t main_bytes = g.page_words * (g.bus / 8u);
    const std::uint32_t rba = g.blocks - 32;
    for (std::uint32_t i = 0; i < 7; ++i) {
      SCOPED_TRACE("image " + std::to_string(i));
      const Bytes image = rig.Image(i, 0);
      Bytes spare(image.begin() + main_bytes, image.end());
      Bytes want(spare.size(), 0xFF);
      if (g.page_words >= 1024) {
        want[5] = 0xFE;
      } else if (g.bus == 16) {
        want = xsrref::WideSpare(spare.size());
      } else {
        want = xsrref::NarrowSpare(i, xsrref::SectorOf(image, 0), rba, g.blocks, 64, spare.size());
      }
      EXPECT_EQ(spare, want);
    }
    rig.driver.Destroy();
  }
}

TEST(XsrSpareValues, WritersRefuseAnIndexPastTheirImages) {
  struct Case {
    std::uint32_t scheme;
    std::uint32_t page_words;
    std::uint8_t bus;
    std::uint32_t first_refused;
  };
  // The large-page writer takes the scheme's indices; the small-page ones
  // take the seven.
  const Case cases[] = {{kSmd, 2048, 8, 7}, {kPia, 2048, 8, 5}, {kSmd, 512, 8, 7}, {kPia, 512, 8, 7},
                        {kSmd, 512, 16, 7}, {kPia, 1024, 16, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.scheme) + " " + std::to_string(c.page_words) + "/" + std::to_string(c.bus));
    XsrRig rig(c.scheme, SmallLayout(1024), xsrtest::Geometry(1024, c.page_words, c.page_words / 32, c.bus));
    rig.Start();
    std::vector<std::uint8_t> page(rig.PageBytes(), 0xFF);
    auto write = [&](std::uint32_t index) {
      return rig.driver.Host().Call(DEV_OP_NONE, [&] {
        bbm::xsr::XsrControlArea::WriteSpare(rig.S().m_area, page.data(), index);
        return 0;
      });
    };
    EXPECT_FALSE(write(c.first_refused - 1).exception);
    const auto r = write(c.first_refused);
    ASSERT_TRUE(r.exception);
    EXPECT_EQ(r.error.code, 552u);
    EXPECT_STREQ(r.error.message, "Not a special block.");
    EXPECT_NE(rig.driver.DebugText().find("special_block = " + std::to_string(c.first_refused) + "\n"),
              std::string::npos);
    rig.driver.Destroy();
  }
}

TEST(XsrSpareValues, PageSizesWithoutSpareValues) {
  struct Case {
    std::uint32_t page_words;
    std::uint8_t bus;
    const char* text;
    bool trace;
    bool writer_refuses;  // 1024 and 2048 words have spare values on any bus
  };
  const Case cases[] = {{256, 8, "Under development.", false, true},
                        {1024, 8, "Not defined spare area.", true, false},
                        {2048, 16, "Not defined spare area.", true, false},
                        {4096, 8, "Not defined spare area.", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.page_words) + "/" + std::to_string(c.bus));
    XsrRig rig(kSmd, SmallLayout(1024), xsrtest::Geometry(1024, c.page_words, c.page_words / 32, c.bus));
    // Initialize refuses the geometry before anything else.
    const auto setup = rig.driver.SetUp();
    ASSERT_TRUE(setup.exception);
    EXPECT_EQ(setup.error.code, 552u);
    EXPECT_STREQ(setup.error.message, c.text);
    EXPECT_TRUE(rig.driver.Host().UpdateBatches().empty());
    // The spare writer itself refuses the sizes it has no values for.
    std::vector<std::uint8_t> page(static_cast<std::size_t>(c.page_words + c.page_words / 32) * (c.bus / 8u), 0xFF);
    const auto r = rig.driver.Host().Call(DEV_OP_NONE, [&] {
      bbm::xsr::XsrControlArea::WriteSpare(rig.S().m_area, page.data(), 0);
      return 0;
    });
    EXPECT_EQ(r.exception, c.writer_refuses);
    if (c.writer_refuses) {
      EXPECT_EQ(r.error.code, 552u);
      EXPECT_STREQ(r.error.message, c.text);
    }
    const std::string trace = "m_page_size = " + std::to_string(c.page_words) + "\n";
    EXPECT_EQ(rig.driver.DebugText().find(trace) != std::string::npos, c.trace);
    rig.driver.Destroy();
  }
}

TEST(XsrSpareValues, SixteenBitImagesAreSwappedUnlessTheImageComesSwapped) {
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped ? "SysInfoGet(8) 1" : "SysInfoGet(8) 0");
    XsrRig rig(kSmd, SmallLayout(1024), xsrtest::Geometry(1024, 1024, 32, 16));
    rig.driver.Host().SetImageByteSwapped(swapped);
    rig.Start();
    Bytes header = xsrref::HeaderMain("ULOCKPCH", rig.S().m_second_UPCB_blk[0]);
    Bytes spare(64, 0xFF);
    spare[5] = 0xFE;
    header.insert(header.end(), spare.begin(), spare.end());
    if (!swapped) {
      for (std::size_t i = 0; i < header.size(); i += 2) std::swap(header[i], header[i + 1]);
    }
    EXPECT_EQ(rig.Image(0, 0), header);
    EXPECT_EQ(rig.Image(0, 0)[0], swapped ? 'U' : 'L');
    rig.driver.Destroy();
  }
}

}  // namespace
