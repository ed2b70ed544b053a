// Settings and images for the MediaTek WCT layouts, for the scheme-driver
// tests and the simprog jobs alike: the settings as key and value pairs in
// the order the schemes read them, and an image of whole raw pages (every
// page marked with its block and page by the caller's marker) with the
// structures the layouts read from it placed byte by byte: the map table's
// count word and values, the FMD 5 block table, the pattern page, region
// headers with their tables, and the extended header.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace wcttest {

using Bytes = std::vector<std::uint8_t>;
inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

struct Geometry {
  std::uint32_t main = 2048, spare = 64, pages = 64;
  std::uint32_t PageBytes() const { return main + spare; }
  std::uint64_t BlockBytes() const { return std::uint64_t{pages} * PageBytes(); }
};

// One partition's four keys.
struct Part {
  std::uint32_t start = kNone, size = 0, attr = 0, max = 0;
};

struct Settings {
  std::uint32_t fmd = 0x400, ecc = 1, features = 2, map_offset = 0;
  // Feature set 1.
  std::uint32_t ex_block = 0, ex_addr = 0;
  // The other feature sets: no file system when fs_start is kNone.
  std::uint32_t fs_start = kNone, fs_phys = 0, fs_phys_num = 0;
  std::vector<Part> parts;
  // "Max Partitions"; parts.size() when not given.
  std::optional<std::uint32_t> max_partitions;

  // Every key in the order the schemes read them.
  std::vector<std::pair<std::string, std::uint32_t>> Keys() const {
    std::vector<std::pair<std::string, std::uint32_t>> k = {
        {"FMD Version", fmd}, {"ECC Version", ecc}, {"Feature set", features}, {"Map Table Offset", map_offset}};
    if ((features & 3) == 1) {
      k.emplace_back("Ex-Header Block", ex_block);
      k.emplace_back("Ex-Header Addr", ex_addr);
    } else {
      k.emplace_back("FielSystem Start Block", fs_start);
      if (fs_start != kNone) {
        k.emplace_back("FielSystem Start Physical Block", fs_phys);
        k.emplace_back("FileSystem Physical number of Blocks", fs_phys_num);
      }
    }
    const std::uint32_t n = max_partitions.value_or(static_cast<std::uint32_t>(parts.size()));
    k.emplace_back("Max Partitions", n);
    for (std::uint32_t i = 0; i < n && i < 16; ++i) {
      const Part p = i < parts.size() ? parts[i] : Part{};
      const std::string key = "MTK Partition " + std::to_string(i) + " ";
      k.emplace_back(key + "Start", p.start);
      k.emplace_back(key + "Size", p.size);
      k.emplace_back(key + "Attribute", p.attr);
      k.emplace_back(key + "Max Blks", p.max);
    }
    return k;
  }
};

// A region header's eight words.
struct RegionHeader {
  std::uint32_t lead = 1, groups = 1, entries = 0, data = 0, word4 = 0, reserved_at = 0, reserved_log = 0,
                table_bytes = 0;
};

inline constexpr std::uint32_t Entry(std::uint32_t block, std::uint32_t group) { return block << 8 | group; }

class Image {
 public:
  using Marker = std::function<Bytes(std::uint32_t block, std::uint32_t page)>;

  Image(std::uint32_t blocks, const Marker& mark, Geometry g = {}) : g_(g), bytes_(blocks * g.BlockBytes(), 0xFF) {
    for (std::uint32_t b = 0; b < blocks; ++b) {
      for (std::uint32_t p = 0; p < g.pages; ++p) Put(RawOffset(b, p), mark(b, p));
    }
  }

  const Geometry& Geo() const { return g_; }
  std::uint64_t RawOffset(std::uint32_t block, std::uint32_t page, std::uint32_t byte = 0) const {
    return (std::uint64_t{block} * g_.pages + page) * g_.PageBytes() + byte;
  }
  // A main-area byte offset (counted over main areas only) as a raw offset.
  std::uint64_t FromMain(std::uint64_t main_offset) const {
    return main_offset + (main_offset / g_.main) * g_.spare;
  }

  void Put(std::uint64_t at, const Bytes& b) {
    for (std::size_t i = 0; i < b.size() && at + i < bytes_.size(); ++i) bytes_[at + i] = b[i];
  }
  void Word(std::uint64_t at, std::uint32_t v) { Put(at, {Byte(v, 0), Byte(v, 1), Byte(v, 2), Byte(v, 3)}); }
  std::uint32_t WordAt(std::uint64_t at) const {
    return bytes_[at] | bytes_[at + 1] << 8 | bytes_[at + 2] << 16 | static_cast<std::uint32_t>(bytes_[at + 3]) << 24;
  }

  // FMD 4: the count word at raw offset `offset` and the values behind it.
  void MapTable(std::uint32_t offset, const std::vector<std::uint32_t>& values) {
    Word(offset, static_cast<std::uint32_t>(values.size()));
    for (std::size_t j = 0; j < values.size(); ++j) Word(offset + 4 + 4 * j, values[j]);
  }
  // FMD 4: the pattern page, the page in front of the map table.
  void PatternPage(std::uint32_t offset, const Bytes& page) { Put(offset - g_.PageBytes(), page); }
  // FMD 5: the count word at raw offset `offset`, the block table's entry j
  // at main-byte offset offset + 4 + 4 j.
  void BlockTable(std::uint32_t offset, std::uint32_t count, const std::vector<std::uint32_t>& entries) {
    Word(offset, count);
    for (std::size_t j = 0; j < entries.size(); ++j) Word(FromMain(std::uint64_t{offset} + 4 + 4 * j), entries[j]);
  }
  // A region header at the first byte of its first block, its table behind.
  void Region(std::uint32_t block, const RegionHeader& h, const std::vector<std::uint32_t>& table) {
    const std::uint64_t at = RawOffset(block, 0);
    const std::uint32_t words[] = {h.lead, h.groups, h.entries, h.data, h.word4, h.reserved_at, h.reserved_log,
                                   h.table_bytes};
    for (int i = 0; i < 8; ++i) Word(at + 4 * i, words[i]);
    Put(at + 32, Bytes(16, 0x00));
    for (std::size_t i = 0; i < table.size(); ++i) Word(at + 48 + 4 * i, table[i]);
  }
  // 128 header bytes at main-byte address `addr` of a block: split over two
  // pages when they run past the first page's main area.
  void ExHeader(std::uint32_t block, std::uint32_t addr, const Bytes& header) {
    for (std::size_t i = 0; i < header.size(); ++i) {
      const std::uint64_t a = addr + i;
      bytes_[RawOffset(block, static_cast<std::uint32_t>(a / g_.main), static_cast<std::uint32_t>(a % g_.main))] =
          header[i];
    }
  }

  const Bytes& All() const { return bytes_; }
  // The image as a 16-bit bus holds it: the bytes of each word exchanged.
  void SwapWords() {
    for (std::size_t i = 0; i + 1 < bytes_.size(); i += 2) std::swap(bytes_[i], bytes_[i + 1]);
  }
  // The image ends after `bytes`.
  void Truncate(std::uint64_t bytes) { bytes_.resize(bytes); }
  Bytes Page(std::uint32_t block, std::uint32_t page) const {
    const std::uint64_t at = RawOffset(block, page);
    return Bytes(bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(at + g_.PageBytes()));
  }

 private:
  static std::uint8_t Byte(std::uint32_t v, int i) { return static_cast<std::uint8_t>(v >> (8 * i)); }
  Geometry g_;
  Bytes bytes_;
};

}  // namespace wcttest
