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
#include "bbm/BadBlockMgr.h"
#include "bbm/xsr/Gbbm22Layout.h"
#include "frame/LM_Phapi.h"

namespace {

struct Geometry {
  std::uint32_t blocks, page_words, spare_words;
  std::uint8_t bus;
};
constexpr Geometry kGeometries[] = {
    {4096, 2048, 64, 8}, {1024, 1024, 32, 16}, {1024, 512, 16, 8},
    {1024, 512, 16, 16}, {1024, 256, 8, 8},    {1024, 1024, 32, 8},
};
constexpr std::uint32_t kSchemes[] = {0x5F, 0x70, 0x4D};

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint32_t Byte() { return at < size ? data[at++] : 0; }
  std::uint32_t Word() { return Byte() | Byte() << 8; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& rig = fuzzrig::Once<fuzzrig::HostRig>();
  sim::SimHost& host = rig.host;
  Reader in{data, size};
  const Geometry& g = kGeometries[in.Byte() % 6];
  const std::uint32_t scheme_id = kSchemes[in.Byte() % 3];
  host.ClearSettings();
  host.ClearEventLog();
  host.ResetSocketStates();
  host.SetSettingValue("Bad block handling type", scheme_id);
  host.SetSettingValue("UBA area: Start block", in.Word());
  host.SetSettingValue("RBA area: Start block", g.blocks - in.Word());
  host.SetSettingValue("RBA area: Number of blocks", in.Word());
  host.SetSettingValue("Unlocked area: Start block", in.Word());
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
  std::vector<std::uint8_t> info(g.blocks, 0);
  while (in.at + 1 < size) {
    const std::uint32_t w = in.Word();
    info[(w & 0x3FFF) % g.blocks] |= static_cast<std::uint8_t>(1u << (w >> 14));
  }

  BadBlockMgr::BB_SCHEME_PARAMS params = rig.params;
  params.dev_blocks = g.blocks;
  params.img_blocks = g.blocks;
  params.page_size = g.page_words;
  params.spare_size = g.spare_words;
  params.bus_bits = g.bus;
  const std::uint32_t page_bytes = (g.page_words + g.spare_words) * (g.bus / 8u);
  const fuzzrig::Held before = fuzzrig::Held::Now(host);
  BadBlockMgr* scheme = nullptr;
  bool stopped = false;
  const auto setup = host.Call(DEV_OP_NONE, [&] {
    scheme = BadBlockMgr::Construct(&params);
    if (!scheme) std::abort();
    scheme->Initialize();
    scheme->NewDevicesNotify();
    for (std::uint32_t b = 0; b < g.blocks; ++b) {
      if (info[b]) scheme->ReportBadBlock(info[b], b);
    }
    stopped = scheme->BadBlocksReadNotify();
    return 0;
  });
  if (setup.exception) {
    const std::uint32_t code = setup.error.code;
    if (code != 553 && code != 552 && code != 545) std::abort();
  } else if (!stopped) {
    auto* s = static_cast<BBMgr_Gbbm22Layout*>(scheme);
    const std::uint8_t active = host.TakingPartMask();
    const std::uint32_t blocks = s->NumBlocksProgGet();
    const auto walk = host.Call(PROGRAM, [&] {
      std::set<std::uint32_t> reached[4];
      std::vector<std::uint8_t> buf(static_cast<std::size_t>(64) * page_bytes, 0xFF);
      for (std::uint32_t l = 0; l < blocks; ++l) {
        std::uint32_t phys[4] = {};
        s->BlockNumTranslate(l, phys);
        for (int d = 0; d < 4; ++d) {
          if (!(active & (1u << d))) continue;
          if (phys[d] >= g.blocks || !reached[d].insert(phys[d]).second) std::abort();
          if (l >= s->m_usUBABlkAmount && phys[d] < s->m_usRBAStartNo) std::abort();
        }
        if (l < s->m_usUBABlkAmount) continue;
        for (std::uint32_t p = 0; p < 64; ++p) {
          ImagePageInfo page_info;
          page_info.buf_start = buf.data();
          page_info.buf_end = buf.data() + buf.size() - 1;
          page_info.buf_img_offset = static_cast<std::uint32_t>(static_cast<std::uint64_t>(l) * 64 * page_bytes);
          BadBlockMgr::DATA_MODE_E mode;
          std::uint8_t* pages[4] = {};
          s->PageDataGet(l, p, mode, pages, page_info);
          unsigned sum = 0;
          for (int d = 0; d < 4; ++d) {
            const std::uint8_t* q = mode == BadBlockMgr::DATA_MODE_ALL_DUTS ? pages[0] : pages[d];
            if (!q) std::abort();
            for (std::uint32_t i = 0; i < page_bytes; ++i) sum += q[i];
          }
          if (sum == 1) std::abort();  // keeps the reads
        }
      }
      return 0;
    });
    if (walk.exception) std::abort();
  }
  fuzzrig::DestroyOrAbort(host, scheme, before);
  return 0;
}
