// The Icera schemes' bad-block tables read back from a device: any page, as
// the device algorithm hands it over (one 16-bit word per bus word), on
// either scheme and either bus width. A table page is the device's data:
// whatever it holds may only be accepted or refused, and only blocks of the
// device may be marked.
//
// Input: byte 0 chooses the scheme (bit 0: 0xF0), the bus (bit 1: 16 bits),
// and whether every copy reads the same page (bit 2); byte 1 the sockets
// taking part (low four bits, none read as all). Then up to four pages, one
// per socket, each 2112 bytes (padded with 0xFF); on an 8-bit bus each byte
// also goes to the high half of its word as the noise a bus may leave there.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzRig.h"
#include "bbm/BadBlockMgr.h"
#include "platform/ose/ose.h"

namespace {

constexpr std::uint32_t kPageBytes = 2112;
constexpr std::uint32_t kDevBlocks = 4093;  // the bitmap's last byte reaches past it

struct Rig : fuzzrig::HostRig {
  BadBlockMgr* schemes[2][2] = {};  // [4-bit][16-bit bus]

  Rig() {
    // The schemes' traces of every refused page would flood the run.
    ose::SetDebugSink([](std::string_view) {});
    for (int bch = 0; bch < 2; ++bch) {
      for (int wide = 0; wide < 2; ++wide) {
        BadBlockMgr::BB_SCHEME_PARAMS p = params;
        p.dev_blocks = kDevBlocks;
        p.img_blocks = kDevBlocks;
        p.page_size = wide ? 1024 : 2048;
        p.spare_size = wide ? 32 : 64;
        p.bus_bits = wide ? 16 : 8;
        host.SetSettingValue("Bad block handling type", bch ? 0xF0 : 0x98);
        const auto r = host.Call(DEV_OP_NONE, [&] {
          schemes[bch][wide] = BadBlockMgr::Construct(&p);
          if (!schemes[bch][wide]) return 1;
          schemes[bch][wide]->Initialize();
          return 0;
        });
        if (r.exception || r.result != 0) std::abort();
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Rig& rig = fuzzrig::Once<Rig>();
  const std::uint8_t flags = size > 0 ? data[0] : 0;
  const bool bch = flags & 1u;
  const bool wide = flags & 2u;
  const bool same_for_all = flags & 4u;
  std::uint8_t sockets = size > 1 ? (data[1] & 0x0Fu) : 0x0Fu;
  if (sockets == 0) sockets = 0x0F;
  BadBlockMgr* s = rig.schemes[bch][wide];

  const std::size_t at = std::min<std::size_t>(size, 2);
  std::vector<std::uint16_t> words[4];
  std::uint16_t* bufs[4];
  const std::size_t n_words = wide ? kPageBytes / 2 : kPageBytes;
  for (int d = 0; d < 4; ++d) {
    std::vector<std::uint8_t> page(kPageBytes, 0xFF);
    const std::size_t from = at + static_cast<std::size_t>(same_for_all ? 0 : d) * kPageBytes;
    if (from < size) std::memcpy(page.data(), data + from, std::min<std::size_t>(size - from, kPageBytes));
    words[d].resize(n_words);
    for (std::size_t w = 0; w < n_words; ++w) {
      words[d][w] = wide ? static_cast<std::uint16_t>(page[2 * w] << 8 | page[2 * w + 1])
                         : static_cast<std::uint16_t>(page[w] << 8 | page[w]);
    }
    bufs[d] = words[d].data();
  }

  rig.host.ResetSocketStates();
  rig.host.SetSocketsInJob(sockets);
  std::vector<std::uint8_t> info(kDevBlocks + 8, 0x5A);
  bool complete = false;
  int accepted = 0;
  const auto r = rig.host.Call(DEV_OP_NONE, [&] {
    if (s->BB_InitialHandleBBMark() != 1) std::abort();
    const int pages = s->BB_TableGetNumPages();
    for (int i = 0; i < pages; ++i) {
      int block = -1, page = -1;
      if (!s->BB_TableQueryPage(i, block, page) || block != i || page != 1) std::abort();
      if (s->BB_TableAnalyzeResult(i, bufs) == 0) break;
      ++accepted;
    }
    // Past the last copy nothing is read.
    if (s->BB_TableAnalyzeResult(pages, bufs) != 0) std::abort();
    complete = s->BB_GetBadBlockInfo(info.data());
    return 0;
  });
  if (r.exception) std::abort();
  // The table is complete exactly when every copy was accepted, and then
  // marks only sockets taking part, and only blocks of the device.
  if (complete != (accepted == s->BB_TableGetNumPages())) std::abort();
  for (std::size_t b = kDevBlocks; b < info.size(); ++b) {
    if (info[b] != 0x5A) std::abort();
  }
  if (complete) {
    for (std::uint32_t b = 0; b < kDevBlocks; ++b) {
      if (info[b] & ~sockets) std::abort();
    }
  }
  return 0;
}
