// What the FlashFX fuzz targets share on the scheme rig: a host of its own
// for each input, the input read as bytes, a scheme set up and handed the
// scanned bad blocks as the device algorithm hands them, the check that
// every programmed logical block of a socket still taking part lies on a
// good block of its own inside the device, and the scheme's destruction
// with nothing left behind.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "FuzzRig.h"
#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "sim/host/SimHost.h"

namespace ffxfuzz {

constexpr std::uint32_t kBlocks = 1024;  // a small device keeps each run short
constexpr std::uint32_t kPages = 4;
constexpr std::uint32_t kPageBytes = 2112;

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint32_t Byte() { return at < size ? data[at++] : 0; }
  std::uint32_t Le16() {
    const std::uint32_t low = Byte();
    return low | Byte() << 8;
  }
  // Per socket a count byte (below `most`) and two bytes per block.
  std::vector<std::set<std::uint32_t>> BadLists(std::uint32_t most) {
    std::vector<std::set<std::uint32_t>> bad(4);
    for (auto& list : bad) {
      const std::uint32_t n = Byte() % most;
      for (std::uint32_t i = 0; i < n; ++i) list.insert(Le16() % kBlocks);
    }
    return bad;
  }
};

// A host of its own for each input, so that nothing it records piles up
// from one input to the next; every block selected, as for an image that
// covers the device.
class Rig : public fuzzrig::HostRig {
 public:
  explicit Rig(std::uint32_t blk_bad_max) : HostRig(blk_bad_max), before(fuzzrig::Held::Now(host)) {
    params.dev_blocks = kBlocks;
    params.img_blocks = kBlocks;
    params.blk_pages = kPages;
    for (int kind = 0; kind < 2; ++kind) host.SelectBlocks(kind, 0, kBlocks, true);
  }
  ~Rig() {
    fuzzrig::DestroyOrAbort(host, scheme, before);
    LM_Phapi::m_flashapi_p = nullptr;
  }

  // Set-up of the scheme the settings name and the scan's reports; false
  // when the set-up was refused or the scan ended the job.
  bool SetUpAndScan(const std::vector<std::set<std::uint32_t>>& bad) {
    const auto setup = host.Call(DEV_OP_NONE, [&] {
      scheme = BadBlockMgr::Construct(&params);
      scheme->Initialize();
      return 0;
    });
    if (setup.exception) return false;
    const auto scan = host.Call(DEV_OP_NONE, [&] {
      scheme->NewDevicesNotify();
      for (std::uint32_t b = 0; b < kBlocks; ++b) {
        std::uint16_t mask = 0;
        for (int d = 0; d < 4; ++d) mask |= bad[d].count(b) ? (1u << d) : 0;
        if (mask) scheme->ReportBadBlock(mask, b);
      }
      return scheme->BadBlocksReadNotify() ? 1 : 0;
    });
    return !scan.exception && scan.result == 0;
  }

  // Every selected logical block of a socket taking part on a good block
  // of its own inside the device.
  void CheckPlaces(const std::vector<std::set<std::uint32_t>>& bad) {
    const std::uint8_t taking_part = host.TakingPartMask();
    std::vector<std::set<std::uint32_t>> used(4);
    const std::uint32_t blocks = scheme->NumBlocksProgGet();
    for (std::uint32_t l = 0; l < blocks; ++l) {
      if (!host.Selected(1, l)) continue;
      std::uint32_t out[4] = {};
      scheme->BlockNumTranslate(l, out);
      for (int d = 0; d < 4; ++d) {
        if (!(taking_part & (1u << d))) continue;
        if (out[d] >= kBlocks || bad[d].count(out[d]) || !used[d].insert(out[d]).second) std::abort();
      }
    }
  }

  // Page p of a block, per socket (image pages read erased).
  std::vector<std::vector<std::uint8_t>> Page(std::uint32_t block, std::uint32_t p) {
    std::vector<std::uint8_t> image(kPages * kPageBytes, 0xFF);
    ImagePageInfo info;
    info.buf_start = image.data();
    info.buf_end = image.data() + image.size() - 1;
    info.buf_img_offset = block * kPages * kPageBytes;
    std::vector<std::vector<std::uint8_t>> pages(4);
    const auto got = host.Call(DEV_OP_NONE, [&] {
      BadBlockMgr::DATA_MODE_E mode;
      std::uint8_t* bytes[4] = {};
      scheme->PageDataGet(block, p, mode, bytes, info);
      for (int d = 0; d < 4; ++d) pages[d].assign(bytes[d], bytes[d] + kPageBytes);
      return 0;
    });
    if (got.exception) std::abort();
    return pages;
  }

  BadBlockMgr* scheme = nullptr;

 private:
  fuzzrig::Held before;
};

}  // namespace ffxfuzz
