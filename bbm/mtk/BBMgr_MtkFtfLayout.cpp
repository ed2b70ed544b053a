#include "bbm/mtk/BBMgr_MtkFtfLayout.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "bbm/common/Partitions.h"
#include "bbm/mtk/MtkRegionSpread.h"
#include "bbm/mtk/MtkSpare.h"
#include "ecc/MtkHamming512.h"
#include "frame/LM_Phapi.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

namespace {

using bbm::mtk::kNoValue;
using bbm::mtk::SpareLayout;

// Byte offsets in the rewritten pages.
constexpr std::uint32_t kBootCopies = 8;
constexpr std::uint32_t kBootFirstCopy = 50;
constexpr std::uint32_t kBootCopyBytes = 14;
constexpr std::uint32_t kBootEntries = 6;
constexpr std::uint32_t kStartEntries = 10;
constexpr std::uint32_t kStartCount = 88;
constexpr std::uint32_t kPatternValue1 = 64;
constexpr std::uint32_t kPatternValue2 = 320;
constexpr std::uint32_t kPatternBias = 12;

// The spare layouts of the file-transfer format, by page kind, for a main
// area of 2048 bus words and for any other.
constexpr SpareLayout kOrdinary2048{4, 44, 4, kNoValue, true};
constexpr SpareLayout kPattern2048{2, 8, 16, 4, false};
constexpr SpareLayout kOrdinaryOther{1, 8, 4, kNoValue, true};
constexpr SpareLayout kPatternOther{1, 0, 4, 12, false};

const SpareLayout& LayoutFor(std::uint32_t main_words, bool pattern) {
  if (main_words == 2048) return pattern ? kPattern2048 : kOrdinary2048;
  return pattern ? kPatternOther : kOrdinaryOther;
}

}  // namespace

BBMgr_MtkFtfLayout::BBMgr_MtkFtfLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy)
    : BBMgr_Qualcomm(BB_SCHEME_CTOR_ARGS),
      m_PartStart{},
      m_PartSize{},
      m_PartCodeFlag{},
      m_PartMFlag{},
      m_Codepart_num(0),
      m_FS_Start(dev_blocks),
      m_region_num(0),
      m_logical_blk_num(0),
      m_FS_Valid(0),
      m_BlkMap{},
      m_PageBuf{},
      m_BadBlksInRegion{},
      m_policy(policy),
      m_RegionTable(nullptr),
      m_RegionTableSize(0),
      m_CountersSize(0),
      m_fail() {
  for (auto& s : m_PartStart) s = kNoPartition;
}

BBMgr_MtkFtfLayout::~BBMgr_MtkFtfLayout() { FreeBuffers(); }

void BBMgr_MtkFtfLayout::FreeBuffers() {
  bbm::mpf::FreeMaps(m_flashapi_p, m_BlkMap);
  auto release = [this](auto*& p) {
    if (p && m_flashapi_p) m_flashapi_p->MemFree(p);
    p = nullptr;
  };
  for (int d = 0; d < kSockets; ++d) {
    release(m_PageBuf[d]);
    release(m_BadBlksInRegion[d]);
  }
  release(m_RegionTable);
  m_RegionTableSize = 0;
  m_CountersSize = 0;
}

std::array<std::uint8_t, 4> BBMgr_MtkFtfLayout::GetECCVal(std::span<const std::uint8_t, 512> sector) {
  return ecc::BBMgr_MTK::GetECCVal(sector);
}

bool BBMgr_MtkFtfLayout::TakingPart(int d) const { return m_flashapi_p->DutStateGet(d) != 0; }

// ---------------------------------------------------------------- settings

void BBMgr_MtkFtfLayout::ReadPartitionKey(int n, const char* what, std::uint32_t* into) {
  char key[64];
  std::snprintf(key, sizeof key, "MTK Partition %d %s", n + 1, what);
  SFValueGetPrivate(key, into, __LINE__, m_policy.file);
}

void BBMgr_MtkFtfLayout::ReadPartition(int n) {
  ReadPartitionKey(n, "Start", &m_PartStart[n]);
  ReadPartitionKey(n, "Size", &m_PartSize[n]);
  ReadPartitionKey(n, "CodeFlag", &m_PartCodeFlag[n]);
  ReadPartitionKey(n, "MFlag", &m_PartMFlag[n]);
}

void BBMgr_MtkFtfLayout::Initialize() {
  BBMgr_Qualcomm::Initialize();
  // Every page this layout rewrites holds its fields and its spare.
  if (!SparesFit()) bbm::mpf::RaiseRuntime(m_flashapi_p, "Not supported NAND GEOMETRY ", __LINE__, m_policy.file);
  for (int n = 0; n < kPartitions; ++n) {
    ReadPartition(n);
    if (m_PartStart[n] != kNoPartition && m_PartStart[n] > m_dev_blocks) {
      bbm::mpf::RaiseRuntime(m_flashapi_p, "Partition Address exceeds device size.", __LINE__,
                             m_policy.file);
    }
  }
  ReadFurtherSettings();
  DeriveMembers();
  CheckLayout();
  AllocateBuffers();
  ChangeSelection();
}

void BBMgr_MtkFtfLayout::DeriveMembers() {
  // Without a used file-system partition the whole device is code area.
  m_Codepart_num = 0;
  m_FS_Start = m_dev_blocks;
  m_region_num = 0;
  m_logical_blk_num = 0;
  m_FS_Valid = 0;
  for (int n = 0; n < kPartitions; ++n) {
    if (m_PartCodeFlag[n] != 0) continue;
    if (m_PartStart[n] != kNoPartition) {
      m_FS_Start = m_PartStart[n];
      m_FS_Valid = 1;
      m_region_num = m_PartSize[n] >> 8;
      m_Codepart_num = static_cast<std::uint32_t>(n);
      m_logical_blk_num = FsBlocksOf(n);
    }
    break;
  }
  if (m_policy.traces) {
    dbgprintf("m_region_num = %d, m_logical_blk_num = %d, m_Codepart_num = %d\n",
              static_cast<int>(m_region_num), static_cast<int>(m_logical_blk_num),
              static_cast<int>(m_Codepart_num));
  }
}

void BBMgr_MtkFtfLayout::CheckLayout() {
  char key[64];
  auto refuse = [&](std::uint32_t n, const char* what) {
    std::snprintf(key, sizeof key, "MTK Partition %u %s", static_cast<unsigned>(n + 1), what);
    bbm::mpf::RaiseOverRange(m_flashapi_p, key, __LINE__, m_policy.file);
  };
  // The code partitions in order, each inside the code area.
  std::uint64_t end = 0;
  for (std::uint32_t j = 0; j < m_Codepart_num; ++j) {
    const std::uint64_t start = m_PartStart[j];
    if (m_PartStart[j] == kNoPartition || start < end) refuse(j, "Start");
    end = start + m_PartSize[j];
    if (m_PartSize[j] == 0 || end > m_FS_Start) refuse(j, "Size");
  }
  if (!m_FS_Valid) return;
  const std::uint32_t fs = m_Codepart_num;
  const std::uint64_t fs_start = m_FS_Start;
  const std::uint64_t r = m_region_num;
  const std::uint64_t l = m_logical_blk_num;
  if (fs_start + m_PartSize[fs] > m_dev_blocks) refuse(fs, "Size");
  // The regions must hold the file-system blocks with their allowance, and
  // the pattern blocks and the region table must lie where they are
  // programmed and read.
  if (l > kRegionCapacity * r) refuse(fs, FsBlocksKey());
  if (fs_start + l + r > NumBlocksProgGet() || fs_start + l + r >= m_dev_blocks) {
    refuse(fs, FsBlocksKey());
  }
}

void BBMgr_MtkFtfLayout::AllocateBuffers() {
  bbm::mpf::AllocMaps(m_flashapi_p, m_BlkMap, m_dev_blocks, __LINE__, m_policy.file);
  for (auto& buf : m_PageBuf) {
    if (buf) continue;
    buf = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
    if (!buf) {
      bbm::mpf::RaiseRuntime(m_flashapi_p, "No enough memory for the page buffers", __LINE__, m_policy.file);
    }
    std::memset(buf, 0xFF, m_page_sz_bytes);
  }
  if (!m_FS_Valid) return;
  // Sized for this job's regions and table; a later job with more keeps
  // nothing too small.
  if (m_CountersSize < m_region_num) {
    for (auto& c : m_BadBlksInRegion) {
      if (c) m_flashapi_p->MemFree(c);
      c = nullptr;
    }
    m_CountersSize = 0;
  }
  for (auto& c : m_BadBlksInRegion) {
    if (c) continue;
    const std::uint32_t entries = m_region_num > 0 ? m_region_num : 1;
    c = static_cast<std::uint32_t*>(m_flashapi_p->MemAlloc(entries * 4u));
    if (!c) {
      bbm::mpf::RaiseRuntime(m_flashapi_p, "No enough memory for the region counters", __LINE__,
                             m_policy.file);
    }
    std::memset(c, 0, entries * 4u);
    m_CountersSize = entries;
  }
  if (m_RegionTableSize < m_logical_blk_num) {
    if (m_RegionTable) m_flashapi_p->MemFree(m_RegionTable);
    m_RegionTable = nullptr;
    m_RegionTableSize = 0;
    m_RegionTable = static_cast<std::uint32_t*>(m_flashapi_p->MemAlloc(m_logical_blk_num * 4u));
    if (!m_RegionTable) {
      bbm::mpf::RaiseRuntime(m_flashapi_p, "No enough memory for the region table", __LINE__, m_policy.file);
    }
    m_RegionTableSize = m_logical_blk_num;
  }
}

void BBMgr_MtkFtfLayout::ChangeSelection() {
  FlashProgAPI* host = m_flashapi_p;
  // The table pages are written into the code partitions' first blocks
  // whether the image covers them or not.
  for (std::uint32_t j = 0; j < m_Codepart_num; ++j) host->SectorSelectSet(1, m_PartStart[j], 1);
  if (m_FS_Valid) {
    const std::uint32_t patterns = m_FS_Start + m_logical_blk_num;
    const std::uint32_t table = patterns + m_region_num;
    for (std::uint32_t b = patterns; b < table; ++b) host->SectorSelectSet(1, b, 1);
    if (m_Codepart_num > 0) {
      const std::uint32_t last = m_Codepart_num - 1;
      const std::uint32_t end = m_PartStart[last] + m_PartSize[last];
      if (m_policy.traces) {
        dbgprintf("nBlk = %d, m_FS_Start = %d\n", static_cast<int>(end), static_cast<int>(m_FS_Start));
      }
      for (std::uint32_t b = end; b < m_FS_Start; ++b) host->SectorSelectSet(1, b, 0);
    }
    if (m_policy.traces) {
      dbgprintf("nBlk = %d, m_dev_blocks = %d\n", static_cast<int>(table), static_cast<int>(m_dev_blocks));
    }
    for (std::uint32_t b = table; b < m_dev_blocks; ++b) host->SectorSelectSet(1, b, 0);
  }
  host->SectorSelectUpdate();
}

// ---------------------------------------------------------------- scan and maps

std::uint32_t BBMgr_MtkFtfLayout::NumBlocksProgGet() { return m_dev_blocks - m_blk_bad_max; }

bool BBMgr_MtkFtfLayout::BadBlocksReadNotify() {
  m_fail.Clear();
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  if (m_FS_Valid) {
    const std::uint64_t area_end = static_cast<std::uint64_t>(m_FS_Start) + kRegionBlocks * m_region_num;
    // No wrap: the settings check keeps L within the regions' capacity.
    const std::uint32_t allowed = kRegionCapacity * m_region_num - m_logical_blk_num;
    // Every socket is tested until the host answers stop.
    for (int d = 0; d < kSockets && !m_fail.StopAnswered(); ++d) {
      if (TakingPart(d)) {
        bbm::mtk::CheckAreaBadBlocks(m_fail, m_flashapi_p, d, SocketNumChange(d + 1),
                                     ListedIn(d, m_FS_Start, area_end), allowed);
      }
    }
  }
  if (m_fail.StopAnswered()) return true;
  MapBlocks();
  return m_fail.StopAnswered();
}

std::uint32_t BBMgr_MtkFtfLayout::Phys(int d, std::uint64_t logical) const {
  if (!m_BlkMap[d] || logical >= m_dev_blocks) return kUnmapped;
  return m_BlkMap[d][logical];
}

void BBMgr_MtkFtfLayout::FailMapping(int d, const char* line) {
  m_fail.Fail(m_flashapi_p, d, line);
  for (std::uint32_t b = 0; b < m_dev_blocks; ++b) m_BlkMap[d][b] = kUnmapped;
}

void BBMgr_MtkFtfLayout::MapBySkip(int d, std::uint32_t first, std::uint32_t end) {
  for (std::uint32_t i = first; i < end && i < m_dev_blocks; ++i) {
    const std::uint64_t p = SkipWalk(d, i, 0);
    m_BlkMap[d][i] = p < m_dev_blocks ? static_cast<std::uint32_t>(p) : kUnmapped;
  }
}

void BBMgr_MtkFtfLayout::FailCodeArea(int d) {
  char text[100];
  std::snprintf(text, sizeof text, "Code area runs into FS area on DUT%d \n", static_cast<int>(SocketNumChange(d + 1)));
  FailMapping(d, text);
}

bool BBMgr_MtkFtfLayout::CodeAreaFits(int d, std::uint32_t first, std::uint32_t last) {
  if (!m_FS_Valid) return true;
  for (std::uint32_t j = first; j < last; ++j) {
    // Unmapped: the skip ran past the device.
    const std::uint32_t p = Phys(d, static_cast<std::uint64_t>(m_PartStart[j]) + m_PartSize[j] - 1);
    if (p != kUnmapped && p < m_FS_Start) continue;
    FailCodeArea(d);
    return false;
  }
  return true;
}

bool BBMgr_MtkFtfLayout::MapCodeArea(int d) {
  MapBySkip(d, 0, m_FS_Start);
  return CodeAreaFits(d, 0, m_Codepart_num);
}

void BBMgr_MtkFtfLayout::ReadRegionTable() {
  if (!m_FS_Valid || m_logical_blk_num == 0) return;
  const std::uint64_t block_bytes = static_cast<std::uint64_t>(m_blk_pages) * m_page_sz_bytes;
  const std::uint64_t at =
      (static_cast<std::uint64_t>(m_FS_Start) + m_logical_blk_num + m_region_num) * block_bytes;
  const std::uint32_t bytes = m_logical_blk_num * 4u;
  std::uint8_t* raw = reinterpret_cast<std::uint8_t*>(m_RegionTable);
  std::uint32_t got = 0;
  if (at + bytes <= 0xFFFFFFFFu) got = m_flashapi_p->ImageBufGet(static_cast<std::uint32_t>(at), &raw, bytes);
  if (got < bytes) Raise(EXC_CONFIG, __LINE__, m_policy.file, "Image Error: region table past the image end");
  for (std::uint32_t k = 0; k < m_logical_blk_num; ++k) m_RegionTable[k] = bo::LoadLE32(raw + 4 * k);
}

bool BBMgr_MtkFtfLayout::MapFsArea(int d) {
  std::uint32_t* map = m_BlkMap[d];
  std::uint32_t* counts = m_BadBlksInRegion[d];
  const std::uint32_t listed = ListedCount(d);
  const bbm::mtk::RegionSocket socket{
      [&](std::uint32_t first, std::uint32_t last) {
        return bbm::mpf::CountListed(m_bad_blk_table[d], listed, first, last);
      },
      [&](std::uint32_t first, std::uint32_t k) { return SkipWalk(d, first + k, first); }};
  const bbm::mtk::RegionFault fault =
      bbm::mtk::SpreadRegions({m_FS_Start, m_region_num, m_logical_blk_num}, socket,
                              [&](std::uint32_t k) { return m_RegionTable[k]; }, counts, map + m_FS_Start + m_logical_blk_num,
                              map + m_FS_Start);
  if (m_policy.traces) {
    for (std::uint32_t r = 0; r < m_region_num; ++r) {
      dbgprintf("m_BadBlksInRegion[%d][%d] = %d\n", d, static_cast<int>(r), static_cast<int>(counts[r]));
    }
    const std::uint32_t patterns = fault.kind == bbm::mtk::RegionFault::Kind::kNoGoodBlock ? fault.region : m_region_num;
    for (std::uint32_t r = 0; r < patterns; ++r) {
      dbgprintf("Make Pattern blk %d ==> %d\n", static_cast<int>(m_FS_Start + kRegionBlocks * r),
                static_cast<int>(map[m_FS_Start + m_logical_blk_num + r]));
    }
  }
  if (fault.kind == bbm::mtk::RegionFault::Kind::kNone) return true;
  char text[100];
  bbm::mtk::FaultText(fault, SocketNumChange(d + 1), "region table", text, sizeof text);
  if (fault.kind == bbm::mtk::RegionFault::Kind::kGoesBack) Raise(EXC_CONFIG, __LINE__, m_policy.file, text);
  FailMapping(d, text);
  return false;
}

void BBMgr_MtkFtfLayout::MapBlocks() {
  ReadRegionTable();
  for (int d = 0; d < kSockets && !m_fail.StopAnswered(); ++d) {
    std::uint32_t* map = m_BlkMap[d];
    if (!map) continue;  // not initialized
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = kUnmapped;
    // A socket out of the job gets no block.
    if (!TakingPart(d)) continue;
    if (!MapCodeArea(d)) continue;
    if (m_FS_Valid && !MapFsArea(d)) continue;
    EachBlockOnce(d);
  }
}

bool BBMgr_MtkFtfLayout::EachBlockOnce(int d) {
  // Every block the job programs, in its own physical block: a code-area
  // block in front of the file-system area, no physical block twice.
  // Blocks past NumBlocksProgGet are never programmed.
  const std::uint32_t* map = m_BlkMap[d];
  const std::uint32_t blocks = NumBlocksProgGet() < m_dev_blocks ? NumBlocksProgGet() : m_dev_blocks;
  std::vector<std::uint32_t> owner(m_dev_blocks, kUnmapped);
  for (std::uint32_t b = 0; b < blocks; ++b) {
    const std::uint32_t p = map[b];
    if (p >= m_dev_blocks || !m_flashapi_p->SectorSelectGet(1, b)) continue;
    if (b < m_FS_Start && p >= m_FS_Start) {
      FailCodeArea(d);
      return false;
    }
    if (owner[p] != kUnmapped) {
      char text[100];
      std::snprintf(text, sizeof text, "Blocks %d and %d both map to block %d on DUT%d \n", static_cast<int>(owner[p]),
                    static_cast<int>(b), static_cast<int>(p), static_cast<int>(SocketNumChange(d + 1)));
      FailMapping(d, text);
      return false;
    }
    owner[p] = b;
  }
  return true;
}

void BBMgr_MtkFtfLayout::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  for (int d = 0; d < kSockets; ++d) {
    const std::uint32_t p = Phys(d, logical);
    if (p != kUnmapped) {
      out[d] = p;
      continue;
    }
    out[d] = m_dev_blocks - 1;
    dbgprintf("unused %d blk in %d has called\n", static_cast<int>(logical), d);
  }
}

// ---------------------------------------------------------------- pages

const char* BBMgr_MtkFtfLayout::MarkText(int j) const { return MarkFlag(j) == 1 ? "ENFB" : nullptr; }

BBMgr_MtkFtfLayout::Rewrite BBMgr_MtkFtfLayout::CodeTableSearch(std::uint32_t block, std::uint32_t page) const {
  const std::uint64_t per_page = m_page_size / 4;
  for (std::uint32_t j = 0; j < m_Codepart_num; ++j) {
    if (m_PartStart[j] != block || MarkFlag(static_cast<int>(j)) != 1 || m_PartCodeFlag[j] != 1) continue;
    // A page whose first entry is the table's end still gets a new spare.
    if (page * per_page <= m_PartSize[j]) return {PageKind::kCodeTable, j, page};
    return {PageKind::kImage, 0, page};
  }
  return {PageKind::kImage, 0, page};
}

BBMgr_MtkFtfLayout::Rewrite BBMgr_MtkFtfLayout::ClassifyCodePage(std::uint32_t block, std::uint32_t page) const {
  if (block == m_PartStart[1] && page == m_blk_pages - 1) return {PageKind::kStartTable, 0, page};
  return CodeTableSearch(block, page);
}

BBMgr_MtkFtfLayout::Rewrite BBMgr_MtkFtfLayout::Classify(std::uint32_t block, std::uint32_t page) const {
  if (block == 0 && page == 0) return {PageKind::kBootTable, 0, page};
  if (block < m_FS_Start) return ClassifyCodePage(block, page);
  const std::uint64_t patterns = static_cast<std::uint64_t>(m_FS_Start) + m_logical_blk_num;
  if (m_FS_Valid && page == 0 && block >= patterns && block < patterns + m_region_num) {
    return {PageKind::kPattern, static_cast<std::uint32_t>(block - patterns), page};
  }
  return {PageKind::kImage, 0, page};
}

void BBMgr_MtkFtfLayout::WriteStartEntries(int d, std::uint8_t* page, std::uint32_t q_first) {
  for (std::uint32_t i = 0; i < kStartEntries; ++i) {
    const std::uint32_t q = q_first + i;
    std::uint8_t* entry = page + 8 + 8 * i;
    bo::StoreLE32(entry, q < m_Codepart_num ? Phys(d, m_PartStart[q]) : 0);
    if (const char* mark = MarkText(static_cast<int>(q))) std::memcpy(entry + 4, mark, 4);
  }
}

void BBMgr_MtkFtfLayout::WriteStartTable(int d, std::uint8_t* page) {
  WriteStartEntries(d, page, 1);
  bo::StoreLE16(page + kStartCount, static_cast<std::uint16_t>(m_Codepart_num - 1));
}

bool BBMgr_MtkFtfLayout::WriteHeaderPage(int d, std::uint32_t index, std::uint8_t* page) {
  (void)d, (void)index, (void)page;
  return true;
}

bool BBMgr_MtkFtfLayout::SparesFit() const {
  return bbm::mtk::Fits(LayoutFor(m_page_size, false), m_mainarea_sz_bytes, m_spare_sz_bytes) &&
         bbm::mtk::Fits(LayoutFor(m_page_size, true), m_mainarea_sz_bytes, m_spare_sz_bytes);
}

void BBMgr_MtkFtfLayout::WriteNewSpare(std::uint8_t* page, bool pattern, std::uint32_t value) {
  SetSpareAreaValues(page, page + m_mainarea_sz_bytes, pattern, value);
}

void BBMgr_MtkFtfLayout::SetSpareAreaValues(std::uint8_t* page, std::uint8_t* spare, bool pattern,
                                            std::uint32_t value) {
  if (!bbm::mtk::WriteSpare(LayoutFor(m_page_size, pattern), page, m_mainarea_sz_bytes, spare, m_spare_sz_bytes,
                            value)) {
    Raise(EXC_BAD_ARGUMENT, __LINE__, m_policy.file, nullptr);
  }
}

void BBMgr_MtkFtfLayout::BuildPage(const Rewrite& rw, int d, std::uint8_t* page) {
  bool pattern = false;
  std::uint32_t value = 0;
  bool new_spare = true;
  switch (rw.kind) {
    case PageKind::kImage:
      return;
    case PageKind::kBootTable:
      for (std::uint32_t c = 0; c < kBootCopies; ++c) {
        std::uint8_t* copy = page + kBootFirstCopy + kBootCopyBytes * c;
        for (std::uint32_t q = 1; q <= kBootEntries; ++q) {
          const std::uint32_t v = m_PartSize[0] > q ? Phys(d, q) : 0;
          bo::StoreLE16(copy + 2 * (q - 1), static_cast<std::uint16_t>(v));
        }
      }
      break;
    case PageKind::kStartTable:
      WriteStartTable(d, page);
      break;
    case PageKind::kCodeTable: {
      // Page p holds the entries from p * per_page on; entry e is the block
      // of logical Start + 1 + e.
      const std::uint32_t j = rw.index;
      const std::uint64_t per_page = m_page_size / 4;
      const std::uint64_t first = rw.page * per_page;
      const std::uint64_t end = first + per_page < m_PartSize[j] ? first + per_page : m_PartSize[j];
      for (std::uint64_t e = first; e < end; ++e) {
        bo::StoreLE32(page + 4 * (e - first), Phys(d, m_PartStart[j] + 1 + e));
      }
      break;
    }
    case PageKind::kPattern: {
      const std::uint32_t r = rw.index;
      value = m_BadBlksInRegion[d][r] + kPatternBias;
      bo::StoreLE32(page + kPatternValue1, value);
      bo::StoreLE32(page + kPatternValue2, value);
      pattern = true;
      if (m_policy.traces) {
        dbgprintf("m_BadBlksInRegion[%d][%d] = %d (%d)\n", d, static_cast<int>(r),
                  static_cast<int>(m_BadBlksInRegion[d][r]),
                  static_cast<int>(m_FS_Start + m_logical_blk_num + r));
      }
      break;
    }
    case PageKind::kHeader:
      new_spare = WriteHeaderPage(d, rw.index, page);
      break;
  }
  if (new_spare) WriteNewSpare(page, pattern, value);
}

void BBMgr_MtkFtfLayout::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                     std::uint8_t* data[4], ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  unsigned sockets = 0;
  for (int d = 0; d < kSockets; ++d) {
    if (Phys(d, block) != kUnmapped) sockets |= 1u << d;
  }
  const Rewrite rw = Classify(block, page);
  if (rw.kind != PageKind::kImage) {
    for (int d = 0; d < kSockets; ++d) {
      if (!(sockets & (1u << d))) continue;
      std::uint8_t* buf = m_PageBuf[d];
      std::memcpy(buf, data[d], m_page_sz_bytes);
      BuildPage(rw, d, buf);
      data[d] = buf;
    }
    mode = DATA_MODE_PER_DUT;
  }
  bbm::mpf::KeepPageData(sockets, mode, data);
}
