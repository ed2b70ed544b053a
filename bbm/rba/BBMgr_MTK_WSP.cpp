#include "bbm/rba/BBMgr_MTK_WSP.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <span>

#include "bbm/BBSchemeRecord.h"
#include "bbm/common/Partitions.h"
#include "bbm/common/TablePages.h"
#include "ecc/WordHamming.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_MTK_WSP";
constexpr const char* kNoMemory = "No Enough memory allocated\n";

// Where page 0 keeps the first free replacement block.
constexpr std::uint32_t kNextReplAt = 12;
constexpr std::uint32_t kBitMaskPage = 3;
constexpr std::uint32_t kFirstTablePage = 4;
// The spare code is written for this page layout only.
constexpr std::uint32_t kCodeMain = 2048;
constexpr std::uint32_t kCodeSpare = 64;

}  // namespace

BBMgr_MTK_WSP::BBMgr_MTK_WSP(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_rba_start(0),
      m_rba_blocks(0),
      m_uba_start(0),
      m_usBitMaskSize(0),
      m_usBBTSize(0),
      m_wsp_page_bytes(0),
      m_next_repl{},
      m_user_blocks(0),
      m_bbt{},
      m_bitmask{},
      m_wsp_page{},
      m_table_blk{},
      m_failed{} {
  for (auto& t : m_table_blk) {
    t[0] = dev_blocks - 1;
    t[1] = dev_blocks - 2;
  }
  dbgprintf("BBMgr_MTK_WSP::ctor\n");
}

BBMgr_MTK_WSP::~BBMgr_MTK_WSP() {
  FreeBuffers();
  dbgprintf("BBMgr_MTK_WSP: dtor\n");
}

void BBMgr_MTK_WSP::FreeBuffers() {
  for (int d = 0; d < kSockets; ++d) {
    delete[] m_bbt[d];
    delete[] m_bitmask[d];
    delete[] m_wsp_page[d];
    m_bbt[d] = m_bitmask[d] = m_wsp_page[d] = nullptr;
  }
}

std::uint32_t BBMgr_MTK_WSP::TablePages() const {
  const std::uint32_t half = m_mainarea_sz_bytes / 2 ? m_mainarea_sz_bytes / 2 : 1;
  return (m_usBBTSize + half - 1) / half;
}

void BBMgr_MTK_WSP::Initialize() {
  SFValueGetPrivate(m_spec_func_bbt_size, &m_usBBTSize, __LINE__, kFile);
  dbgprintf("m_usBBTSize = %d\n", static_cast<int>(m_usBBTSize));
  SFValueGetPrivate(m_spec_func_bitmask_size, &m_usBitMaskSize, __LINE__, kFile);
  dbgprintf("m_usBitMaskSize = %d\n", static_cast<int>(m_usBitMaskSize));
  // The area and its two table blocks lie inside the device below block
  // 1, and the table's pages inside a table block.
  if (m_usBBTSize < 1 || m_dev_blocks < 3 || m_usBBTSize > m_dev_blocks - 3 ||
      kFirstTablePage + static_cast<std::uint64_t>(TablePages()) > m_blk_pages) {
    bbm::mpf::RaiseOverRange(m_flashapi_p, m_spec_func_bbt_size, __LINE__, kFile);
  }
  if (m_usBitMaskSize > m_mainarea_sz_bytes) {
    bbm::mpf::RaiseOverRange(m_flashapi_p, m_spec_func_bitmask_size, __LINE__, kFile);
  }
  m_rba_blocks = m_usBBTSize + 2;
  m_rba_start = m_dev_blocks - m_rba_blocks;
  m_uba_start = 0;
  m_blk_bad_max = m_usBBTSize;
  BadBlockMgr::Initialize();
  m_wsp_page_bytes = m_page_sz_bytes;
  if (m_page_size > 512 && (m_mainarea_sz_bytes != kCodeMain || m_spare_sz_bytes < kCodeSpare)) {
    Raise(EXC_CONFIG, __LINE__, kFile, "Page layout not supported for the table pages");
  }

  FreeBuffers();
  for (int d = 0; d < kSockets; ++d) {
    m_bbt[d] = new (std::nothrow) std::uint8_t[m_usBBTSize];
    m_bitmask[d] = new (std::nothrow) std::uint8_t[m_usBitMaskSize ? m_usBitMaskSize : 1];
    m_wsp_page[d] = new (std::nothrow) std::uint8_t[m_wsp_page_bytes];
    if (!m_bbt[d] || !m_bitmask[d] || !m_wsp_page[d]) Raise(EXC_RUNTIME, __LINE__, kFile, kNoMemory);
    std::memset(m_bbt[d], 0xFF, m_usBBTSize);
    std::memset(m_bitmask[d], 0xFF, m_usBitMaskSize);
    std::memset(m_wsp_page[d], 0xFF, m_wsp_page_bytes);
  }

  if (m_img_blocks > m_dev_blocks) Raise(EXC_RUNTIME, __LINE__, kFile, "Image blks exceed device blks");
  if (m_uba_start >= m_dev_blocks) Raise(EXC_RUNTIME, __LINE__, kFile, "UBA area exceeds device size.");
  if (m_rba_start + m_rba_blocks > m_dev_blocks) Raise(EXC_RUNTIME, __LINE__, kFile, "RBA area exceeds device size.");
  if (m_rba_start + m_rba_blocks != m_dev_blocks) {
    Raise(EXC_RUNTIME, __LINE__, kFile, "RBA area is not at the end of the device");
  }
  if (m_rba_start <= m_uba_start && m_uba_start <= m_rba_start + m_rba_blocks) {
    Raise(EXC_RUNTIME, __LINE__, kFile, "UBA start block is in RBA area.");
  }
  m_user_blocks = m_img_blocks > m_rba_blocks ? m_img_blocks - m_rba_blocks : 0;

  for (std::uint32_t b = m_rba_start; b + 2 < m_dev_blocks; ++b) m_flashapi_p->SectorSelectSet(1, b, 0);
  m_flashapi_p->SectorSelectSet(1, m_dev_blocks - 2, 1);
  m_flashapi_p->SectorSelectSet(1, m_dev_blocks - 1, 1);
  m_flashapi_p->SectorSelectUpdate();
}

std::uint32_t BBMgr_MTK_WSP::NumBlocksProgGet() { return m_dev_blocks; }

std::uint32_t BBMgr_MTK_WSP::NumBlocksReadGet() { return m_dev_blocks; }

std::uint32_t BBMgr_MTK_WSP::NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t page) {
  (void)page;
  return m_prog_spare == 0 && block < m_user_blocks ? m_page_size : m_page_size + m_spare_size;
}

std::uint32_t BBMgr_MTK_WSP::NumWordsReadPerPageGet(std::uint32_t block, std::uint32_t page) {
  (void)block, (void)page;
  return m_prog_spare ? m_page_size + m_spare_size : m_page_size;
}

void BBMgr_MTK_WSP::BlockNumTranslate(std::uint32_t block, std::uint32_t* out) {
  if (block >= NumBlocksProgGet()) Raise(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
  if (block >= m_user_blocks) {
    // The table blocks; the replacement blocks stay where they are.
    for (int d = 0; d < kSockets; ++d) {
      out[d] = block;
      if (m_failed[d]) continue;
      if (block == m_dev_blocks - 1) out[d] = m_table_blk[d][0];
      if (block == m_dev_blocks - 2) out[d] = m_table_blk[d][1];
    }
    return;
  }
  std::uint64_t effective = static_cast<std::uint64_t>(block) + m_uba_start;
  if (m_uba_start <= m_rba_start && m_rba_start <= effective) effective += m_rba_blocks;
  if (effective >= m_dev_blocks) {
    Raise(EXC_RUNTIME, __LINE__, kFile, "effective block number exceeds device size");
  }
  for (int d = 0; d < kSockets; ++d) {
    out[d] = static_cast<std::uint32_t>(effective);
    if (m_failed[d]) continue;
    const std::uint32_t n = bbm::InUse(*this, d);
    for (std::uint32_t j = 0; j < n; ++j) {
      if (m_bad_blk_table[d][j].blk == effective) {
        out[d] = m_bad_blk_table[d][j].repl_blk;
        break;
      }
    }
  }
}

bool BBMgr_MTK_WSP::BadBlocksReadNotify() {
  for (bool& f : m_failed) f = false;
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return CalculateReplacementBlks();
}

bool BBMgr_MTK_WSP::CalculateReplacementBlks() {
  bbm::SocketFailReport fails;
  const std::uint32_t entries = m_usBBTSize / 2;
  for (int d = 0; d < kSockets; ++d) {
    m_failed[d] = false;
    BadBlkTable* list = m_bad_blk_table[d];
    const std::uint32_t n = bbm::InUse(*this, d);
    std::memset(m_bitmask[d], 0xFF, m_usBitMaskSize);
    const std::uint32_t first = bbm::HighGoodBlock(*this, d, 1);
    const std::uint32_t second = bbm::HighGoodBlock(*this, d, 2);
    m_table_blk[d][0] = first;
    m_table_blk[d][1] = second;

    std::uint32_t next = m_rba_start;
    std::uint32_t users = 0;
    for (std::uint32_t j = 0; j < n; ++j) {
      const std::uint32_t b = list[j].blk;
      if (b >= m_rba_start) {
        list[j].repl_blk = b;
        continue;
      }
      while (bbm::mpf::Listed(list, n, next)) ++next;
      // A block past the map's reach is left out of it.
      if (b / 8 < m_usBitMaskSize) {
        m_bitmask[d][b / 8] = static_cast<std::uint8_t>(m_bitmask[d][b / 8] & ~(1u << (b % 8)));
      }
      list[j].repl_blk = next++;
      ++users;
    }
    m_next_repl[d] = next;
    // The replacements must stay below the table blocks, and the table
    // holds S / 2 blocks.
    if (second == bbm::kNoBlock || next - 1 >= second || users > entries) {
      char text[100] = {};
      std::snprintf(text, sizeof text, "Bad block Table overflow : %d bad blocks on DUT%d \n",
                    static_cast<int>(m_bad_blk_listed[d]), d + 1);
      fails.Fail(m_flashapi_p, d, text);
      m_failed[d] = true;
      continue;
    }
    std::memset(m_bbt[d], 0xFF, m_usBBTSize);
    std::uint32_t k = 0;
    for (std::uint32_t j = 0; j < n; ++j) {
      if (list[j].blk >= m_rba_start) continue;
      bo::StoreLE16(m_bbt[d] + 2 * k++, static_cast<std::uint16_t>(list[j].blk));
    }
  }
  return fails.StopAnswered();
}

std::uint8_t* BBMgr_MTK_WSP::Compose(int d, std::uint32_t block, std::uint32_t page, const std::uint8_t* image) {
  std::uint8_t* p = m_wsp_page[d];
  std::memcpy(p, image, m_wsp_page_bytes);
  const bool wide = m_dev_word_size == 2;
  // The values and the code go in in the device's byte order.
  if (wide) BBMgr_SwapEndian(p, m_wsp_page_bytes, nullptr, 16);
  if (page == 0) {
    bo::StoreLE16(p + kNextReplAt, static_cast<std::uint16_t>(m_next_repl[d]));
  } else if (page == kBitMaskPage) {
    dbgprintf("Make BitMaskTable : blk = %d, page = %d\n", static_cast<int>(block), static_cast<int>(page));
    std::memcpy(p, m_bitmask[d], m_usBitMaskSize);
  } else {
    dbgprintf("Make BadBlkTable : blk = %d, page = %d\n", static_cast<int>(block), static_cast<int>(page));
    const std::uint32_t half = m_mainarea_sz_bytes / 2;
    const std::uint32_t from = (page - kFirstTablePage) * half;
    const std::uint32_t bytes = m_usBBTSize - from < half ? m_usBBTSize - from : half;
    std::memcpy(p, m_bbt[d] + from, bytes);
  }
  if (m_page_size > 512) {
    ecc::BBMgr_MTK_WSP::UpdateECCLargeBlk(std::span<const std::uint8_t, kCodeMain>(p, kCodeMain),
                                          std::span<std::uint8_t, kCodeSpare>(p + kCodeMain, kCodeSpare));
  }
  if (wide) BBMgr_SwapEndian(p, m_wsp_page_bytes, nullptr, 16);
  return p;
}

void BBMgr_MTK_WSP::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                                ImagePageInfo& info) {
  if (block >= NumBlocksProgGet() || page >= m_blk_pages) Raise(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
  mode = DATA_MODE_ALL_DUTS;
  if (block < m_user_blocks) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    return;
  }
  if (block + 2 < m_dev_blocks) {
    // The replacement blocks are out of the selection.
    for (int d = 0; d < kSockets; ++d) data[d] = nullptr;
    return;
  }
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  const bool table_page = page == 0 || page == kBitMaskPage ||
                          (page >= kFirstTablePage && page < kFirstTablePage + TablePages());
  if (!table_page) return;
  const std::uint8_t* image = data[0];
  mode = DATA_MODE_PER_DUT;
  for (int d = 0; d < kSockets; ++d) data[d] = m_failed[d] ? nullptr : Compose(d, block, page, image);
}

BB_SCHEME_RECORD(0x94, "WSP NAND Training", kFile, &BBMgr_MTK_WSP::Construct);
