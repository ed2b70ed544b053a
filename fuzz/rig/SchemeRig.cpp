/*
 * Drives one scheme through set-up, scan, page layout and teardown on a simulated host, and aborts
 * the process on the first unexpected result. SetUp must come first, since it creates the scheme
 * the later phases use. Scan then feeds it bad blocks, and CheckLayout or Pages compare its
 * translations and page data through the shared layout checker. These phases run through Phase,
 * which sorts raises into allowed ones and findings. Destroy compares the host with the state held
 * before construction.
 */
#include "fuzz/rig/SchemeRig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/LM_Phapi.h"
#include "platform/hw/Reg.h"
#include "sim/ViolationLog.h"
#include "sim/host/SimHost.h"

namespace fuzzrig {

void Finding(const std::string& what) {
  std::fprintf(stderr, "finding: %s\n", what.c_str());
  std::abort();
}

SchemeRig::SchemeRig() : layout_([](const std::string& fault) { Finding(fault); }) {
  // Emptied before the host is built, so the count in the destructor covers this run alone,
  // including the host's construction.
  sim::Violations().Clear();
  rig_ = std::make_unique<HostRig>();
  // An image as long as the device, 0xFF but for the pieces added, every
  // block selected.
  const BadBlockMgr::BB_SCHEME_PARAMS& p = rig_->params;
  // Widened at the first factor, so the whole product is 64-bit. Page and spare sizes count bus
  // words: 4096 blocks of 64 pages with 2048 + 64 words on an 8-bit bus give 553,648,128 bytes.
  const std::uint64_t device_bytes =
      std::uint64_t{p.dev_blocks} * p.blk_pages * (p.page_size + p.spare_size) * (p.bus_bits / 8u);
  Host().SetImageServedSize(static_cast<std::uint32_t>(device_bytes));
  Host().SelectBlocks(0, 0, p.dev_blocks, true);
  Host().SelectBlocks(1, 0, p.dev_blocks, true);
}

SchemeRig::~SchemeRig() {
  // Runs before the count is read, so violations caused by the teardown itself are reported too.
  Destroy();
  if (sim::Violations().Count() != 0) Finding("violations:\n" + sim::Violations().Describe());
  // The host dies with rig_ after this body; the shared pointer is cleared only if it still names
  // this host.
  if (LM_Phapi::m_flashapi_p == &Host()) LM_Phapi::m_flashapi_p = nullptr;
  hw::SetCurrentBus(nullptr);
}

void SchemeRig::AddImage(std::uint64_t offset, std::vector<std::uint8_t> bytes) {
  Host().AddImagePiece(offset, std::move(bytes));
}

void SchemeRig::ServeImageBytes(std::uint32_t bytes) { Host().SetImageServedSize(bytes); }

bool SchemeRig::Phase(std::uint32_t op, const std::function<void()>& fn) {
  const sim::SimHost::CallResult r = Host().Call(op, [&] {
    fn();
    return 0;
  });
  if (!r.exception) return true;
  if (std::find(allowed_.begin(), allowed_.end(), r.error.code) != allowed_.end()) return false;
  // Finding does not return, so this path needs no result. A null file name becomes an empty
  // string, because it cannot be appended to a std::string.
  Finding("raise " + std::to_string(r.error.code) + " at " + (r.error.file ? r.error.file : "") + " line " +
          std::to_string(r.error.line) + ": " + r.error.message);
}

bool SchemeRig::SetUp(std::uint32_t id) {
  Params().flashapi_p = &Host();
  // Read here rather than in the constructor, because a target may change the geometry in between.
  layout_.SetDevice(Params().dev_blocks, (Params().page_size + Params().spare_size) * (Params().bus_bits / 8u),
                    Params().bus_bits / 8u);
  before_ = Held::Now(Host());
  Host().SetSettingValue("Bad block handling type", id);
  return Phase(DEV_OP_NONE, [&] {
    // Stored before Initialize runs, so a raise there still leaves Destroy a scheme to release.
    scheme_ = BadBlockMgr::Construct(&Params());
    if (!scheme_) Finding("no scheme built for ID " + std::to_string(id));
    scheme_->Initialize();
  });
}

bool SchemeRig::Scan(const std::array<std::vector<std::uint32_t>, 4>& bad) {
  // As the scan reports them: per block in ascending order, the sockets
  // taking part that have it bad.
  std::vector<std::uint8_t> info(Params().dev_blocks, 0);
  const std::uint8_t taking_part = Host().TakingPartMask();
  for (int d = 0; d < 4; ++d) {
    if (!(taking_part & (1u << d))) continue;
    for (std::uint32_t b : bad[d]) {
      // One bit per socket: block 7 bad on sockets 0 and 2 gives 0x05 and one report. Duplicates
      // merge, and blocks past the device are dropped.
      if (b < info.size()) info[b] = static_cast<std::uint8_t>(info[b] | (1u << d));
    }
  }
  bool stop = false;
  const bool ran = Phase(DEV_OP_NONE, [&] {
    scheme_->NewDevicesNotify();
    for (std::uint32_t b = 0; b < info.size(); ++b) {
      if (info[b]) scheme_->ReportBadBlock(info[b], b);
    }
    scheme_->PostBadBlockInfo();
    stop = scheme_->BadBlocksReadNotify();
  });
  return ran && !stop;
}

void SchemeRig::WalkPage(std::uint32_t block, std::uint32_t page) {
  const std::uint32_t page_bytes = (Params().page_size + Params().spare_size) * (Params().bus_bits / 8u);
  // Block 2, page 3 with 64 pages of 2112 bytes starts at (128 + 3) * 2112 = 276,672.
  const std::uint64_t offset = (std::uint64_t{block} * Params().blk_pages + page) * page_bytes;
  page_.assign(page_bytes, 0xFF);
  std::uint8_t* p = page_.data();
  Host().ImageBufGet(static_cast<std::uint32_t>(offset), &p, page_bytes);
  ImagePageInfo info;
  info.buf_start = page_.data();
  // The end is inclusive: it points at the last byte of the page.
  info.buf_end = page_.data() + page_bytes - 1;
  info.buf_img_offset = static_cast<std::uint32_t>(offset);
  info.start_blk = block;
  info.num_blks = 1;
  std::uint32_t phys[4] = {};
  scheme_->BlockNumTranslate(block, phys);
  layout_.BeginBlock(block, phys);
  const std::uint32_t words = scheme_->NumWordsProgPerPageGet(block, page);
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
  std::uint8_t* data[4] = {};
  scheme_->PageDataGet(block, page, mode, data, info);
  layout_.Page(page, words, mode, data, Host().TakingPartMask(), true, nullptr);
}

bool SchemeRig::CheckLayout() {
  return Phase(PROGRAM, [&] {
    const std::uint32_t blocks = std::min(scheme_->NumBlocksProgGet(), Params().dev_blocks);
    for (std::uint32_t b = 0; b < blocks; ++b) {
      if (Host().SectorSelectGet(1, b)) WalkPage(b, 0);
    }
  });
}

bool SchemeRig::Pages(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pages) {
  return Phase(PROGRAM, [&] {
    const std::uint32_t blocks = std::min(scheme_->NumBlocksProgGet(), Params().dev_blocks);
    for (const auto& [block, page] : pages) {
      // The range tests come first, so the selection is asked only for blocks within the limit.
      if (block < blocks && page < Params().blk_pages && Host().SectorSelectGet(1, block)) WalkPage(block, page);
    }
  });
}

void SchemeRig::Destroy() {
  if (!scheme_) return;
  BadBlockMgr* scheme = scheme_;
  // Cleared before the release, so the destructor's call after an explicit Destroy does nothing.
  scheme_ = nullptr;
  DestroyOrAbort(Host(), scheme, before_);
}

}  // namespace fuzzrig
