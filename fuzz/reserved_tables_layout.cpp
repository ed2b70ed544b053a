// The WSP tables (0x94), the PAN boot area (0x7F, 0xA9) and the Motorola
// table blocks (0xAE) built over any settings and any bad-block lists a scan
// can hand over: a setting may only be refused at set-up; the scheme must
// then never write past a table or page, never give two blocks it programs
// on a socket one physical block, keep them on the device and off the
// socket's bad blocks, and hand every socket taking part its table pages.
//
// Input: byte 0 the scheme (low two bits); bytes 1-2 its setting
// (little-endian: "Bad Block Table Size", "# of Allowable Bad Blocks in
// Boot Area" or "Bad Block Marker Offset" with "Special BB Mark Valid"),
// byte 3 "Bit Mask Table Size" / 8; then per socket a count byte and two
// bytes per listed block (reported in ascending order, each once).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzRig.h"
#include "bbm/BadBlockMgr.h"
#include "platform/ose/ose.h"

namespace {

constexpr std::uint32_t kBlocks = 4096;
constexpr std::uint32_t kPage = 2112;
constexpr std::uint32_t kIds[4] = {0x94, 0x7F, 0xA9, 0xAE};

// The image block the table pages are composed over.
struct Quiet {
  std::vector<std::uint8_t> block = std::vector<std::uint8_t>(64 * kPage, 0x5A);
  // The schemes' traces of every layout would flood the run.
  Quiet() { ose::SetDebugSink([](std::string_view) {}); }
};

// The blocks the scheme programs itself besides the image's.
std::vector<std::uint32_t> TableBlocks(int which) {
  if (which == 0) return {kBlocks - 2, kBlocks - 1};
  if (which == 3) return {4011, 4012, 4013, 4014, 4015};
  return {};
}

// The image blocks whose translation the check walks.
std::uint32_t ImageBlocks(int which, BadBlockMgr* s) {
  if (which == 0) return kBlocks - (s->m_blk_bad_max + 2);
  if (which == 3) return 4011;
  return s->NumBlocksProgGet();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Quiet& quiet = fuzzrig::Once<Quiet>();
  if (size < 4) return 0;
  // A host of its own for each input: its records (selection batches, the
  // event log) would otherwise grow with every layout.
  fuzzrig::HostRig rig(80);
  const int which = data[0] & 3;
  const std::uint32_t value = data[1] | data[2] << 8;
  sim::SimHost& host = rig.host;
  host.ClearSettings();
  host.SetSettingValue("Bad block handling type", kIds[which]);
  host.SetSettingValue("Bad Block Table Size", value % 4100);
  host.SetSettingValue("Bit Mask Table Size", 8u * data[3]);
  host.SetSettingValue("# of Allowable Bad Blocks in Boot Area", value % 40);
  host.SetSettingValue("Special BB Mark Valid", value & 0x100 ? 1 : 0);
  host.SetSettingValue("Bad Block Marker Offset", value % 70);
  std::size_t at = 4;
  // Per block, bit d: listed bad on DUT d.
  std::vector<std::uint8_t> bad(kBlocks, 0);
  for (int d = 0; d < 4 && at < size; ++d) {
    const std::uint32_t n = data[at++];
    for (std::uint32_t i = 0; i < n && at + 1 < size; ++i, at += 2) {
      const std::uint32_t b = (data[at] | data[at + 1] << 8) % kBlocks;
      bad[b] = static_cast<std::uint8_t>(bad[b] | (1u << d));
    }
  }

  host.ResetSocketStates();
  const fuzzrig::Held before = fuzzrig::Held::Now(host);
  BadBlockMgr* s = nullptr;
  BadBlockMgr::BB_SCHEME_PARAMS p = rig.params;
  const auto setup = host.Call(DEV_OP_NONE, [&] {
    s = BadBlockMgr::Construct(&p);
    if (s) s->Initialize();
    return 0;
  });
  if (!s) std::abort();
  // A setting out of range is refused before anything is built.
  if (setup.exception) {
    fuzzrig::DestroyOrAbort(host, s, before);
    return 0;
  }
  const auto r = host.Call(DEV_OP_NONE, [&] {
    s->NewDevicesNotify();
    for (std::uint32_t b = 0; b < kBlocks; ++b) {
      if (bad[b]) s->ReportBadBlock(bad[b], b);
    }
    if (s->BadBlocksReadNotify()) return 1;
    const std::uint8_t taking_part = host.TakingPartMask();
    std::vector<std::uint8_t> used(kBlocks, 0);
    auto check = [&](std::uint32_t logical) {
      std::uint32_t out[4] = {};
      s->BlockNumTranslate(logical, out);
      for (int d = 0; d < 4; ++d) {
        const auto bit = static_cast<std::uint8_t>(1u << d);
        if (!(taking_part & bit)) continue;
        if (out[d] >= kBlocks || (bad[out[d]] & bit) || (used[out[d]] & bit)) std::abort();
        used[out[d]] = static_cast<std::uint8_t>(used[out[d]] | bit);
      }
    };
    for (std::uint32_t b = 0; b < ImageBlocks(which, s); ++b) check(b);
    for (std::uint32_t b : TableBlocks(which)) {
      check(b);
      ImagePageInfo info;
      info.buf_start = quiet.block.data();
      info.buf_end = quiet.block.data() + quiet.block.size() - 1;
      info.buf_img_offset = b * 64 * kPage;
      info.start_blk = b;
      info.num_blks = 1;
      for (std::uint32_t page = 0; page < 64; ++page) {
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
        std::uint8_t* pages[4] = {};
        s->PageDataGet(b, page, mode, pages, info);
        for (int d = 0; d < 4; ++d) {
          if ((taking_part & (1u << d)) && !pages[mode == BadBlockMgr::DATA_MODE_ALL_DUTS ? 0 : d]) std::abort();
        }
      }
    }
    return 0;
  });
  if (r.exception) std::abort();
  fuzzrig::DestroyOrAbort(host, s, before);
  return 0;
}
