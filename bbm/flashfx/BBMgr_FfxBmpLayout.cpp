#include "bbm/flashfx/BBMgr_FfxBmpLayout.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <span>

#include "bbm/common/ListedBlocks.h"
#include "bbm/flashfx/DatalightBmpPage.h"
#include "ecc/WordHamming.h"
#include "frame/LM_Phapi.h"

using bbm::flashfx::kEntryBad;
using bbm::flashfx::kEntryCopy;
using bbm::flashfx::kEntryFormA;
using bbm::flashfx::kEntryFree;

namespace {

constexpr const char* kReserveTooSmall = "Reserved block array too small, need:%d blocks on DUT%d \n";
constexpr const char* kMapTooSmall = "Map table is too small for %d blocks on DUT%d \n";
constexpr const char* kNoPair = "No two adjacent good blocks for the BMP on DUT%d \n";
constexpr std::uint16_t kMarkCodes[9] = {3, 0, 3, 0, 0, 0, 15, 0, 0};
constexpr std::uint32_t kMarvellSpareFrom = 40;

}  // namespace

BBMgr_FfxBmpLayout::BBMgr_FfxBmpLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_rba_start(0),
      m_rba_size(0),
      m_uba_start(0),
      m_main_blocks(0),
      m_bmp_page_bytes(0),
      m_bmp_buf{},
      m_ff_page(nullptr),
      m_special_mark(nullptr),
      m_top_block(dev_blocks - 1),
      m_bmp_block{},
      m_policy(policy),
      m_hdr_data_blocks(0),
      m_hdr_reserve(0),
      m_replace_from(0),
      m_failed() {}

BBMgr_FfxBmpLayout::~BBMgr_FfxBmpLayout() {
  for (auto& buf : m_bmp_buf) {
    if (buf) m_flashapi_p->MemFree(buf);
    buf = nullptr;
  }
  if (m_ff_page) m_flashapi_p->MemFree(m_ff_page);
  m_ff_page = nullptr;
  if (m_special_mark) m_flashapi_p->MemFree(m_special_mark);
  m_special_mark = nullptr;
}

void BBMgr_FfxBmpLayout::Refuse(std::uint16_t line, const char* text) const {
  LM_Phapi::Post2EvtLog(text);
  Raise(EXC_RUNTIME, line, m_policy.file, text);
}

void BBMgr_FfxBmpLayout::InsertParityBit(std::uint16_t& word, int kind, int pos) {
  if (!bbm::flashfx::InsertParity(word, kind, pos)) {
    Raise(EXC_RUNTIME, __LINE__, m_policy.file, "parity bit location invalid");
  }
}

void BBMgr_FfxBmpLayout::InsertParityBit(std::uint32_t& word, int kind, int pos) {
  if (!bbm::flashfx::InsertParity(word, kind, pos)) {
    Raise(EXC_RUNTIME, __LINE__, m_policy.file, "parity bit location invalid");
  }
}

// ---------------------------------------------------------------- set-up

void BBMgr_FfxBmpLayout::Initialize() {
  if (m_policy.own_reserve) {
    m_blk_bad_max = static_cast<std::uint32_t>(static_cast<std::uint64_t>(m_dev_blocks) * 24 / 1024);
  }
  BadBlockMgr::Initialize();
  for (auto& n : m_bad_blk_listed) n = 0;
  AllocatePages();
  SetAreas();
  SelectCopies();
  BuildMarkTable();
  if (m_policy.user_data_line) PostUserDataSize();
}

void BBMgr_FfxBmpLayout::AllocatePages() {
  m_bmp_page_bytes = (m_page_size + m_spare_size) * m_dev_word_size;
  for (int s = 0; s < kSockets; ++s) {
    for (int c = 0; c < 2; ++c) {
      std::uint8_t*& buf = m_bmp_buf[2 * s + c];
      if (!buf) buf = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_bmp_page_bytes));
      if (!buf) Raise(EXC_RUNTIME, __LINE__, m_policy.file, kNoMemory);
      std::memset(buf, 0x50 + 2 * s + c, m_bmp_page_bytes);
    }
  }
  if (!m_ff_page) m_ff_page = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_bmp_page_bytes));
  if (!m_ff_page) Raise(EXC_RUNTIME, __LINE__, m_policy.file, kNoMemory);
  std::memset(m_ff_page, 0xFF, m_bmp_page_bytes);
}

void BBMgr_FfxBmpLayout::SetAreas() {
  m_rba_size = m_blk_bad_max;
  m_rba_start = m_dev_blocks - m_blk_bad_max;
  m_uba_start = 0;
  if (m_img_blocks > m_dev_blocks) {
    Raise(EXC_RUNTIME, __LINE__, m_policy.file, "Image blks exceed device blks");
  }
  if (m_uba_start >= m_dev_blocks) {
    Raise(EXC_RUNTIME, __LINE__, m_policy.file, "UBA area exceeds device size.");
  }
  // A reserve larger than the device would wrap its first block.
  if (m_rba_size > m_dev_blocks ||
      static_cast<std::uint64_t>(m_rba_start) + m_rba_size > m_dev_blocks) {
    Raise(EXC_RUNTIME, __LINE__, m_policy.file, "RBA area exceeds device size.");
  }
  if (m_rba_start <= m_uba_start &&
      m_uba_start <= static_cast<std::uint64_t>(m_rba_start) + m_rba_size) {
    Raise(EXC_RUNTIME, __LINE__, m_policy.file, "UBA start block is in RBA area.");
  }

  // What the block-map page can hold.
  char text[100];
  const std::uint64_t block_bytes =
      static_cast<std::uint64_t>(m_page_size) * m_blk_pages * m_dev_word_size;
  std::uint32_t code = 0;
  if (!bbm::flashfx::BlockSizeCode(block_bytes, code)) {
    std::snprintf(text, sizeof text, "BMP cannot describe a block of %" PRIu64 " bytes", block_bytes);
    Refuse(__LINE__, text);
  }
  const std::uint32_t entries = bbm::flashfx::MapEntries(m_mainarea_sz_bytes);
  if (m_rba_size < 3 || m_rba_size > entries) {
    std::snprintf(text, sizeof text, "RBA area of %u blocks does not fit the BMP", m_rba_size);
    Refuse(__LINE__, text);
  }
  if (m_img_blocks < static_cast<std::uint64_t>(m_rba_size) + m_uba_start) {
    std::snprintf(text, sizeof text, "Image blks %u too few for RBA area of %u blks", m_img_blocks,
                  m_rba_size);
    Refuse(__LINE__, text);
  }
  if (m_policy.marvell_code &&
      m_spare_sz_bytes < kMarvellSpareFrom + 6 * (m_mainarea_sz_bytes / 512)) {
    std::snprintf(text, sizeof text, "Spare area of %u bytes too small for the Marvell ECC",
                  m_spare_sz_bytes);
    Refuse(__LINE__, text);
  }

  m_main_blocks = m_uba_start < m_rba_start ? m_img_blocks - m_rba_size - m_uba_start
                                            : m_img_blocks - m_uba_start;
  m_hdr_data_blocks = m_dev_blocks - m_blk_bad_max;
  m_hdr_reserve = m_blk_bad_max;
  m_replace_from = 0;
}

void BBMgr_FfxBmpLayout::SelectCopies() {
  m_flashapi_p->SectorSelectSet(1, m_main_blocks, 1);
  m_flashapi_p->SectorSelectSet(1, m_main_blocks + 1, 1);
  m_flashapi_p->SectorSelectUpdate();
}

void BBMgr_FfxBmpLayout::BuildMarkTable() {
  if (m_special_mark || !HasSpecialBBmark()) return;
  // Without host memory the scheme goes on without a table.
  void* block = m_flashapi_p->MemAlloc(sizeof kMarkCodes);
  if (!block) return;
  std::memcpy(block, kMarkCodes, sizeof kMarkCodes);
  m_special_mark = static_cast<std::uint16_t*>(block);
}

void BBMgr_FfxBmpLayout::PostUserDataSize() {
  const std::uint64_t words = m_page_size + (m_prog_spare == 1 ? m_spare_size : 0);
  const std::uint64_t bytes =
      words * m_dev_word_size * m_main_blocks * static_cast<std::uint64_t>(m_blk_pages);
  char text[80];
  std::snprintf(text, sizeof text, "Max user data size = %" PRIu64 " bytes", bytes);
  LM_Phapi::Post2EvtLog(text);
}

// ---------------------------------------------------------------- translation and pages

void BBMgr_FfxBmpLayout::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  for (int s = 0; s < kSockets; ++s) {
    if (IsCopyBlock(logical)) {
      out[s] = m_bmp_block[s] == kNoBlock ? kNoBlock : m_bmp_block[s] + (logical - m_main_blocks);
      continue;
    }
    std::uint64_t p = static_cast<std::uint64_t>(logical) + m_uba_start;
    if (m_uba_start <= m_rba_start && m_rba_start <= p) p += m_rba_size;
    out[s] = bbm::ReplacementOf(*this, s, p, p >= kNoBlock ? kNoBlock : static_cast<std::uint32_t>(p));
  }
}

std::uint32_t BBMgr_FfxBmpLayout::NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t page) {
  (void)page;
  return (m_prog_spare || block >= m_main_blocks) ? m_page_size + m_spare_size : m_page_size;
}

std::uint32_t BBMgr_FfxBmpLayout::NumWordsReadPerPageGet(std::uint32_t block, std::uint32_t page) {
  (void)block, (void)page;
  return m_prog_spare ? m_page_size + m_spare_size : m_page_size;
}

int BBMgr_FfxBmpLayout::CopyOf(std::uint32_t block) const {
  const std::int64_t copy = static_cast<std::int64_t>(block) - m_main_blocks;
  if (copy < 0 || copy >= 2) {
    ExcErrorMsg(EXC_ASSERT, __LINE__, m_policy.file, "assert failed: bmp_copy<2 && bmp_copy>=0");
  }
  return static_cast<int>(copy);
}

void BBMgr_FfxBmpLayout::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                     std::uint8_t* data[4], ImagePageInfo& info) {
  if (!IsCopyBlock(block)) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    return;
  }
  if (page >= m_blk_pages) Raise(EXC_BBM_RANGE, __LINE__, m_policy.file, nullptr);
  if (page != 0) {
    mode = DATA_MODE_ALL_DUTS;
    for (int s = 0; s < kSockets; ++s) data[s] = m_ff_page;
    return;
  }
  const int copy = CopyOf(block);
  mode = DATA_MODE_PER_DUT;
  for (int s = 0; s < kSockets; ++s) data[s] = m_bmp_buf[2 * s + copy];
}

// ---------------------------------------------------------------- block maps

bool BBMgr_FfxBmpLayout::BadBlocksReadNotify() {
  m_failed.Clear();
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  // Sockets out of the job, or failed by the base check, take no further
  // part; each scan starts them afresh.
  BeginChecks();
  return BMPBufferGenerate();
}

void BBMgr_FfxBmpLayout::FailSocket(int s, const char* format, std::uint32_t n) {
  char text[100];
  std::snprintf(text, sizeof text, format, static_cast<int>(n), s + 1);
  FailSocketLine(s, text);
}

bool BBMgr_FfxBmpLayout::BMPBufferGenerate() {
  const std::uint32_t entries = bbm::flashfx::MapEntries(m_mainarea_sz_bytes);
  auto* map = static_cast<std::uint32_t*>(
      m_flashapi_p->MemAlloc(4 * (entries ? entries : 1)));
  if (!map) Raise(EXC_RUNTIME, __LINE__, m_policy.file, kNoMemory);

  auto checks = [&](int s, std::uint32_t n) {
    if (n > m_blk_bad_max || static_cast<std::uint64_t>(n) + 2 > m_rba_size) {
      FailSocket(s, kReserveTooSmall, n);
    }
    if (static_cast<std::uint64_t>(n) + 2 > entries) FailSocket(s, kMapTooSmall, n);
  };
  for (int s = 0; s < kSockets; ++s) {
    for (int c = 0; c < 2; ++c) std::memset(m_bmp_buf[2 * s + c], 0x50 + 2 * s + c, m_bmp_page_bytes);
    for (std::uint32_t k = 0; k < entries; ++k) map[k] = kEntryFree;
    const std::uint32_t n = ListedCount(s);
    // The first rule checks the counts first; the other places what fits
    // and checks afterwards.
    if (m_policy.rule == MapRule::kFirstFreePair) checks(s, n);
    for (std::uint32_t i = 0; i < n; ++i) m_bad_blk_table[s][i].repl_blk = kNoBlock;
    const std::uint32_t top = PlaceBlocks(s, map);
    m_bmp_block[s] = top == kNoBlock ? kNoBlock : top - 1;
    if (m_policy.rule == MapRule::kBelowTopBad) checks(s, n);
    WriteCopies(s, map);
  }
  m_flashapi_p->MemFree(map);
  return m_failed.StopAnswered();
}

std::uint32_t BBMgr_FfxBmpLayout::PlaceBlocks(int s, std::uint32_t* map) {
  return m_policy.rule == MapRule::kFirstFreePair ? PlaceFirstFreePair(s, map, true)
                                                  : PlaceBelowTopBad(s, map);
}

std::uint32_t BBMgr_FfxBmpLayout::PlaceFirstFreePair(int s, std::uint32_t* map, bool from_top) {
  const std::int64_t top = static_cast<std::int64_t>(m_dev_blocks) - 1;
  const std::int64_t lo = top + 1 - m_blk_bad_max;
  const std::uint32_t entries = bbm::flashfx::MapEntries(m_mainarea_sz_bytes);
  for (std::uint32_t k = 0; k < entries; ++k) map[k] = kEntryFree;
  BadBlkTable* list = m_bad_blk_table[s];
  const std::uint32_t n = ListedCount(s);
  char text[100];

  // The bad blocks of the reserve, from the top of the list down.
  for (std::uint32_t i = n; i-- > 0 && list[i].blk >= lo;) {
    if (list[i].blk > top) continue;
    const auto k = static_cast<std::uint32_t>(top - list[i].blk);
    map[k] = kEntryBad;
    std::snprintf(text, sizeof text, "RBA area bad blocks - Skt:%X Index:%X", static_cast<unsigned>(s), k);
    LM_Phapi::Post2EvtLog(text);
  }

  // The pair: the first two adjacent free entries among the top R - 1.
  std::int64_t high = top;
  bool paired = false;
  for (std::int64_t k = 0; k + 3 <= static_cast<std::int64_t>(m_blk_bad_max); ++k) {
    if (map[k] == kEntryFree && map[k + 1] == kEntryFree) {
      map[k] = map[k + 1] = kEntryCopy;
      high = top - k;
      paired = true;
      break;
    }
  }
  if (!paired) {
    std::snprintf(text, sizeof text, kNoPair, s + 1);
    FailSocketLine(s, text);
  }

  // The replacements, from the top (or from below the pair) down through
  // the free reserved blocks.
  std::int64_t c = from_top ? top : high - 2;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t bad = list[i].blk;
    if (bad >= lo || bad < m_replace_from) continue;
    while (c >= lo && map[top - c] != kEntryFree) --c;
    if (c < lo) {
      // A failed socket keeps what fitted; the rest of its blocks have no
      // place. For a socket still taking part the count check leaves room.
      if (m_failed.Out(s)) break;
      Raise(EXC_RUNTIME, __LINE__, m_policy.file, "BlockMapGenerate found too many blocks!\n");
    }
    list[i].repl_blk = static_cast<std::uint32_t>(c);
    map[top - c] = m_policy.form == EntryForm::kA ? (kEntryFormA | bad)
                                                  : bbm::flashfx::FormBEntry(bad, m_replace_from);
    std::snprintf(text, sizeof text, "Main Area bad blocks - Skt:%x Index:%X", static_cast<unsigned>(s),
                  static_cast<unsigned>(top - c));
    LM_Phapi::Post2EvtLog(text);
    --c;
  }
  return paired ? static_cast<std::uint32_t>(high) : kNoBlock;
}

std::uint32_t BBMgr_FfxBmpLayout::PlaceBelowTopBad(int s, std::uint32_t* map) {
  const std::int64_t top = static_cast<std::int64_t>(m_dev_blocks) - 1;
  const std::int64_t lo = m_rba_start;
  const std::uint32_t entries = bbm::flashfx::MapEntries(m_mainarea_sz_bytes);
  BadBlkTable* list = m_bad_blk_table[s];
  const std::uint32_t n = ListedCount(s);
  std::uint32_t k = 0;  // entry k describes block top - k
  auto out_of_room = [&](std::uint32_t need, std::int64_t lowest) {
    if (lowest < lo) {
      FailSocket(s, kReserveTooSmall, n);
      return true;
    }
    if (static_cast<std::uint64_t>(k) + need > entries) {
      FailSocket(s, kMapTooSmall, n);
      return true;
    }
    return false;
  };

  // The pair (u, u - 1) moves down past the bad top blocks; a good block
  // directly above a bad one is set aside with it.
  std::int64_t u = top;
  std::int64_t used = 2;
  for (std::uint32_t i = n; i-- > 0;) {
    const std::int64_t b = list[i].blk;
    if (b == u) {
      if (out_of_room(1, u - 2)) return kNoBlock;
      map[k++] = kEntryBad;
      u -= 1;
      used += 1;
    } else if (b == u - 1) {
      if (out_of_room(2, u - 3)) return kNoBlock;
      map[k++] = kEntryBad;
      map[k++] = kEntryBad;
      u -= 2;
      used += 2;
    } else {
      break;
    }
  }
  if (out_of_room(2, u - 1)) return kNoBlock;
  map[k++] = kEntryCopy;
  map[k++] = kEntryCopy;

  // Each bad data block takes the next block below, past the bad reserved
  // blocks met on the way.
  std::int64_t placed = 0, met = 0;
  for (std::uint32_t j = 0; j < n; ++j) {
    const std::uint32_t bad = list[j].blk;
    if (bad < m_replace_from || bad >= lo) continue;
    std::int64_t c = top - used - placed - met;
    for (std::uint32_t i = n; i-- > 0 && c >= lo;) {
      if (list[i].blk != c) continue;
      if (out_of_room(1, c)) return static_cast<std::uint32_t>(u);
      map[k++] = kEntryBad;
      ++met;
      --c;
    }
    if (out_of_room(1, c)) break;
    list[j].repl_blk = static_cast<std::uint32_t>(c);
    map[k++] = m_policy.form == EntryForm::kA ? (kEntryFormA | bad)
                                              : bbm::flashfx::FormBEntry(bad, m_replace_from);
    ++placed;
  }
  return static_cast<std::uint32_t>(u);
}

void BBMgr_FfxBmpLayout::WriteCopies(int s, const std::uint32_t* map) {
  const std::uint32_t entries = bbm::flashfx::MapEntries(m_mainarea_sz_bytes);
  const bbm::flashfx::DatalightBmpPage::Fields fields{
      m_hdr_data_blocks, static_cast<std::uint64_t>(m_page_size) * m_blk_pages * m_dev_word_size,
      m_hdr_reserve};
  for (int c = 0; c < 2; ++c) {
    std::uint8_t* page = m_bmp_buf[2 * s + c];
    if (!bbm::flashfx::DatalightBmpPage::Write(std::span(page, m_bmp_page_bytes), m_mainarea_sz_bytes,
                                               fields, c, std::span(map, entries))) {
      Raise(EXC_ASSERT, __LINE__, m_policy.file, "assert failed: BMP page written");
    }
    if (m_dev_word_size == 2) BBMgr_SwapEndian(page, m_mainarea_sz_bytes, nullptr, 16);
    if (m_policy.marvell_code) AddMarvellCode(page);
  }
}

void BBMgr_FfxBmpLayout::AddMarvellCode(std::uint8_t* page) {
  std::uint8_t* spare = page + m_mainarea_sz_bytes;
  for (std::uint32_t m = 0; m < m_mainarea_sz_bytes / 512; ++m) {
    std::uint8_t code[6];
    if (ecc::ECC_Monahans_6BYTE(std::span<const std::uint8_t, 512>(page + 512 * m, 512), std::span(code),
                                static_cast<std::uint8_t>(m_dev_word_size)) != ecc::Status::ok) {
      Raise(EXC_BAD_ARGUMENT, __LINE__, m_policy.file, nullptr);
    }
    std::uint8_t* at = spare + kMarvellSpareFrom + 6 * m;
    for (int j = 0; j < 6; ++j) at[j] = m_dev_word_size == 2 ? code[j ^ 1] : code[j];
  }
}
