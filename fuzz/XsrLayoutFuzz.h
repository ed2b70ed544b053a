// Pieces the XSR layout fuzz targets share: the layout settings and bad
// blocks from the input, set-up and the scan as one host call, and the
// checks of a layout and of its control pages.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "FuzzRig.h"
#include "bbm/BadBlockMgr.h"
#include "sim/host/SimHost.h"

namespace xsrfuzz {

struct Geometry {
  std::uint32_t blocks, page_words, spare_words, blk_pages;
  std::uint8_t bus;
  std::uint32_t PageBytes() const { return (page_words + spare_words) * (bus / 8u); }
};

// Fresh settings, the scheme, and the UBA start, the RBA start (from the
// top of the device), the RBA size and the unlocked-area start from the
// input, two bytes each.
inline void StartLayout(sim::SimHost& host, fuzzrig::Reader& in, std::uint32_t scheme_id, std::uint32_t blocks) {
  host.ClearSettings();
  host.ClearEventLog();
  host.ResetSocketStates();
  host.SetSettingValue("Bad block handling type", scheme_id);
  host.SetSettingValue("UBA area: Start block", in.Word());
  host.SetSettingValue("RBA area: Start block", blocks - in.Word());
  host.SetSettingValue("RBA area: Number of blocks", in.Word());
  host.SetSettingValue("Unlocked area: Start block", in.Word());
}

// The bad blocks of the rest of the input, two bytes each: bits 14-15 the
// socket, bits 0-13 the block.
inline std::vector<std::uint8_t> BadBlocks(fuzzrig::Reader& in, std::uint32_t blocks) {
  std::vector<std::uint8_t> info(blocks, 0);
  while (in.at + 1 < in.size) {
    const std::uint32_t w = in.Word();
    info[(w & 0x3FFF) % blocks] |= static_cast<std::uint8_t>(1u << (w >> 14));
  }
  return info;
}

inline BadBlockMgr::BB_SCHEME_PARAMS Params(BadBlockMgr::BB_SCHEME_PARAMS p, const Geometry& g) {
  p.dev_blocks = g.blocks;
  p.img_blocks = g.blocks;
  p.blk_pages = g.blk_pages;
  p.page_size = g.page_words;
  p.spare_size = g.spare_words;
  p.bus_bits = g.bus;
  return p;
}

// Construct, Initialize and the reports of a scan in one host call.
struct SetUp {
  sim::SimHost::CallResult call;
  BadBlockMgr* scheme = nullptr;
  bool stopped = false;
};
inline SetUp SetUpAndScan(sim::SimHost& host, BadBlockMgr::BB_SCHEME_PARAMS& params,
                          const std::vector<std::uint8_t>& info) {
  SetUp r;
  r.call = host.Call(DEV_OP_NONE, [&] {
    r.scheme = BadBlockMgr::Construct(&params);
    if (!r.scheme) std::abort();
    r.scheme->Initialize();
    r.scheme->NewDevicesNotify();
    for (std::uint32_t b = 0; b < info.size(); ++b) {
      if (info[b]) r.scheme->ReportBadBlock(info[b], b);
    }
    r.stopped = r.scheme->BadBlocksReadNotify();
    return 0;
  });
  return r;
}

// One logical block's blocks on the sockets taking part: inside the
// device, reached once, and a control block inside the RBA.
inline void CheckBlocks(const std::uint32_t phys[4], std::uint8_t active, std::set<std::uint32_t> reached[4],
                        std::uint32_t blocks, bool control, std::uint32_t rba_start) {
  for (int d = 0; d < 4; ++d) {
    if (!(active & (1u << d))) continue;
    if (phys[d] >= blocks || !reached[d].insert(phys[d]).second) std::abort();
    if (control && phys[d] < rba_start) std::abort();
  }
}

// Every page of logical block l, over a host buffer of that block: a whole
// page for every socket.
inline void ReadPages(BadBlockMgr& s, std::uint32_t l, const Geometry& g, std::vector<std::uint8_t>& buf) {
  const std::uint32_t page_bytes = g.PageBytes();
  for (std::uint32_t p = 0; p < g.blk_pages; ++p) {
    ImagePageInfo page_info;
    page_info.buf_start = buf.data();
    page_info.buf_end = buf.data() + buf.size() - 1;
    page_info.buf_img_offset = static_cast<std::uint32_t>(static_cast<std::uint64_t>(l) * g.blk_pages * page_bytes);
    BadBlockMgr::DATA_MODE_E mode;
    std::uint8_t* pages[4] = {};
    s.PageDataGet(l, p, mode, pages, page_info);
    unsigned sum = 0;
    for (int d = 0; d < 4; ++d) {
      const std::uint8_t* q = mode == BadBlockMgr::DATA_MODE_ALL_DUTS ? pages[0] : pages[d];
      if (!q) std::abort();
      for (std::uint32_t i = 0; i < page_bytes; ++i) sum += q[i];
    }
    if (sum == 1) std::abort();  // keeps the reads
  }
}

}  // namespace xsrfuzz
