// What single schemes of the GBBM2 family do their own way, on the scheme
// driver: where 0x1C takes the LPCB block's image data from and reads it
// back to, its refusal of a read outside the host's buffer and of a short
// copy; the partition lists and units of 0x106 and 0xAC; and whole
// programs with verify on every class.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "XsrRig.h"
#include "bbm/xsr/BBMgr_ADI_XSR.h"

namespace {

using xsrref::Bytes;
using xsrtest::kAdi;
using xsrtest::kGbbm2;
using xsrtest::kGbbm2Xsr;
using xsrtest::kUpcb;
using xsrtest::Layout;
using xsrtest::XsrRig;

// A device of 64 blocks of 64 pages of 2048 + 64 bytes: UBA 2, RBA 40 to
// 63, unlocked area from 10; N = 38.
constexpr std::uint32_t kBlocks = 64;
constexpr std::uint32_t kN = 38;
constexpr std::uint32_t kPage = 2112;
const Layout kLayout{2, 40, 24, 10};

// 0x1C with the LPCB location, the whole device as a pattern image.
struct UpcbRig {
  XsrRig rig{kUpcb, kLayout, xsrtest::Geometry(kBlocks, 2048, 64, 8)};
  explicit UpcbRig(std::uint32_t location, std::uint32_t blocks_per_range = 64) {
    rig.Set("LPCB location in image file", location);
    rig.driver.Opts().blocks_per_range = blocks_per_range;
    rig.driver.SetImage(bbmtest::PatternImage(kBlocks));
  }
  // The LPCB header page over image block `from`, page 0, on DUT d.
  Bytes LpcbPage(std::uint32_t from, int d) {
    Bytes b = bbmtest::PatternPage(from, 0);
    const Bytes h = rig.Image(2, d);
    for (int s : {0, 1}) std::copy(h.begin(), h.begin() + 512, b.begin() + 512 * s);
    std::copy(h.begin() + 2048, h.begin() + 2064, b.begin() + 2048);
    std::copy(h.begin() + 2048, h.begin() + 2064, b.begin() + 2064);
    return b;
  }
};

TEST(Gbbm2UpcbLocation, ProgramTakesTheLpcbDataFromTheLocation) {
  struct Case {
    std::uint32_t location;
    std::uint32_t blocks_per_range;  // 64: the host's buffer holds the last block
    std::uint32_t from;
    const char* line;
  };
  const Case cases[] = {
      {0, 4, kN + 2, "m_LPCB_Location=0, Next block after UPCB#2"},
      {1, 64, kBlocks - 1, "m_LPCB_Location=1, Last block of device image"},
      {1, 4, kBlocks - 1, "m_LPCB_Location=1, Last block of device image"},
      {2, 4, kBlocks - 1, "m_LPCB_Location=2, Last block of device image (DLL handle)"},
      {5, 4, kN + 2, "Error: m_LPCB_Location = 5 is larger than 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("location " + std::to_string(c.location) + ", " + std::to_string(c.blocks_per_range) +
                 " blocks a range");
    UpcbRig u(c.location, c.blocks_per_range);
    u.rig.Start({{2, {kBlocks - 1}}});
    EXPECT_TRUE(u.rig.Logged(c.line));
    ASSERT_FALSE(u.rig.driver.Program().exception);
    for (int d = 0; d < 4; ++d) {
      const std::uint32_t lpcb = d == 2 ? kBlocks - 2 : kBlocks - 1;
      const auto& dev = u.rig.driver.Expected(d);
      const auto it = dev.find({lpcb, 0});
      ASSERT_NE(it, dev.end()) << d;
      EXPECT_EQ(it->second, u.LpcbPage(c.from, d)) << d;
      // Its later pages are 0xFF; the image blocks are in place.
      EXPECT_EQ(dev.at({lpcb, 2}), xsrref::FfBytes(kPage)) << d;
      EXPECT_EQ(dev.at({5, 3}), bbmtest::PatternPage(3, 3)) << d;
    }
    u.rig.driver.Destroy();
  }
}

TEST(Gbbm2UpcbLocation, ReadStoresTheLpcbBlockWhereItsDataCameFrom) {
  for (std::uint32_t location : {0u, 1u, 2u}) {
    SCOPED_TRACE("location " + std::to_string(location));
    UpcbRig u(location);
    u.rig.Start();
    ASSERT_FALSE(u.rig.driver.Read().exception);
    const std::uint32_t to = location == 1 ? kBlocks - 1 : kN + 2;
    std::size_t lpcb_pages = 0;
    for (const auto& r : u.rig.driver.ReadPlacements()) {
      if (r.block < kN) {
        EXPECT_EQ(r.offset, (r.block * 64ull + r.page) * kPage);
        continue;
      }
      EXPECT_EQ(r.words, 2112u);
      if (r.block != kN + 2) {
        EXPECT_EQ(r.offset, (r.block * 64ull + r.page) * kPage);
        continue;
      }
      ++lpcb_pages;
      EXPECT_EQ(r.offset, (to * 64ull + r.page) * kPage) << r.page;
    }
    // The control blocks are read back.
    EXPECT_EQ(lpcb_pages, 64u);
    u.rig.driver.Destroy();
  }
}

TEST(Gbbm2UpcbLocation, ImageDataThatCannotBeHadEndsTheOperation) {
  struct Case {
    const char* name;
    bool read;
    std::uint32_t served;  // bytes of the image the host serves
  };
  const std::uint32_t last = (kBlocks - 1) * 64 * kPage;
  const Case cases[] = {
      // A read goes into the host's buffer, which does not hold the last block.
      {"read outside the buffer", true, kBlocks * 64 * kPage},
      // A copy from an image that ends inside the page.
      {"image ends inside the page", false, last + 100},
      {"image ends before the page", false, last},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpcbRig u(1, 4);
    u.rig.driver.Host().SetImageServedSize(c.served);
    u.rig.Start();
    const auto r = c.read ? u.rig.driver.Read() : u.rig.driver.Program();
    ASSERT_TRUE(r.exception);
    EXPECT_EQ(r.error.code, 40u);
    EXPECT_STREQ(r.error.message, "");
    EXPECT_STREQ(r.error.file, "..\\BBMgr_GBBM2_UPCB");
    u.rig.driver.Destroy();
  }
}

// ---------------------------------------------------------------- partitions

TEST(Gbbm2Partitions, ListsOfTheTwoPartitionSchemes) {
  struct Case {
    const char* name;
    std::vector<std::array<std::uint32_t, 4>> parts;  // partitions 1, 2, ... (ID, attribute, start, length)
    std::vector<std::string> lines;
    std::vector<xsrref::Partition> xsr_page;  // 0x106: 1 plus the nonzero starts, held to those read
    std::vector<xsrref::Partition> adi_page;  // 0xAC: every partition read
  };
  std::vector<std::array<std::uint32_t, 4>> all;
  std::vector<xsrref::Partition> all_page;
  for (std::uint32_t n = 1; n <= 31; ++n) {
    all.push_back({n, 0x10 + n, 100 * n, 7});
    all_page.push_back({n, 0x10 + n, 100 * n, 7});
  }
  const std::vector<xsrref::Partition> three = {{1, 2, 0, 100}, {3, 4, 100, 200}, {5, 6, 300, 50}};
  const Case cases[] = {
      {"three and a gap",
       {{1, 2, 0, 100}, {3, 4, 100, 200}, {5, 6, 300, 50}},
       {"Partition info number is 3 ", "Last partition info = 3, ID =    5, Attribute =    6, Start =  12C, m_Length =   32, "},
       three,
       three},
      {"starts 0, 0 and 300",
       {{1, 2, 0, 100}, {3, 4, 0, 200}, {5, 6, 300, 50}},
       {"Partition info number is 3 ", "Last partition info = 3, ID =    5, Attribute =    6, Start =  12C, m_Length =   32, "},
       {{1, 2, 0, 100}, {3, 4, 0, 200}},
       {{1, 2, 0, 100}, {3, 4, 0, 200}, {5, 6, 300, 50}}},
      {"all 31", all, {}, all_page, all_page},
      {"no partition 1", {}, {"Partition info number is 0 "}, {}, {}},
  };
  for (std::uint32_t scheme : {kGbbm2Xsr, kAdi}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(scheme == kAdi ? "0xAC, " : "0x106, ") + c.name);
      XsrRig rig(scheme, Layout{4, 216, 40, 30}, xsrtest::Geometry(256, 1024, 32, 16));
      rig.driver.Host().SetImageByteSwapped(true);
      for (std::uint32_t n = 1; n <= 3; ++n) rig.RemovePartition(n);
      for (std::size_t i = 0; i < c.parts.size(); ++i) {
        const auto& p = c.parts[i];
        rig.Partition(static_cast<std::uint32_t>(i + 1), p[0], p[1], p[2], p[3]);
      }
      rig.Start();
      std::vector<std::string> got;
      for (const auto& line : rig.driver.Host().EventLog()) {
        if (line.rfind("Partition info", 0) == 0 || line.rfind("Last partition", 0) == 0) got.push_back(line);
      }
      EXPECT_EQ(got, c.lines);
      const Bytes want = scheme == kAdi ? xsrref::PartitionPage(c.adi_page, "XSRPARTI", 0x00010000, 0xFF)
                                        : xsrref::PartitionPage(c.xsr_page, "PARTI\0\0\0", 0x00011000, 0x00);
      for (int d = 0; d < 4; ++d) EXPECT_EQ(rig.Main(1, d), want) << d;
      // Only 0x106 traces each partition read.
      const std::string trace =
          "m_Partition = 0, m_dwDevicePartitionID =    1, m_dwDevicePartitionAttribute = ";
      EXPECT_EQ(rig.driver.DebugText().find(trace) != std::string::npos, scheme == kGbbm2Xsr && !c.parts.empty());
      rig.driver.Destroy();
    }
  }
}

TEST(Gbbm2Partitions, StartsAndLengthsInBytes) {
  for (std::uint32_t scheme : {kGbbm2Xsr, kAdi}) {
    SCOPED_TRACE(scheme == kAdi ? "0xAC" : "0x106");
    // 64 pages of 1024 words of a 16-bit bus: 131072 bytes a block.
    XsrRig rig(scheme, Layout{4, 216, 40, 30}, xsrtest::Geometry(256, 1024, 32, 16));
    rig.driver.Host().SetImageByteSwapped(true);
    rig.Set("Partition Table Format start size", 1);
    for (std::uint32_t n = 1; n <= 3; ++n) rig.RemovePartition(n);
    rig.Partition(1, 1, 2, 0, 131071);
    rig.Partition(2, 3, 4, 1048576, 1048575);
    rig.Start();
    const std::vector<xsrref::Partition> want = {{1, 2, 0, 0}, {3, 4, 8, 7}};
    const Bytes page = scheme == kAdi ? xsrref::PartitionPage(want, "XSRPARTI", 0x00010000, 0xFF)
                                      : xsrref::PartitionPage(want, "PARTI\0\0\0", 0x00011000, 0x00);
    EXPECT_EQ(rig.Main(1, 0), page);
    rig.driver.Destroy();
  }
}

// ---------------------------------------------------------------- whole programs

TEST(Gbbm2Program, EveryClassProgramsAndVerifiesItsBlocks) {
  struct Case {
    std::uint32_t scheme;
    BadBlockMgr::BB_SCHEME_PARAMS params;
    bool control_verified;  // the control blocks are read back
  };
  const Case cases[] = {
      {kGbbm2, xsrtest::Geometry(kBlocks, 512, 16, 8, 32), false},
      {kUpcb, xsrtest::Geometry(kBlocks, 2048, 64, 8), true},
      {kGbbm2Xsr, xsrtest::Geometry(kBlocks, 1024, 32, 16), false},
      {kAdi, xsrtest::Geometry(kBlocks, 2048, 64, 8), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.scheme));
    XsrRig rig(c.scheme, kLayout, c.params);
    rig.driver.Opts().blocks_per_range = 8;
    rig.driver.SetImage(bbmtest::PatternImage(8, c.params.blk_pages, XsrRig::PageBytesOf(c.params)));
    rig.Start({{1, {3, 20, 45}}, {3, {kBlocks - 1}}});
    ASSERT_FALSE(rig.driver.Program().exception);
    ASSERT_FALSE(rig.driver.Verify().exception);
    auto& s = rig.G();
    const std::uint32_t n = s.m_usUBABlkAmount;
    const std::uint32_t control = s.NumBlocksProgGet() - n;
    for (int d = 0; d < 4; ++d) {
      SCOPED_TRACE("DUT " + std::to_string(d));
      const auto& programmed = rig.driver.Expected(d);
      const auto& verified = rig.driver.Verified(d);
      // The image's blocks in place or at their replacements.
      for (std::uint32_t l = 0; l < 8 && l < n; ++l) {
        std::uint32_t phys[4] = {};
        s.BlockNumTranslate(l, phys);
        const auto it = programmed.find({phys[d], 1});
        if (c.scheme == kAdi && l >= 2 && l < 8) {
          EXPECT_EQ(it, programmed.end()) << l;  // past the boot code
          continue;
        }
        ASSERT_NE(it, programmed.end()) << l;
        EXPECT_EQ(it->second, bbmtest::PatternPage(l, 1, XsrRig::PageBytesOf(c.params))) << l;
        EXPECT_EQ(verified.at({phys[d], 1}), it->second) << l;
      }
      // Every page of every control block is programmed, and verified when
      // the scheme reads them back.
      for (std::uint32_t k = 0; k < control; ++k) {
        std::uint32_t phys[4] = {};
        s.BlockNumTranslate(n + k, phys);
        for (std::uint32_t p = 0; p < c.params.blk_pages; ++p) {
          ASSERT_NE(programmed.find({phys[d], p}), programmed.end()) << k << " " << p;
          EXPECT_EQ(verified.count({phys[d], p}) != 0, c.control_verified) << k << " " << p;
        }
      }
    }
    rig.driver.Destroy();
  }
}

// ---------------------------------------------------------------- codec members

TEST(Gbbm2AdiMembers, CodeAndByteGroupSwapForwardToTheCodecs) {
  for (std::uint8_t bus : {8, 16}) {
    SCOPED_TRACE(std::to_string(bus) + "-bit bus");
    XsrRig rig(kAdi, Layout{4, 216, 40, 30},
               bus == 8 ? xsrtest::Geometry(256, 2048, 64, 8) : xsrtest::Geometry(256, 1024, 32, 16));
    rig.Start();
    auto* s = static_cast<BBMgr_ADI_XSR*>(rig.driver.Scheme());
    Bytes sector(512, 0x00);
    sector[0] = 'a';
    sector[1] = 'b';
    sector[2] = 'c';
    std::uint8_t code[3] = {};
    s->GetECC(sector.data(), code);
    const auto want = ecc_ref::XsrGetECC(sector, bus / 8u);
    EXPECT_EQ(Bytes(code, code + 3), Bytes(want.begin(), want.end()));
    // Each group reversed; a count of part of a group refused with 39,
    // nothing changed.
    Bytes buf = {1, 2, 3, 4, 5, 6, 7, 8};
    const auto ok = rig.driver.Host().Call(DEV_OP_NONE, [&] {
      s->SwapEndianBuff(buf.data(), 8, 4);
      return 0;
    });
    EXPECT_FALSE(ok.exception);
    EXPECT_EQ(buf, (Bytes{4, 3, 2, 1, 8, 7, 6, 5}));
    const auto refused = rig.driver.Host().Call(DEV_OP_NONE, [&] {
      s->SwapEndianBuff(buf.data(), 6, 4);
      return 0;
    });
    ASSERT_TRUE(refused.exception);
    EXPECT_EQ(refused.error.code, 39u);
    EXPECT_STREQ(refused.error.file, "..\\BBMgr_ADI_XSR");
    EXPECT_EQ(buf, (Bytes{4, 3, 2, 1, 8, 7, 6, 5}));
    rig.driver.Destroy();
  }
}

}  // namespace
