// The WCT fixtures the scheme-driver tests and the simprog jobs share:
// settings, images (over the caller's page marker) and, per socket, the
// device each must hold, its rebuilt pages built from the formats with the
// block values worked out by hand.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "WctTestUtil.h"

// Feature set 2 under FMD 4, with the file system over two regions.
namespace wctfix::fmd4 {

using namespace wcttest;

constexpr std::uint32_t kPage = 2112;
// Block 24, page 1: the map table; the pattern page is page 0.
constexpr std::uint32_t kMapOffset = (24 * 64 + 1) * kPage;
inline const std::vector<std::uint32_t> kValues = {0, 1, 2, 244, 245, 300};

// Feature set 2: partition 0 from block 2 (blocks 0 and 1 are headers),
// partition 1 with the control pages, partition 2 reserved with 6 blocks,
// partition 3 with its mapping table; the file system from logical block
// 16, physical block 64, two regions; its pattern blocks are 22 and 23.
inline Settings Fmd4(std::uint32_t ecc = 1) {
  Settings s;
  s.fmd = 0x400;
  s.ecc = ecc;
  s.features = 2;
  s.map_offset = kMapOffset;
  s.fs_start = 16;
  s.fs_phys = 64;
  s.fs_phys_num = 512;
  s.parts = {{2, 3, 0, 0}, {5, 2, 0, 0}, {7, 4, 2, 6}, {11, 3, 1, 0}};
  return s;
}

inline Image Fmd4Image(const std::vector<std::uint32_t>& values = kValues, const Image::Marker& mark = Mark) {
  Image img(25, mark);
  img.MapTable(kMapOffset, values);
  return img;
}

// The device of one socket, from its physical block of each logical block
// programmed and its bad blocks per region.
inline Device Fmd4Device(const Image& img, const std::map<std::uint32_t, std::uint32_t>& phys, std::uint32_t bad0,
                  std::uint32_t bad1, std::uint32_t ecc = 1) {
  using namespace wctref;
  Device dev;
  for (const auto& [logical, physical] : phys) dev.blocks[physical] = logical;
  auto code_spare = [&](Bytes& p) { ecc == 2 ? SpareV2(p, false) : CodeSpare(p); };
  auto fs_spare = [&](Bytes& p, std::uint32_t v) { ecc == 2 ? SpareV2(p, true) : FsSpare(p, v); };
  auto at = [&](std::uint32_t l) { return phys.at(l); };
  // Entries 1 to 6 name blocks 3 to 8; partition 1 starts at 5.
  Bytes boot = Boot(img.Page(2, 0), {at(3), at(4), 0, 0, 0, 0});
  code_spare(boot);
  dev.pages[{at(2), 0}] = boot;
  dev.pages[{at(5), 0}] = ListHeader(img.Page(5, 0));
  Bytes space = SpacePage(img.Page(5, 1), 2,
                          {Record{at(7), at(10), at(7) + 5}, Record{at(11), at(13), at(13)}}, SpaceSlot({}, {}));
  code_spare(space);
  dev.pages[{at(5), 1}] = space;
  std::array<Slot, 10> slots;
  slots[0] = {at(7), "RESB"};
  slots[1] = {at(11), "ENFB"};
  for (int j = 2; j < 10; ++j) slots[j] = {0u, nullptr};
  Bytes list = ListPage(img.Page(5, 2), slots, 2);
  code_spare(list);
  dev.pages[{at(5), 2}] = list;
  // Partition 3's table names logical 12 to 14; 14 lies in the gap in
  // front of the file system and is not placed.
  Bytes table = CodeTable(img.Page(11, 0), {at(12), at(13), kNone});
  code_spare(table);
  dev.pages[{at(11), 0}] = table;
  const std::uint32_t bad[] = {bad0, bad1};
  for (std::uint32_t r = 0; r < 2; ++r) {
    Bytes pattern = Pattern(img.Page(24, 0), bad[r] + 12);
    fs_spare(pattern, bad[r] + 12);
    dev.pages[{at(22 + r), 0}] = pattern;
  }
  return dev;
}

// Logical -> physical on a socket: code blocks 2 to 13, file-system blocks
// 16 to 21, pattern blocks 22 and 23.
inline std::map<std::uint32_t, std::uint32_t> Placement(const std::vector<std::uint32_t>& code,
                                                 const std::vector<std::uint32_t>& fs,
                                                 const std::vector<std::uint32_t>& patterns) {
  std::map<std::uint32_t, std::uint32_t> m;
  for (std::uint32_t i = 0; i < code.size(); ++i) m[2 + i] = code[i];
  for (std::uint32_t i = 0; i < fs.size(); ++i) m[16 + i] = fs[i];
  m[22] = patterns[0];
  m[23] = patterns[1];
  return m;
}

}  // namespace wctfix::fmd4

// Feature set 2 under FMD 5, with one file-system region.
namespace wctfix::fmd5 {

using namespace wcttest;

// The block table from main-byte offset 20 * 64 * 2048 (block 20's first
// byte); the count word 4 bytes in front of it, counted as a raw offset.
constexpr std::uint32_t kMapOffset = 20 * 64 * 2048 - 4;
inline const std::vector<std::uint32_t> kBlockTable = {1, 10, 11, 12, 13, 20, 21, 22, 23, 24, 30, 31, 32, 33, 34, 35};
// One region from block 12: its header block, the mapping-table block 13,
// data blocks 14 to 17; groups 0 and 1, reserved entries from 4, group-0
// entries at the top.
inline const RegionHeader kRegion{1, 2, 12, 4, 0, 4, 0, 64};
inline const std::vector<std::uint32_t> kRegionTable = {
    Entry(1000, 0), Entry(1001, 1), Entry(1002, 0), Entry(1003, 1), Entry(1010, 0), Entry(1011, 1),
    Entry(1012, 0), Entry(1013, 1), Entry(1014, 0), Entry(1015, 1), Entry(1020, 0), Entry(1021, 0)};

inline Settings Fmd5(std::uint32_t ecc = 1) {
  Settings s;
  s.fmd = 0x500;
  s.ecc = ecc;
  s.features = 2;
  s.map_offset = kMapOffset;
  s.fs_start = 12;
  s.fs_phys = 1000;
  s.fs_phys_num = 1100;
  s.parts = {{2, 2, 0, 0}, {4, 2, 0, 0}, {6, 2, 0, 0}, {8, 3, 1, 0}};
  return s;
}

inline Image Fmd5Image(const Image::Marker& mark = Mark) {
  Image img(21, mark);
  img.BlockTable(kMapOffset, 6, kBlockTable);
  img.Region(12, kRegion, kRegionTable);
  return img;
}

struct Socket {
  std::map<std::uint32_t, std::uint32_t> phys;   // logical -> physical
  std::map<std::uint32_t, std::uint32_t> index;  // logical -> block-table index
  std::vector<std::pair<std::uint32_t, std::uint16_t>> table_bytes;  // FS table: offset, value
};

inline Device Fmd5Device(const Image& img, const Socket& s, std::uint32_t ecc = 1) {
  using namespace wctref;
  Device dev;
  for (const auto& [logical, physical] : s.phys) dev.blocks[physical] = logical;
  auto code_spare = [&](Bytes& p) { ecc == 2 ? SpareV2(p, false) : CodeSpare(p); };
  auto phys = [&](std::uint32_t l) { return s.phys.at(l); };
  auto value = [&](std::uint32_t l) { return s.index.count(l) ? s.index.at(l) : kNone; };
  // The boot page names physical blocks: block 3 only, partition 1
  // starting at 4.
  Bytes boot = Boot(img.Page(2, 0), {phys(3), 0, 0, 0, 0, 0});
  code_spare(boot);
  dev.pages[{phys(2), 0}] = boot;
  dev.pages[{phys(4), 0}] = ListHeader(img.Page(4, 0));
  Bytes space = SpacePage(img.Page(4, 1), 2, {Record{value(6), value(7), value(7)}, Record{value(8), value(10), value(10)}},
                          SpaceSlot({}, {}));
  code_spare(space);
  dev.pages[{phys(4), 1}] = space;
  std::array<Slot, 10> slots;
  slots[0] = {value(6), nullptr};
  slots[1] = {value(8), "ENFB"};
  for (int j = 2; j < 10; ++j) slots[j] = {0u, nullptr};
  Bytes list = ListPage(img.Page(4, 2), slots, 2);
  code_spare(list);
  dev.pages[{phys(4), 2}] = list;
  Bytes table = CodeTable(img.Page(8, 0), {value(9), value(10), value(11)});
  code_spare(table);
  dev.pages[{phys(8), 0}] = table;
  Bytes fs = img.Page(13, 0);
  for (const auto& [at, v] : s.table_bytes) Put16(fs, at, v);
  ecc == 2 ? SpareV2(fs, true) : FsSpare(fs, std::nullopt);
  dev.pages[{phys(13), 0}] = fs;
  return dev;
}

inline Socket Placed(const std::vector<std::uint32_t>& code_index, std::uint32_t data2, std::uint32_t table_block) {
  Socket s;
  s.phys = {{2, 0}, {3, 1}, {13, table_block}, {14, 1000}, {15, 1001}, {16, data2}, {17, 1003}};
  for (std::uint32_t i = 0; i < code_index.size(); ++i) {
    s.index[4 + i] = code_index[i];
    s.phys[4 + i] = kBlockTable[code_index[i]];
  }
  return s;
}

}  // namespace wctfix::fmd5

// Feature set 1 under FMD 5 (0xB2), the extended header over two pages.
namespace wctfix::feature1 {

using namespace wcttest;

constexpr std::uint32_t kMapOffset = 21 * 64 * 2048 - 4;
inline const std::vector<std::uint32_t> kBlockTable = {1, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55};
inline const RegionHeader kRegion{1, 1, 6, 4, 0, 4, 0, 64};
inline const std::vector<std::uint32_t> kRegionTable = {Entry(1000, 0), Entry(1001, 0), Entry(1002, 0),
                                                 Entry(1003, 0), Entry(1010, 0), Entry(1020, 0)};
constexpr std::uint32_t kExAddr = 2048 - 100;

// Partitions: 0 from block 2, 1 (the header's entries) 4 to 6, 2 with the
// control pages, 3 right behind it, 4 with its mapping table from page 1
// and its block in the list page's first slot, 5 the U-Image; the file
// system (partition 6) from block 14. The header in blocks 5 and 6.
inline Settings Feature1() {
  Settings s;
  s.fmd = 0x500;
  s.features = 1;
  s.map_offset = kMapOffset;
  s.ex_block = 5 | 6 << 16;
  s.ex_addr = kExAddr;
  s.parts = {{2, 2, 0, 0}, {4, 3, 0, 0}, {7, 1, 0, 0}, {8, 2, 0, 0}, {10, 2, 0x29, 0}, {12, 1, 0x10, 0}, {14, 6, 4, 0}};
  return s;
}

inline Bytes Header(std::uint8_t seed) {
  Bytes h(128);
  for (std::size_t i = 0; i < h.size(); ++i) h[i] = static_cast<std::uint8_t>(seed + 3 * i);
  return h;
}

inline Image Feature1Image(const Image::Marker& mark = Mark) {
  Image img(22, mark);
  img.BlockTable(kMapOffset, 0, kBlockTable);
  img.Region(14, kRegion, kRegionTable);
  img.ExHeader(5, kExAddr, Header(0x11));
  img.ExHeader(6, kExAddr, Header(0x77));
  return img;
}

// Socket d's values of logical blocks 4 to 12, and its placement.
inline Device Feature1Device(const Image& img, const std::vector<std::uint32_t>& index) {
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

}  // namespace wctfix::feature1

// Feature set 1 under FMD 5 (0xB9), a U-Image in front of the B-Image.
namespace wctfix::v306 {

using namespace wcttest;

constexpr std::uint32_t kMapOffset = 21 * 64 * 2048 - 4;
inline const std::vector<std::uint32_t> kBlockTable = {1, 5, 6, 7, 8, 10, 11, 12, 13, 20, 21, 22, 23};
inline const RegionHeader kRegion{1, 1, 8, 4, 0, 4, 0, 64};
inline const std::vector<std::uint32_t> kRegionTable = {Entry(1000, 0), Entry(1001, 0), Entry(1002, 0), Entry(1003, 0),
                                                 Entry(1010, 0), Entry(1011, 0), Entry(1012, 0), Entry(1020, 0)};
constexpr std::uint32_t kExAddr = 100;

// Partitions: 0 from block 2, 1 (the header's entries, and the header
// blocks) 4 and 5, 2 with the control pages, 3 behind a gap, 4 rotated
// with a mapping table, 5 the U-Image (A), 6 the B-Image (B, last code);
// the file system (7) from block 15.
inline Settings V306() {
  Settings s;
  s.fmd = 0x500;
  s.features = 1;
  s.map_offset = kMapOffset;
  s.ex_block = 4 | 5 << 16;
  s.ex_addr = kExAddr;
  s.parts = {{2, 2, 0, 0},    {4, 2, 0, 0},     {6, 1, 0, 0},     {8, 1, 0, 0},
             {9, 3, 0x40, 0}, {12, 1, 0x10, 0}, {13, 2, 0x80, 0}, {15, 6, 4, 0}};
  return s;
}

inline Image V306Image(const Image::Marker& mark = Mark) {
  Image img(22, mark);
  img.BlockTable(kMapOffset, 0, kBlockTable);
  img.Region(15, kRegion, kRegionTable);
  return img;
}

struct Socket {
  std::map<std::uint32_t, std::uint32_t> index;  // logical 4 to 14 -> table index
  std::uint32_t data1 = 1001;                    // data block 1's block
  std::vector<std::pair<std::uint32_t, std::uint16_t>> table_bytes;
};

inline Device V306Device(const Image& img, const Socket& s) {
  using namespace wctref;
  Device dev;
  std::map<std::uint32_t, std::uint32_t> phys = {{2, 0},        {3, 1},     {16, 1020}, {17, 1000},
                                                 {18, s.data1}, {19, 1002}, {20, 1003}};
  for (const auto& [logical, i] : s.index) phys[logical] = kBlockTable[i];
  for (const auto& [logical, physical] : phys) dev.blocks[physical] = logical;
  auto v = [&](std::uint32_t l) { return s.index.at(l); };
  // Each block's own header bytes with the entries of partition 1 (4 and 5).
  auto with_entries = [&](Bytes header) {
    Put32(header, 0x20, v(4));
    Put32(header, 0x24, v(5));
    Put32(header, 0x48, v(5));
    return header;
  };
  const Bytes image4 = img.Page(4, 0);
  const Bytes header = with_entries(Bytes(image4.begin() + kExAddr, image4.begin() + kExAddr + 128));
  Bytes boot = Boot(img.Page(2, 0), {phys.at(3), 0, 0, 0, 0, 0}, HeaderXor(header));
  CodeSpare(boot);
  dev.pages[{0, 0}] = boot;
  for (std::uint32_t b : {4u, 5u}) {
    Bytes page = img.Page(b, 0);
    const Bytes own = with_entries(Bytes(page.begin() + kExAddr, page.begin() + kExAddr + 128));
    std::copy(own.begin(), own.end(), page.begin() + kExAddr);
    CodeSpare(page);
    dev.pages[{phys.at(b), 0}] = page;
  }
  dev.pages[{phys.at(6), 0}] = ListHeader(img.Page(6, 0));
  // A's record is zero; the slot holds A's and B's first and last blocks.
  Bytes space = SpacePage(img.Page(6, 1), 2, {Record{v(8), v(8), v(8)}, Record{v(9), v(11), v(11)}},
                          SpaceSlot(std::make_pair(v(12), v(12)), std::make_pair(v(13), v(14))));
  CodeSpare(space);
  dev.pages[{phys.at(6), 1}] = space;
  // The slots end at the B-Image; A's slot (partition 5) keeps the image's
  // bytes.
  std::array<Slot, 10> slots;
  for (int j = 0; j < 10; ++j) slots[j] = {0u, nullptr};
  slots[1] = {v(8), nullptr};
  slots[2] = {v(9), nullptr};
  slots[3] = {};
  Bytes list = ListPage(img.Page(6, 2), slots, 3);
  CodeSpare(list);
  dev.pages[{phys.at(6), 2}] = list;
  Bytes table = CodeTable(img.Page(9, 0), {v(10), v(11), v(12)});
  CodeSpare(table);
  dev.pages[{phys.at(9), 0}] = table;
  Bytes fs = img.Page(16, 0);
  for (const auto& [at, value] : s.table_bytes) Put16(fs, at, value);
  FsSpare(fs, std::nullopt);
  dev.pages[{1020, 0}] = fs;
  return dev;
}

inline const std::map<std::uint32_t, std::uint32_t> kClean = {{4, 1}, {5, 2},  {6, 3},  {8, 4},  {9, 6},
                                                       {10, 7}, {11, 5}, {12, 8}, {13, 9}, {14, 10}};

}  // namespace wctfix::v306
