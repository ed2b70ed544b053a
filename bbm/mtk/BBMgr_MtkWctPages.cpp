// The WCT layout's pages: which pages are rebuilt per socket, each page's
// fields and the two spare layouts. Offsets are main-area bytes unless said;
// values are little-endian.
#include <cstring>
#include <optional>

#include "bbm/common/Partitions.h"
#include "bbm/mtk/BBMgr_MtkWctLayout.h"
#include "bbm/mtk/MtkFotaPages.h"
#include "bbm/mtk/MtkSpare.h"
#include "bbm/mtk/MtkWctAttributes.h"
#include "include/ByteOrder.h"

namespace {

namespace wct = bbm::mtk::wct;
using bbm::mtk::kNoValue;
using bbm::mtk::SpareLayout;
using bbm::mtk::SpareLayoutV2;

// Boot page: eight records of 64 bytes, each with six 16-bit block entries
// and the extended header's XOR.
constexpr std::uint32_t kBootRecords = 8;
constexpr std::uint32_t kBootRecordBytes = 64;
constexpr std::uint32_t kBootEntries = 0x32;
constexpr std::uint32_t kBootEntryCount = 6;
constexpr std::uint32_t kBootXor = 0x18;
// List page: ten 16-byte slots (bytes 8 to 11 a block value, 12 to 15 the
// tag), the count at 160.
constexpr std::uint32_t kListSlots = 10;
constexpr std::uint32_t kListSlotBytes = 16;
constexpr std::uint32_t kListCount = 160;
// Extended header: ten entries at 0x20, the last block's value at 0x48.
constexpr std::uint32_t kExEntries = 0x20;
constexpr std::uint32_t kExEntryCount = 10;
constexpr std::uint32_t kExLast = 0x48;
// Pattern page: the region's bad blocks plus 12, twice.
constexpr std::uint32_t kPatternValue1 = 0x40;
constexpr std::uint32_t kPatternValue2 = 0x140;
constexpr std::uint32_t kPatternBias = 12;

// A main area of 2048 bytes is four sectors; any other is coded as one.
SpareLayout LayoutV1(bool four_sectors, bool fs_page, bool with_value) {
  if (!fs_page) return four_sectors ? SpareLayout{4, 44, 4, kNoValue, true} : SpareLayout{1, 8, 4, kNoValue, true};
  if (four_sectors) return {4, 8, 16, with_value ? 4 : kNoValue, false};
  return {1, 0, 4, with_value ? 12 : kNoValue, false};
}

}  // namespace

// ---------------------------------------------------------------- which page

BBMgr_MtkWctLayout::Rewrite BBMgr_MtkWctLayout::CodeTable(std::uint32_t block, std::uint32_t page) const {
  const std::uint32_t from = FeatureSet() == 3 ? 2 : FeatureSet() == 2 ? 3 : 4;
  for (std::uint32_t p = from; p < m_num_code_partitions; ++p) {
    if (m_dwPartitionStartBlock[p] != block) continue;
    if (!CarriesMapTable(p)) break;
    std::uint32_t t = page;
    if (FeatureSet() == 1 && wct::Has(Attribute(p), wct::kTableAtPage1)) {
      if (page == 0) break;
      t = page - 1;
    }
    // A page whose first entry is the table's end still gets a fresh spare.
    const std::uint64_t per_page = m_mainarea_sz_bytes / 4;
    if (per_page * t <= m_dwPartitionSize[p]) return {PageKind::kCodeTable, p, t};
    break;
  }
  return {PageKind::kImage, 0, 0};
}

BBMgr_MtkWctLayout::Rewrite BBMgr_MtkWctLayout::ExHeaderRewrite(std::uint32_t page) const {
  const std::uint32_t first = ExHeaderPage();
  if (page == first) return {PageKind::kExHeader, 0, page};
  // A header that ends at a page's end leaves the next page alone.
  if (ExHeaderFirstBytes() < kExHeaderBytes && page == first + 1) return {PageKind::kExHeader, 1, page};
  return {PageKind::kImage, 0, 0};
}

BBMgr_MtkWctLayout::Rewrite BBMgr_MtkWctLayout::Classify(std::uint32_t block, std::uint32_t page) const {
  static constexpr PageKind kFota[] = {PageKind::kListHeader, PageKind::kSpace, PageKind::kList};
  if (block == m_header_blocks && page == 0) return {PageKind::kBoot, 0, 0};
  if (block < m_FS_Start_L) {
    switch (FeatureSet()) {
      case 3:
        if (block == m_dwPartitionStartBlock[1] && page == m_blk_pages - 1) return {PageKind::kList, 0, 0};
        return CodeTable(block, page);
      case 2:
        if (block == m_dwPartitionStartBlock[1] && page < 3) return {kFota[page], 0, 0};
        return CodeTable(block, page);
      default:
        if (block == m_ex_header0 || block == m_ex_header1) return ExHeaderRewrite(page);
        if (block == m_dwPartitionStartBlock[2] && page < 3) return {kFota[page], 0, 0};
        return CodeTable(block, page);
    }
  }
  if (Fmd5()) {
    for (std::uint32_t n = 0; n < m_pair_count; ++n) {
      const RemapPair& pair = m_logical_remap_blk[n];
      if (pair.log_blk_num != block) continue;
      if (std::uint64_t{page} * m_mainarea_sz_bytes < pair.mapping_table_size) return {PageKind::kFsTable, n, page};
      break;
    }
    return {PageKind::kImage, 0, 0};
  }
  const std::uint64_t patterns = std::uint64_t{m_FS_Start_L} + m_logical_blk_num;
  if (m_fs_present && page == 0 && block >= patterns && block < patterns + m_region_num) {
    return {PageKind::kPattern, static_cast<std::uint32_t>(block - patterns), 0};
  }
  return {PageKind::kImage, 0, 0};
}

// ---------------------------------------------------------------- the pages

void BBMgr_MtkWctLayout::MakeBootPage(std::uint8_t* buffer, int d) {
  std::uint32_t x = 0;
  const std::uint8_t* header = FeatureSet() == 1 ? BootExHeader(d) : nullptr;
  for (std::uint32_t w = 0; header && w < kExHeaderBytes / 4; ++w) x ^= bo::LoadLE32(header + 4 * w);
  for (std::uint32_t r = 0; r < kBootRecords; ++r) {
    std::uint8_t* record = buffer + kBootRecordBytes * r;
    for (std::uint32_t i = 1; i <= kBootEntryCount; ++i) {
      const std::uint64_t b = std::uint64_t{m_header_blocks} + i;
      const std::uint32_t v = b < m_dwPartitionStartBlock[1] ? Physical(d, b) : 0;
      bo::StoreLE16(record + kBootEntries + 2 * (i - 1), static_cast<std::uint16_t>(v));
    }
    if (header) bo::StoreLE32(record + kBootXor, bo::LoadLE32(record + kBootXor) ^ x);
  }
}

void BBMgr_MtkWctLayout::MakeListHeaderPage(std::uint8_t* buffer, int d) {
  (void)d;
  bbm::mtk::WriteFotaSignature(buffer);
}

void BBMgr_MtkWctLayout::MakeListPage(std::uint8_t* buffer, int d) {
  const ListLayout l = ListPage();
  const bool fs1 = FeatureSet() == 1;
  for (std::uint32_t j = 0; j < kListSlots; ++j) {
    const std::uint32_t i = l.first + j;
    if (static_cast<std::int64_t>(i) == l.kept) continue;
    std::uint8_t* slot = buffer + kListSlotBytes * j;
    const std::uint32_t value = i < l.limit ? BlockValue(d, m_dwPartitionStartBlock[i]) : 0;
    bo::StoreLE32(slot + 8, fs1 && j == 0 ? 0 : value);
    if (wct::Has(Attribute(i), wct::kMapTable)) {
      std::memcpy(slot + 12, "ENFB", 4);
    } else if (wct::Has(Attribute(i), wct::kReserved)) {
      std::memcpy(slot + 12, "RESB", 4);
    }
  }
  // Feature set 1: a listed partition may also name its block in the first
  // slot.
  for (std::uint32_t j = 0; fs1 && j < kListSlots; ++j) {
    const std::uint32_t i = l.first + j;
    if (static_cast<std::int64_t>(i) == l.kept || i >= l.limit || !wct::Has(Attribute(i), wct::kFirstSlot)) continue;
    bo::StoreLE32(buffer + 8, BlockValue(d, m_dwPartitionStartBlock[i]));
  }
  bo::StoreLE32(buffer + kListCount, static_cast<std::uint32_t>(l.count));
  WriteSpare(buffer, false, 0);
}

void BBMgr_MtkWctLayout::MakeSpacePage(std::uint8_t* buffer, int d) {
  const SpaceLayout s = SpacePage();
  auto first_of = [&](std::uint32_t i) { return BlockValue(d, m_dwPartitionStartBlock[i]); };
  auto last_of = [&](std::uint32_t i) {
    return BlockValue(d, std::uint64_t{m_dwPartitionStartBlock[i]} + m_dwPartitionSize[i] - 1);
  };
  std::array<std::optional<bbm::mtk::SpaceRecord>, bbm::mtk::kSpaceRecords> records;
  for (std::uint32_t r = 0; r < bbm::mtk::kSpaceRecords; ++r) {
    // The last record under feature set 1 names index 16: never a partition.
    const std::uint32_t i = s.first + r;
    if (i >= s.limit || static_cast<std::int64_t>(i) == s.zeroed) continue;
    records[r] = bbm::mtk::RecordOf(first_of(i), last_of(i), m_dwPartitionMaxblocks[i]);
  }
  std::array<std::uint8_t, bbm::mtk::kSpaceSlotBytes> slot;
  slot.fill(0xFF);
  const std::int32_t halves[] = {s.slot_a, s.slot_b};
  for (std::uint32_t h = 0; h < 2; ++h) {
    if (halves[h] < 0) continue;
    const std::uint32_t i = static_cast<std::uint32_t>(halves[h]);
    bo::StoreLE32(slot.data() + 8 * h, first_of(i));
    bo::StoreLE32(slot.data() + 8 * h + 4, last_of(i));
  }
  bbm::mtk::WriteSpacePage(buffer, static_cast<std::uint32_t>(s.count), records, slot);
  WriteSpare(buffer, false, 0);
}

void BBMgr_MtkWctLayout::MakeCodeTablePage(std::uint8_t* buffer, int d, std::uint32_t p, std::uint32_t t) {
  // Table page t holds entries c t on; entry i is the value of logical
  // block Start + 1 + i.
  const std::uint64_t per_page = m_mainarea_sz_bytes / 4;
  const std::uint64_t first = per_page * t;
  const std::uint64_t end = first + per_page < m_dwPartitionSize[p] ? first + per_page : m_dwPartitionSize[p];
  for (std::uint64_t i = first; i < end; ++i) {
    bo::StoreLE32(buffer + 4 * (i - first), BlockValue(d, m_dwPartitionStartBlock[p] + 1 + i));
  }
}

void BBMgr_MtkWctLayout::WriteExHeaderEntries(std::uint8_t* header, int d) const {
  const std::uint64_t last = std::uint64_t{m_dwPartitionStartBlock[1]} + m_dwPartitionSize[1] - 1;
  const std::uint64_t first = m_ex_header0 == 0 ? 0 : m_dwPartitionStartBlock[1];
  for (std::uint32_t i = 0; i < kExEntryCount; ++i) {
    if (first + i <= last) bo::StoreLE32(header + kExEntries + 4 * i, BlockValue(d, first + i));
  }
  bo::StoreLE32(header + kExLast, BlockValue(d, last));
}

const std::uint8_t* BBMgr_MtkWctLayout::BootExHeader(int d) { return m_ex_header_buf[d]; }

bool BBMgr_MtkWctLayout::BuildExHeaderPage(int d, std::uint32_t page, std::uint8_t* buffer) {
  const std::uint8_t* header = m_ex_header_buf[d];
  const std::uint32_t first = ExHeaderFirstBytes();
  if (page == ExHeaderPage()) {
    std::memcpy(buffer + ExHeaderOffset(), header, first);
  } else if (first < kExHeaderBytes && page == ExHeaderPage() + 1) {
    std::memcpy(buffer, header + first, kExHeaderBytes - first);
  } else {
    return false;
  }
  return true;
}

void BBMgr_MtkWctLayout::MakePatternPage(std::uint8_t* buffer, int d, std::uint32_t r) {
  const std::uint32_t value = m_BadBlksInRegion[d][r] + kPatternBias;
  bo::StoreLE32(buffer + kPatternValue1, value);
  bo::StoreLE32(buffer + kPatternValue2, value);
  WriteSpare(buffer, true, value);
}

void BBMgr_MtkWctLayout::MakeMappingTablePage(std::uint8_t* buffer, int d, std::uint32_t page, std::uint32_t region) {
  const std::uint64_t lo = std::uint64_t{page} * m_mainarea_sz_bytes;
  const std::uint64_t size = m_logical_remap_blk[region].mapping_table_size;
  // The records in order: a later one of a block or a group overwrites an
  // earlier one.
  for (std::uint32_t i = 0; i < m_remap_used[d]; ++i) {
    const RemapRecord& rec = m_remap_records[d][i];
    if (rec.region != region) continue;
    bbm::mtk::PutTableValue(buffer, lo, m_mainarea_sz_bytes, size, 2ull * rec.block, rec.q);
    bbm::mtk::PutTableValue(buffer, lo, m_mainarea_sz_bytes, size, size - bbm::mtk::kFsTrailerBytes + 2ull * rec.group,
                            rec.next);
  }
  WriteSpare(buffer, true, 0);
}

void BBMgr_MtkWctLayout::BuildPage(const Rewrite& rw, int d, std::uint8_t* page) {
  switch (rw.kind) {
    case PageKind::kImage:
      return;
    case PageKind::kBoot:
      MakeBootPage(page, d);
      WriteSpare(page, false, 0);
      return;
    case PageKind::kListHeader:
      // The image's spare stays.
      MakeListHeaderPage(page, d);
      return;
    case PageKind::kSpace:
      MakeSpacePage(page, d);
      return;
    case PageKind::kList:
      MakeListPage(page, d);
      return;
    case PageKind::kCodeTable:
      MakeCodeTablePage(page, d, rw.index, rw.table_page);
      WriteSpare(page, false, 0);
      return;
    case PageKind::kExHeader:
      if (BuildExHeaderPage(d, rw.table_page, page)) WriteSpare(page, false, 0);
      return;
    case PageKind::kPattern:
      MakePatternPage(page, d, rw.index);
      return;
    case PageKind::kFsTable:
      MakeMappingTablePage(page, d, rw.table_page, rw.index);
      return;
  }
}

void BBMgr_MtkWctLayout::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                     std::uint8_t* data[4], ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  // Data only for the sockets that place the block inside the device.
  unsigned sockets = 0;
  for (int d = 0; d < kSockets; ++d) {
    if (Physical(d, block) < m_dev_blocks) sockets |= 1u << d;
  }
  const Rewrite rw = Classify(block, page);
  if (rw.kind != PageKind::kImage) {
    for (int d = 0; d < kSockets; ++d) {
      if (!(sockets & (1u << d))) continue;
      std::uint8_t* buf = m_page_buf[d];
      std::memset(buf, 0xFF, m_page_sz_bytes);
      // A pattern page is built from the page in front of the map table.
      std::memcpy(buf, rw.kind == PageKind::kPattern ? m_pattern_data : data[d], m_page_sz_bytes);
      if (m_dev_word_size == 2) SwapBuff(buf, m_page_sz_bytes);
      BuildPage(rw, d, buf);
      if (m_dev_word_size == 2) SwapBuff(buf, m_page_sz_bytes);
      data[d] = buf;
    }
    mode = DATA_MODE_PER_DUT;
  }
  bbm::mpf::KeepPageData(sockets, mode, data);
}

// ---------------------------------------------------------------- spare

bool BBMgr_MtkWctLayout::SparesFit() const {
  const bool four = m_mainarea_sz_bytes == 2048;
  for (bool fs_page : {false, true}) {
    if (!bbm::mtk::Fits(LayoutV1(four, fs_page, true), m_mainarea_sz_bytes, m_spare_sz_bytes) ||
        !bbm::mtk::Fits(SpareLayoutV2{four ? 4u : 1u, fs_page}, m_mainarea_sz_bytes, m_spare_sz_bytes)) {
      return false;
    }
  }
  return true;
}

void BBMgr_MtkWctLayout::WriteSpare(std::uint8_t* page, bool fs_page, std::uint32_t value) {
  if (m_ecc_version == 2) {
    SetSpareAreaValues_Ver2(page, page + m_mainarea_sz_bytes, fs_page, value);
  } else {
    SetSpareAreaValues(page, page + m_mainarea_sz_bytes, fs_page, value);
  }
}

void BBMgr_MtkWctLayout::SetSpareAreaValues(std::uint8_t* main, std::uint8_t* spare, bool fs_page,
                                            std::uint32_t value) {
  // The 32-bit value is FMD 4's: FMD 5 file-system pages have none.
  const SpareLayout layout = LayoutV1(m_mainarea_sz_bytes == 2048, fs_page, !Fmd5());
  if (!bbm::mtk::WriteSpare(layout, main, m_mainarea_sz_bytes, spare, m_spare_sz_bytes, value)) {
    Raise(EXC_BAD_ARGUMENT, __LINE__, m_policy.file, nullptr);
  }
}

void BBMgr_MtkWctLayout::SetSpareAreaValues_Ver2(std::uint8_t* main, std::uint8_t* spare, bool fs_page,
                                                 std::uint32_t value) {
  (void)value;  // the layout holds no value
  const SpareLayoutV2 layout{m_mainarea_sz_bytes == 2048 ? 4u : 1u, fs_page};
  if (!bbm::mtk::WriteSpare(layout, main, m_mainarea_sz_bytes, spare, m_spare_sz_bytes)) {
    Raise(EXC_BAD_ARGUMENT, __LINE__, m_policy.file, nullptr);
  }
}
