#include "bbm/imx/BBMgr_ImxLayout.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <span>

#include "bbm/common/TablePages.h"
#include "ecc/ByteGroupSwap.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

using bbm::imx::MtdBbtFormat;
using bbm::imx::MtdBbtPage;
using bbm::imx::TableCode;
using bbm::imx::TablePlacement;
using bbm::mpf::kUnmapped;
using bbm::mpf::Partition;
using bbm::mpf::QmpPartitionSettings;

namespace {

constexpr std::uint32_t kUnused = QmpPartitionSettings::kUnused;
constexpr std::uint16_t kMixedAddress = 0x4242;
constexpr std::uint16_t kTooManyExpected = 0x4444;

}  // namespace

BBMgr_ImxLayout::BBMgr_ImxLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy)
    : BBMgr_Qualcomm(BB_SCHEME_CTOR_ARGS),
      m_policy(policy),
      m_tables(policy.tables),
      m_BBTEnabled(0),
      m_DebugLevel(1),
      m_parts(),
      m_NumParts(0),
      m_part_count(policy.shared_part_count ? policy.shared_part_count : &m_NumParts),
      m_bad_count{},
      m_maps{},
      m_page_buf{},
      m_DevBBInfo(nullptr),
      m_TableIndex(-1),
      m_TableBlock{},
      m_mark_table(),
      m_fail(),
      m_failed{},
      m_table_scan(false),
      m_MsgBuf{},
      m_text(policy.shared_text ? policy.shared_text : m_MsgBuf),
      m_text_size(policy.shared_text ? policy.shared_text_size : sizeof m_MsgBuf) {
  if (m_policy.marks == MarkTable::kNfcController64) {
    m_mark_table.BuildNfcController64(m_flashapi_p, {m_page_size, m_spare_size, m_dev_bus_width}, m_policy.file);
  }
}

BBMgr_ImxLayout::~BBMgr_ImxLayout() {
  FlashProgAPI* host = m_flashapi_p;
  bbm::mpf::FreeMaps(host, m_maps);
  for (auto& p : m_page_buf) {
    if (p && host) host->MemFree(p);
    p = nullptr;
  }
  if (m_DevBBInfo && host) host->MemFree(m_DevBBInfo);
  m_DevBBInfo = nullptr;
  m_mark_table.Free(host);
}

void* BBMgr_ImxLayout::Allocate(std::uint64_t bytes) {
  void* p = bytes && bytes <= 0xFFFFFFFFu ? m_flashapi_p->MemAlloc(static_cast<std::uint32_t>(bytes)) : nullptr;
  if (!p) Raise(EXC_RUNTIME, __LINE__, m_policy.file, m_policy.alloc_text);
  return p;
}

void BBMgr_ImxLayout::Initialize() {
  BBMgr_Qualcomm::Initialize();
  for (auto& p : m_page_buf) {
    if (!p) p = static_cast<std::uint8_t*>(Allocate(m_page_sz_bytes));
  }
  if (m_policy.reader != Reader::kNone && !m_DevBBInfo) m_DevBBInfo = static_cast<std::uint8_t*>(Allocate(m_dev_blocks));

  m_parts.Read(*this, m_policy.file);
  CheckPartitions();
  std::int32_t count = 0;
  for (int n = 0; n < kPartitions; ++n) {
    if (m_parts.Used(n)) count = n + 1;
  }
  *m_part_count = count;

  for (auto& map : m_maps) {
    if (map) continue;
    map = static_cast<std::uint32_t*>(Allocate(std::uint64_t{m_dev_blocks} * 4));
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = kUnmapped;
  }
  const bbm::MarkGeometry g{m_page_size, m_spare_size, m_dev_bus_width};
  switch (m_policy.marks) {
    case MarkTable::kOnePosition64: m_mark_table.BuildOnePosition64(m_flashapi_p, g, m_policy.file); break;
    case MarkTable::kFromOffset64: m_mark_table.BuildFromOffset64(m_flashapi_p, g, m_policy.file); break;
    case MarkTable::kNfcController64: break;  // built with the object
  }
  Select();
}

void BBMgr_ImxLayout::ReadBbtSettings(const char* banner) {
  m_BBTEnabled = 0;
  m_flashapi_p->SFValueGet("BBT Enabled", &m_BBTEnabled);
  m_DebugLevel = 1;
  m_flashapi_p->SFValueGet("Debug Messages in Eventlog", &m_DebugLevel);
  Post(banner, __DATE__, __TIME__, static_cast<int>(m_BBTEnabled), static_cast<int>(m_DebugLevel));
  // 1 writes no table; any other value would take a 17th partition.
  if (m_BBTEnabled > 1) bbm::mpf::RaiseOverRange(m_flashapi_p, "BBT Enabled", __LINE__, m_policy.file);
}

int BBMgr_ImxLayout::LastUsed() const {
  for (int n = kPartitions - 1; n >= 0; --n) {
    if (m_parts.Used(n)) return n;
  }
  return -1;
}

void BBMgr_ImxLayout::CheckPartitions() {
  FlashProgAPI* host = m_flashapi_p;
  const char* file = m_policy.file;
  char key[48];
  auto over_range = [&](int n, const char* what) {
    m_parts.Key(n, what, key, sizeof key);
    bbm::mpf::RaiseOverRange(host, key, __LINE__, file);
  };
  // Read has refused every End past the device; a used partition needs an
  // End as well.
  for (int n = 0; n < kPartitions; ++n) {
    if (m_parts[n].start != kUnused && m_parts[n].end == kUnused) over_range(n, "End");
  }
  if (m_policy.start_length_checks) m_parts.CheckStartAndLength(host, m_dev_blocks, file);
  // Unsigned throughout: -1 is the largest value.
  bool any_used = false;
  std::uint32_t used_end = 0;
  for (int n = 0; n < kPartitions; ++n) {
    const Partition& p = m_parts[n];
    if (p.end == kUnused) continue;
    if (p.end < p.start) bbm::mpf::RaiseRuntime(host, "Partition Start address exceeds end address.", __LINE__, file);
    if (p.size < p.length) bbm::mpf::RaiseRuntime(host, m_policy.length_text, __LINE__, file);
    const bool overlap = m_policy.overlap_with_used ? (m_parts.Used(n) && any_used && p.start <= used_end)
                                                     : (n > 0 && p.start <= m_parts[n - 1].end);
    if (overlap) bbm::mpf::RaiseRuntime(host, "Partition overlap.", __LINE__, file);
    if (m_parts.Used(n)) {
      any_used = true;
      used_end = p.end;
    }
  }
  const int last = LastUsed();
  if (last < 0) {
    bbm::mpf::RaiseRuntime(host, "No used partition: every 'QMP Partition N Start' is -1", __LINE__, file);
  }
  // The tables are page data of the device's top logical blocks: the table
  // partition ends with the device and has room for them.
  const Partition& p = m_parts[last];
  if (m_tables != TopTables::kNone && p.end != m_dev_blocks - 1) over_range(last, "End");
  if (m_tables == TopTables::kByLength && p.length < 2) over_range(last, "Length");
  if (m_tables == TopTables::kFour && p.size < 4) over_range(last, "Start");
}

void BBMgr_ImxLayout::Select() {
  FlashProgAPI* host = m_flashapi_p;
  for (std::uint32_t b = 0; b < m_dev_blocks; ++b) host->SectorSelectSet(1, b, 0);
  const int last = LastUsed();
  for (int n = 0; n < kPartitions; ++n) {
    if (!m_parts.Used(n)) continue;
    const Partition& p = m_parts[n];
    if (n == last && m_tables == TopTables::kByLength) {
      for (std::uint32_t k = 0; k < p.length; ++k) host->SectorSelectSet(1, p.end - k, 1);
    } else if (n == last && m_tables == TopTables::kFour) {
      for (std::uint32_t k = 0; k < 4; ++k) host->SectorSelectSet(1, p.end - k, 1);
    } else {
      for (std::uint32_t k = 0; k < p.length; ++k) host->SectorSelectSet(1, p.start + k, 1);
    }
  }
  if (m_tables == TopTables::kTopBlock) host->SectorSelectSet(1, m_dev_blocks - 1, 1);
  host->SectorSelectUpdate();
}

void BBMgr_ImxLayout::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  if (logical > m_dev_blocks - 1) Raise(EXC_CONFIG, __LINE__, m_policy.file, "Wrong Block # Passed In");
  for (int d = 0; d < kSockets; ++d) out[d] = m_maps[d] ? m_maps[d][logical] : kUnmapped;
}

unsigned BBMgr_ImxLayout::SocketsWithData(std::uint32_t block) const {
  if (block >= m_dev_blocks) return 0;
  for (int n = 0; n < kPartitions; ++n) {
    if (!m_parts.Used(n)) continue;
    const Partition& p = m_parts[n];
    if (block < p.start || block > p.end) continue;
    unsigned sockets = 0;
    for (int d = 0; d < kSockets; ++d) {
      if (m_failed[d] || !m_maps[d]) continue;
      const std::uint32_t m = m_maps[d][block];
      if (m >= p.start && m <= p.end && m < m_dev_blocks) sockets |= 1u << d;
    }
    return sockets;
  }
  return 0;
}

void BBMgr_ImxLayout::KeepData(std::uint32_t block, DATA_MODE_E& mode, std::uint8_t* data[4]) const {
  bbm::mpf::KeepPageData(SocketsWithData(block), mode, data);
}

void BBMgr_ImxLayout::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                  std::uint8_t* data[4], ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  KeepData(block, mode, data);
}

void BBMgr_ImxLayout::Fail(int d, const char* line, std::uint32_t address, std::uint16_t expected) {
  m_failed[d] = true;
  m_fail.Fail(m_flashapi_p, d, line, address, expected);
}

void BBMgr_ImxLayout::ClearFailures() {
  m_fail.Clear();
  for (bool& f : m_failed) f = false;
}

void BBMgr_ImxLayout::Post(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(m_text, m_text_size, format, args);
  va_end(args);
  if (n < 0) return;
  const std::size_t len = static_cast<std::size_t>(n) < m_text_size ? static_cast<std::size_t>(n) : m_text_size - 1;
  if (len > 85) {
    MgrLogMsg(m_text, static_cast<int>(len + 1));
  } else {
    LM_Phapi::Post2EvtLog(m_text);
  }
}

bool BBMgr_ImxLayout::BadBlocksReadNotify() {
  // Failures a table scan of this device set reported stay; any earlier
  // ones belong to the set before.
  if (!m_table_scan) ClearFailures();
  m_table_scan = false;
  if (BBMgr_Qualcomm::BadBlocksReadNotify()) return true;
  BeforeMaps();
  MapBlocks();
  AfterMaps();
  return m_fail.StopAnswered();
}

void BBMgr_ImxLayout::MapBlocks() {
  const int last = LastUsed();
  for (int d = 0; d < kSockets; ++d) {
    std::uint32_t* map = m_maps[d];
    if (!map) continue;
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = m_policy.identity_map ? b : kUnmapped;
    for (auto& c : m_bad_count[d]) c = 0;
    const std::uint32_t listed = ListedCount(d);
    const BadBlkTable* list = m_bad_blk_table[d];
    const int socket = SocketOf(d);
    for (int n = 0; n < *m_part_count && n < kPartitions; ++n) {
      if (!m_parts.Used(n)) continue;
      const Partition& p = m_parts[n];
      // Guards: the settings checks keep both from firing.
      if (p.end >= m_dev_blocks) Raise(EXC_ASSERT, __LINE__, m_policy.file, m_policy.end_assert);
      if (static_cast<std::int32_t>(p.start) < 0) Raise(EXC_ASSERT, __LINE__, m_policy.file, "assert failed: logBlock>=0");
      m_bad_count[d][n] = bbm::mpf::CountListed(list, listed, p.start, p.end);
      const bool over_limit = n < m_policy.limited_parts && m_bad_count[d][n] > m_policy.limit;
      if (over_limit || m_bad_count[d][n] > p.size - p.length) {
        char line[100];
        std::snprintf(line, sizeof line, over_limit ? m_policy.limit_line : m_policy.shortage_line, n, socket);
        Fail(d, line, 0, 1);
      }
      const bool table = n == last && m_tables != TopTables::kNone;
      if (!table || m_tables == TopTables::kTopBlock) bbm::mpf::WalkPartition(list, listed, p, map);
      if (table) MapTop(d, n);
    }
  }
}

void BBMgr_ImxLayout::MapTop(int d, int n) {
  const Partition& p = m_parts[n];
  std::uint32_t* map = m_maps[d];
  const std::uint32_t listed = ListedCount(d);
  const BadBlkTable* list = m_bad_blk_table[d];
  std::uint32_t blocks = 1;
  if (m_tables == TopTables::kByLength) blocks = p.length;
  if (m_tables == TopTables::kFour) blocks = 4;
  // The k-th top logical block on the k-th good block from the End down,
  // never below the Start.
  bool short_of_blocks = false;
  std::int64_t candidate = p.end;
  std::uint32_t lowest = kUnmapped;
  for (std::uint32_t k = 0; k < blocks; ++k) {
    while (candidate >= p.start && bbm::mpf::Listed(list, listed, static_cast<std::uint32_t>(candidate))) --candidate;
    const std::uint32_t logical = m_tables == TopTables::kByLength ? p.end - k : m_dev_blocks - 1 - k;
    if (candidate < p.start) {
      short_of_blocks = true;
      break;
    }
    const auto physical = static_cast<std::uint32_t>(candidate--);
    // The four top blocks stay within four blocks of their place.
    if (m_tables == TopTables::kFour && logical - physical > 4) short_of_blocks = true;
    map[logical] = physical;
    lowest = physical;
    if (physical != logical) TraceTopMoved(d, logical, physical);
  }
  if (m_tables == TopTables::kTopBlock && !short_of_blocks) {
    // The data below the table's block.
    for (std::uint32_t k = 0; k < p.length; ++k) {
      const std::uint32_t logical = p.start + k;
      if (logical != m_dev_blocks - 1 && map[logical] >= lowest) short_of_blocks = true;
    }
  }
  if (!short_of_blocks) return;
  char line[100];
  std::snprintf(line, sizeof line, m_policy.too_many_line, static_cast<int>(m_bad_count[d][n]), n, SocketOf(d));
  Fail(d, line, m_bad_count[d][n], kTooManyExpected);
}

void BBMgr_ImxLayout::TraceTopMoved(int d, std::uint32_t logical, std::uint32_t physical) {
  if (logical != m_dev_blocks - 1) return;
  Post("Mapped socket: %d  BB/PP-table blocks to: %d ", SocketOf(d), static_cast<int>(physical));
}

void BBMgr_ImxLayout::PrintPartitionTable(int d, int n) {
  if (n == 0) Post("Skt P StartB EndB Size BB");
  if (n < 0 || n >= kPartitions || !m_parts.Used(n)) return;
  const Partition& p = m_parts[n];
  Post("%3X %1X %4d %4d %4d %4d", static_cast<unsigned>(SocketOf(d)),
       static_cast<unsigned>(n), static_cast<int>(p.start), static_cast<int>(p.end), static_cast<int>(p.length),
       static_cast<int>(m_bad_count[d][n]));
}

void BBMgr_ImxLayout::PrintMappedBlocks(int d, bool every) {
  const int socket = SocketOf(d);
  const std::uint32_t listed = ListedCount(d);
  for (std::uint32_t i = 0; i < listed && m_maps[d]; ++i) {
    const std::uint32_t b = m_bad_blk_table[d][i].blk;
    if (b >= m_dev_blocks) continue;
    const std::uint32_t m = m_maps[d][b];
    if (every || m != b) {
      Post("SKT:%d, Blocks mapped %d --> %d", socket, static_cast<int>(b), static_cast<int>(m));
    } else {
      Post("SKT:%d, Blocks mapped %d --> Not used", socket, static_cast<int>(b));
    }
  }
}

int BBMgr_ImxLayout::TopBlock(std::uint32_t* block) {
  BlockNumTranslate(m_dev_blocks - 1, block);
  return static_cast<int>(m_dev_blocks - 1);
}

void BBMgr_ImxLayout::PostTableRead(int d, int i) {
  const std::uint8_t* page = m_page_buf[d];
  Post("GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x", SocketOf(d),
       static_cast<unsigned>(TableBlockOf(i)), i, static_cast<unsigned>(m_page_size),
       static_cast<unsigned>(bbm::ActiveDuts()), static_cast<unsigned>(SocketOf(d)), static_cast<unsigned>(page[512]),
       static_cast<unsigned>(page[513]));
}

void BBMgr_ImxLayout::PostTableFound(int d, int i) {
  Post("BB-Signature found in device: %d  block: %d  index: %d", SocketOf(d), static_cast<int>(TableBlockOf(i)), i);
}

void BBMgr_ImxLayout::ReportLayout(bool every_block) {
  const std::uint16_t active = bbm::ActiveDuts();
  for (int d = kSockets - 1; d >= 0; --d) {
    if (!(active & (1u << d))) continue;
    for (int n = 0; n < *m_part_count; ++n) PrintPartitionTable(d, n);
  }
  for (int d = kSockets - 1; d >= 0; --d) PrintMappedBlocks(d, every_block);
}

void BBMgr_ImxLayout::SwapEndianBuff(std::uint8_t* buf, std::uint32_t n) {
  if (!buf || ecc::BBMgr_ADI_XSR::SwapEndianBuff(std::span<std::uint8_t>(buf, n), 2) != ecc::Status::ok) {
    Raise(EXC_BAD_ARGUMENT, __LINE__, m_policy.file, nullptr);
  }
}

void BBMgr_ImxLayout::Flexmemcpy(std::uint8_t* dst, const std::uint16_t* src, std::uint32_t words,
                                 std::uint32_t width) {
  if (width == 0) width = m_dev_bus_width;
  if (words == 0) words = m_page_size + m_spare_size;
  const std::uint64_t bytes = static_cast<std::uint64_t>(words) * (width / 8u);
  if ((width != 8 && width != 16) || !dst || !src ||
      !MtdBbtPage::CopyRead(src, words, width, dst, static_cast<std::uint32_t>(bytes))) {
    Raise(EXC_RUNTIME, __LINE__, m_policy.file, "Flexmemcpy Error\n");
  }
}

std::uint32_t BBMgr_ImxLayout::BuildTable(int d, const std::uint8_t* base, const MtdBbtFormat& f,
                                          MtdBbtPage::Trace* trace) {
  const MtdBbtPage::Target target{m_page_buf[d], m_page_sz_bytes, m_dev_blocks, m_flashapi_p, m_policy.file};
  return MtdBbtPage::Build(target, base, f, m_bad_blk_table[d], ListedCount(d), trace);
}

MtdBbtFormat BBMgr_ImxLayout::ReadFormat() const {
  MtdBbtFormat f{bbm::imx::kAcceptedPattern, sizeof bbm::imx::kAcceptedPattern, bbm::imx::kSectorData,
                 TablePlacement::kGapped, 0, TableCode::kReedSolomon35, 0, false, false};
  if (m_policy.reader == Reader::kLinearWithMarks) {
    f.placement = TablePlacement::kLinear;
    f.area_bytes = LinearTableBlocks() / 4;
    f.pattern_at = LinearTableBlocks() / 4;
  }
  return f;
}

// ---- Reading the devices' tables ----

BBMARK_STYLE_E BBMgr_ImxLayout::BB_QueryStyle() {
  return m_policy.reader == Reader::kNone ? BBMARK_DEFAULT : BBMARK_TABLE;
}

int BBMgr_ImxLayout::BB_InitialHandleBBMark() {
  m_TableIndex = -1;
  if (m_DevBBInfo) std::memset(m_DevBBInfo, 0, m_dev_blocks);
  // A socket that held a table on the set before may hold a fresh device now.
  for (auto& b : m_TableBlock) b = 0;
  ClearFailures();
  m_table_scan = true;
  return 1;
}

std::uint32_t BBMgr_ImxLayout::MarkPageCount() const {
  if (m_policy.reader != Reader::kLinearWithMarks || m_dev_blocks <= LinearTableBlocks()) return 0;
  return 2 * (m_dev_blocks - LinearTableBlocks());
}

int BBMgr_ImxLayout::BB_TableGetNumPages() {
  if (m_policy.reader == Reader::kNone) return 0;
  return kTablePages + static_cast<int>(MarkPageCount());
}

bool BBMgr_ImxLayout::BB_TableQueryPage(int i, int& block, int& page) {
  if (m_policy.reader == Reader::kNone || i < 0) return false;
  if (i < kTablePages) {
    block = static_cast<int>(m_dev_blocks) - kTablePages + i;
    page = 0;
    return true;
  }
  // The blocks the linear table cannot hold, by their marks on pages 0 and
  // 1; only worth reading when some socket holds a table.
  const auto j = static_cast<std::uint32_t>(i - kTablePages);
  if (j >= MarkPageCount() || m_TableIndex == -1) return false;
  block = static_cast<int>(LinearTableBlocks() + j / 2);
  page = static_cast<int>(j % 2);
  return true;
}

int BBMgr_ImxLayout::BB_TableAnalyzeResult(int i, std::uint16_t** data) {
  TraceSearch(i);
  if (i < 0 || i >= BB_TableGetNumPages() || !data) return 0;
  if (i >= kTablePages) {
    MarkPage(i, data);
    return 1;
  }
  const std::uint16_t active = bbm::ActiveDuts();
  const MtdBbtFormat f = ReadFormat();
  const std::uint32_t table_block = TableBlockOf(i);
  for (int d = 0; d < kSockets; ++d) {
    if (!(active & (1u << d)) || !data[d]) continue;
    std::uint8_t* page = m_page_buf[d];
    Flexmemcpy(page, data[d], m_page_size + m_spare_size, m_dev_bus_width);
    BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
    TraceRead(d, i);
    if (!MtdBbtPage::IsMainTable(page, m_page_sz_bytes, f.pattern_at)) continue;
    TraceFound(d, i);
    MtdBbtPage::ForEachBad(page, m_page_sz_bytes, f, m_dev_blocks, m_mainarea_sz_bytes,
                           [&](std::uint32_t b, std::uint32_t t) {
                             if (b == table_block) {
                               OwnBlockMarked(d, b, i, t);
                             } else {
                               m_DevBBInfo[b] = static_cast<std::uint8_t>(m_DevBBInfo[b] | (1u << d));
                             }
                           });
    m_TableBlock[d] = table_block;
    m_TableIndex = i;
  }
  return 1;
}

void BBMgr_ImxLayout::OwnBlockMarked(int d, std::uint32_t block, int i, std::uint32_t t) {
  TraceOwnBlock(d, block, i, t);
  // The table's block is never taken as bad: it is erased and programmed
  // like the others (the four top blocks each for themselves, else the
  // main table's).
  if (m_tables == TopTables::kNone) return;
  const std::uint32_t logical = m_tables == TopTables::kFour ? block : m_dev_blocks - 1;
  m_flashapi_p->SectorSelectSet(0, logical, 1);
  m_flashapi_p->SectorSelectSet(1, logical, 1);
  m_flashapi_p->SectorSelectUpdate();
}

void BBMgr_ImxLayout::MarkPage(int i, std::uint16_t** data) {
  const std::uint32_t block = LinearTableBlocks() + static_cast<std::uint32_t>(i - kTablePages) / 2;
  if (block >= m_dev_blocks) return;
  const std::uint16_t active = bbm::ActiveDuts();
  for (int d = 0; d < kSockets; ++d) {
    if (!(active & (1u << d)) || !data[d]) continue;
    if (!bbm::BlockMarkMaskTable::MarksErased(m_mark_table.Codes(), m_mark_table.Size(), data[d] + m_page_size,
                                              m_spare_size, m_dev_bus_width)) {
      m_DevBBInfo[block] = static_cast<std::uint8_t>(m_DevBBInfo[block] | (1u << d));
    }
  }
}

bool BBMgr_ImxLayout::BB_GetBadBlockInfo(std::uint8_t* info) {
  if (!info || m_TableIndex == -1 || !m_DevBBInfo) return false;
  const std::uint16_t active = bbm::ActiveDuts();
  for (int d = 0; d < kSockets; ++d) {
    if (!(active & (1u << d)) || m_TableBlock[d] != 0) continue;
    char line[64];
    std::snprintf(line, sizeof line, "Fresh and Reprogram devices are mixed %x", static_cast<unsigned>(m_TableIndex));
    Fail(d, line, kMixedAddress, 1);
  }
  std::memcpy(info, m_DevBBInfo, m_dev_blocks);
  return true;
}
