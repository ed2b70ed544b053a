// The WCT V310 scheme (0xE8) over any IM image: the header, the three
// tables, the control information and the file-system regions are outside
// input, so every value must be refused, fail a socket or be laid out
// inside the device, never used to index past a table, a map or a page.
//
// Input, read in order (bytes past the end read 0):
//   byte 0: bit 0 the header's 48 bytes come raw; bit 1 the devices hold
//           an earlier run's re-marked blocks; bit 2 the re-mark settings
//           are given; bit 3 the three table offsets come raw;
//   the header: raw, or the boot and image counts (8 bits each) over this
//           device's geometry and versions, then the offsets when raw;
//   each boot image, then each code and file-system image: a tag byte T;
//     T bit 7: four raw 32-bit words; else the gap from the previous
//     image's end (8 bits), the block count (8 bits, modulo 16), the flags
//     (T bits 0 to 6, bit 2 a file-system image) and the reserved blocks
//     (8 bits, modulo 16);
//   the control information: a tag byte; bit 7 a raw 32-bit size and raw
//           16-bit entries, else a size (8 bits) of entries i + (tag & 0x7F);
//   per file-system image (at most 4): a region count (8 bits, modulo 4),
//     each region a tag byte; bit 7 eight raw 32-bit words, else LeadBlkNum
//     (modulo 3), GroupNum (modulo 10), DataBlknum (modulo 8), reserved
//     entries (modulo 8), the table bytes past the smallest (16 bits); then
//     PhysicalBlkNum entries (at most 64 read): block (16 bits) << 8 | group
//     (8 bits);
//   the re-mark settings: a text length (8 bits, text bytes follow) and the
//     indicator (16 bits);
//   per socket: a count (8 bits, modulo 6), then that many blocks (16 bits
//     each, modulo the device's 512 blocks; block values in region tables
//     too).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "fuzz/rig/SchemeRig.h"
#include "sim/host/SimHost.h"

namespace {

// This device's pages in a device of 512 blocks: the indicator scan of each
// input covers every block, so a smaller device keeps the runs short.
constexpr std::uint32_t kBlocks = 512;
constexpr std::uint32_t kPages = 64;
constexpr std::uint32_t kMain = 2048;
constexpr std::uint32_t kPageBytes = 2112;
constexpr std::uint64_t kBlockBytes = std::uint64_t{kPages} * kPageBytes;
constexpr std::uint32_t kFileSystem = 0x04;

// The rig's reader, low bytes first.
struct Reader : fuzzrig::Reader {
  std::uint32_t U8() { return Byte(); }
  std::uint32_t U16() { return Word(); }
  std::uint32_t U32() { return Long(); }
};

// Bytes of one image block, written over its main areas from a main-byte
// offset as the scheme reads them.
struct Block {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kBlockBytes, 0xFF);
  void PutMain(std::uint64_t at, const std::vector<std::uint8_t>& b) {
    for (std::size_t i = 0; i < b.size(); ++i) {
      const std::uint64_t m = at + i;
      const std::uint64_t raw = (m / kMain) * kPageBytes + m % kMain;
      if (raw < bytes.size()) bytes[raw] = b[i];
    }
  }
};

void Le32(std::vector<std::uint8_t>& to, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) to.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

struct Img {
  std::uint32_t first = 0, count = 0, flags = 0, reserved = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{{data, size}};
  const std::uint32_t head = in.U8();
  const bool remarked = (head & 2u) != 0;

  // ---- The header ----
  std::vector<std::uint8_t> header;
  std::uint32_t boots = 0, images = 0;
  if (head & 1u) {
    for (int i = 0; i < 48; ++i) header.push_back(static_cast<std::uint8_t>(in.U8()));
    boots = std::min<std::uint32_t>(header[44] | header[45] << 8, 128);
    images = std::min<std::uint32_t>(header[46] | header[47] << 8, 128);
  } else {
    boots = in.U8() % 8;
    images = in.U8() % 12;
    std::uint32_t offsets[3] = {kPageBytes, 2 * kPageBytes, 3 * kPageBytes};
    if (head & 8u) {
      for (auto& o : offsets) o = in.U32();
    }
    header = {0x00, 0x08, 0x80, 0x00, 0, 0, 0, 0, 8, 0, 0, 0, 0x00, 0x05, 0x03, 0x00, 1, 0, 0, 0};
    header.resize(32, 0);
    for (std::uint32_t o : offsets) Le32(header, o);
    header.push_back(static_cast<std::uint8_t>(boots));
    header.push_back(0);
    header.push_back(static_cast<std::uint8_t>(images));
    header.push_back(0);
  }
  auto word_at = [&](int at) {
    return std::uint32_t{header[at]} | std::uint32_t{header[at + 1]} << 8 | std::uint32_t{header[at + 2]} << 16 |
           std::uint32_t{header[at + 3]} << 24;
  };

  // ---- The tables ----
  std::uint64_t end = 1;
  auto read_images = [&](std::uint32_t n) {
    std::vector<Img> list;
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t tag = in.U8();
      Img img;
      if (tag & 0x80u) {
        img = {in.U32(), in.U32(), in.U32(), in.U32()};
      } else {
        img.first = static_cast<std::uint32_t>(end + in.U8() % 4);
        img.count = in.U8() % 16;
        img.flags = tag & 0x7Fu;
        img.reserved = in.U8() % 16;
      }
      end = std::max<std::uint64_t>(end, std::uint64_t{img.first} + img.count);
      list.push_back(img);
    }
    return list;
  };
  const std::vector<Img> boot = read_images(boots);
  const std::vector<Img> table = read_images(images);
  std::vector<std::uint8_t> ctrl;
  const std::uint32_t ctag = in.U8();
  if (ctag & 0x80u) {
    const std::uint32_t n = in.U32();
    Le32(ctrl, n);
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(n, 64); ++i) Le32(ctrl, in.U16());
  } else {
    const std::uint32_t n = in.U8();
    Le32(ctrl, n);
    for (std::uint32_t i = 0; i < n; ++i) Le32(ctrl, i + (ctag & 0x7Fu));
  }

  fuzzrig::SchemeRig rig;
  // The scheme's image, setting and memory errors, and 40 from the base
  // page data.
  rig.AllowCodes({553, 40});
  sim::SimHost& host = rig.Host();
  host.FailAllocationsAbove(8u << 20);
  rig.Params().dev_blocks = kBlocks;
  rig.Params().img_blocks = kBlocks;

  // Block 0: the header and the tables at their offsets when they lie in
  // it; tables elsewhere are read from the 0xFF image.
  Block block0;
  block0.PutMain(0, header);
  auto place = [&](std::uint32_t raw, const std::vector<std::uint8_t>& bytes) {
    if (raw >= kBlockBytes) return;
    const std::uint64_t main = (raw / kPageBytes) * kMain + std::min<std::uint32_t>(raw % kPageBytes, kMain);
    block0.PutMain(main, bytes);
  };
  auto image_bytes = [](const std::vector<Img>& list) {
    std::vector<std::uint8_t> b;
    for (const Img& i : list) {
      for (std::uint32_t w : {i.first, i.count, i.flags, i.reserved}) Le32(b, w);
    }
    return b;
  };
  place(word_at(32), image_bytes(boot));
  place(word_at(36), image_bytes(table));
  place(word_at(40), ctrl);
  rig.AddImage(0, block0.bytes);

  // ---- The regions at the file-system images' first blocks ----
  int fs_images = 0;
  std::vector<std::uint32_t> table_blocks;
  for (const Img& img : table) {
    if (!(img.flags & kFileSystem) || fs_images == 4) continue;
    ++fs_images;
    std::uint64_t at = img.first;
    const std::uint32_t regions = in.U8() % 4;
    for (std::uint32_t r = 0; r < regions && at < kBlocks; ++r) {
      std::uint32_t w[8] = {};
      const std::uint32_t tag = in.U8();
      if (tag & 0x80u) {
        for (auto& x : w) x = in.U32();
      } else {
        const std::uint32_t data = in.U8() % 8;
        w[0] = in.U8() % 3;
        w[1] = in.U8() % 10;
        w[3] = data;
        w[5] = data;
        w[2] = data + in.U8() % 8;
        w[7] = 16 + 2 * data + in.U16();
      }
      std::vector<std::uint8_t> bytes;
      for (std::uint32_t x : w) Le32(bytes, x);
      bytes.resize(48, 0);
      for (std::uint32_t e = 0; e < std::min<std::uint32_t>(w[2], 64); ++e) {
        const std::uint32_t b = in.U16() % kBlocks;
        const std::uint32_t g = in.U8();
        Le32(bytes, b << 8 | g);
      }
      Block blk;
      blk.PutMain(0, bytes);
      rig.AddImage(at * kBlockBytes, blk.bytes);
      const std::uint64_t tb = (std::uint64_t{w[7]} + kPages * kMain - 1) / (kPages * kMain);
      if (std::uint64_t{w[0]} + at < kBlocks) table_blocks.push_back(static_cast<std::uint32_t>(at + w[0]));
      at += std::uint64_t{w[0]} + std::max<std::uint64_t>(tb, 1) + w[3];
    }
  }

  // ---- Settings and devices ----
  std::uint16_t remark_bi = 0x1234;
  if (head & 4u) {
    const std::uint32_t n = in.U8();
    std::string text;
    for (std::uint32_t i = 0; i < n; ++i) text.push_back(static_cast<char>(in.U8() | 0x20));
    host.SetSetting("MTK: Rmark pattern", text);
    remark_bi = static_cast<std::uint16_t>(in.U16());
    host.SetSettingValue("MTK: Rmark pattern BI", remark_bi);
  }
  std::array<std::vector<std::uint32_t>, 4> bad;
  for (auto& list : bad) {
    const std::uint32_t n = in.U8() % 6;
    for (std::uint32_t i = 0; i < n; ++i) list.push_back(in.U16() % kBlocks);
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }

  if (!rig.SetUp(0xE8)) return 0;
  BadBlockMgr* scheme = rig.Scheme();

  // The indicator checks over the devices: a bad block reads 0x0000, the
  // re-marked block (each socket's highest good one, after an earlier run)
  // the scheme's re-mark indicator, every other block 0xFFFF.
  std::array<std::uint32_t, 4> remark_at{};
  for (int d = 0; d < 4; ++d) {
    std::uint32_t b = kBlocks;
    while (b > 0 && std::binary_search(bad[d].begin(), bad[d].end(), b - 1)) --b;
    remark_at[d] = b == 0 ? kBlocks : b - 1;
  }
  std::array<std::vector<std::uint32_t>, 4> found;
  const auto scan = host.Call(DEV_OP_NONE, [&] {
    std::vector<std::uint16_t> expected(kPageBytes), mask(kPageBytes), result(kPageBytes, 0);
    std::vector<std::uint8_t> info(kBlocks, 0);
    for (std::uint32_t b = 0; b < kBlocks; ++b) {
      std::uint8_t flagged = 0x0F;
      for (int i = 0; i < scheme->BB_MarkGetNumPages(static_cast<int>(b)); ++i) {
        std::fill(expected.begin(), expected.end(), 0xFFFF);
        std::fill(mask.begin(), mask.end(), 0xFFFF);
        int page = 0;
        if (!scheme->BB_MarkQueryPage(i, static_cast<int>(b), page, expected.data(), mask.data())) continue;
        std::uint16_t lo = 0, hi = 0;
        for (int d = 0; d < 4; ++d) {
          std::uint16_t v = 0xFFFF;
          if (std::binary_search(bad[d].begin(), bad[d].end(), b)) v = 0;
          if (remarked && b == remark_at[d]) v = remark_bi;
          if (((v & 0xFF) ^ expected[512]) & ~mask[512] & 0xFF) lo = static_cast<std::uint16_t>(lo | (1u << d));
          if (((v >> 8) ^ expected[513]) & ~mask[513] & 0xFF) hi = static_cast<std::uint16_t>(hi | (1u << d));
        }
        result[512] = lo;
        result[513] = hi;
        flagged = static_cast<std::uint8_t>(flagged & scheme->BB_MarkAnalyzePageResult(i, static_cast<int>(b), result.data()));
      }
      info[b] = flagged;
    }
    std::vector<std::uint8_t> own = info;
    if (scheme->BB_GetBadBlockInfo(own.data())) info = own;
    for (std::uint32_t b = 0; b < kBlocks; ++b) {
      for (int d = 0; d < 4; ++d) {
        if (info[b] & (1u << d)) found[d].push_back(b);
      }
    }
    return 0;
  });
  if (scan.exception) {
    if (scan.error.code != 553) fuzzrig::Finding("raise " + std::to_string(scan.error.code) + " in the scan");
    return 0;
  }
  if (!rig.Scan(found) || !rig.CheckLayout()) return 0;

  // The pages the scheme rebuilds, and the dummy block's.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pages = {{0, 0}, {0, 1}};
  for (const Img& i : boot) pages.emplace_back(i.first, 1);
  for (const Img& i : table) {
    for (std::uint32_t p : {0u, 1u, 2u, 3u}) pages.emplace_back(i.first, p);
  }
  for (std::uint32_t t : table_blocks) {
    for (std::uint32_t p : {0u, 1u, 2u, 3u}) pages.emplace_back(t, p);
  }
  rig.Pages(pages);
  return 0;
}
