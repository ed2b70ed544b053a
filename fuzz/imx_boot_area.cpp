// The boot area the i.MX31 and i.MX51 skip schemes read from the image
// (0x86 on 2048 + 64-byte pages, 0xB1 on 4096 + 224-byte pages): its first
// page comes from the image file, so its records' kinds and blocks may
// index nothing unchecked. Set-up either refuses the area (40 without its
// signature, 552 for a record block outside the maps) or takes it; then
// every socket's copy keeps the signature, carries its count, and every
// page of the device, the 'BADT' page among them, is handed out without a
// raise.
//
// Input: byte 0 bit 0 picks the scheme, bits 1 and 2 whether the
// signature and the 'BADT' signature are put in place; byte 1 the number of
// bad blocks of DUT 1 (up to the allowance), byte 2 of DUT 3; then the
// boot area's first page (padded with 0xFF). The device is small (32
// blocks, allowance 4) so that a run stays short.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzRig.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/imx/BBMgr_ImxBootSkip.h"
#include "sim/ViolationLog.h"

namespace {

constexpr std::uint32_t kBlocks = 32;
constexpr std::uint32_t kAllowance = 4;
constexpr std::uint8_t kSignature[4] = {0xB1, 0xB1, 0x0D, 0x40};

struct Geometry {
  std::uint32_t id, main, spare, pages;
};
constexpr Geometry kMx31{0x86, 2048, 64, 8};
constexpr Geometry kMx51{0xB1, 4096, 224, 4};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& rig = fuzzrig::Once<fuzzrig::HostRig>();
  const Geometry& g = size > 0 && (data[0] & 1) ? kMx51 : kMx31;
  const std::uint32_t page_bytes = g.main + g.spare;
  const std::uint64_t block_bytes = std::uint64_t{g.pages} * page_bytes;
  BadBlockMgr::BB_SCHEME_PARAMS params = rig.params;
  params.dev_blocks = kBlocks;
  params.img_blocks = kBlocks;
  params.blk_pages = g.pages;
  params.blk_bad_max = kAllowance;
  params.page_size = g.main;
  params.spare_size = g.spare;

  // The image: erased but the boot area's first page from the input, and
  // page 0 of every block "BADT" when asked for.
  std::vector<std::uint8_t> image(kBlocks * block_bytes, 0xFF);
  std::uint8_t* area = image.data() + (kBlocks - 4) * block_bytes;
  if (size > 3) std::memcpy(area, data + 3, std::min<std::size_t>(size - 3, page_bytes));
  if (size > 0 && (data[0] & 2)) std::memcpy(area, kSignature, sizeof kSignature);
  if (size > 0 && (data[0] & 4)) {
    for (std::uint32_t b = 0; b < kBlocks - 4; ++b) std::memcpy(image.data() + b * block_bytes, "BADT", 4);
  }
  rig.host.SetImage(image);
  rig.host.ResetSocketStates();
  rig.host.ClearEventLog();
  rig.host.SetSettingValue("Bad block handling type", g.id);
  std::vector<std::uint32_t> bad[4];
  for (std::uint32_t i = 0; size > 1 && i < data[1] % (kAllowance + 1); ++i) bad[1].push_back(3 + 5 * i);
  for (std::uint32_t i = 0; size > 2 && i < data[2] % (kAllowance + 1); ++i) bad[3].push_back(kBlocks - 1 - 2 * i);
  std::sort(bad[3].begin(), bad[3].end());

  const fuzzrig::Held before = fuzzrig::Held::Now(rig.host);
  BadBlockMgr* scheme = nullptr;
  const auto set_up = rig.host.Call(DEV_OP_NONE, [&] {
    scheme = BadBlockMgr::Construct(&params);
    if (scheme) scheme->Initialize();
    return 0;
  });
  if (!scheme) std::abort();
  if (set_up.exception) {
    // The area is refused, never half taken.
    const auto code = set_up.error.code;
    if (code != 40 && code != 552) std::abort();
    fuzzrig::DestroyOrAbort(rig.host, scheme, before);
    return 0;
  }
  const auto run = rig.host.Call(PROGRAM, [&] {
    scheme->NewDevicesNotify();
    for (int d = 0; d < 4; ++d) {
      for (std::uint32_t b : bad[d]) scheme->ReportBadBlock(static_cast<std::uint16_t>(1u << d), b);
    }
    if (scheme->BadBlocksReadNotify()) std::abort();
    const auto* boot = static_cast<const BBMgr_ImxBootSkip*>(scheme);
    for (int d = 0; d < 4; ++d) {
      const std::uint8_t* copy = boot->Copy(d);
      if (std::memcmp(copy, kSignature, sizeof kSignature) != 0) std::abort();
      const std::uint32_t count = copy[68] | copy[69] << 8 | copy[70] << 16 | static_cast<std::uint32_t>(copy[71]) << 24;
      if (count != bad[d].size()) std::abort();
      // The four top blocks on four distinct good blocks at the top.
      std::uint32_t out[4][4];
      for (std::uint32_t t = 0; t < 4; ++t) scheme->BlockNumTranslate(kBlocks - 1 - t, out[t]);
      for (std::uint32_t t = 0; t < 4; ++t) {
        const std::uint32_t p = out[t][d];
        if (p >= kBlocks || std::count(bad[d].begin(), bad[d].end(), p) != 0) std::abort();
        if (t > 0 && p >= out[t - 1][d]) std::abort();
      }
    }
    for (std::uint32_t b = 0; b < kBlocks; ++b) {
      ImagePageInfo info{};
      info.buf_start = image.data() + b * block_bytes;
      info.buf_end = info.buf_start + block_bytes - 1;
      info.buf_img_offset = static_cast<std::uint32_t>(b * block_bytes);
      info.start_blk = b;
      info.num_blks = 1;
      for (std::uint32_t p = 0; p < g.pages; ++p) {
        BadBlockMgr::DATA_MODE_E mode;
        std::uint8_t* pages[4] = {};
        scheme->PageDataGet(b, p, mode, pages, info);
        for (int d = 0; d < 4; ++d) {
          if (!pages[mode == BadBlockMgr::DATA_MODE_ALL_DUTS ? 0 : d]) std::abort();
        }
      }
    }
    return 0;
  });
  if (run.exception || sim::Violations().Count() != 0) std::abort();
  fuzzrig::DestroyOrAbort(rig.host, scheme, before);
  return 0;
}
