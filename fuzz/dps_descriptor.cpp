// The DPS descriptor patch over any image page and any sorted bad-block
// list: the descriptor is image data, so every value must only be
// translated, never used to index anything, and a page the patch accepts
// holds in each block field a block of the device or the image's own value.
//
// Input: byte 0 the count of listed blocks (up to the allowance), then two
// bytes per block (little-endian, sorted and made distinct here), then the
// page (padded with 0xFF to 2112 bytes).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "FuzzRig.h"
#include "bbm/skip/BBMgr_Skip_DPS.h"
#include "include/DeviceGeometry.h"

namespace {

constexpr std::uint32_t kPage = nanddev::kPageBytes;
constexpr std::uint32_t kAllowance = 80;

struct Rig : fuzzrig::HostRig {
  BBMgr_Skip_DPS* scheme = nullptr;

  Rig() : HostRig(kAllowance) {
    const auto r = host.Call(DEV_OP_NONE, [this] {
      scheme = static_cast<BBMgr_Skip_DPS*>(BBMgr_Skip_DPS::Construct(&params));
      scheme->Initialize();
      return 0;
    });
    if (r.exception || !scheme) std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Rig& rig = fuzzrig::Once<Rig>();
  std::size_t at = 0;
  const std::uint32_t wanted = size > 0 ? std::min<std::uint32_t>(data[0], kAllowance) : 0;
  at = size > 0 ? 1 : 0;
  std::set<std::uint32_t> blocks;
  for (std::uint32_t i = 0; i < wanted && at + 1 < size; ++i, at += 2) {
    blocks.insert((data[at] | data[at + 1] << 8) % nanddev::kBlocks);
  }
  std::vector<std::uint8_t> page(kPage, 0xFF);
  if (at < size) std::memcpy(page.data(), data + at, std::min<std::size_t>(size - at, kPage));
  const std::vector<std::uint8_t> before = page;

  bool fits = false;
  const auto r = rig.host.Call(DEV_OP_NONE, [&] {
    rig.scheme->NewDevicesNotify();
    for (std::uint32_t b : blocks) rig.scheme->ReportBadBlock(0x1, b);
    fits = rig.scheme->PatchDescriptor(0, page.data());
    return 0;
  });
  if (r.exception) std::abort();
  auto le32 = [](const std::vector<std::uint8_t>& p, std::size_t at) {
    return p[at] | p[at + 1] << 8 | p[at + 2] << 16 | static_cast<std::uint32_t>(p[at + 3]) << 24;
  };
  if (fits) {
    std::vector<std::size_t> fields = {52, 840};
    for (std::size_t k = 0; k < 15; ++k) fields.push_back(k <= 8 ? 104 + 48 * k : 120 + 48 * k);
    for (std::size_t at : fields) {
      const std::uint32_t v = le32(page, at);
      if (v >= nanddev::kBlocks && v != le32(before, at)) std::abort();
    }
  }
  // The count field holds the list's length; bytes outside the fields and
  // the sector codes are the image's.
  const std::uint32_t count = le32(page, 68);
  if (count != blocks.size()) std::abort();
  for (std::uint32_t i = 872; i < 1036; ++i) {
    if (page[i] != before[i]) std::abort();
  }
  if (page[nanddev::kPageMainBytes] != before[nanddev::kPageMainBytes] || page[kPage - 1] != before[kPage - 1]) {
    std::abort();
  }
  return 0;
}
