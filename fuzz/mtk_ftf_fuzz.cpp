// The MediaTek file-transfer layouts (0x63 and 0x9D) over any settings, any
// bad blocks and any region table: the settings and the table are outside
// input, so every value must be refused, fail a socket or be laid out
// inside the device, never used to index past a map.
//
// Input, read in order (bytes past the end read 0):
//   byte 0: bit 0 the scheme (0x63, 1: 0x9D); bit 1 the host serves the
//           image only up to the end of the table bytes given;
//   16 partitions, each a tag byte T and its fields:
//     T bit 7: raw words: Start, Size, CodeFlag, the mark flag and Max
//              blocks, 32-bit little-endian each;
//     else T bits 0-1: 0 unused (Start 0xFFFFFFFF); 1 a code partition,
//              2 the file system, 3 a code partition with CodeFlag
//              T bits 4-5; fields: the gap from the previous partition's
//              end (16 bits), Size (16), the mark flag (8; the file-system
//              blocks, 16, for the file system) and Max blocks (8);
//   "Version" (8 bits) and "Feature set" (8 bits);
//   per socket: a count (8 bits, modulo 6), then that many blocks (16 bits
//   each, modulo the device);
//   the rest: the region table's bytes, placed at the block the settings
//   name for it.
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
constexpr std::uint64_t kBlockBytes = std::uint64_t{kPages} * 2112;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

struct Partition {
  std::uint32_t start = kNone, size = 0, code = 1, flag = 0, max = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzrig::Reader in{data, size};
  const std::uint32_t head = in.Byte();
  const bool fdm = (head & 1u) != 0;
  const bool short_image = (head & 2u) != 0;

  std::array<Partition, 16> parts;
  std::uint64_t end = 0;
  for (Partition& p : parts) {
    const std::uint32_t tag = in.Byte();
    if (tag & 0x80u) {
      p = {in.Long(), in.Long(), in.Long(), in.Long(), in.Long()};
    } else if ((tag & 3u) != 0) {
      const bool fs = (tag & 3u) == 2;
      p.start = static_cast<std::uint32_t>(end + in.Word());
      p.size = in.Word();
      p.code = fs ? 0 : (tag & 3u) == 3 ? (tag >> 4) & 3u : 1;
      p.flag = fs ? in.Word() : in.Byte();
      p.max = in.Byte();
      // The file system's blocks are its flag in 0x63, its Max blocks in 0x9D.
      if (fs && fdm) std::swap(p.flag, p.max);
    }
    if (p.start != kNone) end = std::uint64_t{p.start} + p.size;
  }
  const std::uint32_t version = in.Byte();
  const std::uint32_t features = in.Byte();
  std::array<std::vector<std::uint32_t>, 4> bad;
  for (auto& list : bad) {
    const std::uint32_t n = in.Byte() % 6;
    for (std::uint32_t i = 0; i < n; ++i) list.push_back(in.Word() % kBlocks);
  }
  const std::vector<std::uint8_t> table = in.Rest();

  fuzzrig::SchemeRig rig;
  // Settings and layout errors, image errors, and 40 from the base page data.
  rig.AllowCodes({552, 553, 40});
  sim::SimHost& host = rig.Host();
  for (int n = 0; n < 16; ++n) {
    const std::string key = "MTK Partition " + std::to_string(n + 1) + " ";
    host.SetSettingValue(key + "Start", parts[n].start);
    host.SetSettingValue(key + "Size", parts[n].size);
    host.SetSettingValue(key + "CodeFlag", parts[n].code);
    host.SetSettingValue(key + (fdm ? "MRFlag" : "MFlag"), parts[n].flag);
    if (fdm) host.SetSettingValue(key + "Max blocks", parts[n].max);
  }
  if (fdm) {
    host.SetSettingValue("Version", version);
    host.SetSettingValue("Feature set", features);
  }

  // The region table behind the file-system blocks and the pattern blocks.
  std::uint64_t fs_start = kBlocks, fs_blocks = 0, regions = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pages = {{0, 0}};
  for (const Partition& p : parts) {
    if (p.code != 0) continue;
    if (p.start != kNone) {
      fs_start = p.start;
      fs_blocks = fdm ? p.max : p.flag;
      regions = p.size >> 8;
    }
    break;
  }
  const std::uint64_t table_at = (fs_start + fs_blocks + regions) * kBlockBytes;
  if (table_at < std::uint64_t{kBlocks} * kBlockBytes) {
    rig.AddImage(table_at, table);
    if (short_image) rig.ServeImageBytes(static_cast<std::uint32_t>(table_at + table.size()));
  }

  // The pages the layout rewrites: the first pages of the partitions' first
  // blocks (block tables, FOTA pages), their last pages (the start table),
  // and the pattern pages.
  for (const Partition& p : parts) {
    if (p.start >= kBlocks) continue;
    for (std::uint32_t page : {0u, 1u, 2u, 3u, kPages - 1}) pages.emplace_back(p.start, page);
  }
  for (std::uint64_t r = 0; r < regions && fs_start + fs_blocks + r < kBlocks; ++r) {
    pages.emplace_back(static_cast<std::uint32_t>(fs_start + fs_blocks + r), 0);
  }

  if (rig.SetUp(fdm ? 0x9D : 0x63) && rig.Scan(bad) && rig.CheckLayout()) rig.Pages(pages);
  rig.Destroy();
  return 0;
}
