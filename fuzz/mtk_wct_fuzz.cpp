// The MediaTek WCT layouts (0xB2 and 0xB9) over any settings, any bad
// blocks and any image structures: the map table's count word and values,
// the FMD 5 block table, the region headers and tables, the extended
// header. All are outside input: every value must be refused, fail a
// socket or be laid out inside the device, never used past a map, a table
// or a page.
//
// Input, read in order (little-endian; bytes past the end read 0):
//   byte 0: bit 0 the scheme (0xB2, 1: 0xB9); bit 1 FMD 5; bit 2 ECC
//           version 2; bits 3-4 "Feature set"; bit 5 a file system
//           (feature sets 2 and 3); bit 6 the host serves the image only
//           up to the last structure's end; bit 7 the settings as raw
//           words;
//   raw: "FMD Version", "ECC Version", "Feature set", "Map Table Offset",
//        "FielSystem Start Block", "... Physical Block", "... number of
//        Blocks", "Ex-Header Block", "Ex-Header Addr", "Max Partitions"
//        (32 bits each); else "Max Partitions" (8), the map table's block,
//        page (8 each) and byte (16), the file system's start, physical
//        start and blocks (16 each), the header blocks (16 each) and
//        address (32);
//   per partition (up to 16): a tag byte T; T bit 7: Start, Size,
//        Attribute, Max Blks (32 each); else the gap from the previous
//        partition's end (8), Size (16), Attribute (8), Max Blks (8);
//   per socket: a count (8, modulo 6), then that many blocks (16 each,
//        modulo the device);
//   the table: a word count (16), then the words: the count word at "Map
//        Table Offset", the values (FMD 4, raw offsets) or block-table
//        entries (FMD 5, main-area offsets) behind it;
//   regions (8, modulo 4), each its eight header words, an entry count
//        (16) and the entries, one after the other from the disk's start;
//   the rest: the extended header's bytes at "Ex-Header Addr".
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/rig/SchemeRig.h"
#include "sim/host/SimHost.h"

namespace {

constexpr std::uint32_t kBlocks = 4096;
constexpr std::uint32_t kPages = 64;
constexpr std::uint32_t kMain = 2048;
constexpr std::uint32_t kSpare = 64;
constexpr std::uint64_t kPageBytes = kMain + kSpare;
constexpr std::uint64_t kBlockBytes = kPages * kPageBytes;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

struct Partition {
  std::uint32_t start = kNone, size = 0, attr = 0, max = 0;
};

std::vector<std::uint8_t> Le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzrig::Reader in{data, size};
  const std::uint32_t head = in.Byte();
  const bool v306 = (head & 1u) != 0;
  std::uint32_t fmd = (head & 2u) != 0 ? 0x500 : 0x400;
  std::uint32_t ecc = (head & 4u) != 0 ? 2 : 1;
  std::uint32_t features = (head >> 3) & 3u;
  const bool fs = (head & 0x20u) != 0;
  const bool short_image = (head & 0x40u) != 0;
  std::uint32_t map_offset = 0, fs_start = kNone, fs_phys = 0, fs_num = 0, ex_block = 0, ex_addr = 0, max = 0;
  if (head & 0x80u) {
    fmd = in.Long(), ecc = in.Long(), features = in.Long(), map_offset = in.Long();
    fs_start = in.Long(), fs_phys = in.Long(), fs_num = in.Long(), ex_block = in.Long(), ex_addr = in.Long();
    max = in.Long();
  } else {
    max = in.Byte();
    const std::uint32_t block = in.Byte(), page = in.Byte(), byte = in.Word();
    map_offset = static_cast<std::uint32_t>((std::uint64_t{block} * kPages + page) * kPageBytes + byte);
    const std::uint32_t start = in.Word(), phys = in.Word(), num = in.Word();
    if (fs) fs_start = start, fs_phys = phys, fs_num = num;
    ex_block = in.Word();
    ex_block |= in.Word() << 16;
    ex_addr = in.Long();
  }
  std::array<Partition, 16> parts;
  std::uint64_t end = 0;
  for (std::uint32_t i = 0; i < std::min<std::uint32_t>(max, 16); ++i) {
    Partition& p = parts[i];
    const std::uint32_t tag = in.Byte();
    if (tag & 0x80u) {
      p = {in.Long(), in.Long(), in.Long(), in.Long()};
    } else {
      p.start = static_cast<std::uint32_t>(end + in.Byte());
      p.size = in.Word();
      p.attr = in.Byte();
      p.max = in.Byte();
    }
    if (p.start != kNone) end = std::uint64_t{p.start} + p.size;
  }
  std::array<std::vector<std::uint32_t>, 4> bad;
  for (auto& list : bad) {
    const std::uint32_t n = in.Byte() % 6;
    for (std::uint32_t i = 0; i < n; ++i) list.push_back(in.Word() % kBlocks);
  }

  fuzzrig::SchemeRig rig;
  // Settings and layout errors, image errors.
  rig.AllowCodes({552, 553});
  sim::SimHost& host = rig.Host();
  host.SetSettingValue("FMD Version", fmd);
  host.SetSettingValue("ECC Version", ecc);
  host.SetSettingValue("Feature set", features);
  host.SetSettingValue("Map Table Offset", map_offset);
  host.SetSettingValue("FielSystem Start Block", fs_start);
  host.SetSettingValue("FielSystem Start Physical Block", fs_phys);
  host.SetSettingValue("FileSystem Physical number of Blocks", fs_num);
  host.SetSettingValue("Ex-Header Block", ex_block);
  host.SetSettingValue("Ex-Header Addr", ex_addr);
  host.SetSettingValue("Max Partitions", max);
  for (int n = 0; n < 16; ++n) {
    const std::string key = "MTK Partition " + std::to_string(n) + " ";
    host.SetSettingValue(key + "Start", parts[n].start);
    host.SetSettingValue(key + "Size", parts[n].size);
    host.SetSettingValue(key + "Attribute", parts[n].attr);
    host.SetSettingValue(key + "Max Blks", parts[n].max);
  }

  // The image structures where the settings put them.
  std::uint64_t image_end = 0;
  auto place = [&](std::uint64_t at, const std::vector<std::uint8_t>& bytes) {
    if (at >= kBlocks * kBlockBytes || bytes.empty()) return;
    rig.AddImage(at, bytes);
    image_end = std::max(image_end, at + bytes.size());
  };
  const bool fmd5 = fmd == 0x500;
  const std::uint32_t words = std::min<std::uint32_t>(in.Word(), kBlocks);
  std::uint32_t count = 0;
  for (std::uint32_t j = 0; j < words; ++j) {
    const std::uint32_t w = in.Long();
    if (j == 0) count = w;
    // The count word raw; the rest behind it, counted over main bytes in
    // FMD 5's block table.
    std::uint64_t at = std::uint64_t{map_offset} + 4 * j;
    if (fmd5 && j > 0) at += (at / kMain) * kSpare;
    place(at, Le32(w));
  }
  // The regions from the disk's start: the first file-system partition
  // under feature set 1, else the file system's start.
  std::uint64_t disk = fs_start;
  for (const Partition& p : parts) {
    if ((features & 3) == 1 && (p.attr & 4u)) {
      disk = p.start;
      break;
    }
  }
  std::vector<std::uint32_t> table_blocks;
  const std::uint32_t regions = in.Byte() % 4;
  std::uint64_t o = 0;
  for (std::uint32_t r = 0; r < regions; ++r) {
    std::vector<std::uint8_t> bytes;
    std::uint32_t header[8];
    for (std::uint32_t& w : header) {
      w = in.Long();
      const auto b = Le32(w);
      bytes.insert(bytes.end(), b.begin(), b.end());
    }
    bytes.resize(48, 0);
    const std::uint32_t entries = std::min<std::uint32_t>(in.Word(), kBlocks);
    for (std::uint32_t e = 0; e < entries; ++e) {
      const auto b = Le32(in.Long());
      bytes.insert(bytes.end(), b.begin(), b.end());
    }
    place((disk + o) * kBlockBytes, bytes);
    const std::uint64_t table = disk + o + header[0];
    if (table < kBlocks) table_blocks.push_back(static_cast<std::uint32_t>(table));
    o += std::min<std::uint64_t>(std::uint64_t{header[0]} + 1 + header[3], kBlocks);
  }
  const std::uint32_t ex0 = ex_block & 0xFFFFu;
  const std::uint32_t ex1 = ex_block >> 16;
  std::vector<std::uint8_t> header = in.Rest();
  header.resize(std::min<std::size_t>(header.size(), 128));
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::uint64_t a = std::uint64_t{ex_addr} + i;
    place(std::uint64_t{ex0} * kBlockBytes + (a / kMain) * kPageBytes + a % kMain, {header[i]});
  }
  if (short_image) rig.ServeImageBytes(static_cast<std::uint32_t>(image_end));

  // The pages the layouts rebuild: the partitions' first pages and last
  // page, the header blocks' pages, the pattern pages and the file-system
  // mapping-table pages.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pages;
  for (const Partition& p : parts) {
    if (p.start >= kBlocks) continue;
    for (std::uint32_t page : {0u, 1u, 2u, 3u, kPages - 1}) pages.emplace_back(p.start, page);
  }
  for (std::uint32_t b : {ex0, ex1}) {
    for (std::uint32_t page = ex_addr / kMain; page <= ex_addr / kMain + 1 && page < kPages; ++page) {
      pages.emplace_back(b, page);
    }
  }
  const std::uint64_t patterns = std::uint64_t{fs_start} + count;
  for (std::uint32_t r = 0; r < 16 && patterns + r < kBlocks; ++r) {
    pages.emplace_back(static_cast<std::uint32_t>(patterns + r), 0);
  }
  for (std::uint32_t b : table_blocks) {
    for (std::uint32_t page = 0; page < 3; ++page) pages.emplace_back(b, page);
  }

  if (rig.SetUp(v306 ? 0xB9 : 0xB2) && rig.Scan(bad) && rig.CheckLayout()) rig.Pages(pages);
  rig.Destroy();
  return 0;
}
