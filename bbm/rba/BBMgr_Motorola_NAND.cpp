// Motorola NAND: the device's last B + 5 blocks (B the bad-block limit) form
// a reserved region. Its five highest good blocks carry the target's tables
// under logical blocks T - 5 to T - 1 (T = image blocks - B): the NFI block,
// two copies of the bad-block table (two bits per block, 00 bad) and two of
// the bad-block map (a 16-bit replacement index per block), each known by a
// 4-byte marker at the end of its first page's spare area. Each bad user
// block goes to the next good block counted upward from N - B - 5. Every
// table page carries a 3-byte Hamming code per 512-byte sector from spare
// byte 40 on. The scan takes its bad blocks from a special mark table.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

#include "bbm/BBSchemeRecord.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/common/BlockMarkMaskTable.h"
#include "bbm/common/TablePages.h"
#include "bbm/rba/RbaHostBuffers.h"
#include "ecc/WordHamming.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_Motorola_NAND";
constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kCodeAt = 40;  // spare byte of sector 0's code
constexpr std::uint32_t kTableBlocks = 5;

class BBMgr_Motorola_NAND : public BadBlockMgr {
 public:
  static const std::uint8_t BBM1_MARKER[4];
  static const std::uint8_t BBM0_MARKER[4];
  static const std::uint8_t BBT1_MARKER[4];
  static const std::uint8_t BBT0_MARKER[4];
  static const std::uint8_t NFI_MARKER[4];

  BBMgr_Motorola_NAND(BB_SCHEME_CTOR_PARAMS)
      : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
        m_pBlankPage(nullptr),
        m_BBTPages(0),
        m_MarkerLength(sizeof BBM1_MARKER),
        m_LastTableBlock(dev_blocks - blk_bad_max - 1),
        m_pBBTTable{},
        m_pBBMTable{} {}

  ~BBMgr_Motorola_NAND() override {
    bbm::rba::FreeHost(m_flashapi_p, m_pBlankPage);
    for (int d = 0; d < kSockets; ++d) {
      bbm::rba::FreeHost(m_flashapi_p, m_pBBTTable[d]);
      bbm::rba::FreeHost(m_flashapi_p, m_pBBMTable[d]);
    }
    m_pSpecialMarkTable.Free(m_flashapi_p);
    dbgprintf("BBMgr_Motorola_NAND: dtor\n");
  }

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_Motorola_NAND>(params); }

  void Initialize() override {
    BadBlockMgr::Initialize();
    const std::uint64_t quarter = 4ull * m_mainarea_sz_bytes;
    m_BBTPages = quarter ? static_cast<std::uint32_t>((m_dev_blocks + quarter - 1) / quarter) : 0;
    m_LastTableBlock = m_dev_blocks - m_blk_bad_max - 1;

    if (!m_pBlankPage) {
      m_pBlankPage = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
      if (!m_pBlankPage) Raise(EXC_RUNTIME, 235, kFile, "Unable to allocate Blank Page memory");
      std::memset(m_pBlankPage, 0xFF, m_page_sz_bytes);
    }
    for (int d = 0; d < kSockets; ++d) {
      if (!m_pBBMTable[d]) {
        m_pBBMTable[d] = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(BbmPages() * m_page_sz_bytes));
        if (!m_pBBMTable[d]) Raise(EXC_RUNTIME, 261, kFile, "Unable to allocate BBM table memory");
      }
      if (!m_pBBTTable[d]) {
        m_pBBTTable[d] = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_BBTPages * m_page_sz_bytes));
        if (!m_pBBTTable[d]) Raise(EXC_RUNTIME, 266, kFile, "Unable to allocate BBT table memory");
      }
    }
    if (m_img_blocks > m_dev_blocks) Raise(EXC_RUNTIME, 271, kFile, "Image blks exceed device blks");
    // The five table blocks need logical numbers of their own below T.
    if (m_img_blocks < static_cast<std::uint64_t>(m_blk_bad_max) + kTableBlocks) {
      Raise(EXC_RUNTIME, __LINE__, kFile, "Image blks too few for the table blocks");
    }

    if (!m_pSpecialMarkTable.Built()) {
      if (m_dev_bus_width != 8 && m_dev_bus_width != 16) {
        Raise(EXC_RUNTIME, 327, kFile, "device data width specified niether 16 nor 8!?");
      }
      const bbm::MarkGeometry g{m_page_size, m_spare_size, m_dev_bus_width};
      m_pSpecialMarkTable.BuildFixed64(m_flashapi_p, g, kFile);
    }
  }

  void BlockNumTranslate(std::uint32_t block, std::uint32_t* out) override {
    const std::uint32_t t = UserEnd();
    for (int d = 0; d < kSockets; ++d) {
      if (block + kTableBlocks >= t && block < t) {
        out[d] = bbm::HighGoodBlock(*this, d, block - (t - kTableBlocks) + 1);
        continue;
      }
      out[d] = block;
      const std::uint32_t n = bbm::InUse(*this, d);
      for (std::uint32_t k = 0; k < n; ++k) {
        // Only user blocks have a replacement.
        if (m_bad_blk_table[d][k].blk == block && block < FirstCandidate()) {
          out[d] = m_bad_blk_table[d][k].repl_blk;
          break;
        }
      }
    }
  }

  std::uint32_t NumBlocksProgGet() override {
    const std::uint32_t below = m_dev_blocks - m_blk_bad_max;
    return m_img_blocks < below ? m_img_blocks : below;
  }
  std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override {
    const std::uint32_t t = UserEnd();
    if (block + kTableBlocks < t || block >= t) {
      BadBlockMgr::PageDataGet(block, page, mode, data, info);
      return;
    }
    if (page >= m_blk_pages) Raise(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
    const bool map_block = block + 2 >= t;  // BBM0, BBM1
    mode = DATA_MODE_PER_DUT;
    for (int d = 0; d < kSockets; ++d) {
      std::uint8_t* p = nullptr;
      if (map_block && page < BbmPages()) p = m_pBBMTable[d] + static_cast<std::size_t>(page) * m_page_sz_bytes;
      if (!map_block && page < m_BBTPages) p = m_pBBTTable[d] + static_cast<std::size_t>(page) * m_page_sz_bytes;
      if (!p) {
        data[d] = m_pBlankPage;
        continue;
      }
      PutPageCode(p);
      if (page == 0) InsertTableMarker(block, p);
      data[d] = p;
    }
  }

  bool BadBlocksReadNotify() override {
    const bool stop = BadBlockMgr::BadBlocksReadNotify();
    if (!stop) {
      const std::uint32_t t = UserEnd();
      for (std::uint32_t b = t - kTableBlocks; b < t; ++b) m_flashapi_p->SectorSelectSet(1, b, 1);
      for (std::uint32_t b = m_dev_blocks - m_blk_bad_max; b < m_dev_blocks; ++b) {
        m_flashapi_p->SectorSelectSet(0, b, 1);
        m_flashapi_p->SectorSelectSet(1, b, 0);
      }
      MapTableGenerate();
    }
    m_flashapi_p->SectorSelectUpdate();
    return stop;
  }

  bool HasSpecialBBmark() override { return true; }
  const std::uint16_t* GetSpecialBBmark() override { return m_pSpecialMarkTable.Codes(); }

  virtual void MapTableGenerate() {
    // The map must fit one block, and each table page its codes and marker.
    if (m_dev_blocks > 8192 || BbmPages() > m_blk_pages) {
      Raise(EXC_RUNTIME, 766, kFile, "BBM table is larger than one block");
    }
    const std::uint32_t sectors = m_mainarea_sz_bytes / kSector;
    if (m_mainarea_sz_bytes % kSector != 0 || (m_dev_word_size == 2 && sectors % 2 != 0) ||
        kCodeAt + 3 * sectors + m_MarkerLength > m_spare_sz_bytes) {
      Raise(EXC_CONFIG, __LINE__, kFile, "Page layout not supported for the table pages");
    }
    for (int d = 0; d < kSockets; ++d) {
      std::memset(m_pBBTTable[d], 0xFF, static_cast<std::size_t>(m_BBTPages) * m_page_sz_bytes);
      std::memset(m_pBBMTable[d], 0xFF, static_cast<std::size_t>(BbmPages()) * m_page_sz_bytes);
      const std::uint32_t n = bbm::InUse(*this, d);
      for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t b = m_bad_blk_table[d][k].blk;
        if (b >= m_dev_blocks) continue;
        UPDATE_BBT(b, m_pBBTTable[d]);
        if (b >= FirstCandidate()) continue;
        const std::uint32_t r = FindReplacement(b, static_cast<std::uint16_t>(k), d);
        m_bad_blk_table[d][k].repl_blk = r;
        UPDATE_BBM(b, m_pBBMTable[d], r);
      }
    }
  }

  // The (k + 1)-th block upward from N - B - 5 that the socket does not
  // list. Within the bad-block limit it lies below the table blocks.
  virtual std::uint32_t FindReplacement(std::uint32_t block, std::uint16_t k, int socket) {
    (void)block;
    const std::uint32_t n = bbm::InUse(*this, socket);
    std::uint32_t seen = 0;
    for (std::uint32_t c = FirstCandidate(); c < m_dev_blocks; ++c) {
      bool listed = false;
      for (std::uint32_t j = 0; j < n && !listed; ++j) listed = m_bad_blk_table[socket][j].blk == c;
      if (!listed && seen++ == k) return c;
    }
    Raise(EXC_ASSERT, __LINE__, kFile, "assert failed: replacement inside the device");
  }

  // Clears the block's two bits.
  virtual void UPDATE_BBT(std::uint32_t block, std::uint8_t* table) {
    const std::uint32_t per_page = 4 * m_mainarea_sz_bytes;
    std::uint8_t* page = table + static_cast<std::size_t>(block / per_page) * m_page_sz_bytes;
    if (m_dev_word_size == 2) {
      const std::uint32_t word = (block / 8) % (m_mainarea_sz_bytes / 2);
      const std::uint16_t v = bo::LoadBE16(page + 2 * word);
      bo::StoreBE16(page + 2 * word, static_cast<std::uint16_t>(v & ~(3u << (2 * (block % 8)))));
      return;
    }
    std::uint8_t& byte = page[(block / 4) % m_mainarea_sz_bytes];
    byte = static_cast<std::uint8_t>(byte & ~(3u << (2 * (block % 4))));
  }

  // Writes the block's entry: its replacement's index from N - B - 5.
  virtual void UPDATE_BBM(std::uint32_t block, std::uint8_t* table, std::uint32_t replacement) {
    const std::uint32_t at = 2 * block;
    std::uint8_t* entry =
        table + static_cast<std::size_t>(at / m_mainarea_sz_bytes) * m_page_sz_bytes + at % m_mainarea_sz_bytes;
    const auto index = static_cast<std::uint16_t>(replacement - FirstCandidate());
    if (m_dev_word_size == 2) {
      bo::StoreBE16(entry, index);
    } else {
      bo::StoreLE16(entry, index);
    }
  }

  // Spare byte 1 := 0x00 and the block's marker into the page's last bytes.
  virtual void InsertTableMarker(std::uint32_t block, std::uint8_t* page) {
    const std::uint32_t t = UserEnd();
    const std::uint8_t* marker = block + 1 == t   ? BBM1_MARKER
                                 : block + 2 == t ? BBM0_MARKER
                                 : block + 3 == t ? BBT1_MARKER
                                 : block + 4 == t ? BBT0_MARKER
                                                  : NFI_MARKER;
    page[m_mainarea_sz_bytes + 1] = 0x00;
    std::memcpy(page + m_page_sz_bytes - m_MarkerLength, marker, m_MarkerLength);
  }

  std::uint8_t* m_pBlankPage;
  std::uint32_t m_BBTPages;
  std::uint16_t m_MarkerLength;
  std::uint32_t m_LastTableBlock;
  std::uint8_t* m_pBBTTable[kSockets];
  std::uint8_t* m_pBBMTable[kSockets];
  bbm::BlockMarkMaskTable m_pSpecialMarkTable;

 private:

  // T: the table blocks are T - 5 to T - 1.
  std::uint32_t UserEnd() const { return m_img_blocks - m_blk_bad_max; }
  std::uint32_t FirstCandidate() const { return m_dev_blocks - m_blk_bad_max - kTableBlocks; }

  // Pages of the map: 2N / W, one more on pages of more than 512 words
  // (while 2N / W is below 1024), and never fewer than its entries take.
  std::uint32_t BbmPages() const {
    if (m_mainarea_sz_bytes == 0) return 0;
    const std::uint64_t bytes = 2ull * m_dev_blocks;
    std::uint64_t p = bytes / m_mainarea_sz_bytes;
    if (m_page_size > 512 && p < 1024) ++p;
    const std::uint64_t whole = (bytes + m_mainarea_sz_bytes - 1) / m_mainarea_sz_bytes;
    return static_cast<std::uint32_t>(p > whole ? p : whole);
  }

  // The code of each 512-byte sector of the main area, from spare byte 40:
  // on a 16-bit bus two sectors at a time, each 16-bit word's bytes
  // exchanged.
  void PutPageCode(std::uint8_t* page) const {
    std::uint8_t* spare = page + m_mainarea_sz_bytes;
    const std::uint32_t sectors = m_mainarea_sz_bytes / kSector;
    const auto mode = static_cast<std::uint8_t>(m_dev_word_size);
    for (std::uint32_t i = 0; i < sectors; ++i) {
      std::uint8_t code[3];
      const auto status = ecc::BBMgr_Motorola_NAND::ECC_Hamming_3BYTE(
          std::span<const std::uint8_t, kSector>(page + kSector * i, kSector), std::span<std::uint8_t, 3>(code), mode);
      if (status != ecc::Status::ok) Raise(EXC_BAD_ARGUMENT, __LINE__, kFile, nullptr);
      if (mode == 1) {
        std::memcpy(spare + kCodeAt + 3 * i, code, 3);
        continue;
      }
      // Pair k = i / 2: e1 e0 f0 e2 f2 f1.
      std::uint8_t* at = spare + kCodeAt + 6 * (i / 2);
      if (i % 2 == 0) {
        at[1] = code[0];
        at[0] = code[1];
        at[3] = code[2];
      } else {
        at[2] = code[0];
        at[5] = code[1];
        at[4] = code[2];
      }
    }
  }
};

const std::uint8_t BBMgr_Motorola_NAND::BBM1_MARKER[4] = {'m', '1', 'B', 'b'};
const std::uint8_t BBMgr_Motorola_NAND::BBM0_MARKER[4] = {'b', 'B', '0', 'm'};
const std::uint8_t BBMgr_Motorola_NAND::BBT1_MARKER[4] = {'t', '1', 'B', 'b'};
const std::uint8_t BBMgr_Motorola_NAND::BBT0_MARKER[4] = {'b', 'B', '0', 't'};
const std::uint8_t BBMgr_Motorola_NAND::NFI_MARKER[4] = {'f', 'N', '0', 'i'};

}  // namespace

BB_SCHEME_RECORD(0xAE, "Motorola NAND", kFile, &BBMgr_Motorola_NAND::Construct);
