// The RBA table schemes (0x113, 0x118, 0x115, 0xDA) and the HiFFS schemes
// (0xD6, 0xA3) set up with any allowance and HiFFS settings and built over
// any bad-block lists a scan can hand over: set-up refuses what does not fit
// with its own error, and otherwise every socket still taking part gets one
// good physical block per programmed block, never a listed one, the table
// and map pages stay inside their buffers, and the scheme gives its pool
// block and all its host memory back.
//
// Input: byte 0 the scheme, bytes 1-2 "BB: max allowed" (little-endian, up
// to 299), bytes 3-4 "HiFFS Version", byte 5 "BootCode SizeBlock", byte 6
// bit 0 a 16-bit bus, bit 1 a host that swaps the image's words; then per
// socket a count byte (up to the allowance + 2) and two bytes per listed
// block (sorted and made distinct here).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "fuzz/rig/SchemeRig.h"
#include "sim/host/SimHost.h"

namespace {

constexpr std::uint32_t kBlocks = 4096;
constexpr std::uint32_t kIds[] = {0x113, 0x118, 0x115, 0xDA, 0xD6, 0xA3};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 7) return 0;
  const std::uint32_t id = kIds[data[0] % 6];
  const std::uint32_t allowance = (data[1] | data[2] << 8) % 300;
  std::size_t at = 7;
  std::array<std::vector<std::uint32_t>, 4> bad;
  std::set<std::uint32_t> listed[4];
  for (int d = 0; d < 4 && at < size; ++d) {
    const std::uint32_t n = std::min<std::uint32_t>(data[at++], allowance + 2);
    for (std::uint32_t i = 0; i < n && at + 1 < size; ++i, at += 2) listed[d].insert((data[at] | data[at + 1] << 8) % kBlocks);
    bad[d].assign(listed[d].begin(), listed[d].end());
  }

  fuzzrig::SchemeRig rig;
  sim::SimHost& host = rig.Host();
  // Twelve image blocks selected, as for an image file (from block 1 where
  // block 0 holds the table).
  const std::uint32_t first = id == 0x115 ? 1 : 0;
  for (int kind = 0; kind < 2; ++kind) {
    host.SelectBlocks(kind, 0, kBlocks, false);
    host.SelectBlocks(kind, first, 12, true);
  }
  host.SetSettingValue("HiFFS Version", (data[3] | data[4] << 8) % 5000);
  host.SetSettingValue("BootCode SizeBlock", data[5] % 12);
  host.SetImageByteSwapped(data[6] & 2);
  BadBlockMgr::BB_SCHEME_PARAMS& p = rig.Params();
  p.blk_bad_max = allowance;
  if (data[6] & 1) {
    p.page_size = 1024;
    p.spare_size = 32;
    p.bus_bits = 16;
  }

  // Set-up refuses with 552 or 553; the scan's one error is 553 for table
  // blocks that cannot be found.
  rig.AllowCodes({552, 553});
  if (!rig.SetUp(id)) return 0;
  rig.AllowCodes({553});
  if (!rig.Scan(bad)) return 0;
  rig.AllowCodes({});
  if (!rig.CheckLayout()) return 0;

  // No replacement is a listed block; the scheme's own blocks' later pages.
  BadBlockMgr* s = rig.Scheme();
  std::vector<std::pair<std::uint32_t, std::uint32_t>> own;
  const auto r = host.Call(PROGRAM, [&] {
    const std::uint8_t taking_part = host.TakingPartMask();
    const std::uint32_t blocks = std::min(s->NumBlocksProgGet(), kBlocks);
    for (std::uint32_t b = 0; b < blocks; ++b) {
      if (!host.Selected(1, b)) continue;
      if (b >= first + 12 && own.size() < 8) own.emplace_back(b, 1);
      std::uint32_t out[4] = {};
      s->BlockNumTranslate(b, out);
      for (int d = 0; d < 4; ++d) {
        if ((taking_part & (1u << d)) && listed[d].count(out[d]) != 0) std::abort();
      }
    }
    return 0;
  });
  if (r.exception) std::abort();
  rig.Pages(own);
  return 0;
}
