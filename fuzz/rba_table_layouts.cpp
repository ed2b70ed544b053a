// The RBA table schemes (0x113, 0x118, 0x115, 0xDA) and the HiFFS schemes
// (0xD6, 0xA3) set up with any allowance and HiFFS settings and built over
// any bad-block lists a scan can hand over: set-up refuses what does not fit
// with its own error, and otherwise every socket still taking part gets one
// good physical block per programmed block, the table and map pages stay
// inside their buffers, and the scheme gives its pool block and all its host
// memory back.
//
// Input: byte 0 the scheme, bytes 1-2 "BB: max allowed" (little-endian, up
// to 299), bytes 3-4 "HiFFS Version", byte 5 "BootCode SizeBlock", byte 6
// bit 0 a 16-bit bus, bit 1 a host that swaps the image's words; then per
// socket a count byte (up to the allowance + 2) and two bytes per listed
// block (sorted and made distinct here).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzRig.h"
#include "bbm/BadBlockMgr.h"
#include "platform/ose/ose.h"

namespace {

constexpr std::uint32_t kBlocks = 4096;
constexpr std::uint32_t kPage = 2112;
constexpr std::uint32_t kIds[] = {0x113, 0x118, 0x115, 0xDA, 0xD6, 0xA3};

struct Rig : fuzzrig::HostRig {
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(64 * kPage, 0x5A);
  Rig() { ose::SetDebugSink([](std::string_view) {}); }
};

bool Refusal(const sim::SimHost::CallResult& r) {
  return r.exception && (r.error.code == 552 || r.error.code == 553);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Rig& rig = fuzzrig::Once<Rig>();
  if (size < 7) return 0;
  const std::uint32_t id = kIds[data[0] % 6];
  const std::uint32_t allowance = (data[1] | data[2] << 8) % 300;
  const std::uint32_t version = (data[3] | data[4] << 8) % 5000;
  const std::uint32_t boot_code = data[5] % 12;
  const bool wide = data[6] & 1;
  std::size_t at = 7;
  std::set<std::uint32_t> listed[4];
  for (int d = 0; d < 4 && at < size; ++d) {
    const std::uint32_t n = std::min<std::uint32_t>(data[at++], allowance + 2);
    for (std::uint32_t i = 0; i < n && at + 1 < size; ++i, at += 2) listed[d].insert((data[at] | data[at + 1] << 8) % kBlocks);
  }

  sim::SimHost& host = rig.host;
  host.ResetSocketStates();
  host.ClearEventLog();
  for (int kind = 0; kind < 2; ++kind) host.SelectBlocks(kind, 0, kBlocks, false);
  const std::uint32_t first = id == 0x115 ? 1 : 0;
  host.SelectBlocks(1, first, 12, true);
  host.SelectBlocks(0, first, 12, true);
  host.SetSettingValue("Bad block handling type", id);
  host.SetSettingValue("HiFFS Version", version);
  host.SetSettingValue("BootCode SizeBlock", boot_code);
  host.SetImageByteSwapped(data[6] & 2);
  BadBlockMgr::BB_SCHEME_PARAMS p = rig.params;
  p.blk_bad_max = allowance;
  if (wide) {
    p.page_size = 1024;
    p.spare_size = 32;
    p.bus_bits = 16;
  }
  const fuzzrig::Held before = fuzzrig::Held::Now(host);

  BadBlockMgr* s = nullptr;
  auto r = host.Call(DEV_OP_NONE, [&] {
    s = BadBlockMgr::Construct(&p);
    if (!s) std::abort();
    s->Initialize();
    return 0;
  });
  if (r.exception && !Refusal(r)) std::abort();
  if (!r.exception) {
    r = host.Call(DEV_OP_NONE, [&] {
      s->NewDevicesNotify();
      for (int d = 0; d < 4; ++d) {
        for (std::uint32_t b : listed[d]) s->ReportBadBlock(static_cast<std::uint16_t>(1u << d), b);
      }
      s->BadBlocksReadNotify();
      return 0;
    });
    // The one error of the scan: two table blocks that cannot be found.
    if (r.exception && !(r.error.code == 553 && std::string(r.error.message) == ".")) std::abort();
  }
  if (!r.exception) {
    r = host.Call(PROGRAM, [&] {
      const std::uint8_t taking_part = host.TakingPartMask();
      const std::uint32_t blocks = s->NumBlocksProgGet();
      std::set<std::uint32_t> used[4];
      int own_pages = 0;
      for (std::uint32_t b = 0; b < blocks && b < kBlocks; ++b) {
        if (!host.Selected(1, b)) continue;
        std::uint32_t out[4] = {};
        s->BlockNumTranslate(b, out);
        for (int d = 0; d < 4; ++d) {
          if (!(taking_part & (1u << d))) continue;
          if (out[d] >= kBlocks || !used[d].insert(out[d]).second || listed[d].count(out[d]) != 0) std::abort();
        }
        // The scheme's own pages, read whole.
        if (b < first + 12 || own_pages >= 8) continue;
        ++own_pages;
        ImagePageInfo info;
        info.buf_start = rig.block.data();
        info.buf_end = rig.block.data() + rig.block.size() - 1;
        info.buf_img_offset = b * 64 * kPage;
        info.start_blk = b;
        info.num_blks = 1;
        for (std::uint32_t page : {0u, 1u}) {
          BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
          std::uint8_t* pages[4] = {};
          s->PageDataGet(b, page, mode, pages, info);
          unsigned sum = 0;
          for (int d = 0; d < 4; ++d) {
            const std::uint8_t* q = mode == BadBlockMgr::DATA_MODE_ALL_DUTS ? pages[0] : pages[d];
            for (std::uint32_t i = 0; q && i < kPage; ++i) sum += q[i];
          }
          if (sum == 0xFFFFFFFFu) std::abort();
        }
      }
      return 0;
    });
    if (r.exception) std::abort();
  }
  fuzzrig::DestroyOrAbort(host, s, before);
  return 0;
}
