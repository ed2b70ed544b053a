// The GBBM2 family's control pages on the scheme driver: every image of
// every class and geometry against the layout built here, codes from the
// independent references, the 16-bit swap; then the page tables of each
// class and geometry (control block, page -> mode and bytes) with error 40
// at the block and page bounds.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "XsrRig.h"

namespace {

using xsrref::Bytes;
using xsrtest::kAdi;
using xsrtest::kGbbm2;
using xsrtest::kGbbm2Xsr;
using xsrtest::kUpcb;
using xsrtest::Layout;
using xsrtest::XsrRig;
using Entries = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

constexpr std::uint32_t kBlocks = 256;
const Layout kLayout{4, 216, 40, 30};
// DUT 1 an RBA block and an unlocked one, DUT 2 a locked one, two unlocked
// ones and the device's last block, DUT 3 two locked ones (one in the boot
// area of 0xAC) and an unlocked one.
const std::map<int, std::vector<std::uint32_t>> kBad = {{1, {217, 40}}, {2, {8, 50, 60, 255}}, {3, {5, 8, 50}}};

struct Geo {
  const char* name;
  std::uint32_t page_words, spare_words;
  std::uint8_t bus;
  std::uint32_t blk_pages;
  bool swapped_image;  // SysInfoGet(8)
};
const Geo kSmall8{"512 words, 8-bit", 512, 16, 8, 32, false};
const Geo kSmall16{"512 words, 16-bit", 512, 16, 16, 64, false};
const Geo kWide{"1024 words, 16-bit", 1024, 32, 16, 64, false};
const Geo kWideSwapped{"1024 words, 16-bit, image swapped", 1024, 32, 16, 64, true};
const Geo kLarge{"2048 words, 8-bit", 2048, 64, 8, 64, false};

std::vector<Geo> GeometriesOf(std::uint32_t scheme) {
  if (scheme == kUpcb || scheme == kAdi) return {kSmall8, kSmall16, kWide, kWideSwapped, kLarge};
  return {kSmall8, kSmall16, kWide, kWideSwapped};
}

std::string NameOf(std::uint32_t scheme) {
  switch (scheme) {
    case kGbbm2:
      return "0x21";
    case kUpcb:
      return "0x1C";
    case kGbbm2Xsr:
      return "0x106";
    default:
      return "0xAC";
  }
}

// A rig on the 256-block device, the scan done, and a pattern image at the
// control blocks and at the device's last block.
struct PageRig {
  XsrRig rig;
  std::uint32_t n = 0;
  PageRig(std::uint32_t scheme, const Geo& g)
      : rig(scheme, kLayout, xsrtest::Geometry(kBlocks, g.page_words, g.spare_words, g.bus, g.blk_pages)) {
    auto& host = rig.driver.Host();
    host.SetImageByteSwapped(g.swapped_image);
    const std::uint32_t p = rig.PageBytes();
    host.SetImageServedSize(kBlocks * g.blk_pages * p);
    for (std::uint32_t b : {kBlocks - 44, kBlocks - 43, kBlocks - 42, kBlocks - 1}) {
      Bytes block;
      for (std::uint32_t page = 0; page < g.blk_pages; ++page) {
        const Bytes bytes = bbmtest::PatternPage(b, page, p);
        block.insert(block.end(), bytes.begin(), bytes.end());
      }
      host.AddImagePiece(static_cast<std::uint64_t>(b) * g.blk_pages * p, block);
    }
    rig.Start(kBad);
    n = rig.G().m_usUBABlkAmount;
  }
};

// Exchanges the bytes of every 16-bit unit, as a 16-bit bus carries an
// image the host did not swap.
Bytes OnBus(Bytes b, const Geo& g) {
  if (g.bus == 16 && !g.swapped_image) {
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
  }
  return b;
}

// ---------------------------------------------------------------- images

struct SocketMaps {
  Entries ubmp, lbmp;
};
// Each socket's map entries (bad block, replacement - RBA start), worked
// out from the RBA's two ends.
std::array<SocketMaps, 4> MapsOf(std::uint32_t scheme) {
  if (scheme == kAdi) {
    // Two blank and two UPCB blocks below the unlocked replacements, two
    // LPCB blocks above the locked ones; block 5 is in the boot area.
    return {{{{}, {}}, {{{40, 5}}, {}}, {{{50, 4}, {60, 5}}, {{8, 36}}}, {{{50, 4}}, {{8, 37}}}}};
  }
  return {{{{}, {}}, {{{40, 3}}, {}}, {{{50, 2}, {60, 3}}, {{8, 37}}}, {{{50, 2}}, {{5, 38}, {8, 37}}}}};
}

TEST(Gbbm2Images, EveryImageOfEveryClassAndGeometry) {
  for (std::uint32_t scheme : {kGbbm2, kUpcb, kGbbm2Xsr, kAdi}) {
    for (const Geo& g : GeometriesOf(scheme)) {
      SCOPED_TRACE(NameOf(scheme) + ", " + g.name);
      PageRig pr(scheme, g);
      XsrRig& rig = pr.rig;
      auto& s = rig.G();
      const std::size_t main = g.page_words * (g.bus / 8u);
      const std::size_t spare = g.spare_words * (g.bus / 8u);
      const auto maps = MapsOf(scheme);
      const xsrref::MapHeader lbmp_header =
          scheme == kGbbm2Xsr ? xsrref::MapHeader{0xFE, 0xFC, 0x00, 0x00} : xsrref::kMapHeader;
      std::vector<std::uint32_t> indices = {0, 2, 3, 4};
      if (scheme == kGbbm2Xsr || scheme == kAdi) indices.push_back(1);
      if (scheme == kAdi) indices.push_back(5);
      for (int d = 0; d < 4; ++d) {
        for (std::uint32_t i : indices) {
          SCOPED_TRACE("DUT " + std::to_string(d) + " image " + std::to_string(i));
          Bytes image;
          switch (i) {
            case 0:
              image = xsrref::HeaderMain("ULOCKPCH", s.m_second_UPCB_blk[d], main);
              break;
            case 1:
              image = scheme == kAdi ? xsrref::PartitionPage({{1, 0, 8, 100}, {2, 1, 108, 200}}, "XSRPARTI",
                                                             0x00010000, 0xFF, main)
                                     : xsrref::PartitionPage({{1, 2, 0, 100}, {3, 4, 100, 200}, {5, 6, 300, 50}},
                                                             "PARTI\0\0\0", 0x00011000, 0x00, main);
              break;
            case 2:
              image = xsrref::HeaderMain("LOCKPCHD", scheme == kAdi ? s.m_second_LPCB_blk[d] : s.m_first_LPCB_blk[d],
                                         main);
              break;
            case 3:
              image = xsrref::MapMain(maps[d].ubmp, 1, main);
              break;
            case 4:
              image = xsrref::MapMain(maps[d].lbmp, 1, main, lbmp_header);
              break;
            default:
              image = xsrref::MapMain({}, 1, main);
          }
          const Bytes sector = xsrref::SectorOf(image, 0);
          Bytes tail(spare, 0xFF);
          if (g.page_words >= 1024) {
            const Bytes chunk = scheme == kAdi ? xsrref::XsrCodeChunk(sector, g.bus / 8u) : xsrref::LargeChunk({});
            std::copy(chunk.begin(), chunk.end(), tail.begin());
          } else if (g.bus == 8 || scheme == kUpcb) {
            tail = xsrref::NarrowSpare(i, sector, kLayout.rba, kBlocks, g.blk_pages, spare);
          } else if (scheme != kGbbm2) {
            tail = xsrref::WideSpare(spare);
          }
          image.insert(image.end(), tail.begin(), tail.end());
          EXPECT_EQ(rig.Image(i, d), OnBus(image, g));
        }
        EXPECT_EQ(s.m_pcb_page[1][d] != nullptr, scheme == kGbbm2Xsr || scheme == kAdi);
      }
      // One empty map for all sockets.
      for (int d = 1; d < 4; ++d) EXPECT_EQ(s.m_pcb_page[5][d], s.m_pcb_page[5][0]);
      rig.driver.Destroy();
    }
  }
}

TEST(Gbbm2Images, KnownBytesOfThePartitionPagesAndMaps) {
  // The two-entry "XSRPARTI" page and the "PARTI" page of three entries,
  // byte by byte as the target reads them.
  PageRig adi(kAdi, kLarge);
  const Bytes a = adi.rig.Main(1, 0);
  const Bytes head = {'X', 'S', 'R', 'P', 'A', 'R', 'T', 'I', 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00,
                      0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00,
                      0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x6C, 0x00, 0x00, 0x00, 0xC8, 0x00, 0x00, 0x00};
  EXPECT_EQ(Bytes(a.begin(), a.begin() + 48), head);
  EXPECT_EQ(Bytes(a.begin() + 48, a.end()), xsrref::FfBytes(2048 - 48));
  // The empty map: FE FC 01 00, then 0xFF.
  const Bytes e = adi.rig.Main(5, 2);
  EXPECT_EQ(Bytes(e.begin(), e.begin() + 4), (Bytes{0xFE, 0xFC, 0x01, 0x00}));
  EXPECT_EQ(Bytes(e.begin() + 4, e.end()), xsrref::FfBytes(2044));
  adi.rig.driver.Destroy();

  PageRig xsr(kGbbm2Xsr, kWideSwapped);
  const Bytes p = xsr.rig.Main(1, 0);
  const Bytes parti = {'P', 'A', 'R', 'T', 'I', 0x00, 0x00, 0x00, 0x00, 0x10, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00};
  EXPECT_EQ(Bytes(p.begin(), p.begin() + 16), parti);
  EXPECT_EQ(p[16 + 48 - 4], 50);  // the third entry's length, its last record ending at 64
  EXPECT_EQ(Bytes(p.begin() + 64, p.end()), Bytes(2048 - 64, 0x00));
  // An empty LBMP: FE FC 00 00 and 0xFF.
  const Bytes l = xsr.rig.Main(4, 0);
  EXPECT_EQ(Bytes(l.begin(), l.begin() + 4), (Bytes{0xFE, 0xFC, 0x00, 0x00}));
  EXPECT_EQ(Bytes(l.begin() + 4, l.end()), xsrref::FfBytes(2044));
  xsr.rig.driver.Destroy();
}

// ---------------------------------------------------------------- page tables

enum class Want { kFf, kImageData, kBytes };
struct Row {
  std::uint32_t k, p;
  BadBlockMgr::DATA_MODE_E mode;
  Want want;
  std::function<Bytes(PageRig&, int)> bytes = {};
};
constexpr auto kAllDuts = BadBlockMgr::DATA_MODE_ALL_DUTS;
constexpr auto kPerDut = BadBlockMgr::DATA_MODE_PER_DUT;

Bytes Sector(PageRig& r, std::uint32_t index, int d) { return xsrref::SectorOf(r.rig.Image(index, d), 0); }
Bytes Chunk(PageRig& r, std::uint32_t index, int d) {
  const Bytes image = r.rig.Image(index, d);
  return Bytes(image.begin() + 2048, image.begin() + 2064);
}
// A 2048-byte-main page over `base` (empty: 0xFF): sectors and chunks from
// images (-1: the base's).
Bytes Over(PageRig& r, int d, Bytes base, std::array<int, 4> sectors, std::array<int, 4> chunks) {
  if (base.empty()) base = xsrref::FfBytes(r.rig.PageBytes());
  for (std::size_t i = 0; i < 4; ++i) {
    if (sectors[i] >= 0) {
      const Bytes s = Sector(r, static_cast<std::uint32_t>(sectors[i]), d);
      std::copy(s.begin(), s.end(), base.begin() + 512 * i);
    }
    if (chunks[i] >= 0) {
      const Bytes c = Chunk(r, static_cast<std::uint32_t>(chunks[i]), d);
      std::copy(c.begin(), c.end(), base.begin() + 2048 + 16 * i);
    }
  }
  return base;
}
std::function<Bytes(PageRig&, int)> AsIs(std::uint32_t index) {
  return [=](PageRig& r, int d) { return r.rig.Image(index, d); };
}
// The whole image with its sector 0 again at 512.
std::function<Bytes(PageRig&, int)> Doubled(std::uint32_t index) {
  return [=](PageRig& r, int d) {
    Bytes b = r.rig.Image(index, d);
    std::copy(b.begin(), b.begin() + 512, b.begin() + 512);
    return b;
  };
}
// Sectors 0 and 1 and chunks 0 and 1 from the image over the pattern page
// of image block `block` (kNoBlock: over 0xFF).
constexpr std::uint32_t kNoBlock = 0xFFFFFFFF;
std::function<Bytes(PageRig&, int)> Header(std::uint32_t index, std::uint32_t block = kNoBlock) {
  return [=](PageRig& r, int d) {
    const Bytes base = block == kNoBlock ? Bytes{} : bbmtest::PatternPage(block, 0, r.rig.PageBytes());
    return Over(r, d, base, {static_cast<int>(index), static_cast<int>(index), -1, -1},
                {static_cast<int>(index), static_cast<int>(index), -1, -1});
  };
}
// A map's sector in sectors 0 and 1, its header at 2 and 3, its chunk in
// every chunk.
std::function<Bytes(PageRig&, int)> Map(std::uint32_t index) {
  return [=](PageRig& r, int d) {
    const int i = static_cast<int>(index);
    Bytes b = Over(r, d, {}, {i, i, -1, -1}, {i, i, i, i});
    const Bytes s = Sector(r, index, d);
    for (int at : {1024, 1536}) std::copy(s.begin(), s.begin() + 4, b.begin() + at);
    return b;
  };
}
std::function<Bytes(PageRig&, int)> Pair(std::uint32_t first, std::uint32_t second) {
  return [=](PageRig& r, int d) {
    const int a = static_cast<int>(first), b = static_cast<int>(second);
    return Over(r, d, {}, {a, a, b, b}, {a, a, b, b});
  };
}
std::function<Bytes(PageRig&, int)> WithCodes(std::function<Bytes(PageRig&, int)> page) {
  return [=](PageRig& r, int d) { return xsrref::WithGenMCodes(page(r, d)); };
}

struct Table {
  std::uint32_t scheme;
  Geo geo;
  std::vector<Row> rows;
};

std::vector<Table> Tables() {
  // 512 words, the images as they are: control blocks k = 0, 1, 2.
  auto small = [](bool partition_page) {
    const Row lpcb23 = partition_page ? Row{2, 2, kPerDut, Want::kBytes, AsIs(1)} : Row{2, 2, kAllDuts, Want::kImageData};
    const Row lpcb3 = partition_page ? Row{2, 3, kPerDut, Want::kBytes, AsIs(1)} : Row{2, 3, kAllDuts, Want::kImageData};
    return std::vector<Row>{
        {0, 0, kPerDut, Want::kBytes, AsIs(0)}, {0, 1, kPerDut, Want::kBytes, AsIs(0)},
        {0, 2, kPerDut, Want::kFf},             {0, 3, kPerDut, Want::kFf},
        {0, 4, kPerDut, Want::kBytes, AsIs(3)}, {0, 31, kPerDut, Want::kBytes, AsIs(3)},
        {1, 0, kPerDut, Want::kFf},             {1, 5, kPerDut, Want::kFf},
        {2, 0, kPerDut, Want::kBytes, AsIs(2)}, {2, 1, kPerDut, Want::kBytes, AsIs(2)},
        lpcb23,                                 lpcb3,
        {2, 4, kPerDut, Want::kBytes, AsIs(4)}, {2, 31, kPerDut, Want::kBytes, AsIs(4)},
    };
  };
  // 512 words on a 16-bit bus, composed.
  const std::vector<Row> composed16 = {
      {0, 0, kPerDut, Want::kBytes, Doubled(0)}, {0, 1, kPerDut, Want::kFf},
      {0, 2, kPerDut, Want::kBytes, Doubled(3)}, {0, 3, kPerDut, Want::kBytes, Doubled(3)},
      {0, 4, kAllDuts, Want::kFf},               {0, 63, kAllDuts, Want::kFf},
      {1, 0, kPerDut, Want::kFf},                {2, 0, kPerDut, Want::kBytes, Doubled(2)},
      {2, 1, kPerDut, Want::kBytes, Doubled(1)}, {2, 2, kPerDut, Want::kBytes, Doubled(4)},
      {2, 3, kPerDut, Want::kBytes, Doubled(4)}, {2, 4, kAllDuts, Want::kFf},
  };
  const std::uint32_t n = kBlocks - 44;  // the GBBM2 schemes' N
  const std::vector<Row> gbbm2_large = {
      {0, 0, kPerDut, Want::kBytes, Header(0)}, {0, 1, kPerDut, Want::kBytes, Map(3)},
      {0, 2, kPerDut, Want::kFf},               {0, 63, kPerDut, Want::kFf},
      {1, 0, kPerDut, Want::kFf},               {1, 1, kPerDut, Want::kFf},
      {2, 0, kPerDut, Want::kBytes, Header(2, n + 2)}, {2, 1, kPerDut, Want::kBytes, Map(4)},
      {2, 2, kPerDut, Want::kFf},
  };
  // Both UPCB blocks over their own image pages, the second naming the first.
  auto second_upcb = [n](PageRig& r, int d) {
    Bytes b = Header(0, n + 1)(r, d);
    const Geo g = r.rig.driver.Opts().params.bus_bits == 16 && !r.rig.driver.Host().SysInfoGet(8) ? kWide : kLarge;
    const Bytes named = OnBus(xsrref::HeaderMain("ULOCKPCH", r.rig.G().m_first_UPCB_blk[d], 512), g);
    for (int at : {0, 512}) std::copy(named.begin() + 10, named.begin() + 12, b.begin() + at + 10);
    return b;
  };
  auto upcb_large = [&](std::uint32_t lpcb_from) {
    return std::vector<Row>{
        {0, 0, kPerDut, Want::kBytes, Header(0, n)}, {0, 1, kPerDut, Want::kBytes, Map(3)},
        {0, 2, kAllDuts, Want::kFf},                 {1, 0, kPerDut, Want::kBytes, second_upcb},
        {1, 1, kPerDut, Want::kBytes, Map(3)},       {1, 63, kAllDuts, Want::kFf},
        {2, 0, kPerDut, Want::kBytes, Header(2, lpcb_from)}, {2, 1, kPerDut, Want::kBytes, Map(4)},
        {2, 2, kAllDuts, Want::kFf},
    };
  };
  // The first UPCB page with its marks in sectors and chunks 2 and 3.
  auto marked = [](PageRig& r, int d) {
    Bytes b = Header(0)(r, d);
    for (int s : {2, 3}) {
      b[512 * s + 4] = 0x01;
      b[512 * s + 5] = 0xF8;
      b[512 * s + 6] = 0x00;
      b[512 * s + 7] = 0x00;
      b[2048 + 16 * s + 4] = 0xFE;
    }
    return b;
  };
  const std::vector<Row> xsr_large = {
      {0, 0, kPerDut, Want::kBytes, WithCodes(marked)},   {0, 1, kPerDut, Want::kBytes, WithCodes(Map(3))},
      {0, 2, kPerDut, Want::kFf},                         {1, 0, kPerDut, Want::kFf},
      {2, 0, kPerDut, Want::kBytes, WithCodes(Pair(2, 1))}, {2, 1, kPerDut, Want::kBytes, WithCodes(Map(4))},
      {2, 5, kPerDut, Want::kFf},
  };
  // 0xAC: control blocks k = 0 to 5 from N = 216.
  const std::vector<Row> adi_small = {
      {0, 0, kPerDut, Want::kFf},             {1, 7, kPerDut, Want::kFf},
      {2, 0, kPerDut, Want::kBytes, AsIs(0)}, {2, 1, kPerDut, Want::kBytes, AsIs(0)},
      {2, 2, kPerDut, Want::kFf},             {2, 4, kPerDut, Want::kBytes, AsIs(3)},
      {3, 0, kPerDut, Want::kFf},             {4, 0, kPerDut, Want::kBytes, AsIs(2)},
      {4, 3, kPerDut, Want::kBytes, AsIs(1)}, {4, 31, kPerDut, Want::kBytes, AsIs(4)},
      {5, 0, kPerDut, Want::kFf},
  };
  const std::vector<Row> adi_composed16 = {
      {0, 0, kPerDut, Want::kFf},                {2, 0, kPerDut, Want::kBytes, Doubled(0)},
      {2, 1, kPerDut, Want::kFf},                {2, 2, kPerDut, Want::kBytes, Doubled(3)},
      {2, 4, kAllDuts, Want::kFf},               {3, 0, kPerDut, Want::kFf},
      {4, 0, kPerDut, Want::kBytes, Doubled(2)}, {4, 1, kPerDut, Want::kBytes, Doubled(1)},
      {4, 3, kPerDut, Want::kBytes, Doubled(4)}, {4, 9, kAllDuts, Want::kFf},
      {5, 0, kPerDut, Want::kFf},
  };
  const std::vector<Row> adi_large = {
      {0, 0, kAllDuts, Want::kFf},                 {1, 0, kAllDuts, Want::kFf},
      {2, 0, kPerDut, Want::kBytes, Header(0)},    {2, 1, kPerDut, Want::kBytes, Pair(3, 5)},
      {2, 2, kAllDuts, Want::kFf},                 {3, 0, kAllDuts, Want::kFf},
      {3, 1, kAllDuts, Want::kFf},                 {4, 0, kPerDut, Want::kBytes, Pair(2, 1)},
      {4, 1, kPerDut, Want::kBytes, Pair(4, 5)},   {4, 2, kAllDuts, Want::kFf},
      {5, 0, kAllDuts, Want::kFf},                 {5, 1, kAllDuts, Want::kFf},
  };
  return {
      {kGbbm2, kSmall8, small(false)},
      {kGbbm2, kSmall16, small(false)},
      {kGbbm2, kWide, gbbm2_large},
      {kUpcb, kSmall8, small(false)},
      {kUpcb, kSmall16, small(false)},
      {kUpcb, kWide, upcb_large(n + 2)},
      {kUpcb, kWideSwapped, upcb_large(n + 2)},
      {kUpcb, kLarge, upcb_large(n + 2)},
      {kGbbm2Xsr, kSmall8, small(true)},
      {kGbbm2Xsr, kSmall16, composed16},
      {kGbbm2Xsr, kWide, xsr_large},
      {kGbbm2Xsr, kWideSwapped, xsr_large},
      {kAdi, kSmall8, adi_small},
      {kAdi, kSmall16, adi_composed16},
      {kAdi, kWide, adi_large},
      {kAdi, kLarge, adi_large},
  };
}

TEST(Gbbm2PageData, ControlBlockTablesOfEveryClassAndGeometry) {
  for (const auto& t : Tables()) {
    SCOPED_TRACE(NameOf(t.scheme) + ", " + t.geo.name);
    PageRig pr(t.scheme, t.geo);
    XsrRig& rig = pr.rig;
    const std::uint32_t n = pr.n;
    for (const auto& row : t.rows) {
      SCOPED_TRACE("k " + std::to_string(row.k) + " page " + std::to_string(row.p));
      std::function<Bytes(int)> bytes;
      if (row.want == Want::kBytes) bytes = [&](int d) { return row.bytes(pr, d); };
      rig.ExpectControlPage(n + row.k, row.p, row.mode, row.want == Want::kImageData, bytes);
    }
    rig.ExpectPageBounds(rig.G().NumBlocksProgGet(), n + 2);
    rig.driver.Destroy();
  }
}

TEST(Gbbm2PageData, KnownBytesOfTheComposedUpcbPage) {
  // 0x106 on 1024 words, swapped image: page 0 of the first UPCB block.
  PageRig pr(kGbbm2Xsr, kWideSwapped);
  const auto page = pr.rig.Get(pr.n, 0);
  for (int d = 0; d < 4; ++d) {
    const Bytes b = pr.rig.Bytes(page.data[d]);
    for (int s : {2, 3}) {
      EXPECT_EQ(Bytes(b.begin() + 512 * s, b.begin() + 512 * s + 8),
                (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xF8, 0x00, 0x00}));
      EXPECT_EQ(Bytes(b.begin() + 2048 + 16 * s, b.begin() + 2048 + 16 * s + 8),
                (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}));
    }
    // An all-0xFF sector's code is FF FF FF: the 0xFF pages stay 0xFF.
    EXPECT_EQ(pr.rig.Bytes(pr.rig.Get(pr.n + 1, 0).data[d]), xsrref::FfBytes(pr.rig.PageBytes()));
  }
  pr.rig.driver.Destroy();
}

}  // namespace
