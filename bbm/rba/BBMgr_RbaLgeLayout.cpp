#include "bbm/rba/BBMgr_RbaLgeLayout.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bbm/common/Partitions.h"
#include "bbm/common/TablePages.h"
#include "bbm/rba/RbaHostBuffers.h"
#include "frame/LM_Phapi.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

BBMgr_RbaLgeLayout::BBMgr_RbaLgeLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_usRBAStart(0),
      m_usRBASize(0),
      m_usUBAStart(0),
      m_usUBASize(0),
      m_pBBTPage{},
      m_stBadBlkInfo{},
      dwBlockMap{},
      m_usBBTBlock(0),
      m_usBBTDupBlock(kNoDup),
      m_PBankpage(nullptr),
      m_fails(),
      m_file(""),
      m_count_below(0),
      m_walk_from(0),
      m_clear_from(0),
      m_clear_to(0),
      m_table_block{},
      m_table_dup_block{},
      m_policy(policy) {
  for (int d = 0; d < kSockets; ++d) m_table_block[d] = m_table_dup_block[d] = kNoDup;
}

BBMgr_RbaLgeLayout::~BBMgr_RbaLgeLayout() {
  for (int d = 0; d < kSockets; ++d) {
    bbm::rba::FreeHost(m_flashapi_p, dwBlockMap[d]);
    bbm::rba::FreeHost(m_flashapi_p, m_pBBTPage[d]);
  }
  bbm::rba::FreeHost(m_flashapi_p, m_PBankpage);
}

// ---------------------------------------------------------------- set-up

void BBMgr_RbaLgeLayout::InitializeLayout(const Constants& c) {
  m_file = c.file;
  m_usUBAStart = c.uba_start;
  m_usUBASize = c.uba_size;
  m_usBBTBlock = c.bbt_block;
  m_usBBTDupBlock = c.bbt_dup_block;
  m_usRBAStart = c.rba_start;
  m_usRBASize = c.rba_size;
  m_walk_from = c.walk_from;
  m_count_below = c.count_below;
  m_clear_from = c.clear_from;
  m_clear_to = c.clear_to;

  char text[100] = {};
  std::snprintf(text, sizeof text, "Device Total Blocks=%u, Reserved Area Blocks = %u", m_dev_blocks, m_usRBASize);
  LM_Phapi::Post2EvtLog(text);
  std::snprintf(text, sizeof text, "User Block Start=%u", m_usUBAStart);
  LM_Phapi::Post2EvtLog(text);
  CheckLayout(c);

  // Every listed block stands for one block of the reserved area, so the
  // walk cannot leave it; and the table page holds one slot per listed block.
  if (m_blk_bad_max > m_usRBASize) m_blk_bad_max = m_usRBASize;
  const std::uint32_t main_bytes = m_mainarea_sz_bytes;
  const std::uint32_t slots =
      main_bytes > m_policy.header_bytes ? (main_bytes - m_policy.header_bytes) / m_policy.slot_bytes : 0;
  if (m_blk_bad_max > slots) bbm::mpf::RaiseOverRange(m_flashapi_p, kBadMaxKey, __LINE__, m_file);
  BadBlockMgr::Initialize();

  const std::uint32_t map_bytes = m_dev_blocks * 4u;
  for (int d = 0; d < kSockets; ++d) {
    bbm::rba::AllocOnce(m_flashapi_p, dwBlockMap[d], map_bytes, 0xFF, "dwBlockMap", __LINE__, m_file);
    bbm::rba::AllocOnce(m_flashapi_p, m_pBBTPage[d], m_page_sz_bytes, m_policy.page_fill, "m_pBBTPage", __LINE__,
                        m_file);
  }
  if (m_policy.filler) {
    const std::uint16_t line = m_policy.filler_alloc_line ? m_policy.filler_alloc_line : __LINE__;
    bbm::rba::AllocOnce(m_flashapi_p, m_PBankpage, m_page_sz_bytes, 0x00, "m_PBankpage", line, m_file);
    BuildFiller();
  }
  Select();
}

void BBMgr_RbaLgeLayout::CheckLayout(const Constants& c) {
  const std::uint64_t n = m_dev_blocks;
  if (m_img_blocks > n) Raise(EXC_RUNTIME, c.check_lines[0], c.file, "Image blks exceed device blks");
  if (m_usUBAStart >= n) Raise(EXC_RUNTIME, c.check_lines[1], c.file, "UBA area exceeds device size.");
  const std::uint64_t rba_end = static_cast<std::uint64_t>(m_usRBAStart) + m_usRBASize;
  if (rba_end > n) Raise(EXC_RUNTIME, c.check_lines[2], c.file, "RBA area exceeds device size.");
  if (m_usRBAStart <= m_usUBAStart && m_usUBAStart <= rba_end) {
    Raise(EXC_RUNTIME, c.check_lines[3], c.file, "UBA start block is in RBA area.");
  }
}

void BBMgr_RbaLgeLayout::Select() {
  FlashProgAPI* host = m_flashapi_p;
  const auto set_tables = [&] {
    host->SectorSelectSet(1, m_usBBTBlock, 1);
    dbgprintf(m_policy.set_trace, static_cast<int>(m_usBBTBlock));
    if (m_usBBTDupBlock != kNoDup) {
      host->SectorSelectSet(1, m_usBBTDupBlock, 1);
      dbgprintf(m_policy.dup_set_trace, static_cast<int>(m_usBBTDupBlock));
    }
    host->SectorSelectUpdate();
  };
  const auto clear_area = [&](std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t b = from; b < to && b < m_dev_blocks; ++b) host->SectorSelectSet(1, b, 0);
    host->SectorSelectUpdate();
  };
  if (m_policy.set_first) {
    set_tables();
    clear_area(m_clear_from, m_clear_to);
  } else {
    clear_area(m_clear_from, m_clear_to);
    set_tables();
  }
}

// ---------------------------------------------------------------- the scan

bool BBMgr_RbaLgeLayout::BadBlocksReadNotify() {
  m_fails.Clear();
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return BuildTables();
}

bool BBMgr_RbaLgeLayout::BuildTables() {
  MapBlocks();
  BMPBufferGenerate();
  return m_fails.StopAnswered();
}

std::uint32_t BBMgr_RbaLgeLayout::Listed(int d) const { return bbm::InUse(*this, d); }

bool BBMgr_RbaLgeLayout::IsListed(int d, std::uint32_t block) const {
  return bbm::mpf::Listed(m_bad_blk_table[d], Listed(d), block);
}

void BBMgr_RbaLgeLayout::FailSocket(int d, const char* format, ...) {
  char text[120] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  m_fails.Fail(m_flashapi_p, d, text, 0, 1);
}

void BBMgr_RbaLgeLayout::MapBlocks() {
  dbgprintf("MapBlocks()\n");
  for (int d = 0; d < kSockets; ++d) dbgprintf("BadBlockNum[%d] = %d\n", d, static_cast<int>(Listed(d)));
  dbgprintf("m_usRBAStart#%d\n", static_cast<int>(m_usRBAStart));

  for (int d = 0; d < kSockets; ++d) {
    m_stBadBlkInfo[d].dwSignature = m_policy.signature;
    if (m_policy.reports_block0 && IsListed(d, 0)) {
      FailSocket(d, "0 block is bad block on DUT%d \n", static_cast<int>(SocketNumChange(d + 1)));
    }
    Walk(d);

    // Every block in place; a replaced one at its replacement. A block
    // without a replacement stays where it is (its socket has failed).
    std::uint32_t* map = dwBlockMap[d];
    for (std::uint32_t l = 0; l < m_dev_blocks; ++l) {
      const std::uint64_t physical = static_cast<std::uint64_t>(m_usUBAStart) + l;
      map[l] = physical < m_dev_blocks ? static_cast<std::uint32_t>(physical) : bbm::kNoBlock;
    }
    const BadBlkTable* list = m_bad_blk_table[d];
    for (std::uint32_t j = 0, n = Listed(d); j < n; ++j) {
      const std::uint32_t b = list[j].blk;
      if (list[j].repl_blk == 0 || b < m_usUBAStart || b - m_usUBAStart >= m_dev_blocks) continue;
      map[b - m_usUBAStart] = list[j].repl_blk;
      dbgprintf(m_policy.alloc_trace, d, static_cast<int>(b - m_usUBAStart), static_cast<int>(list[j].repl_blk));
    }
    PlaceTableBlocks(d);
  }
}

void BBMgr_RbaLgeLayout::Walk(int d) {
  BadBlkTable* list = m_bad_blk_table[d];
  const std::uint32_t n = Listed(d);
  for (std::uint32_t j = 0; j < n; ++j) list[j].repl_blk = 0;

  // Blocks below `first` are replaced by candidates from `first` up; no
  // replacement ever lies below the reserved area.
  const std::int64_t first = static_cast<std::int64_t>(m_usRBAStart) + (m_policy.walk_above_start ? 1 : 0);
  const std::int64_t floor = m_usRBAStart;
  std::int64_t c = m_walk_from;
  std::uint32_t below = 0, passed = 0, replaced = 0;
  for (std::uint32_t j = 0; j < n; ++j) below += list[j].blk < m_count_below ? 1 : 0;
  for (std::uint32_t j = 0; j < n; ++j) {
    const std::uint32_t b = list[j].blk;
    if (b >= first) continue;
    if (c < first) break;
    while (c >= floor && IsListed(d, static_cast<std::uint32_t>(c))) {
      --c;
      ++passed;
    }
    if (c < floor) break;
    list[j].repl_blk = static_cast<std::uint32_t>(c);
    dbgprintf("Skt#%d: fill a Replace Block of Invalid Block:: InvalidBlock#%d, RelocatedBlock#%d\n", d,
              static_cast<int>(b), static_cast<int>(c));
    ++replaced;
    --c;
  }

  BadBlkInfo& info = m_stBadBlkInfo[d];
  info.dwBadBlkCnt = m_policy.counts_replacements ? passed + replaced : below + passed;
  if (m_policy.redirect) {
    info.dwReDirectBlkIdx = static_cast<std::uint32_t>(c);
    dbgprintf("m_stBadBlkInfo[skt].dwBadBlkCnt : %4X (%4X)\n", info.dwBadBlkCnt, bo::Swap32(info.dwBadBlkCnt));
    dbgprintf("m_stBadBlkInfo[skt].dwReDirectBlkIdx : %4X (%4X)\n", info.dwReDirectBlkIdx,
              bo::Swap32(info.dwReDirectBlkIdx));
  } else {
    info.dwReDirectBlkIdx = 0;
    dbgprintf("dwBadBlkCnt : %4X \n", info.dwBadBlkCnt);
  }

  // A user block left without a replacement would be programmed onto
  // itself, a bad block: the socket cannot take this layout.
  for (std::uint32_t j = 0; j < n; ++j) {
    if (list[j].blk < m_usRBAStart && list[j].repl_blk == 0) {
      FailSocket(d, kNotEnoughReserved, static_cast<int>(SocketNumChange(d + 1)));
      break;
    }
  }
}

void BBMgr_RbaLgeLayout::BMPBufferGenerate() {
  dbgprintf("BBMgrRBA4LGE::BMPBufferGenerate()\n");
  for (int d = 0; d < kSockets; ++d) {
    dbgprintf("BBMgrRBA4LGE::Make BadBlock Table Data\n");
    BuildTablePage(d);
  }
}

std::uint32_t BBMgr_RbaLgeLayout::TableContent(int d, std::uint8_t* run, std::uint32_t room,
                                               std::uint32_t entry_limit) const {
  const std::uint32_t header = m_policy.header_bytes;
  const std::uint32_t slot = m_policy.slot_bytes;
  if (room < header) return 0;
  PutHeader(d, run);
  std::uint32_t slots = Listed(d);
  if (slots > (room - header) / slot) slots = (room - header) / slot;
  std::memset(run + header, SlotFill(), static_cast<std::size_t>(slots) * slot);
  const BadBlkTable* list = m_bad_blk_table[d];
  std::uint32_t k = 0;
  for (std::uint32_t j = 0; j < Listed(d) && k < slots; ++j) {
    if (list[j].blk >= entry_limit) continue;
    PutEntry(run + header + k * slot, list[j].blk, list[j].repl_blk);
    ++k;
  }
  return header + slots * slot;
}

// ---------------------------------------------------------------- programming

void BBMgr_RbaLgeLayout::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  for (int d = 0; d < kSockets; ++d) {
    out[d] = logical < m_dev_blocks && dwBlockMap[d] ? dwBlockMap[d][logical] : bbm::kNoBlock;
  }
}

void BBMgr_RbaLgeLayout::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                     std::uint8_t* data[4], ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  const bool table = block == m_usBBTBlock || (m_usBBTDupBlock != kNoDup && block == m_usBBTDupBlock);
  if (!table) return;
  if (page == 0) {
    dbgprintf("Map Block = %d\n", static_cast<int>(block));
    mode = DATA_MODE_PER_DUT;
    for (int d = 0; d < kSockets; ++d) data[d] = m_pBBTPage[d];
  } else if (m_policy.filler) {
    mode = DATA_MODE_ALL_DUTS;
    for (int d = 0; d < kSockets; ++d) data[d] = m_PBankpage;
  }
}
