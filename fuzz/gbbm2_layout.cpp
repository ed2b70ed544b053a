// The GBBM2 family (0x21, 0x1C, 0x106, 0xAC) from any layout settings, boot
// code size, LPCB location, image size and bad-block lists, on any page
// geometry. Set-up and the scan either refuse with one of the system's
// errors or give a layout in which no socket still taking part reaches a
// block twice or a block outside the device among the blocks the scheme
// programs, every control block lies in the RBA, and every control page
// handed out is a whole page of memory the scheme owns or the host's
// buffer holds. The LPCB page that 0x1C copies from the image may be
// refused with 40 when the image ends before it, and only then.
//
// Input: the geometry (byte 0), the scheme (byte 1), then the UBA start,
// the RBA start (offset from the top of the device) and size and the
// unlocked-area start (two bytes each, little-endian), the boot code size
// and the LPCB location (one byte each), the image's served size in blocks
// (two bytes), and then bad blocks, two bytes each: bits 14-15 the socket,
// bits 0-13 the block.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "FuzzRig.h"
#include "XsrLayoutFuzz.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/xsr/Gbbm2Layout.h"
#include "frame/LM_Phapi.h"

namespace {

constexpr xsrfuzz::Geometry kGeometries[] = {
    {4096, 2048, 64, 64, 8}, {512, 1024, 32, 64, 16}, {512, 512, 16, 32, 8}, {512, 512, 16, 64, 16},
    {512, 256, 8, 32, 8},    {512, 1024, 32, 64, 8},  {512, 2048, 64, 64, 16}, {512, 512, 4, 32, 8},
};
constexpr std::uint32_t kSchemes[] = {0x21, 0x1C, 0x106, 0xAC};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& rig = fuzzrig::Once<fuzzrig::HostRig>();
  sim::SimHost& host = rig.host;
  fuzzrig::Reader in{data, size};
  const xsrfuzz::Geometry& g = kGeometries[in.Byte() % 8];
  const std::uint32_t scheme_id = kSchemes[in.Byte() % 4];
  xsrfuzz::StartLayout(host, in, scheme_id, g.blocks);
  host.SetSettingValue("BootCode SizeBlock", in.Byte());
  const std::uint32_t location = in.Byte();
  host.SetSettingValue("LPCB location in image file", location);
  host.SetSettingValue("OS: Start block", 0);
  host.SetSettingValue("OS: Number of blocks", 0);
  host.SetSettingValue("Partition 1 ID", 1);
  host.SetSettingValue("Partition 1 Attribute", 2);
  host.SetSettingValue("Partition 1 Start", 8);
  host.SetSettingValue("Partition 1 Length", 100);
  host.SetSettingValue("Partition Table Format start size", location & 1);
  const std::uint32_t page_bytes = g.PageBytes();
  const std::uint64_t block_bytes = static_cast<std::uint64_t>(g.blk_pages) * page_bytes;
  const std::uint32_t image_blocks = in.Word() % (g.blocks + 1);
  host.SetImageServedSize(static_cast<std::uint32_t>(image_blocks * block_bytes));
  const std::vector<std::uint8_t> info = xsrfuzz::BadBlocks(in, g.blocks);

  BadBlockMgr::BB_SCHEME_PARAMS params = xsrfuzz::Params(rig.params, g);
  const fuzzrig::Held before = fuzzrig::Held::Now(host);
  const xsrfuzz::SetUp setup = xsrfuzz::SetUpAndScan(host, params, info);
  BadBlockMgr* scheme = setup.scheme;
  if (setup.call.exception) {
    const std::uint32_t code = setup.call.error.code;
    if (code != 553 && code != 552) std::abort();
  } else if (!setup.stopped) {
    auto* s = static_cast<BBMgr_Gbbm2Layout*>(scheme);
    const std::uint8_t active = host.TakingPartMask();
    const std::uint32_t blocks = s->NumBlocksProgGet();
    const std::uint32_t n = s->m_usUBABlkAmount;
    const bool adi = scheme_id == 0xAC;
    std::uint32_t boot = 0;
    host.SFValueGet("BootCode SizeBlock", &boot);
    // The LPCB page 0x1C copies from the image's last block.
    const bool copies = scheme_id == 0x1C && (location == 1 || location == 2) &&
                        ((g.page_words == 2048 && g.bus == 8) || (g.page_words == 1024 && g.bus == 16));
    const bool image_short = static_cast<std::uint64_t>(image_blocks) * block_bytes <
                             (g.blocks - 1) * block_bytes + page_bytes;
    const auto walk = host.Call(PROGRAM, [&] {
      std::set<std::uint32_t> reached[4];
      std::vector<std::uint8_t> buf(block_bytes, 0xFF);
      for (std::uint32_t l = 0; l < blocks; ++l) {
        // The boot blocks past the boot code are not programmed.
        if (adi && l >= boot && l < 8) continue;
        std::uint32_t phys[4] = {};
        s->BlockNumTranslate(l, phys);
        xsrfuzz::CheckBlocks(phys, active, reached, g.blocks, l >= n, s->m_usRBAStartNo);
        if (l >= n) xsrfuzz::ReadPages(*s, l, g, buf);
      }
      return 0;
    });
    if (walk.exception && !(walk.error.code == 40 && copies && image_short)) std::abort();
  }
  fuzzrig::DestroyOrAbort(host, scheme, before);
  return 0;
}
