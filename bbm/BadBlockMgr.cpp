// Construction and the default operations of the scheme interface: the
// required-good area, the per-socket bad-block lists, the checks that end a
// job over unacceptable bad blocks, the bad-block summary in the event log,
// the page lookup in the host's image buffer and the page sizes.
#include "bbm/BadBlockMgr.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bbm/common/Text.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

const char* const BadBlockMgr::m_spec_func_needed_good_blk_start =
    "Required good block area: Start block";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_size =
    "Required good block area: Number of blocks";
const char* const BadBlockMgr::m_spec_func_spare_area_type = "Spare area";

BadBlockMgr::BadBlockMgr(std::uint32_t dev_blocks, std::uint32_t img_blocks,
                         std::uint32_t blk_pages, std::uint32_t blk_bad_max,
                         std::uint32_t page_size, std::uint32_t spare_size, FlashProgAPI* host,
                         std::uint8_t bus_bits, std::uint32_t die_avail_start,
                         std::uint32_t die_img_start, std::uint32_t die_avail_end,
                         std::uint32_t die_img_end, std::uint32_t dev_avail_size,
                         std::uint32_t bb_mark_offset)
    : m_dev_blocks(dev_blocks),
      m_img_blocks(img_blocks),
      m_die_avail_start(die_avail_start),
      m_die_img_start(die_img_start),
      m_dev_avail_size(dev_avail_size),
      m_die_avail_end(die_avail_end),
      m_die_img_end(die_img_end),
      m_blk_pages(blk_pages),
      m_page_size(page_size),
      m_main_words(page_size),
      m_spare_size(spare_size),
      m_page_words(page_size + spare_size),
      m_mainarea_sz_bytes(page_size * bus_bits / 8),
      m_spare_sz_bytes(spare_size * bus_bits / 8),
      m_page_bytes((page_size + spare_size) * (bus_bits / 8u)),
      m_page_sz_bytes((page_size + spare_size) * (bus_bits / 8u)),
      m_dev_word_size(bus_bits / 8u),
      m_dev_bus_width(bus_bits),
      m_prog_spare(0),
      m_blk_bad_max(blk_bad_max),
      m_needed_good_blk_start(0),
      m_needed_good_blk_size(0),
      m_initialized(false),
      m_flashapi_p(host),
      m_bad_blk_table{},
      m_bb_table(nullptr),
      m_bad_blk_listed{},
      m_bad_blk_found{},
      m_bb_mark_offset(bb_mark_offset),
      m_post_count(0),
      m_nested(false) {}

BadBlockMgr::~BadBlockMgr() {
  dbgprintf("BadBlockMgr: dtor\n");
  for (auto& list : m_bad_blk_table) {
    delete[] list;
    list = nullptr;
  }
  delete[] m_bb_table;
  m_bb_table = nullptr;
  if (LM_Phapi::m_BBMgr_p == this) LM_Phapi::m_BBMgr_p = nullptr;
}

void BadBlockMgr::Raise(std::uint32_t code, std::uint16_t line, const char* file,
                        const char* message) const {
  FlashProgAPI* host = m_flashapi_p ? m_flashapi_p : LM_Phapi::m_flashapi_p;
  if (host) host->ExceptionThrow(code, line, file, message);
  // No host to end the operation: report on the debug channel and stop here
  // rather than go on with a broken layout.
  LM_Phapi::ExceptionThrow(code, line, file, message);
  std::abort();
}

std::uint32_t BadBlockMgr::ListedCount(int d) const {
  if (!m_bad_blk_table[d]) return 0;
  const std::uint64_t capacity = static_cast<std::uint64_t>(m_blk_bad_max) + 1;
  return m_bad_blk_listed[d] < capacity ? m_bad_blk_listed[d]
                                        : static_cast<std::uint32_t>(capacity);
}

std::uint32_t BadBlockMgr::ListedIn(int d, std::uint64_t lo, std::uint64_t hi) const {
  const std::uint32_t n = ListedCount(d);
  std::uint32_t count = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t b = m_bad_blk_table[d][i].blk;
    if (b >= lo && b < hi) ++count;
  }
  return count;
}

void BadBlockMgr::Initialize() {
  m_needed_good_blk_start = 0;
  m_needed_good_blk_size = 0;
  // A nested scheme's area stays empty: its builder holds the job's area
  // against the whole device in the job's numbering.
  if (!m_nested) {
    m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_start, &m_needed_good_blk_start);
    m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_size, &m_needed_good_blk_size);
  }
  // Compared in 64 bits: an area whose end does not fit 32 bits lies beyond
  // any device.
  if (static_cast<std::uint64_t>(m_needed_good_blk_start) + m_needed_good_blk_size >
      m_dev_blocks) {
    Raise(EXC_RUNTIME, 545, kBadBlockMgrFile, "NeededGoodBlock area exceeds device size.");
  }
  m_prog_spare = 1;

  std::uint32_t spare = 0;
  if (m_flashapi_p->SFValueGet(m_spec_func_spare_area_type, &spare)) {
    static const char* const kWords[] = {"unused",    "enabled",          "ecc",
                                         "ecc linux", "update ecc field", "ecc imx31"};
    char text[150] = {};
    std::snprintf(text, sizeof text, "Spare Area settings = %s",
                  spare < 6 ? kWords[spare] : "unkonw option");
    LM_Phapi::Post2EvtLog(text);
    dbgprintf(
        "Please note spare area will normally programmed even set as DISABLED unless BBM has "
        "other handling\n");
  }
  dbgprintf("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n");

  const std::size_t entries = static_cast<std::size_t>(m_blk_bad_max) + 1;
  for (auto& list : m_bad_blk_table) {
    delete[] list;
    list = new BadBlkTable[entries]();
  }
  delete[] m_bb_table;
  m_bb_table = new std::uint32_t[entries]();

  m_post_count = 0;
  m_initialized = true;
  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  LM_Phapi::RegisterAPI(this);
}

void BadBlockMgr::NewDevicesNotify() {
  if (!m_initialized) Raise(EXC_ASSERT, 684, kBadBlockMgrFile, "not intialized");
  const std::size_t entries = static_cast<std::size_t>(m_blk_bad_max) + 1;
  for (int d = 0; d < kSockets; ++d) {
    if (m_bad_blk_table[d]) std::memset(m_bad_blk_table[d], 0, entries * sizeof(BadBlkTable));
    m_bad_blk_listed[d] = 0;
    m_bad_blk_found[d] = 0;
  }
}

int BadBlockMgr::ReportBadBlock(std::uint16_t dut_mask, std::uint32_t block) {
  if (!m_initialized) Raise(EXC_ASSERT, 1243, kBadBlockMgrFile, "not intialized");
  for (int d = 0; d < kSockets; ++d) {
    if (!(dut_mask & (1u << d))) continue;
    // The entry past the limit marks the overflow.
    if (m_bad_blk_listed[d] <= m_blk_bad_max) {
      m_bad_blk_table[d][m_bad_blk_listed[d]].blk = block;
      m_bad_blk_listed[d] += 1;
    }
    m_bad_blk_found[d] += 1;
  }
  return 0;
}

bool BadBlockMgr::BadBlocksReadNotify() { return CheckListedBlocks(false); }

bool BadBlockMgr::CheckListedBlocks(bool block0_kept) {
  bool stop = false;
  for (int d = 0; d < kSockets; ++d) {
    const unsigned s = SocketNumChange(d + 1);
    char text[100] = {};
    if (m_bad_blk_listed[d] > m_blk_bad_max) {
      std::snprintf(text, sizeof text, "To many bad blocks on Skt%u, need:%u blocks", s,
                    m_bad_blk_listed[d] + 1);
      m_bad_blk_listed[d] = m_blk_bad_max;
    } else {
      const std::uint32_t n = ListedCount(d);
      for (std::uint32_t i = 0; i < n && !text[0]; ++i) {
        const std::uint32_t blk = m_bad_blk_table[d][i].blk;
        if (blk == 0) {
          if (!block0_kept && !m_nested) {
            std::snprintf(text, sizeof text, "Block 0 is bad on Skt%u", s);
          }
        } else if (blk >= m_needed_good_blk_start &&
                   blk - m_needed_good_blk_start < m_needed_good_blk_size) {
          std::snprintf(text, sizeof text, "Bad block in Required good block area on Skt%u", s);
        }
      }
    }
    if (!text[0]) continue;
    LM_Phapi::Post2EvtLog(text);
    if (m_flashapi_p->MisCompareReport(READ, static_cast<std::uint8_t>(1u << d), 0, 1) == 0) {
      stop = true;
    }
  }
  return stop;
}

void BadBlockMgr::PostBadBlockInfo() {
  m_post_count += 1;
  std::uint32_t largest = 0;
  for (int d = 0; d < kSockets; ++d) largest = std::max(largest, ListedCount(d));
  const std::size_t size = 8 * static_cast<std::size_t>(largest) + 60;
  std::unique_ptr<char[]> buf(new char[size]);

  if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
  const std::uint16_t active = theLM_Phapi.ActiveDUTMaskGet() & 0xFF;
  for (int d = 0; d < kSockets; ++d) {
    char* msg = buf.get();
    std::memset(msg, 0, size);
    // Each piece goes at the end of the text so far, never past the buffer.
    std::size_t len = bbm::AppendText(msg, size, 0, "Skt%u bad blocks= ", SocketNumChange(d + 1));
    if (!(active & (1u << d))) {
      len = bbm::AppendText(msg, size, len, "<disabled> ");
    } else {
      len = bbm::AppendText(msg, size, len, "<%2u>", m_bad_blk_found[d]);
      if (m_bad_blk_found[d] > m_bad_blk_listed[d]) {
        len = bbm::AppendText(msg, size, len, " found(only %2u listed)", m_bad_blk_listed[d]);
      }
    }
    const std::uint32_t n = ListedCount(d);
    for (std::uint32_t i = 0; i < n; ++i) {
      if (len + 6 >= size) {
        Raise(EXC_ASSERT, 742, kBadBlockMgrFile, "assert failed: strlen(msg)+6 < buf_len");
      }
      len = bbm::AppendText(msg, size, len, " %u,", m_bad_blk_table[d][i].blk);
    }
    if (size > 85) {
      MgrLogMsg(msg, static_cast<int>(size));
    } else {
      LM_Phapi::Post2EvtLog(msg);
    }
  }
}

std::uint32_t BadBlockMgr::NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t page) {
  (void)block, (void)page;
  return m_prog_spare ? m_page_size + m_spare_size : m_page_size;
}

std::uint32_t BadBlockMgr::NumWordsReadPerPageGet(std::uint32_t block, std::uint32_t page) {
  return NumWordsProgPerPageGet(block, page);
}

void BadBlockMgr::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                              std::uint8_t* data[4], ImagePageInfo& info) {
  mode = DATA_MODE_ALL_DUTS;
  const std::uint64_t page_bytes = m_page_sz_bytes;
  const std::uint64_t offset =
      (static_cast<std::uint64_t>(block) * m_blk_pages + page) * page_bytes;
  const std::uint64_t image_end =
      static_cast<std::uint64_t>(m_img_blocks) * m_blk_pages * page_bytes;
  if (offset >= image_end) Raise(EXC_BBM_RANGE, 993, kBadBlockMgrFile, nullptr);
  if (block >= NumBlocksProgGet() && block >= NumBlocksReadGet()) {
    Raise(EXC_BBM_RANGE, 993, kBadBlockMgrFile, nullptr);
  }
  if (page >= m_blk_pages) Raise(EXC_BBM_RANGE, 993, kBadBlockMgrFile, nullptr);

  // The page must lie wholly inside the host's buffer.
  if (!info.buf_start || !info.buf_end || info.buf_end < info.buf_start ||
      offset < info.buf_img_offset) {
    Raise(EXC_BBM_RANGE, 1003, kBadBlockMgrFile, nullptr);
  }
  const std::uint64_t held = static_cast<std::uint64_t>(info.buf_end - info.buf_start) + 1;
  const std::uint64_t at = offset - info.buf_img_offset;
  if (at > held || held - at < page_bytes) Raise(EXC_BBM_RANGE, 1003, kBadBlockMgrFile, nullptr);

  std::uint8_t* p = info.buf_start + at;
  for (int d = 0; d < kSockets; ++d) data[d] = p;
}

void BadBlockMgr::PageDataGetRead(std::uint32_t block, std::uint32_t page, std::uint8_t*& data,
                                  ImagePageInfo& info) {
  DATA_MODE_E mode;
  std::uint8_t* pointers[4] = {};
  BadBlockMgr::PageDataGet(block, page, mode, pointers, info);
  data = pointers[0];
}
