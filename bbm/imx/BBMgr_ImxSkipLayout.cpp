/*
 * Works out each socket's block map once per device set, so that later translations are plain
 * table lookups. CheckReserve and AllocateMaps belong to set-up and must come before
 * BadBlocksReadNotify, which clears the old failures, runs the inherited check, fills the maps and
 * then calls AfterMaps. The failure flags set on the way decide which sockets SocketsInPlay still
 * reports.
 */
#include "bbm/imx/BBMgr_ImxSkipLayout.h"

#include "bbm/common/Partitions.h"
#include "bbm/common/TablePages.h"

BBMgr_ImxSkipLayout::BBMgr_ImxSkipLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS),
      m_policy(policy),
      m_MainBytes(m_dev_word_size * m_page_size),
      m_SpareBytes(m_dev_word_size * m_spare_size),
      m_RawPageBytes(m_MainBytes + m_SpareBytes),
      m_BlockBytes(m_blk_pages * m_RawPageBytes),
      m_BlockMap{},
      m_Phys{},
      m_PageBuf{},
      m_fail(),
      m_failed{} {}

BBMgr_ImxSkipLayout::~BBMgr_ImxSkipLayout() {
  bbm::mpf::FreeMaps(m_flashapi_p, m_BlockMap);
  for (auto& p : m_PageBuf) {
    if (p && m_flashapi_p) m_flashapi_p->MemFree(p);
    p = nullptr;
  }
}

void BBMgr_ImxSkipLayout::CheckReserve() {
  // Summed in 64 bits, so a huge allowance cannot wrap and pass. MapBlocks and ReserveStart
  // subtract these values unsigned and rely on this check.
  if (static_cast<std::uint64_t>(m_blk_bad_max) + m_policy.top_blocks > m_dev_blocks) {
    bbm::mpf::RaiseOverRange(m_flashapi_p, "BB: max allowed", __LINE__, m_policy.file);
  }
}

void BBMgr_ImxSkipLayout::AllocateMaps() {
  bbm::mpf::AllocMaps(m_flashapi_p, m_BlockMap, m_dev_blocks, __LINE__, m_policy.file);
}

void BBMgr_ImxSkipLayout::AllocatePageBuffers() {
  for (auto& p : m_PageBuf) {
    if (p) continue;
    p = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_RawPageBytes));
    if (!p) Raise(EXC_RUNTIME, __LINE__, m_policy.file, "No Enough memory allocated\n");
  }
}

void BBMgr_ImxSkipLayout::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  for (int d = 0; d < kSockets; ++d) {
    out[d] = m_BlockMap[d] && logical < m_dev_blocks ? m_BlockMap[d][logical] : bbm::kNoBlock;
  }
}

std::uint16_t BBMgr_ImxSkipLayout::SocketsInPlay() const {
  std::uint16_t sockets = bbm::ActiveDuts();
  for (int d = 0; d < kSockets; ++d) {
    // With four active sockets (0xF) and socket 1 failed, the mask becomes 0xD.
    if (m_failed[d]) sockets = static_cast<std::uint16_t>(sockets & ~(1u << d));
  }
  return sockets;
}

void BBMgr_ImxSkipLayout::FailSocket(int d, const char* format) {
  m_failed[d] = true;
  bbm::FailSocket(m_flashapi_p, m_fail, d, format);
}

bool BBMgr_ImxSkipLayout::BadBlocksReadNotify() {
  m_fail.Clear();
  for (bool& f : m_failed) f = false;
  // Stopping here leaves the maps as the previous device set had them.
  if (BBMgr_Skip::BadBlocksReadNotify()) return true;
  MapBlocks();
  AfterMaps();
  return m_fail.StopAnswered();
}

void BBMgr_ImxSkipLayout::MapBlocks() {
  // Set-up checked that the allowance and the top blocks fit the device,
  // and the default check that no socket lists more than the allowance: the
  // skip never leaves the device, and the two ranges never meet.
  const std::uint32_t skipped = m_dev_blocks - m_blk_bad_max;
  for (int d = 0; d < kSockets; ++d) {
    if (!m_BlockMap[d]) return;
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) m_BlockMap[d][b] = bbm::kNoBlock;
  }
  for (std::uint32_t logical = 0; logical < skipped; ++logical) {
    // The qualified call reaches the classic skip itself, not the override that reads the map
    // being filled.
    BBMgr_Skip::BlockNumTranslate(logical, m_Phys, 0);
    for (int d = 0; d < kSockets; ++d) m_BlockMap[d][logical] = m_Phys[d];
  }
  for (int d = 0; d < kSockets; ++d) {
    // With 1000 blocks and block 999 bad on a socket, logical 999 goes to 998 and logical 998 to
    // 997.
    for (std::uint32_t t = 1; t <= m_policy.top_blocks; ++t) {
      m_BlockMap[d][m_dev_blocks - t] = bbm::HighGoodBlock(*this, d, t);
    }
  }
}
