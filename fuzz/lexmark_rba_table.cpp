// The Lexmark RBA tables read back from the devices: any table page per
// socket, as the device algorithm hands it over (one 16-bit word per bus
// word), in any swap mode and on both page sizes that carry a table. A page
// is the device's data: it may only be accepted or refused for its socket,
// only blocks of the device may be marked, only for sockets taking part,
// and exactly the entries up to the list's end. The bad blocks so found
// then go through the scheme's replacements: every bad block of the
// programmed range must end on a good block of its own inside the device.
//
// Input: byte 0 bits 0-1 the swap mode (3: another value, big-endian),
// bit 2 512-byte pages, bit 3 one page for every socket; byte 1 the sockets
// taking part (low four bits, none read as all); then up to four pages, one
// per socket, padded with 0xFF; on an 8-bit bus each byte also goes to the
// high half of its word as the noise a bus may leave there.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "FuzzRig.h"
#include "bbm/BadBlockMgr.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace {

constexpr std::uint32_t kDevBlocks = 4096;
constexpr std::uint32_t kProgrammed = 64;  // image blocks, so that chains start low
constexpr std::uint32_t kModes[4] = {0, 1, 2, 7};

struct Geometry {
  std::uint32_t main, spare, pages, table_page, entries_at, reserved;
};
constexpr Geometry kGeometries[2] = {{2048, 64, 64, 63, 1024, 256}, {512, 16, 32, 30, 0, 88}};

struct Rig : fuzzrig::HostRig {
  BadBlockMgr* schemes[2][4] = {};  // [512-byte pages][mode]

  Rig() : HostRig(300) {
    // The schemes' traces and event-log lines of every page would flood the run.
    ose::SetDebugSink([](std::string_view) {});
    for (int small = 0; small < 2; ++small) {
      for (int m = 0; m < 4; ++m) {
        const Geometry& g = kGeometries[small];
        BadBlockMgr::BB_SCHEME_PARAMS p = params;
        p.img_blocks = kProgrammed;
        p.page_size = g.main;
        p.spare_size = g.spare;
        p.blk_pages = g.pages;
        host.SetSettingValue("Bad block handling type", 0xDE);
        host.SetSettingValue("Lex: Manufactory ID", 0x2C);
        host.SetSettingValue("Lex: Device ID", 0xDC);
        host.SetSettingValue("Lex: Number of Reserved blocks", g.reserved);
        host.SetSettingValue("Lex: Data Swap Mode", kModes[m]);
        const auto r = host.Call(DEV_OP_NONE, [&] {
          schemes[small][m] = BadBlockMgr::Construct(&p);
          if (!schemes[small][m]) return 1;
          schemes[small][m]->Initialize();
          return 0;
        });
        if (r.exception || r.result != 0) std::abort();
      }
    }
  }
};

// The bad-block half of an entry in the swap mode's order.
std::uint32_t BadHalf(const std::uint8_t* e, std::uint32_t mode) {
  if (mode == 2) return bo::LoadLE16(e + 2);
  if (mode == 1) return bo::LoadLE16(e);
  return bo::LoadBE16(e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Rig& rig = fuzzrig::Once<Rig>();
  const std::uint8_t flags = size > 0 ? data[0] : 0;
  const int m = flags & 3;
  const int small = (flags >> 2) & 1;
  const bool same_for_all = flags & 8;
  std::uint8_t sockets = size > 1 ? (data[1] & 0x0Fu) : 0x0Fu;
  if (sockets == 0) sockets = 0x0F;
  const Geometry& g = kGeometries[small];
  const std::uint32_t page_bytes = g.main + g.spare;
  BadBlockMgr* s = rig.schemes[small][m];

  const std::size_t at = std::min<std::size_t>(size, 2);
  std::vector<std::uint8_t> pages[4];
  std::vector<std::uint16_t> words[4];
  std::uint16_t* bufs[4];
  for (int d = 0; d < 4; ++d) {
    pages[d].assign(page_bytes, 0xFF);
    const std::size_t from = at + static_cast<std::size_t>(same_for_all ? 0 : d) * page_bytes;
    if (from < size) std::memcpy(pages[d].data(), data + from, std::min<std::size_t>(size - from, page_bytes));
    words[d].resize(page_bytes);
    for (std::uint32_t w = 0; w < page_bytes; ++w) words[d][w] = static_cast<std::uint16_t>(pages[d][w] << 8 | pages[d][w]);
    bufs[d] = words[d].data();
  }

  rig.host.ResetSocketStates();
  rig.host.ClearEventLog();
  rig.host.SetSocketsInJob(sockets);
  std::vector<std::uint8_t> info(kDevBlocks + 8, 0x5A);
  bool complete = false;
  const auto r = rig.host.Call(DEV_OP_NONE, [&] {
    if (s->BB_InitialHandleBBMark() != 1 || s->BB_TableGetNumPages() != 1) std::abort();
    int block = -1, page = -1;
    if (!s->BB_TableQueryPage(0, block, page) || block != 0 || page != static_cast<int>(g.table_page)) std::abort();
    if (s->BB_TableQueryPage(1, block, page)) std::abort();
    if (s->BB_TableAnalyzeResult(0, bufs) != 1) std::abort();
    if (s->BB_TableAnalyzeResult(1, bufs) != 0) std::abort();
    complete = s->BB_GetBadBlockInfo(info.data());
    return 0;
  });
  if (r.exception) std::abort();
  // Every socket taking part is decided: its table or its failure.
  if (!complete) std::abort();
  for (std::size_t b = kDevBlocks; b < info.size(); ++b) {
    if (info[b] != 0x5A) std::abort();
  }
  const std::uint8_t failed = rig.host.FailedMask();
  if (failed & ~sockets) std::abort();
  for (int d = 0; d < 4; ++d) {
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << d);
    std::set<std::uint32_t> marked;
    for (std::uint32_t b = 0; b < kDevBlocks; ++b) {
      if (info[b] & bit) marked.insert(b);
    }
    if (!(sockets & bit) || (failed & bit)) {
      if (!marked.empty()) std::abort();
      continue;
    }
    // Accepted: exactly the entries before the first 0xFFFF, all inside the device.
    std::set<std::uint32_t> listed;
    for (std::uint32_t j = 0; j < (g.main - g.entries_at) / 4; ++j) {
      const std::uint32_t bad = BadHalf(pages[d].data() + g.entries_at + 4 * j, kModes[m]);
      if (bad == 0xFFFF) break;
      if (bad >= kDevBlocks) std::abort();
      listed.insert(bad);
    }
    if (listed != marked) std::abort();
  }

  // The blocks found go through the scheme's replacements.
  const auto layout = rig.host.Call(DEV_OP_NONE, [&] {
    s->NewDevicesNotify();
    for (std::uint32_t b = 0; b < kDevBlocks; ++b) {
      if (info[b]) s->ReportBadBlock(info[b], b);
    }
    s->BadBlocksReadNotify();
    return 0;
  });
  if (layout.exception) std::abort();
  const std::uint8_t taking_part = rig.host.TakingPartMask();
  const auto translate = rig.host.Call(DEV_OP_NONE, [&] {
    std::set<std::uint32_t> given[4];
    for (std::uint32_t b = 0; b < s->NumBlocksProgGet(); ++b) {
      std::uint32_t out[4] = {};
      s->BlockNumTranslate(b, out);
      for (int d = 0; d < 4; ++d) {
        if (!(taking_part & (1u << d))) continue;
        if (out[d] >= kDevBlocks || (info[out[d]] & (1u << d)) || !given[d].insert(out[d]).second) std::abort();
      }
    }
    return 0;
  });
  if (translate.exception) std::abort();
  return 0;
}
