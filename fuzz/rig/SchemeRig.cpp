#include "fuzz/rig/SchemeRig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/LM_Phapi.h"
#include "platform/hw/Cpu.h"
#include "platform/hw/Reg.h"
#include "platform/ose/ose.h"
#include "sim/ViolationLog.h"
#include "sim/host/PlainRegisters.h"
#include "sim/host/SimHost.h"

namespace fuzzrig {

void Finding(const std::string& what) {
  std::fprintf(stderr, "finding: %s\n", what.c_str());
  std::abort();
}

namespace {

constexpr std::uint32_t kDevBlocks = 4096;
constexpr std::uint32_t kBlockPages = 64;

}  // namespace

SchemeRig::SchemeRig()
    : regs_(std::make_unique<sim::PlainRegisters>()),
      host_(std::make_unique<sim::SimHost>(*regs_)),
      debug_(std::make_unique<ose::DebugCapture>()),
      layout_([](const std::string& fault) { Finding(fault); }) {
  sim::Violations().Clear();
  hw::SetCurrentBus(regs_.get());
  hw::SetSpr638(0xFA200550u);
  host_->SetSocketsInJob(sim::SimHost::kAllDuts);
  LM_Phapi::LMRegisterAPI(host_.get());
  params_.dev_blocks = kDevBlocks;
  params_.img_blocks = kDevBlocks;
  params_.blk_pages = kBlockPages;
  params_.blk_bad_max = 80;
  params_.page_size = 2048;
  params_.spare_size = 64;
  params_.bus_bits = 8;
  const std::uint64_t device_bytes = std::uint64_t{kDevBlocks} * kBlockPages * (2048 + 64);
  host_->SetImageServedSize(static_cast<std::uint32_t>(device_bytes));
  host_->SelectBlocks(0, 0, kDevBlocks, true);
  host_->SelectBlocks(1, 0, kDevBlocks, true);
}

SchemeRig::~SchemeRig() {
  Destroy();
  if (sim::Violations().Count() != 0) Finding("violations:\n" + sim::Violations().Describe());
  if (LM_Phapi::m_flashapi_p == host_.get()) LM_Phapi::m_flashapi_p = nullptr;
  hw::SetCurrentBus(nullptr);
}

sim::SimHost& SchemeRig::Host() { return *host_; }

void SchemeRig::AddImage(std::uint64_t offset, std::vector<std::uint8_t> bytes) {
  host_->AddImagePiece(offset, std::move(bytes));
}

void SchemeRig::ServeImageBytes(std::uint32_t bytes) { host_->SetImageServedSize(bytes); }

bool SchemeRig::Phase(std::uint32_t op, const std::function<void()>& fn) {
  const sim::SimHost::CallResult r = host_->Call(op, [&] {
    fn();
    return 0;
  });
  if (!r.exception) return true;
  if (std::find(allowed_.begin(), allowed_.end(), r.error.code) != allowed_.end()) return false;
  Finding("raise " + std::to_string(r.error.code) + " at " + (r.error.file ? r.error.file : "") + " line " +
          std::to_string(r.error.line) + ": " + r.error.message);
}

bool SchemeRig::SetUp(std::uint32_t id) {
  params_.flashapi_p = host_.get();
  layout_.SetDevice(params_.dev_blocks, (params_.page_size + params_.spare_size) * (params_.bus_bits / 8u),
                    params_.bus_bits / 8u);
  pool_blocks_before_ = LM_Phapi::PoolBlocksHeld();
  pool_bytes_before_ = LM_Phapi::PoolBytesUsed();
  host_->SetSettingValue("Bad block handling type", id);
  return Phase(DEV_OP_NONE, [&] {
    scheme_ = BadBlockMgr::Construct(&params_);
    if (!scheme_) Finding("no scheme built for ID " + std::to_string(id));
    scheme_->Initialize();
  });
}

bool SchemeRig::Scan(const std::array<std::vector<std::uint32_t>, 4>& bad) {
  // As the scan reports them: per block in ascending order, the sockets
  // taking part that have it bad.
  std::vector<std::uint8_t> info(params_.dev_blocks, 0);
  const std::uint8_t taking_part = host_->TakingPartMask();
  for (int d = 0; d < 4; ++d) {
    if (!(taking_part & (1u << d))) continue;
    for (std::uint32_t b : bad[d]) {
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
  const std::uint32_t page_bytes = (params_.page_size + params_.spare_size) * (params_.bus_bits / 8u);
  const std::uint64_t offset = (std::uint64_t{block} * params_.blk_pages + page) * page_bytes;
  page_.assign(page_bytes, 0xFF);
  std::uint8_t* p = page_.data();
  host_->ImageBufGet(static_cast<std::uint32_t>(offset), &p, page_bytes);
  ImagePageInfo info;
  info.buf_start = page_.data();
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
  layout_.Page(page, words, mode, data, host_->TakingPartMask(), true, nullptr);
}

bool SchemeRig::CheckLayout() {
  return Phase(PROGRAM, [&] {
    const std::uint32_t blocks = std::min(scheme_->NumBlocksProgGet(), params_.dev_blocks);
    for (std::uint32_t b = 0; b < blocks; ++b) {
      if (host_->SectorSelectGet(1, b)) WalkPage(b, 0);
    }
  });
}

bool SchemeRig::Pages(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pages) {
  return Phase(PROGRAM, [&] {
    const std::uint32_t blocks = std::min(scheme_->NumBlocksProgGet(), params_.dev_blocks);
    for (const auto& [block, page] : pages) {
      if (block < blocks && page < params_.blk_pages && host_->SectorSelectGet(1, block)) WalkPage(block, page);
    }
  });
}

void SchemeRig::Destroy() {
  if (!scheme_) return;
  Phase(DEV_OP_NONE, [&] {
    scheme_->DeleteObj();
    scheme_ = nullptr;
  });
  scheme_ = nullptr;
  if (LM_Phapi::PoolBlocksHeld() != pool_blocks_before_ || LM_Phapi::PoolBytesUsed() != pool_bytes_before_) {
    Finding("pool blocks left after DeleteObj");
  }
  if (host_->LiveAllocations() != 0) Finding("host memory left after DeleteObj:\n" + host_->LeakReport());
}

}  // namespace fuzzrig
