// Skip with DPS descriptor patching.
#include "bbm/skip/BBMgr_Skip_DPS.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <span>

#include "bbm/BBSchemeRecord.h"
#include "bbm/common/DpsRecords.h"
#include "bbm/common/SocketFailReport.h"
#include "bbm/common/TablePages.h"
#include "ecc/Hamming512.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_DPS";
constexpr std::uint32_t kMainBytes = 2048;
constexpr std::uint32_t kSpareBytes = 64;
constexpr std::uint32_t kSectorBytes = 528;  // 512 data bytes and 16 spare bytes
constexpr std::uint32_t kTopBlocks = 4;

constexpr std::uint32_t kGap = kSectorBytes - 512;
constexpr std::uint32_t kFieldUp = bbm::dps::kReserveField;  // a block number, translated upward
constexpr std::uint32_t kFieldCount = bbm::dps::kCountField;  // the socket's listed count
constexpr std::uint32_t kEntry15 = bbm::dps::BlockAt(15, kGap);  // translated downward

// The block field of record k.
constexpr std::uint32_t EntryOffset(std::uint32_t k) { return bbm::dps::BlockAt(k, kGap); }
static_assert(EntryOffset(8) == 488 && EntryOffset(9) == 552 && kEntry15 == 840);

const BBMgr_SkipLayout::Policy kPolicy{.file = kFile, .lines = {.translate = 112}};
}  // namespace

BB_SCHEME_RECORD(0x54, "Skip with DPS", kFile, &BBMgr_Skip_DPS::Construct);

BadBlockMgr* BBMgr_Skip_DPS::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_Skip_DPS>(params);
}

BBMgr_Skip_DPS::BBMgr_Skip_DPS(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_SkipLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {
  if (m_dev_bus_width != 8) {
    Raise(EXC_RUNTIME, 38, kFile, "device data width specified niether 16 nor 8!?");
  }
  // Four 528-byte sectors and the descriptor's fields fill the page.
  if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes != kSpareBytes) {
    Raise(EXC_RUNTIME, 42, kFile, "Not supported NAND GEOMETRY ");
  }
  m_mark_table[0] = 3;
  m_mark_table[53] = 3;
  m_mark_table[54] = 15;
}

BBMgr_Skip_DPS::~BBMgr_Skip_DPS() {
  dbgprintf("BBMgr_Skip_DPS: dtor\n");
  FreePages();
}

void BBMgr_Skip_DPS::FreePages() {
  for (auto& page : m_pages) {
    if (page) m_flashapi_p->MemFree(page);
    page = nullptr;
  }
}

void BBMgr_Skip_DPS::Initialize() {
  BBMgr_SkipLayout::Initialize();
  FreePages();
  for (auto& page : m_pages) {
    page = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
    if (!page) {
      FreePages();
      Raise(EXC_RUNTIME, 68, kFile, "Allocation of DPS Failed.");
    }
    std::memset(page, 0xFF, m_page_sz_bytes);
  }
  for (auto& f : m_failed) f = false;
}

std::uint32_t BBMgr_Skip_DPS::NumBlocksReadGet() {
  const std::uint32_t n = NumBlocksProgGet();
  return n > kTopBlocks ? n - kTopBlocks : 0;
}

bool BBMgr_Skip_DPS::BadBlocksReadNotify() {
  // Each device set is laid out from its own lists: a socket failed on the
  // set before takes part again.
  for (auto& f : m_failed) f = false;
  if (BBMgr_SkipLayout::BadBlocksReadNotify()) return true;
  m_fails.Clear();
  const std::uint16_t active = bbm::ActiveDuts();
  const std::uint32_t n = NumBlocksProgGet();
  for (int d = 0; d < kSockets; ++d) {
    // The classic blocks and the four top blocks, each in its own good block.
    if ((active & (1u << d)) && !m_failed[d] && bbm::GoodBlocks(*this, d) < n) {
      m_failed[d] = true;
      bbm::FailSocket(m_flashapi_p, m_fails, d, bbm::kLayoutDoesNotFit);
    }
  }
  CheckDescriptors();
  return m_fails.StopAnswered();
}

void BBMgr_Skip_DPS::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out,
                                       std::uint32_t from) {
  const std::uint32_t n = NumBlocksProgGet();
  if (static_cast<std::uint64_t>(logical) + kTopBlocks < n || logical >= n) {
    BBMgr_SkipLayout::BlockNumTranslate(logical, out, from);
  } else {
    const std::uint32_t t = n - logical;  // 1 to 4
    for (int d = 0; d < kSockets; ++d) out[d] = bbm::HighGoodBlock(*this, d, t);
  }
  for (int d = 0; d < kSockets; ++d) {
    if (m_failed[d]) out[d] = bbm::kNoBlock;
  }
}

bool BBMgr_Skip_DPS::PatchDescriptor(int d, std::uint8_t* page) const {
  const std::uint32_t listed = bbm::InUse(*this, d);
  const BadBlkTable* list = m_bad_blk_table[d];
  // A value that is no block of the device names nothing to translate and
  // stays as the image holds it; a block carried past either end of the
  // device does not fit the socket's layout.
  bool fits = true;
  // Upward: one more for every listed block at or below the running value.
  auto up = [&](std::uint32_t v) {
    if (v >= m_dev_blocks) return v;
    for (std::uint32_t i = 0; i < listed; ++i) {
      if (list[i].blk <= v) ++v;
    }
    if (v >= m_dev_blocks) fits = false;
    return v;
  };

  bo::StoreLE32(page + kFieldUp, up(bo::LoadLE32(page + kFieldUp)));
  bo::StoreLE32(page + kFieldCount, listed);

  std::uint32_t entries[16];
  for (std::uint32_t k = 0; k < 15; ++k) entries[k] = bo::LoadLE32(page + EntryOffset(k));
  entries[15] = bo::LoadLE32(page + kEntry15);
  // The rising entries: up to the first that is not above the one before;
  // when all fifteen rise, all fifteen.
  std::uint32_t m = 15;
  for (std::uint32_t k = 1; k < 15; ++k) {
    if (entries[k] <= entries[k - 1]) {
      m = k;
      break;
    }
  }
  for (std::uint32_t k = 0; k < m; ++k) bo::StoreLE32(page + EntryOffset(k), up(entries[k]));
  // Downward: one less for every listed block, from the last, at or above
  // the running value.
  std::uint32_t down = entries[15];
  if (down < m_dev_blocks) {
    for (std::uint32_t i = listed; i-- > 0 && fits;) {
      if (list[i].blk < down) continue;
      if (down == 0) {
        fits = false;
      } else {
        --down;
      }
    }
  }
  bo::StoreLE32(page + kEntry15, down);

  for (std::uint32_t s = 0; s < 4; ++s) {
    std::uint8_t* sector = page + s * kSectorBytes;
    std::array<std::uint16_t, 256> words;
    for (std::uint32_t w = 0; w < 256; ++w) words[w] = bo::LoadLE16(sector + 2 * w);
    const std::uint32_t code = ecc::BBMgr_Skip_DPS::make_ecc_256word(words);
    sector[518] = static_cast<std::uint8_t>(code & 0xFF);
    sector[519] = static_cast<std::uint8_t>((code >> 8) & 0xFF);
    sector[520] = static_cast<std::uint8_t>((code >> 16) & 0xFF);
  }
  return fits;
}

void BBMgr_Skip_DPS::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                 std::uint8_t* data[4], ImagePageInfo& info) {
  BBMgr_SkipLayout::PageDataGet(block, page, mode, data, info);
  const std::uint32_t n = NumBlocksProgGet();
  if (page != 0 || block >= n || static_cast<std::uint64_t>(block) + kTopBlocks < n) return;
  const std::uint8_t* image = data[0];
  mode = DATA_MODE_PER_DUT;
  for (int d = 0; d < kSockets; ++d) {
    if (m_failed[d] || !m_pages[d]) {
      data[d] = nullptr;
      continue;
    }
    std::memcpy(m_pages[d], image, m_page_sz_bytes);
    if (PatchDescriptor(d, m_pages[d])) {
      data[d] = m_pages[d];
      continue;
    }
    // The descriptors were checked after the scan; one that does not fit
    // now (an image changed since) fails the socket here.
    data[d] = nullptr;
    m_failed[d] = true;
    FailDescriptor(d, block);
  }
}

void BBMgr_Skip_DPS::FailDescriptor(int d, std::uint32_t logical) {
  char text[96];
  std::snprintf(text, sizeof text, "DPS descriptor of block %d leaves the device on Skt%d",
                static_cast<int>(logical), static_cast<int>(SocketNumChange(d + 1)));
  m_fails.Fail(m_flashapi_p, d, text);
}

void BBMgr_Skip_DPS::CheckDescriptors() {
  const std::uint32_t n = NumBlocksProgGet();
  if (n < kTopBlocks) return;
  const std::uint16_t active = bbm::ActiveDuts();
  for (std::uint32_t logical = n - kTopBlocks; logical < n; ++logical) {
    if (m_flashapi_p->SectorSelectGet(1, logical) == 0) continue;
    const std::uint64_t offset = static_cast<std::uint64_t>(logical) * m_blk_pages * m_page_sz_bytes;
    if (offset > 0xFFFFFFFFu) return;
    for (int d = 0; d < kSockets; ++d) {
      if (!(active & (1u << d)) || m_failed[d] || !m_pages[d]) continue;
      std::uint8_t* page = m_pages[d];
      // A page the image does not hold is left to the page data.
      if (m_flashapi_p->ImageBufGet(static_cast<std::uint32_t>(offset), &page, m_page_sz_bytes) <
          m_page_sz_bytes) {
        return;
      }
      if (PatchDescriptor(d, m_pages[d])) continue;
      m_failed[d] = true;
      FailDescriptor(d, logical);
    }
  }
}
