// Lexmark RBA style: the device's last R blocks below "Lex: Next Block of
// Reserved Area" (E) form a reserved block area. Each listed bad block of a
// socket is replaced by E - rank, rank counting its listed blocks up to the
// block itself; the translation follows a replacement that is bad itself to
// its own replacement. Block 0 carries the socket's RBA table: a header of
// device and geometry words over page 0 and the (replacement, bad block)
// entries over the table page (page 63 from byte 1024; page 30 from byte 0
// on 512-byte pages), each of the two sectors with a check byte and a
// 32-bit code, three times, in its 16 spare bytes.
//
// With bad-block detection on, each socket's bad blocks are read back from
// the table on its device. A page counts as a table only when its sector
// code holds and every entry names a block of the device; a socket without
// one is failed, the others go on.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

#include "bbm/BBSchemeRecord.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/common/Partitions.h"
#include "bbm/common/SocketFailReport.h"
#include "bbm/common/TablePages.h"
#include "bbm/rba/RbaHostBuffers.h"
#include "bbm/rba/ReservedAreaGuard.h"
#include "ecc/WordHamming.h"
#include "frame/LM_Phapi.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_Lexmark_RBA";
constexpr const char* kNoMemory = "No Enough memory allocated\n";
constexpr const char* kNoTable = "No valid RBA table on DUT%d";

// Word places in the table image.
constexpr std::uint32_t kIdsAt = 0x44;
constexpr std::uint32_t kBlockWordsAt = 0x48;
constexpr std::uint32_t kDeviceWordsAt = 0x4C;
constexpr std::uint32_t kBadMaxAt = 0x68;
constexpr std::uint32_t kOffsetAt = 0x6C;
constexpr std::uint32_t kPageBytesAt = 0x84;
constexpr std::uint32_t kEntriesAt = 0xB0;

// The header bytes page 0 takes from the table image.
struct Span {
  std::uint32_t at;
  std::uint32_t bytes;
};
constexpr Span kHeaderSpans[] = {{0x44, 12}, {0x68, 8}, {0x84, 4}};

constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kSectorSpare = 16;
constexpr std::uint32_t kNoEntry = 0xFFFF;

// A 32-bit word of the table in the byte order of "Lex: Data Swap Mode".
void StoreWord(std::uint8_t* p, std::uint32_t v, std::uint32_t mode) {
  if (mode == 2) {
    bo::StoreLE32(p, v);
  } else if (mode == 1) {
    bo::StoreLE16(p, static_cast<std::uint16_t>(v >> 16));
    bo::StoreLE16(p + 2, static_cast<std::uint16_t>(v));
  } else {
    bo::StoreBE32(p, v);
  }
}

std::uint32_t LoadWord(const std::uint8_t* p, std::uint32_t mode) {
  if (mode == 2) return bo::LoadLE32(p);
  if (mode == 1) return static_cast<std::uint32_t>(bo::LoadLE16(p)) << 16 | bo::LoadLE16(p + 2);
  return bo::LoadBE32(p);
}

// The code and check byte of one sector, taken over a copy in which the
// bytes of every 32-bit word are reversed.
ecc::EccAndCrc SectorCode(const std::uint8_t* sector) {
  std::uint8_t copy[kSector];
  for (std::uint32_t i = 0; i < kSector; i += 4) {
    copy[i] = sector[i + 3];
    copy[i + 1] = sector[i + 2];
    copy[i + 2] = sector[i + 1];
    copy[i + 3] = sector[i];
  }
  return ecc::GenerateECCandCRC_512(std::span<const std::uint8_t, kSector>(copy, kSector));
}

// 0x00, the check byte three times, the code three times.
void PutSectorCode(const std::uint8_t* sector, std::uint8_t* spare) {
  const ecc::EccAndCrc c = SectorCode(sector);
  spare[0] = 0x00;
  for (int i = 1; i <= 3; ++i) spare[i] = c.crc;
  for (int k = 0; k < 3; ++k) bo::StoreLE32(spare + 4 + 4 * k, c.ecc);
}

// The marker byte and the first copies of the check byte and code.
bool SectorCodeHolds(const std::uint8_t* sector, const std::uint8_t* spare) {
  const ecc::EccAndCrc c = SectorCode(sector);
  return spare[0] == 0x00 && spare[1] == c.crc && bo::LoadLE32(spare + 4) == c.ecc;
}

class BBMgrLexmarkRBA : public BadBlockMgr {
 public:
  BBMgrLexmarkRBA(BB_SCHEME_CTOR_PARAMS)
      : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
        m_rsv_blocks(0),
        m_rsv_end(dev_blocks),
        m_data_swap_mode(2),
        m_rba_table{},
        m_repl_blks{},
        m_manufactory_id(0xFF),
        m_device_id(0xFF),
        m_rba_offset(0),
        m_table_found{-1, -1, -1, -1},
        m_BadBlockInfo_p(nullptr),
        m_out_page{},
        m_max_err_bits_blk(-1),
        m_no_err_start(0),
        m_no_err_blocks(0),
        m_table_built{},
        m_table_refused{} {
    dbgprintf("BBMgrLexmarkRBA: ctor\n");
  }

  ~BBMgrLexmarkRBA() override {
    FreeTables();
    for (auto& p : m_out_page) bbm::rba::FreeHost(m_flashapi_p, p);
    bbm::rba::FreeHost(m_flashapi_p, m_BadBlockInfo_p);
    dbgprintf("BBMgrLexmarkRBA: dtor\n");
  }

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgrLexmarkRBA>(params); }

  void Initialize() override {
    BadBlockMgr::Initialize();
    m_manufactory_id = Required("Lex: Manufactory ID", "Missed Special Feature 'Lex: Manufactory ID'");
    m_device_id = Required("Lex: Device ID", "Missed Special Feature 'Lex: Device ID'");
    m_rsv_blocks = Required(kKeyReserved, "Missed Special Feature 'Lex: Number of Reserved blocks'");
    // The entries must fit the table page from their place and the table
    // image from 0xB0.
    if (m_rsv_blocks > m_dev_blocks || m_rsv_blocks > EntryRoom()) {
      bbm::mpf::RaiseOverRange(m_flashapi_p, kKeyReserved, __LINE__, kFile);
    }
    m_rsv_end = m_dev_blocks;
    m_flashapi_p->SFValueGet(kKeyEnd, &m_rsv_end);
    m_data_swap_mode = 2;
    m_flashapi_p->SFValueGet("Lex: Data Swap Mode", &m_data_swap_mode);

    std::uint32_t value = 0xFFFFFFFFu;
    m_flashapi_p->SFValueGet("Max Error Bits Per Block", &value);
    m_max_err_bits_blk = static_cast<std::int32_t>(value);
    char text[100] = {};
    std::snprintf(text, sizeof text, "Only #%d error-bits allowed at maximum per block\n",
                  static_cast<int>(m_max_err_bits_blk));
    MgrLogMsg(text, sizeof text);
    m_no_err_start = 0;
    m_no_err_blocks = 0;
    m_flashapi_p->SFValueGet("No Error Bits Area: Start Block", &m_no_err_start);
    m_flashapi_p->SFValueGet("No Error Bits Area: Num Blocks", &m_no_err_blocks);
    std::snprintf(text, sizeof text, "#%d Block(s) from #%d DO NOT allow error-bits\n",
                  static_cast<int>(m_no_err_blocks), static_cast<int>(m_no_err_start));
    MgrLogMsg(text, sizeof text);

    m_rba_offset = m_mainarea_sz_bytes == 512 ? 15360 : m_mainarea_sz_bytes == 2048 ? 130048 : 0;
    if (HasTable() && (m_spare_sz_bytes < TableSpareAt() + kSectorSpare || TablePage() >= m_blk_pages)) {
      Raise(EXC_CONFIG, __LINE__, kFile, "Page layout not supported for the table pages");
    }

    for (std::uint32_t b = m_dev_blocks - m_rsv_blocks; b < m_dev_blocks; ++b) {
      m_flashapi_p->SectorSelectSet(1, b, 0);
    }
    m_flashapi_p->SectorSelectUpdate();
    // The area lies inside the device, and no image block in it: every chain
    // of replacements from the programmed range then ends inside the area.
    if (m_rsv_end < m_rsv_blocks || m_rsv_end > m_dev_blocks) {
      bbm::mpf::RaiseOverRange(m_flashapi_p, kKeyEnd, __LINE__, kFile);
    }
    bbm::rba::ReservedAreaGuard(m_rsv_end - m_rsv_blocks, {kKeyReserved, kKeyEnd})
        .Check(m_flashapi_p, NumBlocksProgGet(), __LINE__, kFile);

    FreeTables();
    // At least one entry, so that no request is for zero bytes.
    const std::uint32_t entries = m_rsv_blocks ? m_rsv_blocks : 1;
    for (int d = 0; d < kSockets; ++d) {
      m_repl_blks[d] = static_cast<std::uint32_t*>(m_flashapi_p->MemAlloc(4 * entries));
      if (!m_repl_blks[d]) Raise(EXC_RUNTIME, __LINE__, kFile, kNoMemory);
      m_rba_table[d] = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
      if (!m_rba_table[d]) Raise(EXC_RUNTIME, __LINE__, kFile, kNoMemory);
      if (!m_out_page[d]) {
        m_out_page[d] = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
        if (!m_out_page[d]) Raise(EXC_RUNTIME, __LINE__, kFile, kNoMemory);
      }
    }
    if (!m_BadBlockInfo_p) {
      m_BadBlockInfo_p = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_dev_blocks ? m_dev_blocks : 1));
      if (!m_BadBlockInfo_p) Raise(EXC_ASSERT, __LINE__, kFile, "assert failed: m_BadBlockInfo_p");
      std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    }
  }

  void BlockNumTranslate(std::uint32_t block, std::uint32_t* out) override { BlockNumTranslate(block, out, 0); }

  std::uint32_t NumBlocksProgGet() override {
    return bbm::rba::BlocksBelowArea(m_img_blocks, m_dev_blocks, m_rsv_blocks);
  }
  std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override {
    if (block >= NumBlocksProgGet() || page >= m_blk_pages) Raise(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
    mode = DATA_MODE_ALL_DUTS;
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block != 0 || !HasTable() || (page != 0 && page != TablePage())) return;

    const std::uint8_t* image = data[0];
    mode = DATA_MODE_PER_DUT;
    for (int d = 0; d < kSockets; ++d) {
      // A socket without a table of this scan takes no part.
      if (!m_table_built[d]) {
        data[d] = nullptr;
        continue;
      }
      if (!m_out_page[d]) {
        m_out_page[d] = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
        if (!m_out_page[d]) Raise(EXC_RUNTIME, __LINE__, kFile, kNoMemory);
      }
      std::uint8_t* out = m_out_page[d];
      std::memcpy(out, image, m_page_sz_bytes);
      const std::uint8_t* table = m_rba_table[d];
      std::uint32_t sector = 0;
      std::uint32_t spare = 0;
      if (page == 0) {
        for (const Span& s : kHeaderSpans) std::memcpy(out + s.at, table + s.at, s.bytes);
      } else {
        const std::uint32_t n = Entries(d);
        std::memcpy(out + EntriesInPage(), table + kEntriesAt, 4 * static_cast<std::size_t>(n));
        sector = EntriesInPage();
        spare = TableSpareAt();
      }
      PutSectorCode(out + sector, out + m_mainarea_sz_bytes + spare);
      data[d] = out;
    }
  }

  void PageDataGetRead(std::uint32_t block, std::uint32_t page, std::uint8_t*& data, ImagePageInfo& info) override {
    DATA_MODE_E mode = DATA_MODE_ALL_DUTS;
    std::uint8_t* pointers[4] = {};
    BadBlockMgr::PageDataGet(block, page, mode, pointers, info);
    data = pointers[0];
  }

  bool BadBlocksReadNotify() override {
    // A stop answered while the tables were read back counts here.
    bool stop = m_fails.StopAnswered();
    m_fails.Clear();
    bool refused[kSockets];
    for (int d = 0; d < kSockets; ++d) {
      refused[d] = m_table_refused[d];
      m_table_refused[d] = false;
      m_table_built[d] = false;
    }
    if (BadBlockMgr::BadBlocksReadNotify() || stop) return true;

    bbm::SocketFailReport fails;
    const std::uint16_t active = bbm::ActiveDuts();
    for (int d = 0; d < kSockets; ++d) {
      if (refused[d] || !m_repl_blks[d] || !m_rba_table[d]) continue;
      const std::uint32_t n = bbm::InUse(*this, d);
      if (n > m_rsv_blocks) {
        if (active & (1u << d)) {
          char text[100] = {};
          std::snprintf(text, sizeof text, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                        static_cast<int>(n), static_cast<int>(SocketNumChange(d + 1)),
                        static_cast<int>(m_rsv_blocks));
          fails.Fail(m_flashapi_p, d, text);
        }
        continue;
      }
      const BadBlkTable* list = m_bad_blk_table[d];
      for (std::uint32_t j = 0; j < n; ++j) {
        std::uint32_t rank = 0;
        for (std::uint32_t k = 0; k < n; ++k) rank += list[k].blk <= list[j].blk ? 1 : 0;
        m_repl_blks[d][j] = m_rsv_end - rank;
      }
      if (HasTable()) BuildTable(d, n);
      m_table_built[d] = true;
    }
    return fails.StopAnswered();
  }

  BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }

  int BB_InitialHandleBBMark() override {
    for (int d = 0; d < kSockets; ++d) {
      m_table_found[d] = -1;
      m_table_refused[d] = false;
    }
    m_fails.Clear();
    if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
  }

  bool BB_TableQueryPage(int i, int& block, int& page) override {
    if (i != 0 || !HasTable()) return false;
    block = 0;
    page = static_cast<int>(TablePage());
    return true;
  }

  int BB_TableAnalyzeResult(int i, std::uint16_t** data) override {
    if (i != 0 || !data || !HasTable() || !m_BadBlockInfo_p) return 0;
    const std::uint16_t active = bbm::ActiveDuts();
    for (int d = 0; d < kSockets; ++d) {
      if (!(active & (1u << d)) || !m_rba_table[d]) continue;
      std::uint8_t* page = m_rba_table[d];
      // The copy holds the page in the order it was programmed, on a 16-bit
      // bus too (bits 15 to 8 of each word first): exchanging each word's
      // bytes again would read every table of a 16-bit device against the
      // order its writer used.
      if (data[d]) BBTable_Flexmemcpy(page, reinterpret_cast<std::uint8_t*>(data[d]), m_page_words, 0);
      if (!data[d] || !ReadTable(d, page)) {
        m_table_refused[d] = true;
        bbm::FailSocket(m_flashapi_p, m_fails, d, kNoTable);
        continue;
      }
      m_table_found[d] = 0;
    }
    return 1;
  }

  int BB_TableGetNumPages() override { return 1; }

  bool BB_GetBadBlockInfo(std::uint8_t* info) override {
    if (!info || !m_BadBlockInfo_p) return false;
    const std::uint16_t active = bbm::ActiveDuts();
    for (int d = 0; d < kSockets; ++d) {
      if ((active & (1u << d)) && !m_table_refused[d] && m_table_found[d] < 0) return false;
    }
    std::memcpy(info, m_BadBlockInfo_p, m_dev_blocks);
    return true;
  }

  int ErrorBitsAllowedPerSector(int block) override {
    const std::int64_t start = static_cast<std::int32_t>(m_no_err_start);
    const std::int64_t end = start + static_cast<std::int32_t>(m_no_err_blocks);
    return block >= start && block < end ? 0 : -1;
  }

  int TotallyErrorBitsAllowedInBlock(int block) override {
    (void)block;
    return m_max_err_bits_blk;
  }

  // `from` is not used: a block follows its replacements while they are
  // listed bad.
  virtual void BlockNumTranslate(std::uint32_t block, std::uint32_t* out, std::uint32_t from) {
    (void)from;
    bool outside = false;
    for (int d = 0; d < kSockets; ++d) {
      out[d] = Follow(d, block);
      outside = outside || out[d] >= m_dev_blocks;
    }
    if (!outside) return;
    // A socket already out of the job never ends it for the others.
    const std::uint16_t active = bbm::ActiveDuts();
    for (int d = 0; d < kSockets; ++d) {
      if ((active & (1u << d)) && out[d] >= m_dev_blocks) Raise(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
    }
  }

  std::uint32_t m_rsv_blocks;
  std::uint32_t m_rsv_end;
  std::uint32_t m_data_swap_mode;
  std::uint8_t* m_rba_table[kSockets];
  std::uint32_t* m_repl_blks[kSockets];
  std::uint32_t m_manufactory_id;
  std::uint32_t m_device_id;
  std::uint32_t m_rba_offset;
  std::int32_t m_table_found[kSockets];
  std::uint8_t* m_BadBlockInfo_p;
  std::uint8_t* m_out_page[kSockets];
  std::int32_t m_max_err_bits_blk;
  std::uint32_t m_no_err_start;
  std::uint32_t m_no_err_blocks;

 private:
  static constexpr const char* kKeyReserved = "Lex: Number of Reserved blocks";
  static constexpr const char* kKeyEnd = "Lex: Next Block of Reserved Area";

  std::uint32_t Required(const char* key, const char* missing) {
    std::uint32_t v = 0;
    if (!m_flashapi_p->SFValueGet(key, &v)) Raise(EXC_RUNTIME, __LINE__, kFile, missing);
    return v;
  }

  void FreeTables() {
    for (int d = 0; d < kSockets; ++d) {
      bbm::rba::FreeHost(m_flashapi_p, m_rba_table[d]);
      bbm::rba::FreeHost(m_flashapi_p, m_repl_blks[d]);
      m_table_built[d] = false;
    }
  }

  // The two main-area sizes that carry a table.
  bool HasTable() const { return m_mainarea_sz_bytes == 512 || m_mainarea_sz_bytes == 2048; }
  std::uint32_t TablePage() const { return m_mainarea_sz_bytes == 512 ? 30 : 63; }
  std::uint32_t EntriesInPage() const { return m_mainarea_sz_bytes == 512 ? 0 : 1024; }
  std::uint32_t TableSpareAt() const { return m_mainarea_sz_bytes == 512 ? 0 : 32; }

  // Entries that fit both the table page from their place and the table
  // image from 0xB0; the device's blocks on a page that carries no table.
  std::uint32_t EntryRoom() const {
    if (!HasTable()) return m_dev_blocks;
    const std::uint32_t in_page = (m_mainarea_sz_bytes - EntriesInPage()) / 4;
    const std::uint32_t in_image = m_page_sz_bytes > kEntriesAt ? (m_page_sz_bytes - kEntriesAt) / 4 : 0;
    return in_page < in_image ? in_page : in_image;
  }

  // The entries socket d's table holds (never more than R).
  std::uint32_t Entries(int d) const {
    const std::uint32_t n = bbm::InUse(*this, d);
    return n < m_rsv_blocks ? n : m_rsv_blocks;
  }

  void BuildTable(int d, std::uint32_t n) {
    std::uint8_t* t = m_rba_table[d];
    const std::uint32_t mode = m_data_swap_mode;
    std::memset(t, 0xFF, m_page_sz_bytes);
    const std::uint32_t block_words = m_page_size * m_blk_pages;
    StoreWord(t + kIdsAt, (m_manufactory_id & 0xFF) | (m_device_id & 0xFF) << 8, mode);
    StoreWord(t + kBlockWordsAt, block_words, mode);
    StoreWord(t + kDeviceWordsAt, m_dev_blocks * block_words, mode);
    StoreWord(t + kBadMaxAt, m_blk_bad_max, mode);
    StoreWord(t + kOffsetAt, m_rba_offset, mode);
    StoreWord(t + kPageBytesAt, m_mainarea_sz_bytes, mode);
    for (std::uint32_t j = 0; j < n; ++j) {
      const std::uint32_t entry = (m_repl_blks[d][j] & 0xFFFF) | (m_bad_blk_table[d][j].blk & 0xFFFF) << 16;
      StoreWord(t + kEntriesAt + 4 * j, entry, mode);
    }
  }

  // Takes socket d's bad blocks from a page read back, or refuses it: the
  // sector code must hold and every entry up to the list's end must name a
  // block of the device. Nothing is marked for a page refused.
  bool ReadTable(int d, const std::uint8_t* page) {
    const std::uint8_t* entries = page + EntriesInPage();
    if (!SectorCodeHolds(entries, page + m_mainarea_sz_bytes + TableSpareAt())) return false;
    const std::uint32_t room = (m_mainarea_sz_bytes - EntriesInPage()) / 4;
    std::uint32_t n = 0;
    for (; n < room; ++n) {
      const std::uint32_t bad = LoadWord(entries + 4 * n, m_data_swap_mode) >> 16;
      if (bad == kNoEntry) break;
      if (bad >= m_dev_blocks) return false;
    }
    for (std::uint32_t j = 0; j < n; ++j) {
      const std::uint32_t bad = LoadWord(entries + 4 * j, m_data_swap_mode) >> 16;
      m_BadBlockInfo_p[bad] = static_cast<std::uint8_t>(m_BadBlockInfo_p[bad] | (1u << d));
    }
    return true;
  }

  // Socket d's physical block of `block`. A chain from below the area ends
  // inside it after at most one step per entry; a socket without a table
  // keeps every block.
  std::uint32_t Follow(int d, std::uint32_t block) const {
    if (!m_table_built[d]) return block;
    const std::uint32_t n = Entries(d);
    std::uint32_t v = block;
    for (std::uint32_t step = 0; step <= n; ++step) {
      std::uint32_t j = 0;
      while (j < n && m_bad_blk_table[d][j].blk != v) ++j;
      if (j == n) return v;
      v = m_repl_blks[d][j];
    }
    // Still on a listed block: a chain that does not end gives no block.
    return 0xFFFFFFFFu;
  }

  bool m_table_built[kSockets];    // the socket's replacements and table of this scan
  bool m_table_refused[kSockets];  // the page read back was no table: the socket failed
  bbm::SocketFailReport m_fails;   // the reports made while the tables were read back
};

}  // namespace

BB_SCHEME_RECORD(0xDE, "Lexmark RBA style", kFile, &BBMgrLexmarkRBA::Construct);
