// Monahans_FX41_MIX: the Monahans relocation-table scheme for the boot area
// at the front of the device and its reserve at the end, the FlashFX Pro
// 4.1 scheme for the blocks between them.
#include "bbm/flashfx/BBMgr_Monahans_FX41_MIX.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bbm/BBSchemeRecord.h"
#include "bbm/common/Partitions.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = kMonahansFx41MixFile;
constexpr const char* kNotConstructed = "Error, BBM not contructed";
constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;

[[noreturn]] void RaiseWith(FlashProgAPI* host, std::uint16_t line, const char* message) {
  if (host) host->ExceptionThrow(EXC_RUNTIME, line, kFile, message);
  LM_Phapi::ExceptionThrow(EXC_RUNTIME, line, kFile, message);
  std::abort();
}

}  // namespace

BBMgr_Monahans_FX41_MIX::BBMgr_Monahans_FX41_MIX(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS), m_mon_mgr(nullptr), m_fx41_mgr(nullptr), m_mon_blocks(0), m_mon_rsv(0) {}

BBMgr_Monahans_FX41_MIX::~BBMgr_Monahans_FX41_MIX() {
  dbgprintf("BBMgr_Monahans_FX41_MIX: dtor\n");
  if (m_mon_mgr) m_mon_mgr->DeleteObj();
  m_mon_mgr = nullptr;
  if (m_fx41_mgr) m_fx41_mgr->DeleteObj();
  m_fx41_mgr = nullptr;
}

BadBlockMgr* BBMgr_Monahans_FX41_MIX::Construct(BB_SCHEME_PARAMS* params, std::uint32_t unique_id) {
  FlashProgAPI* host = params && params->flashapi_p ? params->flashapi_p : LM_Phapi::m_flashapi_p;
  BB_QUERY_FUNC query = nullptr;
  if (!GetBBSchemeCallBack(static_cast<int>(unique_id), &query)) {
    char text[64];
    std::snprintf(text, sizeof text, "%s ID=0x%2X", "Unsupported ", unique_id);
    RaiseWith(host, __LINE__, text);
  }
  const char* name = nullptr;
  if (!BBSchemeGetName(query, &name)) RaiseWith(host, __LINE__, kNotConstructed);
  char line[120];
  std::snprintf(line, sizeof line, "Bad blocking scheme = %s", name);
  LM_Phapi::Post2EvtLog(line);
  BadBlockMgr* scheme = nullptr;
  if (!params || !BBSchemeContruct(query, params, &scheme) || !scheme) RaiseWith(host, __LINE__, kNotConstructed);
  return scheme;
}

BadBlockMgr::BB_SCHEME_PARAMS BBMgr_Monahans_FX41_MIX::Params(std::uint32_t dev_blocks,
                                                              std::uint32_t img_blocks) const {
  BB_SCHEME_PARAMS p{};
  p.dev_blocks = dev_blocks;
  p.img_blocks = img_blocks;
  p.blk_pages = m_blk_pages;
  p.blk_bad_max = m_blk_bad_max;
  p.page_size = m_page_size;
  p.spare_size = m_spare_size;
  p.flashapi_p = m_flashapi_p;
  p.bus_bits = static_cast<std::uint8_t>(m_dev_bus_width);
  p.die_avail_start = m_die_avail_start;
  p.die_img_start = m_die_img_start;
  p.die_avail_end = m_die_avail_end;
  p.die_img_end = m_die_img_end;
  p.dev_avail_size = m_dev_avail_size;
  return p;
}

void BBMgr_Monahans_FX41_MIX::ReadRanges() {
  m_mon_blocks = kDefaultMonBlocks;
  m_flashapi_p->SFValueGet(m_spec_func_mon_blocks, &m_mon_blocks);
  m_mon_rsv = m_mon_blocks - 1;
  m_flashapi_p->SFValueGet(m_spec_func_mon_rsv_blocks, &m_mon_rsv);
  // The reserve, the boot area and at least one FlashFX block fit the
  // device and the programming range, and the boot area holds block 0's
  // table.
  if (m_mon_rsv >= m_dev_blocks) {
    bbm::mpf::RaiseOverRange(m_flashapi_p, m_spec_func_mon_rsv_blocks, __LINE__, kFile);
  }
  const std::uint64_t outer = static_cast<std::uint64_t>(m_mon_blocks) + m_mon_rsv;
  if (m_mon_blocks < 1 || outer >= m_dev_blocks || outer >= m_img_blocks) {
    bbm::mpf::RaiseOverRange(m_flashapi_p, m_spec_func_mon_blocks, __LINE__, kFile);
  }
  // The Monahans scheme takes its replacements from below this end; only
  // the device's end keeps them in the reserve.
  std::uint32_t end = 0;
  if (m_flashapi_p->SFValueGet(m_spec_func_mon_rsv_end, &end) && end != m_dev_blocks) {
    bbm::mpf::RaiseOverRange(m_flashapi_p, m_spec_func_mon_rsv_end, __LINE__, kFile);
  }
  char text[160];
  std::snprintf(text, sizeof text,
                "Monahans Managed Area takes #%d blocks(in the front of the chip) and reserved #%d blocks for "
                "BB(at the end of the chip)\n",
                static_cast<int>(m_mon_blocks), static_cast<int>(m_mon_rsv));
  LM_Phapi::Post2EvtLog(text);
}

void BBMgr_Monahans_FX41_MIX::Initialize() {
  dbgprintf("BBMgr_Monahans_FX41_MIX::Initialize () m_dev_word_size = #%dByte\n", static_cast<int>(m_dev_word_size));
  BadBlockMgr::Initialize();
  if (m_mainarea_sz_bytes != 2048) {
    Raise(EXC_RUNTIME, __LINE__, kFile, "Only 2048 page devices supportted by this BBM now");
  }
  ReadRanges();
  if (!m_mon_mgr) {
    BB_SCHEME_PARAMS p = Params(m_dev_blocks, m_img_blocks);
    m_mon_mgr = Construct(&p, kMonahansId);
  }
  if (!m_fx41_mgr) {
    const std::uint32_t outer = m_mon_rsv + m_mon_blocks;
    BB_SCHEME_PARAMS p = Params(m_dev_blocks - outer, m_img_blocks - outer);
    m_fx41_mgr = Construct(&p, kFlashFx41Id);
  }
  if (m_mon_mgr) m_mon_mgr->MarkNested();
  if (m_fx41_mgr) m_fx41_mgr->MarkNested();
  if (!m_mon_mgr) Raise(EXC_RUNTIME, __LINE__, kFile, "Monahans not contructed");
  m_mon_mgr->Initialize();
  m_mon_mgr->NewImageDataNotify();
  if (!m_fx41_mgr) Raise(EXC_RUNTIME, __LINE__, kFile, "FX41 not contructed");
  m_fx41_mgr->Initialize();
  m_fx41_mgr->NewImageDataNotify();
  const std::uint32_t copy = FirstCopyBlock();
  m_flashapi_p->SectorSelectSet(1, copy, 1);
  m_flashapi_p->SectorSelectSet(1, copy + 1, 1);
  m_flashapi_p->SectorSelectUpdate();
}

std::uint32_t BBMgr_Monahans_FX41_MIX::FlashFxBlocks() { return m_fx41_mgr ? m_fx41_mgr->NumBlocksProgGet() : 0; }

std::uint32_t BBMgr_Monahans_FX41_MIX::NumBlocksProgGet() {
  if (!m_fx41_mgr) return 0;
  std::uint64_t n = static_cast<std::uint64_t>(FlashFxBlocks()) + m_mon_blocks;
  if (n > m_dev_blocks) n = m_dev_blocks;
  if (n > m_img_blocks) n = m_img_blocks;
  return static_cast<std::uint32_t>(n);
}

void BBMgr_Monahans_FX41_MIX::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  for (int d = 0; d < kSockets; ++d) out[d] = logical;
  if (!m_mon_mgr) Raise(EXC_RUNTIME, __LINE__, kFile, "Monahans not contructed");
  if (!m_fx41_mgr) Raise(EXC_RUNTIME, __LINE__, kFile, "FX41 not contructed");
  if (logical < m_mon_blocks) {
    m_mon_mgr->BlockNumTranslate(logical, out);
    return;
  }
  if (logical >= ReserveStart()) Raise(EXC_RUNTIME, __LINE__, kFile, "BlockNumTranslate() blk over range!");
  m_fx41_mgr->BlockNumTranslate(logical - m_mon_blocks, out);
  // A block the FlashFX scheme has no place for (a failed socket's) stays
  // without one rather than wrap into the boot area.
  for (int d = 0; d < kSockets; ++d) {
    out[d] = out[d] < m_fx41_mgr->m_dev_blocks ? out[d] + m_mon_blocks : kNoBlock;
  }
  if (logical >= FirstCopyBlock()) {
    dbgprintf("BlockNumTranslate blk = %d translated_block_nums[0] = %d\n", static_cast<int>(logical),
              static_cast<int>(out[0]));
  }
}

void BBMgr_Monahans_FX41_MIX::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                          std::uint8_t* data[4], ImagePageInfo& info) {
  if (block >= NumBlocksProgGet() || page >= m_blk_pages) Raise(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
  mode = DATA_MODE_ALL_DUTS;
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  if (block < FirstCopyBlock() || page != 0) {
    m_mon_mgr->PageDataGet(block, page, mode, data, info);
    return;
  }
  if (block >= ReserveStart()) Raise(EXC_RUNTIME, __LINE__, kFile, "PageDataGet() block_num over range!");
  m_fx41_mgr->PageDataGet(block - m_mon_blocks, 0, mode, data, info);
  // The marker goes over the FlashFX spare fields, its status byte
  // included, each time the page is asked for.
  const int pages = mode == DATA_MODE_PER_DUT ? kSockets : 1;
  for (int d = 0; d < pages; ++d) {
    if (data[d]) std::memcpy(data[d] + m_mainarea_sz_bytes, kCopyMarker, sizeof kCopyMarker);
  }
}

void BBMgr_Monahans_FX41_MIX::PageDataGetRead(std::uint32_t block, std::uint32_t page, std::uint8_t*& data,
                                              ImagePageInfo& info) {
  BadBlockMgr::PageDataGetRead(block, page, data, info);
}

int BBMgr_Monahans_FX41_MIX::ReportBadBlock(std::uint16_t dut_mask, std::uint32_t block) {
  int result = BadBlockMgr::ReportBadBlock(dut_mask, block);
  if (result != 0) return result;
  // The Monahans scheme relocates the boot area's blocks and keeps its
  // reserve's bad blocks out of its replacements; the FlashFX area's bad
  // blocks are the FlashFX scheme's alone.
  const bool flashfx = block >= m_mon_blocks && block < ReserveStart();
  if (!flashfx && m_mon_mgr) result = m_mon_mgr->ReportBadBlock(dut_mask, block);
  if (flashfx && m_fx41_mgr) result = m_fx41_mgr->ReportBadBlock(dut_mask, block - m_mon_blocks);
  return result;
}

void BBMgr_Monahans_FX41_MIX::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  if (m_mon_mgr) m_mon_mgr->NewDevicesNotify();
  if (m_fx41_mgr) m_fx41_mgr->NewDevicesNotify();
}

bool BBMgr_Monahans_FX41_MIX::BadBlocksReadNotify() {
  // Block 0 and the required-good area over the whole device first; a
  // socket failed by one link still goes to the next and then takes no
  // further part.
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  if (m_mon_mgr && m_mon_mgr->BadBlocksReadNotify()) return true;
  return m_fx41_mgr && m_fx41_mgr->BadBlocksReadNotify();
}

int BBMgr_Monahans_FX41_MIX::QueryExpOnChipECCState(int block) {
  return static_cast<std::int64_t>(block) < static_cast<std::int64_t>(m_mon_blocks) ? 0 : 0xF;
}

BB_SCHEME_RECORD(0xEC, "Monahans_FX41_MIX", kFile, &BBMgr_Monahans_FX41_MIX::Construct);
