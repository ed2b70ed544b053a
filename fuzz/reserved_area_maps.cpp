// The file-system map (0xB) and the BFFI map block (0x10) built over any
// bad-block lists a scan can hand over: the scheme must never write past
// its map, never give two image blocks of a socket one physical block, and
// keep every replacement on the device.
//
// Input: byte 0 bit 0 the scheme, then per socket a count byte (up to the
// allowance + 1) and two bytes per listed block (sorted and made distinct
// here).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "FuzzRig.h"
#include "bbm/BadBlockMgr.h"
#include "include/DeviceGeometry.h"

namespace {

constexpr std::uint32_t kAllowance = 80;
constexpr std::uint32_t kBlocks = nanddev::kBlocks;

struct Rig : fuzzrig::HostRig {
  BadBlockMgr* schemes[2] = {};

  Rig() : HostRig(kAllowance) {
    host.SetImage(std::vector<std::uint8_t>(2112, 0x5A));
    BadBlockMgr::BB_SCHEME_PARAMS& p = params;
    const std::uint32_t ids[2] = {0xB, 0x10};
    for (int i = 0; i < 2; ++i) {
      host.SetSettingValue("Bad block handling type", ids[i]);
      const auto r = host.Call(DEV_OP_NONE, [&] {
        schemes[i] = BadBlockMgr::Construct(&p);
        if (schemes[i]) schemes[i]->Initialize();
        return 0;
      });
      if (r.exception || !schemes[i]) std::abort();
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Rig& rig = fuzzrig::Once<Rig>();
  if (size < 1) return 0;
  BadBlockMgr* s = rig.schemes[data[0] & 1];
  std::size_t at = 1;
  std::set<std::uint32_t> listed[4];
  for (int d = 0; d < 4 && at < size; ++d) {
    const std::uint32_t n = std::min<std::uint32_t>(data[at++], kAllowance + 1);
    for (std::uint32_t i = 0; i < n && at + 1 < size; ++i, at += 2) {
      listed[d].insert((data[at] | data[at + 1] << 8) % kBlocks);
    }
  }
  rig.host.ResetSocketStates();
  const auto r = rig.host.Call(DEV_OP_NONE, [&] {
    s->NewDevicesNotify();
    for (int d = 0; d < 4; ++d) {
      for (std::uint32_t b : listed[d]) s->ReportBadBlock(static_cast<std::uint16_t>(1u << d), b);
    }
    s->BadBlocksReadNotify();
    const std::uint8_t taking_part = rig.host.TakingPartMask();
    const std::uint32_t blocks = s->NumBlocksProgGet();
    std::set<std::uint32_t> used[4];
    for (std::uint32_t b = 0; b < blocks; ++b) {
      std::uint32_t out[4] = {};
      s->BlockNumTranslate(b, out);
      for (int d = 0; d < 4; ++d) {
        if (!(taking_part & (1u << d))) continue;
        // On the device, one image block per physical block, and a
        // replacement is never a listed block.
        if (out[d] >= kBlocks || !used[d].insert(out[d]).second) std::abort();
        if (out[d] != b && listed[d].count(out[d]) != 0) std::abort();
      }
    }
    return 0;
  });
  if (r.exception) std::abort();
  return 0;
}
