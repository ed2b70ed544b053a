// Skip with two bad-block-table blocks at the top of each socket.
#include "bbm/skip/BBMgr_SG_BBT.h"

#include <cstring>
#include <span>

#include "bbm/BBSchemeRecord.h"
#include "bbm/common/TablePages.h"
#include "ecc/WordHamming.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

BB_SCHEME_RECORD(0xE3, "Skip_SG_BBT", "..\\BBMgr_SG_BBT", &BBMgr_SG_BBT::Construct);

namespace {
constexpr const char* kFile = "..\\BBMgr_SG_BBT";
constexpr std::uint32_t kChunks = 8;  // 256-byte chunks with a code in the spare area
}  // namespace

BadBlockMgr* BBMgr_SG_BBT::Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_SG_BBT>(params); }

BBMgr_SG_BBT::BBMgr_SG_BBT(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS),
      m_main_bytes(m_mainarea_sz_bytes),
      m_spare_bytes(m_spare_sz_bytes),
      m_page_bytes_bbt(m_page_sz_bytes),
      m_block_bytes(m_page_sz_bytes * blk_pages) {
  if (m_page_size != 2048) Raise(EXC_RUNTIME, __LINE__, kFile, "Not supported NAND GEOMETRY ");
  m_bb_mark_offset = 48;
}

BBMgr_SG_BBT::~BBMgr_SG_BBT() {
  dbgprintf("BBMgr_SG_BBT: dtor\n");
  FreeMaps();
}

void BBMgr_SG_BBT::FreeMaps() {
  for (auto& map : m_maps) {
    if (map) m_flashapi_p->MemFree(map);
    map = nullptr;
  }
}

std::uint8_t* BBMgr_SG_BBT::Page(int d, int i) const {
  return m_work + (static_cast<std::size_t>(d) * 4 + i) * m_page_bytes_bbt;
}

const std::uint8_t* BBMgr_SG_BBT::TablePage(int d, int i) const {
  return m_work ? Page(d, i) : nullptr;
}

void BBMgr_SG_BBT::Initialize() {
  BBMgr_Skip::Initialize();
  FreeMaps();
  const std::size_t map_bytes = static_cast<std::size_t>(m_dev_blocks) * sizeof(std::uint32_t);
  for (auto& map : m_maps) {
    map = static_cast<std::uint32_t*>(m_flashapi_p->MemAlloc(static_cast<std::uint32_t>(map_bytes)));
    if (!map) {
      FreeMaps();
      Raise(EXC_RUNTIME, __LINE__, kFile, bbm::kNoTableMemory);
    }
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = bbm::kNoBlock;
  }
  for (auto& f : m_failed) f = false;
  for (auto& b : m_built) b = false;
  if (m_dev_blocks >= 2) {
    m_flashapi_p->SectorSelectSet(1, m_dev_blocks - 1, 1);
    m_flashapi_p->SectorSelectSet(1, m_dev_blocks - 2, 1);
  }
  // The blocks between the image's range and the tables map nowhere.
  for (std::uint32_t l = ImageRange(); l + 2 < m_dev_blocks; ++l) m_flashapi_p->SectorSelectSet(1, l, 0);
  m_flashapi_p->SectorSelectUpdate();

  void* space = nullptr;
  m_work_size = m_flashapi_p->WorkSpaceGet(&space);
  m_work = static_cast<std::uint8_t*>(space);
  // Four pages per socket; 33792 bytes on this device's geometry.
  const std::uint64_t need = 16ull * m_page_bytes_bbt;
  if (!m_work || m_work_size < kWorkSpaceMin || m_work_size < need) {
    m_work = nullptr;
    Raise(EXC_BBM_SETUP, __LINE__, kFile, "Work Space not large enough, check Database !!!");
  }
  ClearCopies();
}

void BBMgr_SG_BBT::ClearCopies() {
  if (!m_work) return;
  for (int d = 0; d < kSockets; ++d) {
    for (int i = 0; i < 4; ++i) {
      std::uint8_t* p = Page(d, i);
      std::memset(p, 0xFF, m_page_bytes_bbt);
      // Bytes 0 to 30 of each copy's first page.
      if (i % 2 == 0) std::memset(p, 0x00, 31);
    }
  }
}

void BBMgr_SG_BBT::NewDevicesNotify() {
  BBMgr_Skip::NewDevicesNotify();
  ClearCopies();
  for (auto& b : m_built) b = false;
}

std::uint32_t BBMgr_SG_BBT::NumBlocksProgGet() { return m_dev_blocks; }

std::uint32_t BBMgr_SG_BBT::ImageRange() const {
  // Below the allowance, and below the two table blocks whatever it is.
  const std::uint32_t range = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  const std::uint32_t below_tables = m_dev_blocks >= 2 ? m_dev_blocks - 2 : 0;
  return range < below_tables ? range : below_tables;
}

void BBMgr_SG_BBT::SetHamming(std::uint8_t* page) {
  std::uint16_t codes[kChunks] = {};
  if (ecc::BBMgr_SG_BBT::NAND_m_Ecc1Calculate(std::span<const std::uint8_t>(page, 256 * kChunks),
                                              codes) != ecc::Status::ok) {
    Raise(EXC_BAD_ARGUMENT, __LINE__, kFile, nullptr);
  }
  std::uint8_t* spare = page + m_main_bytes;
  for (std::uint32_t m = 0; m < kChunks; ++m) bo::StoreLE16(spare + 2 * m, codes[m]);
}

void BBMgr_SG_BBT::WriteCopies(int d) {
  const std::uint32_t listed = bbm::InUse(*this, d);
  for (std::uint32_t c = 0; c < 2; ++c) {
    std::uint8_t* head = Page(d, static_cast<int>(2 * c));
    std::uint8_t* states = Page(d, static_cast<int>(2 * c + 1));
    std::memset(head, 0xFF, m_page_bytes_bbt);
    std::memset(head, 0x00, 31);
    std::memcpy(head, "BBT", 4);
    bo::StoreLE32(head + 4, 0);
    bo::StoreLE32(head + 8, c);
    bo::StoreLE32(head + 12, 0x200);
    bo::StoreLE32(head + 16, listed);
    std::memset(states, 0xFF, m_page_bytes_bbt);
    for (std::uint32_t i = 0; i < listed; ++i) {
      const std::uint32_t b = m_bad_blk_table[d][i].blk;
      if (b >= m_dev_blocks || b / 4 >= m_main_bytes) continue;
      states[b / 4] &= static_cast<std::uint8_t>(~(3u << ((b % 4) * 2)));
    }
    SetHamming(head);
    SetHamming(states);
  }
}

bool BBMgr_SG_BBT::BadBlocksReadNotify() {
  // Each device set is laid out from its own lists: a socket failed on the
  // set before takes part again.
  for (auto& f : m_failed) f = false;
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bbm::SocketFailReport fails;
  const std::uint16_t active = bbm::ActiveDuts();
  const std::uint32_t range = ImageRange();
  const std::uint32_t image = m_img_blocks < range ? m_img_blocks : range;
  std::uint32_t top[kSockets][2];
  for (int d = 0; d < kSockets; ++d) {
    m_built[d] = false;
    top[d][0] = bbm::HighGoodBlock(*this, d, 1);
    top[d][1] = bbm::HighGoodBlock(*this, d, 2);
    // The image's blocks of the range and both copies, each in its own good block.
    const bool fits = static_cast<std::uint64_t>(bbm::GoodBlocks(*this, d)) >=
                      static_cast<std::uint64_t>(image) + 2;
    if (!fits && (active & (1u << d)) && !m_failed[d]) {
      m_failed[d] = true;
      bbm::FailSocket(m_flashapi_p, fails, d, bbm::kLayoutDoesNotFit);
    }
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) m_maps[d][b] = bbm::kNoBlock;
  }
  std::uint32_t out[kSockets];
  for (std::uint32_t l = 0; l < range; ++l) {
    // Failed sockets have left the job: the shared translation leaves them be.
    SkipTranslate(l, out, 0, __LINE__, kFile);
    for (int d = 0; d < kSockets; ++d) {
      // A block reaching the lower copy, or past it, maps nowhere.
      if (m_failed[d] || top[d][1] == bbm::kNoBlock || out[d] >= top[d][1]) continue;
      m_maps[d][l] = out[d];
    }
  }
  for (int d = 0; d < kSockets; ++d) {
    if (m_failed[d] || m_dev_blocks < 2) continue;
    m_maps[d][m_dev_blocks - 1] = top[d][0];
    m_maps[d][m_dev_blocks - 2] = top[d][1];
    WriteCopies(d);
    m_built[d] = true;
  }
  return fails.StopAnswered();
}

void BBMgr_SG_BBT::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  for (int d = 0; d < kSockets; ++d) {
    out[d] = m_maps[d] && logical < m_dev_blocks ? m_maps[d][logical] : bbm::kNoBlock;
  }
}

void BBMgr_SG_BBT::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                               std::uint8_t* data[4], ImagePageInfo& info) {
  const bool table_block = m_dev_blocks >= 2 && block + 2 >= m_dev_blocks && block < m_dev_blocks;
  if (table_block && page < 2) {
    const int copy = block == m_dev_blocks - 1 ? 0 : 1;
    mode = DATA_MODE_PER_DUT;
    for (int d = 0; d < kSockets; ++d) data[d] = m_built[d] ? Page(d, 2 * copy + static_cast<int>(page)) : nullptr;
    return;
  }
  if (block >= m_img_blocks && block < m_dev_blocks && page < m_blk_pages) {
    // Past the image (the rest of a table block): nothing to program.
    mode = DATA_MODE_ALL_DUTS;
    for (int d = 0; d < kSockets; ++d) data[d] = nullptr;
    return;
  }
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  // Nothing goes to a socket where the block maps nowhere.
  bool unmapped = false;
  for (int d = 0; d < kSockets; ++d) {
    if (m_maps[d] && block < m_dev_blocks && m_maps[d][block] == bbm::kNoBlock) {
      unmapped = true;
    }
  }
  if (!unmapped) return;
  std::uint8_t* shared = data[0];
  mode = DATA_MODE_PER_DUT;
  for (int d = 0; d < kSockets; ++d) {
    const bool none = !m_maps[d] || block >= m_dev_blocks || m_maps[d][block] == bbm::kNoBlock;
    data[d] = none ? nullptr : shared;
  }
}
