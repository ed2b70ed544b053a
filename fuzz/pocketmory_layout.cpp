// The PocketMory layout over any partition settings, bad-block lists and
// image page: settings either set up the layout or are refused, never
// overrun a map, a record or a page; and on every socket still taking part
// no two selected logical blocks share a physical block, and none lands
// outside the device.
//
// Input: byte 0 chooses how the 21 Start, End and Length values are read
// (bit 7 set: as raw little-endian 32-bit values; clear: built partition
// after partition from small steps, so that most inputs lay out) and the
// Option nibbles (bits 0 to 2: banks, dies, planes). Then per socket a count
// of bad blocks (up to 24) and that many 16-bit block numbers, and last an
// image page (padded with 0xFF).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FuzzRig.h"
#include "bbm/xsr/BBMgr_SAMSUNG_Pocketmory.h"
#include "platform/ose/ose.h"

namespace {

constexpr std::uint32_t kBlocks = 4096;
constexpr std::uint32_t kPageBytes = 2112;

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint32_t Byte() { return at < size ? data[at++] : 0; }
  std::uint32_t U16() { return Byte() | Byte() << 8; }
  std::uint32_t U32() { return U16() | U16() << 16; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A host of its own for each input, so that nothing it records grows
  // from one input to the next.
  fuzzrig::HostRig rig;
  sim::SimHost& host = rig.host;
  // The scheme's traces of every input would flood the run.
  static const bool quiet = (ose::SetDebugSink([](std::string_view) {}), true);
  (void)quiet;
  Reader in{data, size};
  const std::uint32_t mode = in.Byte();
  std::uint32_t start[7], end[7], length[7];
  if (mode & 0x80u) {
    for (int n = 0; n < 7; ++n) start[n] = in.U32(), end[n] = in.U32(), length[n] = in.U32();
  } else {
    std::uint32_t cursor = 0;
    for (int n = 0; n < 7; ++n) {
      start[n] = cursor + in.Byte() % 3;
      const std::uint32_t blocks = in.U16() % (n == 6 ? 4097 : 2049);
      end[n] = start[n] + blocks - 1;
      length[n] = blocks == 0 ? 0 : in.U16() % (blocks + 1);
      cursor = end[n] + 1;
    }
  }
  const std::uint32_t option = ((mode & 1u) ? 0x0F000000u : 0) | ((mode & 2u) ? 0xF0000000u : 0) |
                               ((mode & 4u) ? 0x000F0000u : 0);
  std::set<std::uint32_t> bad[4];
  for (auto& list : bad) {
    const std::uint32_t count = in.Byte() % 25;
    for (std::uint32_t i = 0; i < count; ++i) list.insert(in.U16() % kBlocks);
  }
  std::vector<std::uint8_t> page(kPageBytes, 0xFF);
  if (in.at < size) std::memcpy(page.data(), data + in.at, std::min<std::size_t>(size - in.at, kPageBytes));

  host.SelectBlocks(1, 0, kBlocks, true);
  const char* fields[4] = {"Start", "End", "Length", "Option"};
  for (int n = 0; n < 7; ++n) {
    const std::uint32_t values[4] = {start[n], end[n], length[n], n == 0 ? option : 0};
    for (int f = 0; f < 4; ++f) {
      host.SetSettingValue("PocketMory " + std::to_string(n + 1) + " " + fields[f], values[f]);
    }
  }

  const fuzzrig::Held before = fuzzrig::Held::Now(host);
  BBMgr_SAMSUNG_Pocketmory* s = nullptr;
  const auto setup = host.Call(DEV_OP_NONE, [&] {
    s = static_cast<BBMgr_SAMSUNG_Pocketmory*>(BBMgr_SAMSUNG_Pocketmory::Construct(&rig.params));
    if (!s) std::abort();
    s->Initialize();
    return 0;
  });
  if (setup.exception) {
    if (setup.error.code != EXC_RUNTIME) std::abort();
    fuzzrig::DestroyOrAbort(host, s, before);
    LM_Phapi::m_flashapi_p = nullptr;
    return 0;
  }

  const auto scan = host.Call(DEV_OP_NONE, [&] {
    s->NewDevicesNotify();
    for (std::uint32_t b = 0; b < kBlocks; ++b) {
      std::uint16_t mask = 0;
      for (int d = 0; d < 4; ++d) mask = static_cast<std::uint16_t>(mask | (bad[d].count(b) ? 1u << d : 0u));
      if (mask) s->ReportBadBlock(mask, b);
    }
    s->BadBlocksReadNotify();
    return 0;
  });
  if (scan.exception) std::abort();

  const std::uint8_t taking_part = host.TakingPartMask();
  const auto check = host.Call(DEV_OP_NONE, [&] {
    std::map<std::uint32_t, std::uint32_t> owner[4];
    for (std::uint32_t b = 0; b < s->NumBlocksProgGet(); ++b) {
      if (!host.Selected(1, b)) continue;
      std::uint32_t out[4];
      s->BlockNumTranslate(b, out);
      for (int d = 0; d < 4; ++d) {
        if (!(taking_part & (1u << d)) || out[d] == 0xFFFFFFFFu) continue;
        if (out[d] >= kBlocks) std::abort();
        if (!owner[d].emplace(out[d], b).second) std::abort();
      }
    }
    // The special pages of each bank and an image page of a block.
    std::vector<std::uint32_t> blocks = {s->m_PMStart[4], 1 + in.Byte() * 16};
    for (std::uint32_t b = 0; b < s->m_dwTotBankNum; ++b) blocks.push_back(s->m_BankLogStart[b] + s->m_PMStart[4]);
    for (std::uint32_t block : blocks) {
      if (block >= kBlocks) continue;
      ImagePageInfo info;
      info.buf_start = page.data();
      info.buf_end = page.data() + kPageBytes - 1;
      info.buf_img_offset = block * 64 * kPageBytes;
      info.start_blk = block;
      info.num_blks = 1;
      BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
      std::uint8_t* pages[4] = {};
      s->PageDataGet(block, 0, mode, pages, info);
      if (mode != BadBlockMgr::DATA_MODE_ALL_DUTS && mode != BadBlockMgr::DATA_MODE_PER_DUT) std::abort();
      for (int d = 0; d < 4; ++d) {
        if (pages[d] && pages[d] != page.data() && pages[d] != s->m_PageBuf[d]) std::abort();
      }
    }
    return 0;
  });
  if (check.exception) std::abort();

  fuzzrig::DestroyOrAbort(host, s, before);
  LM_Phapi::m_flashapi_p = nullptr;
  return 0;
}
