#include "bbm/skip/BBMgr_TableBlockSkip.h"

#include <algorithm>
#include <cstring>

#include "bbm/common/SocketFailReport.h"
#include "bbm/common/TablePages.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

BBMgr_TableBlockSkip::BBMgr_TableBlockSkip(BB_SCHEME_CTOR_PARAMS, const Policy& policy)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS), m_policy(policy) {}

BBMgr_TableBlockSkip::~BBMgr_TableBlockSkip() { FreePages(); }

std::uint32_t BBMgr_TableBlockSkip::TableCapacity() const {
  const std::uint32_t room =
      m_page_sz_bytes > m_policy.list_at ? (m_page_sz_bytes - m_policy.list_at) / 2 : 0;
  // The count field holds the listed count + 1.
  const std::uint32_t count_max = m_policy.wide_count ? 0xFFFEu : 0xFEu;
  return room < count_max ? room : count_max;
}

void BBMgr_TableBlockSkip::Initialize() {
  BadBlockMgr::Initialize();
  m_offset = 0;
  m_flashapi_p->SFValueGet(m_spec_func_offset, &m_offset);
  // An offset at or past the device less its allowance leaves no room,
  // nor does one that leaves no block above the offset's good blocks.
  const std::int64_t room = std::min<std::int64_t>(static_cast<std::int64_t>(m_dev_blocks) - m_blk_bad_max,
                                                   static_cast<std::int64_t>(m_dev_blocks) - 1);
  if (m_offset != 0 && static_cast<std::int64_t>(m_offset) >= room) {
    Raise(EXC_RUNTIME, 56, m_policy.file, "the value of 'device blocks offset' is over range!");
  }
  FreePages();
  for (auto& page : m_pages) {
    page = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
    if (!page) {
      FreePages();
      Raise(EXC_RUNTIME, 64, m_policy.file, bbm::kNoTableMemory);
    }
    std::memset(page, 0xFF, m_page_sz_bytes);
  }
  for (auto& f : m_failed) f = false;
  const std::uint32_t n = NumBlocksProgGet();
  if (n > 0) {
    m_flashapi_p->SectorSelectSet(1, n - 1, 1);
    m_flashapi_p->SectorSelectSet(0, n - 1, 1);
    m_flashapi_p->SectorSelectUpdate();
  }
}

std::uint32_t BBMgr_TableBlockSkip::NumBlocksProgGet() {
  return NumBlocksReadGet() + (m_offset == 0 ? 1u : 0u);
}

std::uint32_t BBMgr_TableBlockSkip::NumBlocksReadGet() {
  // The table (or the offset's blocks) takes one good block more than the
  // image: without an allowance the image still leaves that block free.
  const std::int64_t room =
      std::min<std::int64_t>(static_cast<std::int64_t>(m_dev_blocks) - m_offset - m_blk_bad_max,
                             static_cast<std::int64_t>(m_dev_blocks) - m_offset - 1);
  if (room <= 0) return 0;
  return m_img_blocks < room ? m_img_blocks : static_cast<std::uint32_t>(room);
}

void BBMgr_TableBlockSkip::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  const std::uint32_t n = NumBlocksProgGet();
  if (m_offset == 0 && n > 0 && logical == n - 1) {
    BBMgr_Skip::BlockNumTranslate(0, out, 0);
  } else {
    BBMgr_Skip::BlockNumTranslate(logical + m_offset + 1, out, 0);
  }
  for (int d = 0; d < kSockets; ++d) {
    if (m_failed[d]) out[d] = bbm::kNoBlock;
  }
}

void BBMgr_TableBlockSkip::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                       std::uint8_t* data[4], ImagePageInfo& info) {
  const std::uint32_t n = NumBlocksProgGet();
  if (block >= n || page >= m_blk_pages) Raise(EXC_BBM_RANGE, 107, m_policy.file, nullptr);
  if (m_offset == 0 && block == n - 1) {
    mode = DATA_MODE_PER_DUT;
    for (int d = 0; d < kSockets; ++d) data[d] = m_table_ok[d] ? m_pages[d] : nullptr;
    return;
  }
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
}

bool BBMgr_TableBlockSkip::BadBlocksReadNotify() {
  // Each device set is laid out from its own lists: a socket failed on the
  // set before takes part again.
  for (auto& f : m_failed) f = false;
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bbm::SocketFailReport fails;
  const std::uint16_t active = bbm::ActiveDuts();
  // Good blocks the layout takes: every block up to the last one translated.
  const std::uint32_t n = NumBlocksProgGet();
  const std::uint64_t needed = m_offset == 0 ? n : static_cast<std::uint64_t>(n) + m_offset + 1;
  for (int d = 0; d < kSockets; ++d) {
    m_table_ok[d] = false;
    const std::uint32_t listed = bbm::InUse(*this, d);
    if (active & (1u << d)) {
      if (bbm::GoodBlocks(*this, d) < needed) {
        m_failed[d] = true;
        bbm::FailSocket(m_flashapi_p, fails, d, bbm::kLayoutDoesNotFit);
        continue;
      }
      if (m_offset == 0 && listed > TableCapacity()) {
        m_failed[d] = true;
        bbm::FailSocket(m_flashapi_p, fails, d, bbm::kTableDoesNotFit);
        continue;
      }
    }
    if (listed > TableCapacity()) continue;
    BuildTable(d, listed);
    m_table_ok[d] = true;
  }
  return fails.StopAnswered();
}

void BBMgr_TableBlockSkip::FreePages() {
  for (auto& page : m_pages) {
    if (page) m_flashapi_p->MemFree(page);
    page = nullptr;
  }
}

void BBMgr_TableBlockSkip::BuildTable(int d, std::uint32_t listed) {
  std::uint8_t* p = m_pages[d];
  std::memset(p, 0xFF, m_page_sz_bytes);
  std::memcpy(p, m_policy.name, 13);
  p[13] = 0x00;
  const std::uint32_t count = listed + 1;
  if (m_policy.wide_count) {
    bo::StoreLE16(p + 16, static_cast<std::uint16_t>(count));
    p[18] = 0x00;
    p[19] = 0x00;
  } else {
    p[16] = static_cast<std::uint8_t>(count & 0xFF);
    p[17] = 0x00;
    p[18] = 0x00;
  }
  for (std::uint32_t i = 0; i < listed; ++i) {
    bo::StoreLE16(p + m_policy.list_at + 2 * i,
                  static_cast<std::uint16_t>(m_bad_blk_table[d][i].blk & 0xFFFF));
  }
}
