// The GBBM v2.2 layouts (0x5F, 0x70, 0x4D) from any layout settings, EPIA
// texts and bad-block lists, on any page geometry. Set-up either refuses
// with one of the system's errors or gives a layout in which no socket
// still taking part reaches a block twice or a block outside the device,
// the control blocks lie in the RBA, and every control page handed out is
// a whole page of memory the scheme owns.
//
// Input: the geometry (byte 0), the scheme (byte 1), then the UBA start,
// the RBA start and size and the unlocked-area start (two bytes each,
// little-endian, offset from the top of the device for the RBA start), the
// partition count (one byte), two EPIA texts (a length byte and the text
// each), and then bad blocks, two bytes each: bits 14-15 the socket, bits
// 0-13 the block.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "FuzzRig.h"
#include "XsrLayoutFuzz.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/xsr/Gbbm22Layout.h"
#include "frame/LM_Phapi.h"

namespace {

constexpr xsrfuzz::Geometry kGeometries[] = {
    {4096, 2048, 64, 64, 8}, {1024, 1024, 32, 64, 16}, {1024, 512, 16, 64, 8},
    {1024, 512, 16, 64, 16}, {1024, 256, 8, 64, 8},    {1024, 1024, 32, 64, 8},
};
constexpr std::uint32_t kSchemes[] = {0x5F, 0x70, 0x4D};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& rig = fuzzrig::Once<fuzzrig::HostRig>();
  sim::SimHost& host = rig.host;
  fuzzrig::Reader in{data, size};
  const xsrfuzz::Geometry& g = kGeometries[in.Byte() % 6];
  const std::uint32_t scheme_id = kSchemes[in.Byte() % 3];
  xsrfuzz::StartLayout(host, in, scheme_id, g.blocks);
  const std::uint32_t parts = in.Byte() % 40;
  host.SetSettingValue("NumOfPartEntry", parts);
  for (std::uint32_t n = 1; n <= 31; ++n) {
    const std::string p = "Partition " + std::to_string(n) + " ";
    for (const char* k : {"ID", "Attribute", "Start", "Length"}) host.SetSettingValue(p + k, n * 1000);
  }
  host.SetSettingValue("Partition Table Format start size", parts & 1);
  host.SetSettingValue("EPIAID", 0x12345678);
  host.SetSettingValue("EPIASize", 0x20000);
  for (const char* key : {"EPIAInf1", "EPIAInf2"}) {
    const std::uint32_t n = in.Byte() * 2;
    std::string text;
    for (std::uint32_t i = 0; i < n && in.at < size; ++i) text += static_cast<char>(in.Byte());
    host.SetSetting(key, text);
  }
  const std::vector<std::uint8_t> info = xsrfuzz::BadBlocks(in, g.blocks);

  BadBlockMgr::BB_SCHEME_PARAMS params = xsrfuzz::Params(rig.params, g);
  const fuzzrig::Held before = fuzzrig::Held::Now(host);
  const xsrfuzz::SetUp setup = xsrfuzz::SetUpAndScan(host, params, info);
  BadBlockMgr* scheme = setup.scheme;
  if (setup.call.exception) {
    const std::uint32_t code = setup.call.error.code;
    if (code != 553 && code != 552 && code != 545) std::abort();
  } else if (!setup.stopped) {
    auto* s = static_cast<BBMgr_Gbbm22Layout*>(scheme);
    const std::uint8_t active = host.TakingPartMask();
    const std::uint32_t blocks = s->NumBlocksProgGet();
    const auto walk = host.Call(PROGRAM, [&] {
      std::set<std::uint32_t> reached[4];
      std::vector<std::uint8_t> buf(static_cast<std::size_t>(g.blk_pages) * g.PageBytes(), 0xFF);
      for (std::uint32_t l = 0; l < blocks; ++l) {
        std::uint32_t phys[4] = {};
        s->BlockNumTranslate(l, phys);
        const bool control = l >= s->m_usUBABlkAmount;
        xsrfuzz::CheckBlocks(phys, active, reached, g.blocks, control, s->m_usRBAStartNo);
        if (control) xsrfuzz::ReadPages(*s, l, g, buf);
      }
      return 0;
    });
    if (walk.exception) std::abort();
  }
  fuzzrig::DestroyOrAbort(host, scheme, before);
  return 0;
}
