// IM images for the MediaTek WCT V310 tests (scheme driver, simprog jobs and
// the fuzz seeds): the 48-byte header, the boot table, the code and
// file-system table, the control information and the file-system regions,
// each placed byte by byte over the main areas from its raw offset, on top
// of the driver's pattern pages. Every image block's page 0 keeps spare
// bytes 0 and 1 at 0xFF: the converted page puts them at the indicator.
//
// The reference side builds the device's pages independently of the
// scheme: the sector format (sector k: main bytes 512k to 512k + 511, then
// spare bytes 16k to 16k + 15), 32-bit little-endian fields, and the BCH
// parity of ecc_ref::V31Ref on each sector of a rebuilt page.
#pragma once

#include <cstdint>
#include <cstring>
#include <array>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "SchemeDriver.h"
#include "WctImage.h"
#include "ecc_ref/BchRef.h"

namespace imtest {

using Bytes = std::vector<std::uint8_t>;
using Fields = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using wcttest::Entry;
using wcttest::RegionHeader;

inline constexpr std::uint32_t kMain = 2048;
inline constexpr std::uint32_t kSpare = 64;
inline constexpr std::uint32_t kPageBytes = kMain + kSpare;
inline constexpr std::uint32_t kPages = 64;
inline constexpr std::uint64_t kBlockBytes = std::uint64_t{kPages} * kPageBytes;

inline constexpr std::uint32_t kMapTable = 0x01, kFileSystem = 0x04, kUImage = 0x10, kTableAtPage1 = 0x20,
                               kRotated = 0x40, kBImage = 0x80;

struct Img {
  std::uint32_t first = 0, count = 0, flags = 0, reserved = 0;
};

struct Region {
  RegionHeader h;
  std::vector<std::uint32_t> table;
};

struct ImSpec {
  // Header fields.
  std::uint16_t page_size = kMain, block_kib = 128;
  std::uint8_t io_width = 8;
  std::uint32_t feature = 0;
  std::uint16_t fdm = 0x500, ecc = 3;
  std::uint32_t ext = 1;
  // Raw image offsets of the three tables (block 0, pages 1 to 3 unless
  // moved), and the counts; the counts default to the lists' sizes.
  std::uint32_t boot_at = kPageBytes, images_at = 2 * kPageBytes, ctrl_at = 3 * kPageBytes;
  std::vector<Img> boot, images;
  std::vector<std::uint32_t> ctrl;
  std::optional<std::uint32_t> ctrl_size;
  std::optional<std::uint16_t> boot_count, image_count;
  // Regions per file-system image, in the order of the images.
  std::vector<std::vector<Region>> regions;
  std::uint32_t blocks = 32;  // image blocks

  // The raw offset of main byte i counted over main areas from raw offset
  // `at` (a page's first byte).
  static std::uint64_t MainAt(std::uint64_t at, std::uint64_t i) { return at + (i / kMain) * kPageBytes + i % kMain; }
};

inline void PutMain(Bytes& img, std::uint64_t at, const Bytes& b) {
  for (std::size_t i = 0; i < b.size(); ++i) {
    const std::uint64_t x = ImSpec::MainAt(at, i);
    if (x < img.size()) img[x] = b[i];
  }
}
inline Bytes LE32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}
inline Bytes LE16(std::uint16_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }
inline void Append(Bytes& to, const Bytes& b) { to.insert(to.end(), b.begin(), b.end()); }

inline Bytes Build(const ImSpec& s) {
  Bytes img(s.blocks * kBlockBytes, 0xFF);
  for (std::uint32_t b = 0; b < s.blocks; ++b) {
    for (std::uint32_t p = 0; p < kPages; ++p) {
      Bytes page = bbmtest::PatternPage(b, p);
      if (p == 0) page[kMain] = page[kMain + 1] = 0xFF;
      std::memcpy(img.data() + b * kBlockBytes + p * kPageBytes, page.data(), page.size());
    }
  }
  // Block 0 holds the header and the tables only.
  std::memset(img.data(), 0xFF, kBlockBytes);
  Bytes h;
  Append(h, LE16(s.page_size));
  Append(h, LE16(s.block_kib));
  Append(h, LE32(0));
  h.push_back(s.io_width);
  h.push_back(static_cast<std::uint8_t>(s.feature));
  h.push_back(static_cast<std::uint8_t>(s.feature >> 8));
  h.push_back(static_cast<std::uint8_t>(s.feature >> 16));
  Append(h, LE16(s.fdm));
  Append(h, LE16(s.ecc));
  Append(h, LE32(s.ext));
  h.resize(32, 0);
  Append(h, LE32(s.boot_at));
  Append(h, LE32(s.images_at));
  Append(h, LE32(s.ctrl_at));
  Append(h, LE16(s.boot_count.value_or(static_cast<std::uint16_t>(s.boot.size()))));
  Append(h, LE16(s.image_count.value_or(static_cast<std::uint16_t>(s.images.size()))));
  PutMain(img, 0, h);
  auto table = [&](std::uint32_t at, const std::vector<Img>& list) {
    Bytes t;
    for (const Img& i : list) {
      for (std::uint32_t w : {i.first, i.count, i.flags, i.reserved}) Append(t, LE32(w));
    }
    PutMain(img, at, t);
  };
  table(s.boot_at, s.boot);
  table(s.images_at, s.images);
  Bytes c = LE32(s.ctrl_size.value_or(static_cast<std::uint32_t>(s.ctrl.size())));
  for (std::uint32_t v : s.ctrl) Append(c, LE32(v));
  PutMain(img, s.ctrl_at, c);
  std::size_t fs = 0;
  for (const Img& i : s.images) {
    if (!(i.flags & kFileSystem)) continue;
    if (fs >= s.regions.size()) break;
    std::uint64_t block = i.first;
    for (const Region& r : s.regions[fs]) {
      Bytes rb;
      for (std::uint32_t w : {r.h.lead, r.h.groups, r.h.entries, r.h.data, r.h.word4, r.h.reserved_at, r.h.reserved_log,
                              r.h.table_bytes}) {
        Append(rb, LE32(w));
      }
      rb.resize(48, 0);
      for (std::uint32_t e : r.table) Append(rb, LE32(e));
      PutMain(img, block * kBlockBytes, rb);
      const std::uint64_t table_blocks = (r.h.table_bytes + kPages * kMain - 1) / (kPages * kMain);
      block += r.h.lead + table_blocks + r.h.data;
    }
    ++fs;
  }
  return img;
}

inline Bytes ImagePage(const Bytes& img, std::uint32_t block, std::uint32_t page) {
  const std::uint64_t at = block * kBlockBytes + std::uint64_t{page} * kPageBytes;
  return Bytes(img.begin() + static_cast<std::ptrdiff_t>(at), img.begin() + static_cast<std::ptrdiff_t>(at + kPageBytes));
}

// The shared fixture: two boot images (the second with 8 blocks of room),
// code image 0, a code image with a mapping table, a B-Image last, one
// file-system image of two regions (region A: two groups, a 64-byte table;
// region B: one group, a 5000-byte table over three pages), and a control
// information that lists blocks 0 to 199.
inline ImSpec JobFixture() {
  ImSpec s;
  s.boot = {{1, 2, 0, 0}, {3, 4, 0, 8}};
  s.images = {{7, 3, 0, 0}, {10, 3, kMapTable, 0}, {13, 2, kBImage, 0}, {15, 9, kFileSystem, 0}};
  for (std::uint32_t i = 0; i < 200; ++i) s.ctrl.push_back(i);
  Region a;
  a.h = {1, 2, 8, 3, 0, 3, 0, 64};
  a.table = {Entry(100, 0), Entry(101, 1), Entry(102, 0), Entry(110, 0),
             Entry(111, 1), Entry(112, 0), Entry(113, 1), Entry(120, 0)};
  Region b;
  b.h = {1, 1, 5, 2, 0, 2, 0, 5000};
  b.table = {Entry(200, 0), Entry(201, 0), Entry(210, 0), Entry(211, 0), Entry(220, 0)};
  s.regions = {{a, b}};
  return s;
}

// ---- Reference side ----

inline Bytes Convert(const Bytes& page) {
  Bytes out = page;
  for (std::uint32_t k = 0; k < 4; ++k) {
    std::memcpy(out.data() + 528 * k, page.data() + 512 * k, 512);
    std::memcpy(out.data() + 528 * k + 512, page.data() + kMain + 16 * k, 16);
  }
  return out;
}
inline Bytes WithParity(Bytes converted) {
  for (std::uint32_t k = 0; k < 4; ++k) {
    const std::vector<std::uint8_t> s =
        ecc_ref::V31Ref(std::span<const std::uint8_t>(converted.data() + 528 * k, 528));
    std::memcpy(converted.data() + 528 * k, s.data(), 528);
  }
  return converted;
}
inline void Field(Bytes& page, std::uint32_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) page[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// A rebuilt page: the image page with its fields, converted, with parity.
inline Bytes Rebuilt(Bytes page, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& fields) {
  for (const auto& [at, v] : fields) Field(page, at, v);
  return WithParity(Convert(page));
}
// The re-mark page 0: the text from byte 0, the indicator at 512 and 513,
// 0xFF elsewhere.
inline Bytes RemarkPage(const std::string& text = "REMARKED BLOCK", std::uint16_t bi = 0x1234) {
  Bytes p(kPageBytes, 0xFF);
  std::memcpy(p.data(), text.data(), text.size());
  p[512] = static_cast<std::uint8_t>(bi);
  p[513] = static_cast<std::uint8_t>(bi >> 8);
  return p;
}

// ---- The reference layout of one socket of the shared fixture ----

// Logical -> physical block of a socket without bad blocks, dummy 4095.
inline std::map<std::uint32_t, std::uint32_t> FreshMap() {
  return {{0, 4095}, {1, 0},   {2, 1},   {3, 2},   {4, 3},    {5, 4},    {6, 5},    {7, 10},
          {8, 11},   {9, 12},  {10, 13}, {11, 14}, {12, 15},  {13, 16},  {14, 17},  {16, 120},
          {17, 100}, {18, 101}, {19, 102}, {21, 220}, {22, 200}, {23, 201}};
}

inline Bytes SpaceRef(Bytes page, const Fields& fields) {
  std::memset(page.data() + 0x80, 0xFF, 0x10);
  for (const auto& [at, v] : fields) Field(page, at, v);
  std::uint32_t sum = 0;
  for (std::uint32_t w = 0; w < 67; ++w) {
    sum += page[4 * w] | page[4 * w + 1] << 8 | page[4 * w + 2] << 16 | static_cast<std::uint32_t>(page[4 * w + 3]) << 24;
  }
  Field(page, 268, sum);
  return WithParity(Convert(page));
}

struct SocketRef {
  std::map<std::uint32_t, std::uint32_t> map = FreshMap();
  std::map<std::pair<std::uint32_t, std::uint32_t>, Bytes> pages;  // (logical, page) -> device bytes
  std::string remark = "REMARKED BLOCK";
  std::uint16_t bi = 0x1234;
};

// The control pages of the fixture, from the records worked out by hand.
struct CodeValues {
  std::uint32_t boot_end = 640, boot1 = 128, rec1_start = 128;
  std::uint32_t code_start = 10, boot_last = 9, code0_end = 12;
  std::uint32_t c1_start = 832, c1_end = 1023, c1_last_block = 15;
  std::uint32_t b_start_block = 16, b_last_block = 17;
  std::array<std::uint32_t, 3> table = {14, 15, 16};
};

inline void ControlPages(const Bytes& img, SocketRef& ref, const CodeValues& v) {
  ref.pages[{1, 1}] = Rebuilt(ImagePage(img, 1, 1), {{0x0C, v.boot1}, {0x10, v.boot_end}, {0x1C, v.rec1_start}, {0x20, 640}});
  ref.pages[{7, 0}] = Rebuilt(ImagePage(img, 7, 0), {{0x40, v.code_start}});
  ref.pages[{7, 2}] = Rebuilt(ImagePage(img, 7, 2), {{0x14, v.boot_last},
                                               {0x18, v.code_start},
                                               {0x1C, v.code0_end},
                                               {0x34, v.c1_start},
                                               {0x38, v.c1_end}});
  ref.pages[{7, 3}] = SpaceRef(ImagePage(img, 7, 3), {{0x88, v.b_start_block},
                                                {0x8C, v.b_last_block},
                                                {8, v.c1_start / 64},
                                                {12, v.c1_last_block},
                                                {16, v.c1_last_block}});
  ref.pages[{10, 0}] = Rebuilt(ImagePage(img, 10, 0), {{0, v.table[0]}, {4, v.table[1]}, {8, v.table[2]}});
}

// (physical block, page) -> the bytes the socket's device must hold: every
// page of the mapped blocks in the sector format unless rebuilt, the dummy
// block's re-mark page 0 and 0xFF pages.
inline std::map<std::pair<std::uint32_t, std::uint32_t>, Bytes> ExpectedPages(const Bytes& img, const SocketRef& ref) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, Bytes> out;
  for (const auto& [logical, physical] : ref.map) {
    for (std::uint32_t p = 0; p < kPages; ++p) {
      Bytes want;
      if (logical == 0) {
        want = p == 0 ? RemarkPage(ref.remark, ref.bi) : Bytes(kPageBytes, 0xFF);
      } else if (auto it = ref.pages.find({logical, p}); it != ref.pages.end()) {
        want = it->second;
      } else {
        want = Convert(ImagePage(img, logical, p));
      }
      out[{physical, p}] = std::move(want);
    }
  }
  return out;
}

}  // namespace imtest
