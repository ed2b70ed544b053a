// Samsung Windows CE style: each socket keeps one map block, the BFFI block,
// as high in the device as it can (its highest good block). The map holds
// the count of reserved blocks used and one 16-bit entry per device block:
// 0xFFFF for a good block, else the block that replaces it, taken downward
// from just below the BFFI block. The image is one page longer than the data
// it places: its first page goes to page 0 of the BFFI block, every other
// image page one page earlier than its place in the image.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

#include "bbm/BBSchemeRecord.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/common/Partitions.h"
#include "bbm/common/SocketFailReport.h"
#include "bbm/common/TablePages.h"
#include "bbm/rba/ReservedAreaGuard.h"
#include "ecc/Hamming512.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_SamMS";
constexpr const char* kNoMemory = "Allocation of BFFI buffers Failed.";
constexpr const char* kBadMaxKey = "BB: max allowed";
constexpr std::uint16_t kGood = 0xFFFF;

class BBMgr_SamMS : public BadBlockMgr {
 public:
  struct BffiSocket {
    std::uint32_t bffi_blk;         // the socket's BFFI block
    std::uint32_t bffi_used;        // reserved blocks used: the map's count
    std::uint32_t bffi_first_repl;  // the first replacement candidate
    std::uint8_t* bffi_buf;         // the map pages
  };

  BBMgr_SamMS(BB_SCHEME_CTOR_PARAMS)
      : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
        m_bffi{},
        m_img_page0(nullptr),
        m_img_next_page(nullptr),
        m_spare_tmpl(nullptr),
        m_bffi_bytes(0),
        m_spare_bytes(0),
        m_failed{} {}

  ~BBMgr_SamMS() override {
    for (auto& s : m_bffi) Free(s.bffi_buf);
    Free(m_img_page0);
    Free(m_img_next_page);
    Free(m_spare_tmpl);
    dbgprintf("BBMgr_SamMS: dtor\n");
  }

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_SamMS>(params); }

  void Initialize() override {
    const std::uint32_t page_bytes = m_page_sz_bytes;
    // The count and one entry per block must fit the map's pages.
    const std::uint64_t entries_per_page = m_mainarea_sz_bytes / 2;
    if (m_blk_pages < 2 || m_mainarea_sz_bytes < 512 || m_spare_sz_bytes < 11 ||
        static_cast<std::uint64_t>(m_dev_blocks) + 1 > (m_blk_pages - 1) * entries_per_page) {
      Raise(EXC_RUNTIME, __LINE__, kFile, "Bad pBFFI");
    }
    // The logical block that carries the BFFI block lies on the device.
    if (static_cast<std::uint64_t>(m_blk_bad_max) + 2 >= m_dev_blocks) {
      bbm::mpf::RaiseOverRange(m_flashapi_p, kBadMaxKey, __LINE__, kFile);
    }
    Alloc(m_img_page0, page_bytes);
    Alloc(m_img_next_page, page_bytes);
    Alloc(m_spare_tmpl, m_spare_sz_bytes);
    ReadImagePage(0, m_img_page0);
    std::memcpy(m_spare_tmpl, m_img_page0 + m_mainarea_sz_bytes, m_spare_sz_bytes);
    m_spare_bytes = m_spare_sz_bytes;
    m_bffi_bytes = (m_blk_pages - 1) * page_bytes;
    for (auto& s : m_bffi) Alloc(s.bffi_buf, m_bffi_bytes);
    BadBlockMgr::Initialize();
    // The map block is the scheme's own: it is programmed whatever the
    // image covers.
    if (BffiLogical() >= NumBlocksProgGet()) {
      Raise(EXC_RUNTIME, __LINE__, kFile, "the BFFI block lies past the programming range");
    }
    m_flashapi_p->SectorSelectSet(1, BffiLogical(), 1);
    m_flashapi_p->SectorSelectUpdate();
  }

  void BlockNumTranslate(std::uint32_t block, std::uint32_t* out) override {
    for (int d = 0; d < kSockets; ++d) {
      if (block == BffiLogical()) {
        out[d] = m_bffi[d].bffi_blk;
        continue;
      }
      out[d] = block;
      if (block >= m_dev_blocks || !m_bffi[d].bffi_buf) continue;
      const std::uint16_t entry = bo::LoadLE16(GetPointerToBlockInBBFI(m_bffi[d].bffi_buf, block));
      if (entry != kGood) out[d] = entry;
    }
  }

  std::uint32_t NumBlocksProgGet() override {
    return bbm::rba::BlocksBelowArea(m_img_blocks, m_dev_blocks, m_blk_bad_max);
  }
  std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override {
    mode = DATA_MODE_ALL_DUTS;
    if (block == BffiLogical()) {
      if (page >= m_blk_pages) Raise(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
      if (page > 0 && m_bffi_bytes < m_page_sz_bytes) Raise(EXC_RUNTIME, __LINE__, kFile, "Bad pBFFI");
      mode = DATA_MODE_PER_DUT;
      for (int d = 0; d < kSockets; ++d) {
        if (m_failed[d]) {
          data[d] = nullptr;
        } else {
          data[d] = page == 0 ? m_img_page0 : m_bffi[d].bffi_buf + (page - 1) * m_page_sz_bytes;
        }
      }
      return;
    }
    if (page + 1 < m_blk_pages) {
      BadBlockMgr::PageDataGet(block, page + 1, mode, data, info);
      return;
    }
    if (info.num_blks > 0 && block == info.start_blk + info.num_blks - 1) {
      // The page behind the host's range: read from the image itself.
      if (block >= NumBlocksProgGet() || page >= m_blk_pages) {
        Raise(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
      }
      ReadImagePage((static_cast<std::uint64_t>(block) + 1) * m_blk_pages, m_img_next_page);
      for (int d = 0; d < kSockets; ++d) data[d] = m_img_next_page;
      return;
    }
    BadBlockMgr::PageDataGet(block + 1, 0, mode, data, info);
  }

  bool BadBlocksReadNotify() override {
    for (auto& f : m_failed) f = false;
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bbm::SocketFailReport fails;
    for (int d = 0; d < kSockets; ++d) BuildMap(d, fails);
    return fails.StopAnswered();
  }

  // The address of the block's entry: entry index block + 1 over the map's
  // pages, half the main-area bytes of entries to a page.
  std::uint8_t* GetPointerToBlockInBBFI(std::uint8_t* map, std::uint32_t block) const {
    const std::uint32_t per_page = m_mainarea_sz_bytes / 2;
    const std::uint32_t index = block + 1;
    return map + static_cast<std::size_t>(index / per_page) * m_page_sz_bytes + 2 * (index % per_page);
  }

  BffiSocket m_bffi[kSockets];
  std::uint8_t* m_img_page0;      // the image's first page
  std::uint8_t* m_img_next_page;  // the image page behind the host's range
  std::uint8_t* m_spare_tmpl;     // the spare bytes of the image's first page
  std::uint32_t m_bffi_bytes;
  std::uint32_t m_spare_bytes;
  bool m_failed[kSockets];

 private:
  // D: the logical block that carries the BFFI block.
  std::uint32_t BffiLogical() const { return m_dev_blocks - m_blk_bad_max - 1; }

  void Alloc(std::uint8_t*& buf, std::uint32_t bytes) {
    if (buf) return;
    buf = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(bytes));
    if (!buf) Raise(EXC_RUNTIME, __LINE__, kFile, kNoMemory);
  }

  void Free(std::uint8_t*& buf) {
    if (buf) m_flashapi_p->MemFree(buf);
    buf = nullptr;
  }

  // Image page `index` into buf; the bytes the image does not reach stay
  // erased.
  void ReadImagePage(std::uint64_t index, std::uint8_t* buf) {
    std::memset(buf, 0xFF, m_page_sz_bytes);
    const std::uint64_t offset = index * m_page_sz_bytes;
    if (offset > 0xFFFFFFFFull) return;
    std::uint8_t* p = buf;
    std::uint32_t got = m_flashapi_p->ImageBufGet(static_cast<std::uint32_t>(offset), &p, m_page_sz_bytes);
    if (got > m_page_sz_bytes) got = m_page_sz_bytes;
    if (p != buf && p) std::memmove(buf, p, got);
    std::memset(buf + got, 0xFF, m_page_sz_bytes - got);
  }

  void FailSocket(int d, bbm::SocketFailReport& fails) {
    char text[80] = {};
    std::snprintf(text, sizeof text, "Number of bad blocks exceeds maximum on dut%d",
                  static_cast<int>(SocketNumChange(d + 1)));
    fails.Fail(m_flashapi_p, d, text, 0, 1);
    m_failed[d] = true;
  }

  void BuildMap(int d, bbm::SocketFailReport& fails) {
    BffiSocket& s = m_bffi[d];
    std::uint8_t* map = s.bffi_buf;
    s.bffi_blk = s.bffi_used = s.bffi_first_repl = 0;
    std::memset(map, 0xFF, m_bffi_bytes);
    const BadBlkTable* list = m_bad_blk_table[d];
    const std::uint32_t n = bbm::InUse(*this, d);
    auto listed = [&](std::uint32_t b) { return bbm::mpf::Listed(list, n, b); };

    // The highest good block, looking at no more than M + 1 candidates.
    std::uint32_t candidate = m_dev_blocks - 1;
    for (std::uint32_t seen = 0; seen <= m_blk_bad_max && listed(candidate); ++seen) {
      s.bffi_used += 1;
      candidate -= 1;
    }
    s.bffi_blk = candidate;
    if (s.bffi_used >= m_blk_bad_max) {
      FailSocket(d, fails);
      return;
    }
    std::uint16_t m = static_cast<std::uint16_t>(s.bffi_blk - 1);
    s.bffi_first_repl = m;
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) {
      if (!listed(b)) continue;  // the entry stays 0xFFFF
      s.bffi_used += 1;
      while (listed(m) && s.bffi_used <= m_blk_bad_max) {
        m = static_cast<std::uint16_t>(m - 1);
        s.bffi_used += 1;
      }
      bo::StoreLE16(GetPointerToBlockInBBFI(map, b), m);
      m = static_cast<std::uint16_t>(m - 1);
    }
    bo::StoreLE16(map, static_cast<std::uint16_t>(s.bffi_used));
    if (s.bffi_used >= m_blk_bad_max) {
      FailSocket(d, fails);
      return;
    }
    // The spare area of every page whose entries fill its main area: the
    // image's first spare bytes with the code of the page's first 512
    // bytes, as they are programmed. The last, partial page stays erased.
    const std::uint64_t entries = static_cast<std::uint64_t>(m_dev_blocks) + 1;
    const std::uint32_t per_page = m_mainarea_sz_bytes / 2;
    for (std::uint32_t q = 0; (q + 1) * static_cast<std::uint64_t>(per_page) <= entries; ++q) {
      std::uint8_t* page = map + static_cast<std::size_t>(q) * m_page_sz_bytes;
      std::uint8_t* spare = page + m_mainarea_sz_bytes;
      std::memcpy(spare, m_spare_tmpl, m_spare_bytes);
      const auto code = ecc::make_ecc_512(std::span<const std::uint8_t, 512>(page, 512));
      spare[8] = code[0];
      spare[9] = code[1];
      spare[10] = code[2];
    }
  }
};

}  // namespace

BB_SCHEME_RECORD(0x10, "Samsung Windows CE style", kFile, &BBMgr_SamMS::Construct);
