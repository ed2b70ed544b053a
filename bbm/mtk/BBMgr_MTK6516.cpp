#include "bbm/mtk/BBMgr_MTK6516.h"

#include <cstdio>
#include <cstring>

#include "bbm/BBSchemeRecord.h"
#include "bbm/common/Partitions.h"
#include "bbm/common/TablePages.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

BB_SCHEME_RECORD(0xEE, "MTK Android Nand Writer 6516", "..\\BBMgr_MTK_Android_NAND_6516",
                 &BBMgr_MTK6516::Construct);

namespace {

constexpr const char* kFile = "..\\BBMgr_MTK_Android_NAND_6516";
constexpr const char* kMarkPosition = "BB: mark position";
// The setting's value that stands for spare word 24.
constexpr std::uint32_t kMarkPositionDefault = 0x0FFFFFFF;
constexpr std::uint32_t kMarkPositionDefaultWord = 24;

}  // namespace

BadBlockMgr* BBMgr_MTK6516::Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_MTK6516>(params); }

BBMgr_MTK6516::BBMgr_MTK6516(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS),
      m_MarkerBlk(0),
      m_bSetBBTable(0),
      m_BBMarkPos(0),
      m_BBTableBuf{},
      m_MarkerPage(nullptr),
      m_fail() {}

BBMgr_MTK6516::~BBMgr_MTK6516() {
  FreeBuffers();
  dbgprintf("BBMgr_MTK6516: dtor\n");
}

void BBMgr_MTK6516::FreeBuffers() {
  for (auto& buf : m_BBTableBuf) {
    if (buf && m_flashapi_p) m_flashapi_p->MemFree(buf);
    buf = nullptr;
  }
  if (m_MarkerPage && m_flashapi_p) m_flashapi_p->MemFree(m_MarkerPage);
  m_MarkerPage = nullptr;
}

void BBMgr_MTK6516::Initialize() {
  BBMgr_Skip::Initialize();
  m_BBMarkPos = 0;
  m_flashapi_p->SFValueGet(kMarkPosition, &m_BBMarkPos);
  if (m_BBMarkPos == kMarkPositionDefault) m_BBMarkPos = kMarkPositionDefaultWord;
  // The zero byte of the marker pages lies in the spare area, the text in
  // the main area.
  if (2 * static_cast<std::uint64_t>(m_BBMarkPos) >= m_spare_sz_bytes) {
    bbm::mpf::RaiseOverRange(m_flashapi_p, kMarkPosition, __LINE__, kFile);
  }
  if (m_mainarea_sz_bytes < kMarkBytes + 1) {
    bbm::mpf::RaiseRuntime(m_flashapi_p, "Not supported NAND GEOMETRY ", __LINE__, kFile);
  }
  for (auto& buf : m_BBTableBuf) {
    if (buf) continue;
    buf = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
    if (!buf) {
      bbm::mpf::RaiseRuntime(m_flashapi_p, "No enough memory for the bad block table buffers", __LINE__, kFile);
    }
    std::memset(buf, 0, m_page_sz_bytes);
  }
  if (!m_MarkerPage) {
    m_MarkerPage = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
    if (!m_MarkerPage) {
      bbm::mpf::RaiseRuntime(m_flashapi_p, "No enough memory for the marker page buffer", __LINE__, kFile);
    }
  }
  const std::uint32_t blocks = NumBlocksProgGet();
  if (blocks == 0 || blocks - 1 > 0xFFFFu) Raise(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
  m_MarkerBlk = static_cast<std::uint16_t>(blocks - 1);
  // Programmed and, like every data block, erased first.
  m_flashapi_p->SectorSelectSet(1, m_MarkerBlk, 1);
  m_flashapi_p->SectorSelectSet(0, m_MarkerBlk, 1);
  m_flashapi_p->SectorSelectUpdate();
  dbgprintf("BBMgr_MTK6516::Initialize\n");
}

void BBMgr_MTK6516::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  BlockNumTranslate(logical, out, 0);
}

void BBMgr_MTK6516::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out, std::uint32_t from) {
  if (m_initialized && logical == m_MarkerBlk) {
    for (int d = 0; d < kSockets; ++d) out[d] = m_dev_blocks - 1;
    return;
  }
  SkipTranslate(logical, out, from, __LINE__, kFile);
}

std::uint32_t BBMgr_MTK6516::NumBlocksProgGet() { return BBMgr_Skip::NumBlocksProgGet() + 1; }

std::uint32_t BBMgr_MTK6516::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_MTK6516::SwapBuff(std::uint8_t* buffer, std::uint32_t length) {
  for (std::uint32_t i = 0; i < length; i += 2) {
    const std::uint8_t b = buffer[i];
    buffer[i] = buffer[i + 1];
    buffer[i + 1] = b;
  }
}

void BBMgr_MTK6516::BuildMarkerPage(std::uint32_t page) {
  std::memset(m_MarkerPage, 0xFF, m_page_sz_bytes);
  // Pages 0, 1, P - 4 and P - 2 carry the text; the others stay 0xFF.
  if (page != 0 && page != 1 && page + 4 != m_blk_pages && page + 2 != m_blk_pages) return;
  std::memcpy(m_MarkerPage, MARK, kMarkBytes);
  m_MarkerPage[m_mainarea_sz_bytes + 2 * m_BBMarkPos] = 0x00;
  if (m_dev_word_size == 2) SwapBuff(m_MarkerPage, kMarkBytes);
}

bool BBMgr_MTK6516::TableFits(int d) const {
  return static_cast<std::uint64_t>(ListedCount(d)) * 4 <= m_page_sz_bytes;
}

void BBMgr_MTK6516::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                std::uint8_t* data[4], ImagePageInfo& info) {
  if (!m_initialized || block != m_MarkerBlk) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    mode = DATA_MODE_ALL_DUTS;
    return;
  }
  // The marker block lies past the image range when the range is shorter
  // than the device: its pages are the scheme's own.
  if (page >= m_blk_pages) Raise(EXC_BBM_RANGE, __LINE__, kFile, nullptr);
  if (page + 1 == m_blk_pages) {
    if (!m_bSetBBTable) {
      BadBlockMgr::PageDataGet(block, page, mode, data, info);
      mode = DATA_MODE_ALL_DUTS;
      return;
    }
    mode = DATA_MODE_PER_DUT;
    for (int d = 0; d < kSockets; ++d) data[d] = TableFits(d) ? m_BBTableBuf[d] : nullptr;
    return;
  }
  BuildMarkerPage(page);
  mode = DATA_MODE_ALL_DUTS;
  for (int d = 0; d < kSockets; ++d) data[d] = m_MarkerPage;
}

bool BBMgr_MTK6516::BadBlocksReadNotify() {
  m_bSetBBTable = 0;
  m_fail.Clear();
  bool stop = BadBlockMgr::BadBlocksReadNotify();
  dbgprintf("MARK = %s\n", MARK);
  if (!stop) {
    const std::uint32_t marker = m_dev_blocks - 1;
    char text[100];
    for (int d = 0; d < kSockets; ++d) {
      if (m_flashapi_p->DutStateGet(d) == 0) continue;
      const int socket = static_cast<int>(SocketNumChange(d + 1));
      if (bbm::mpf::Listed(m_bad_blk_table[d], ListedCount(d), marker)) {
        // Erasing it would take its factory mark away.
        std::snprintf(text, sizeof text, "Marker block %d is bad on Skt%d", static_cast<int>(marker), socket);
      } else if (m_MarkerBlk > 0 && SkipWalk(d, m_MarkerBlk - 1u, 0) >= marker) {
        std::snprintf(text, sizeof text, "Data blocks reach the marker block on Skt%d", socket);
      } else if (!TableFits(d)) {
        std::snprintf(text, sizeof text, bbm::kTableDoesNotFit, socket);
      } else {
        continue;
      }
      m_fail.Fail(m_flashapi_p, d, text);
    }
    for (int d = 0; d < kSockets; ++d) {
      if (!m_BBTableBuf[d] || !TableFits(d)) continue;
      const std::uint32_t n = ListedCount(d);
      std::memset(m_BBTableBuf[d], 0, m_page_sz_bytes);
      for (std::uint32_t i = 0; i < n; ++i) bo::StoreBE32(m_BBTableBuf[d] + 4 * i, m_bad_blk_table[d][i].blk);
    }
    stop = m_fail.StopAnswered();
  }
  m_bSetBBTable = 1;
  dbgprintf("m_bSetBBTable = %d\n", m_bSetBBTable);
  return stop;
}
