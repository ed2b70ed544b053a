// File System style: the device's last "BB: max allowed" blocks form a
// reserved area; each bad block of a socket is replaced by an area block
// counted upward from its start, and the (bad block, replacement) pairs go
// into block 0, page 0 of that socket behind the image's first eight bytes.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bbm/BBSchemeRecord.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/common/Partitions.h"
#include "bbm/common/SocketFailReport.h"
#include "bbm/common/TablePages.h"
#include "bbm/rba/ReservedAreaGuard.h"
#include "frame/LM_Phapi.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_FS";
constexpr const char* kBadMaxKey = "BB: max allowed";
// The map's entries start behind the image's first eight bytes.
constexpr std::uint32_t kMapAt = 8;

class BBMgrFS : public BadBlockMgr {
 public:
  BBMgrFS(BB_SCHEME_CTOR_PARAMS)
      : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
        m_usRBAStartNo(0),
        m_usRBABlkAmount(0),
        m_fs_page_bytes(0),
        m_fs_map{},
        m_fs_map_page0{} {}

  ~BBMgrFS() override {
    for (int d = 0; d < kSockets; ++d) {
      if (m_fs_map[d]) m_flashapi_p->MemFree(m_fs_map[d]);
      if (m_fs_map_page0[d]) m_flashapi_p->MemFree(m_fs_map_page0[d]);
      m_fs_map[d] = m_fs_map_page0[d] = nullptr;
    }
    dbgprintf("BBMgrFS: dtor\n");
  }

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgrFS>(params); }

  void Initialize() override {
    LM_Phapi::Post2EvtLog("No image page get.\n");
    m_usRBABlkAmount = m_blk_bad_max;
    m_fs_page_bytes = (m_page_size + m_spare_size) * m_dev_word_size;
    // Every listed block's pair must fit the map page.
    if (kMapAt + 4 * static_cast<std::uint64_t>(m_usRBABlkAmount) > m_fs_page_bytes) {
      bbm::mpf::RaiseOverRange(m_flashapi_p, kBadMaxKey, __LINE__, kFile);
    }
    BadBlockMgr::Initialize();
    for (int d = 0; d < kSockets; ++d) {
      if (!m_fs_map[d]) {
        m_fs_map[d] = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_fs_page_bytes));
        if (!m_fs_map[d]) Raise(EXC_RUNTIME, __LINE__, kFile, "Allocation of FS map Failed.");
        std::memset(m_fs_map[d], 0xFF, m_fs_page_bytes);
      }
      if (!m_fs_map_page0[d]) {
        m_fs_map_page0[d] = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_fs_page_bytes));
        if (!m_fs_map_page0[d]) {
          Raise(EXC_RUNTIME, __LINE__, kFile, "Allocation of FS map page 0 Failed.");
        }
      }
    }
    // Block 0 holds the map: it is the required-good area, whatever the
    // settings say.
    m_needed_good_blk_start = 0;
    m_needed_good_blk_size = 1;
    for (auto& listed : m_bad_blk_listed) listed = 0;

    m_usRBAStartNo = m_dev_blocks > m_usRBABlkAmount ? m_dev_blocks - m_usRBABlkAmount : 0;
    char text[100] = {};
    std::snprintf(text, sizeof text, "m_usRBAStartNo=%u, m_usRBABlkAmount=%u", m_usRBAStartNo,
                  m_usRBABlkAmount);
    LM_Phapi::Post2EvtLog(text);
    std::snprintf(text, sizeof text, "m_usUBAStartNo=%d", 0);
    LM_Phapi::Post2EvtLog(text);

    if (m_img_blocks > m_dev_blocks) Raise(EXC_RUNTIME, __LINE__, kFile, "Image blks exceed device blks");
    if (m_dev_blocks == 0) Raise(EXC_RUNTIME, __LINE__, kFile, "UBA area exceeds device size.");
    if (m_usRBABlkAmount > m_dev_blocks) {
      Raise(EXC_RUNTIME, __LINE__, kFile, "RBA area exceeds device size.");
    }
    if (m_usRBAStartNo == 0) Raise(EXC_RUNTIME, __LINE__, kFile, "UBA start block is in RBA area.");

    const std::uint64_t largest = static_cast<std::uint64_t>(m_fs_page_bytes) *
                                  (m_dev_blocks - m_usRBABlkAmount) * m_blk_pages;
    const std::uint32_t most = largest < 0xFFFFFFFFull ? static_cast<std::uint32_t>(largest) : 0xFFFFFFFFu;
    std::snprintf(text, sizeof text, "Max user data size = %u bytes", most);
    LM_Phapi::Post2EvtLog(text);
    UserDataSizeCheck(most);
  }

  void BlockNumTranslate(std::uint32_t block, std::uint32_t* out) override {
    for (int d = 0; d < kSockets; ++d) {
      const std::uint32_t n = Entries(d);
      out[d] = block < m_usRBAStartNo ? block : block + m_usRBABlkAmount;
      for (std::uint32_t j = 0; j < n; ++j) {
        if (m_bad_blk_table[d][j].blk == block) {
          out[d] = m_bad_blk_table[d][j].repl_blk;
          break;
        }
      }
    }
  }

  std::uint32_t NumBlocksProgGet() override {
    return bbm::rba::BlocksBelowArea(m_img_blocks, m_dev_blocks, m_usRBABlkAmount);
  }
  std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (block != 0 || page != 0) {
      mode = DATA_MODE_ALL_DUTS;
      return;
    }
    mode = DATA_MODE_PER_DUT;
    for (int d = 0; d < kSockets; ++d) {
      std::memcpy(m_fs_map_page0[d], data[d], m_fs_page_bytes);
      std::memcpy(m_fs_map_page0[d] + kMapAt, m_fs_map[d] + kMapAt, m_fs_page_bytes - kMapAt);
      data[d] = m_fs_map_page0[d];
    }
  }

  void PageDataGetRead(std::uint32_t block, std::uint32_t page, std::uint8_t*& data,
                       ImagePageInfo& info) override {
    DATA_MODE_E mode = DATA_MODE_ALL_DUTS;
    std::uint8_t* pointers[4] = {};
    BadBlockMgr::PageDataGet(block, page, mode, pointers, info);
    data = pointers[0];
  }

  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    return BMPBufferGenerate();
  }

  // Each socket's replacements and map page; true when a report asked to stop.
  bool BMPBufferGenerate() {
    bbm::SocketFailReport fails;
    const bool high_first = m_dev_word_size == 2 && m_flashapi_p->SysInfoGet(8) == 0;
    const std::uint32_t first = m_usRBAStartNo;
    for (int d = 0; d < kSockets; ++d) {
      BadBlkTable* list = m_bad_blk_table[d];
      const std::uint32_t n = Entries(d);
      for (std::uint32_t j = 0; j < n; ++j) {
        if (list[j].blk != 0) continue;
        char text[60] = {};
        std::snprintf(text, sizeof text, "Block 0 for map table is bad on DUT%d.", d + 1);
        fails.Fail(m_flashapi_p, d, text, 0, 0);
        break;
      }
      // Upward from the area's start, past the listed blocks inside it.
      std::uint32_t c = 0;
      for (std::uint32_t j = 0; j < n; ++j) {
        for (std::uint32_t k = 0; k < n; ++k) {
          if (first + j + c == list[k].blk) ++c;
        }
        list[j].repl_blk = first + j + c;
      }
      std::uint8_t* map = m_fs_map[d];
      std::memset(map + kMapAt, 0xFF, m_fs_page_bytes - kMapAt);
      for (std::uint32_t j = 0; j < n; ++j) {
        std::uint8_t* at = map + kMapAt + 4 * j;
        const auto bad = static_cast<std::uint16_t>(list[j].blk);
        const auto repl = static_cast<std::uint16_t>(list[j].repl_blk);
        if (high_first) {
          bo::StoreBE16(at, bad);
          bo::StoreBE16(at + 2, repl);
        } else {
          bo::StoreLE16(at, bad);
          bo::StoreLE16(at + 2, repl);
        }
      }
    }
    return fails.StopAnswered();
  }

  std::uint32_t m_usRBAStartNo;
  std::uint32_t m_usRBABlkAmount;
  std::uint32_t m_fs_page_bytes;
  std::uint8_t* m_fs_map[kSockets];
  std::uint8_t* m_fs_map_page0[kSockets];

 private:
  // The listed entries of socket d the map holds (never more than R).
  std::uint32_t Entries(int d) const {
    const std::uint32_t n = bbm::InUse(*this, d);
    return n < m_usRBABlkAmount ? n : m_usRBABlkAmount;
  }
};

}  // namespace

BB_SCHEME_RECORD(0xB, "File System style", kFile, &BBMgrFS::Construct);
