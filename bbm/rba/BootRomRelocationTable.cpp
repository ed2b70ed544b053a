#include "bbm/rba/BootRomRelocationTable.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

#include "bbm/common/TablePages.h"
#include "ecc/BootRomBch.h"
#include "ecc/SmartMediaHamming256.h"
#include "ecc/WordHamming.h"
#include "include/ByteOrder.h"

namespace bbm::rba {

namespace {

// Listed blocks with lo <= b < hi.
std::int64_t CountIn(const BadBlockMgr::BadBlkTable* list, std::uint32_t n, std::int64_t lo,
                     std::int64_t hi) {
  std::int64_t c = 0;
  for (std::uint32_t k = 0; k < n; ++k) {
    const std::int64_t b = list[k].blk;
    if (b >= lo && b < hi) ++c;
  }
  return c;
}

bool AtmelSector(const std::uint8_t* sector, std::uint8_t* out, std::uint8_t word_size) {
  (void)word_size;
  const auto code = ecc::ECC_Monahans_2_3BByte(std::span<const std::uint8_t, 512>(sector, 512));
  std::memcpy(out, code.data(), code.size());
  return true;
}

// Exchanges the two bytes of every 16-bit word of p[0..n).
void ExchangePairs(std::uint8_t* p, std::uint32_t n) {
  for (std::uint32_t i = 0; i + 1 < n; i += 2) {
    const std::uint8_t t = p[i];
    p[i] = p[i + 1];
    p[i + 1] = t;
  }
}

constexpr std::uint32_t kBchInput = 2080;
constexpr std::uint32_t kBchAt = 32;
constexpr std::uint32_t kSector6At = 40;

}  // namespace

bool Hamming6Sector(const std::uint8_t* sector, std::uint8_t* out, std::uint8_t word_size) {
  return ecc::ECC_Monahans_6BYTE(std::span<const std::uint8_t, 512>(sector, 512),
                                 std::span<std::uint8_t, 6>(out, 6), word_size) == ecc::Status::ok;
}

const TableWriter kHamming6Writer{TableWriter::Code::kSector6, &Hamming6Sector, false, false, false};
const TableWriter kAtmelWriter{TableWriter::Code::kSector6, &AtmelSector, false, true, false};
const TableWriter kOnDieWriter{TableWriter::Code::kOnDieFF, nullptr, false, false, false};
const TableWriter kBchWriter{TableWriter::Code::kBch30, nullptr, false, false, true};
const TableWriter kBootRomBchWriter{TableWriter::Code::kBch30, nullptr, true, false, false};

std::uint32_t Replacement(const BadBlockMgr::BadBlkTable* list, std::uint32_t n,
                          std::uint32_t index, Direction dir, std::uint32_t first,
                          std::uint32_t end) {
  const std::uint32_t bj = list[index].blk;
  std::int64_t rank = 0;
  for (std::uint32_t k = 0; k < n; ++k) rank += list[k].blk <= bj ? 1 : 0;
  std::int64_t r;
  if (dir == Direction::kDownward) {
    const std::int64_t e = end;
    r = e - rank;
    // Each step only lowers r; it settles within n + 1 steps.
    for (std::uint32_t step = 0; step <= n + 1; ++step) {
      const std::int64_t next = e - rank - CountIn(list, n, r, e);
      if (next == r) break;
      r = next;
    }
  } else {
    const std::int64_t f = first;
    r = f + rank - 1;
    for (std::uint32_t step = 0; step <= n + 1; ++step) {
      const std::int64_t next = f + rank - 1 + CountIn(list, n, f, r + 1);
      if (next == r) break;
      r = next;
    }
  }
  if (r < 0 || r >= static_cast<std::int64_t>(kNoReplacement)) return kNoReplacement;
  return static_cast<std::uint32_t>(r);
}

bool BootRomRelocationTable::Allocate(FlashProgAPI* host, std::uint32_t reserved,
                                      std::uint32_t page_bytes) {
  Free(host);
  m_reserved = reserved;
  m_page_bytes = page_bytes;
  // At least one entry, so that no request is for zero bytes.
  const std::uint32_t entries = reserved ? reserved : 1;
  for (int d = 0; d < BadBlockMgr::kSockets; ++d) {
    m_repl_blks[d] = static_cast<std::uint32_t*>(host->MemAlloc(4 * entries));
    if (!m_repl_blks[d]) return false;
    m_table_page[d] = static_cast<std::uint8_t*>(host->MemAlloc(page_bytes));
    if (!m_table_page[d]) return false;
  }
  return true;
}

void BootRomRelocationTable::Free(FlashProgAPI* host) {
  for (int d = 0; d < BadBlockMgr::kSockets; ++d) {
    if (host && m_repl_blks[d]) host->MemFree(m_repl_blks[d]);
    if (host && m_table_page[d]) host->MemFree(m_table_page[d]);
    m_repl_blks[d] = nullptr;
    m_table_page[d] = nullptr;
    m_built[d] = false;
  }
}

void BootRomRelocationTable::Reset() {
  for (bool& b : m_built) b = false;
}

void BootRomRelocationTable::Build(const BadBlockMgr& scheme, const Area& area,
                                   std::uint32_t word_size, SocketFailReport& fails) {
  Reset();
  const std::uint16_t active = bbm::ActiveDuts();
  for (int d = 0; d < BadBlockMgr::kSockets; ++d) {
    const std::uint32_t n = bbm::InUse(scheme, d);
    if (n > m_reserved) {
      if (active & (1u << d)) {
        char text[100] = {};
        std::snprintf(text, sizeof text,
                      "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                      static_cast<int>(n), static_cast<int>(BadBlockMgr::SocketNumChange(d + 1)),
                      static_cast<int>(m_reserved));
        fails.Fail(scheme.m_flashapi_p, d, text, 0, 1);
      }
      continue;
    }
    if (!m_repl_blks[d] || !m_table_page[d]) continue;
    BuildSocket(scheme, d, n, area, word_size);
    m_built[d] = true;
  }
}

void BootRomRelocationTable::BuildSocket(const BadBlockMgr& scheme, int d, std::uint32_t n,
                                         const Area& area, std::uint32_t word_size) {
  const BadBlockMgr::BadBlkTable* list = scheme.m_bad_blk_table[d];
  std::uint8_t* page = m_table_page[d];
  std::memset(page, 0xFF, m_page_bytes);
  page[0] = 'N';
  page[1] = 'R';
  bo::StoreLE16(page + 2, static_cast<std::uint16_t>(n));
  for (std::uint32_t j = 0; j < n; ++j) {
    const std::uint32_t r = Replacement(list, n, j, area.dir, area.first, area.end);
    m_repl_blks[d][j] = r;
    bo::StoreLE16(page + 4 + 4 * j, static_cast<std::uint16_t>(list[j].blk));
    const bool reserved = list[j].blk >= area.first;
    bo::StoreLE16(page + 6 + 4 * j, reserved ? 0xFFFFu : static_cast<std::uint16_t>(r));
  }
  if (word_size == 2) ExchangePairs(page, TableBytes());
}

std::uint32_t BootRomRelocationTable::Translate(const BadBlockMgr& scheme, int d,
                                                std::uint32_t block) const {
  if (!m_built[d]) return block;
  std::uint32_t n = bbm::InUse(scheme, d);
  if (n > m_reserved) n = m_reserved;
  for (std::uint32_t j = 0; j < n; ++j) {
    if (scheme.m_bad_blk_table[d][j].blk == block) return m_repl_blks[d][j];
  }
  return block;
}

std::uint8_t* BootRomRelocationTable::Compose(int d, const std::uint8_t* image_page,
                                              const Coding& coding, bool& refused) {
  refused = false;
  if (!m_built[d] || !image_page) return nullptr;
  std::uint8_t* page = m_table_page[d];
  const std::uint32_t table = TableBytes();
  std::memcpy(page + table, image_page + table, m_page_bytes - table);

  const TableWriter& w = *coding.writer;
  if (!w.always && !coding.code_on) return page;
  std::uint8_t* spare = page + coding.main_bytes;
  const bool wide = coding.word_size == 2;
  const std::uint32_t sectors = coding.main_bytes / 512;
  switch (w.code) {
    case TableWriter::Code::kSector6:
      for (std::uint32_t k = 0; k < sectors; ++k) {
        std::uint8_t code[6];
        if (!w.sector(page + 512 * k, code, static_cast<std::uint8_t>(coding.word_size))) {
          refused = true;
          return nullptr;
        }
        if (wide && !(w.pairs_kept_by_swap_setting && coding.swap_setting)) {
          ExchangePairs(code, sizeof code);
        }
        std::memcpy(spare + kSector6At + 6 * k, code, sizeof code);
      }
      break;
    case TableWriter::Code::kOnDieFF:
      for (std::uint32_t k = 0; k < sectors; ++k) std::memset(spare + 16 * k + 8, 0xFF, 8);
      break;
    case TableWriter::Code::kBch30: {
      const std::uint8_t* input = page;
      if (wide && w.exchanged_scratch) {
        if (!coding.scratch) {
          refused = true;
          return nullptr;
        }
        std::memcpy(coding.scratch, page, m_page_bytes);
        ExchangePairs(coding.scratch, m_page_bytes);
        input = coding.scratch;
      }
      const auto code = ecc::CalBootRomEcc(std::span<const std::uint8_t, kBchInput>(input, kBchInput));
      for (std::uint32_t m = 0; m < code.size(); ++m) spare[kBchAt + m] = code[code.size() - 1 - m];
      if (wide) ExchangePairs(spare + kBchAt, static_cast<std::uint32_t>(code.size()));
      break;
    }
  }
  return page;
}

}  // namespace bbm::rba
