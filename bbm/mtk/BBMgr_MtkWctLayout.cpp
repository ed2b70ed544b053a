// The WCT layout's set-up: the settings and their checks, the image's map
// table, pattern page, region headers and extended header, the buffers and
// the host's block selection.
#include "bbm/mtk/BBMgr_MtkWctLayout.h"

#include <cstdio>
#include <cstring>

#include "bbm/common/Partitions.h"
#include "bbm/mtk/MtkWctAttributes.h"
#include "ecc/ByteGroupSwap.h"
#include "ecc/MtkHamming512.h"
#include "ecc/SmartMediaHamming256.h"
#include "frame/LM_Phapi.h"
#include "include/ByteOrder.h"

namespace wct = bbm::mtk::wct;

BBMgr_MtkWctLayout::BBMgr_MtkWctLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy)
    : BBMgr_Qualcomm(BB_SCHEME_CTOR_ARGS),
      m_dwPartitionStartBlock{},
      m_dwPartitionSize{},
      m_dwPartitionAttribute{},
      m_dwPartitionMaxblocks{},
      m_ecc_version(0),
      m_fmd_version(0),
      m_Feature(0),
      m_num_code_partitions(0),
      m_num_fs_partitions(0),
      m_map_table_offset(0),
      m_dwBlockMap{},
      m_dwMapTableIndex{},
      m_page_buf{},
      m_ex_header_buf{},
      m_pattern_data(nullptr),
      m_FS_Start_L(dev_blocks),
      m_FS_Start_P(0),
      m_FS_Phys_Num(0),
      m_region_num(0),
      m_logical_blk_num(0),
      m_header_blocks(0),
      m_fs_present(0),
      m_ex_header0(0),
      m_ex_header1(0),
      m_ex_addr(0),
      m_BadBlksInRegion{},
      m_remap_records{},
      m_logical_remap_blk(nullptr),
      m_policy(policy),
      m_max_partitions(0),
      m_pair_count(0),
      m_remap_used{},
      m_fail(),
      m_image(host, bus_bits == 16) {
  for (auto& s : m_dwPartitionStartBlock) s = kNoPartition;
}

BBMgr_MtkWctLayout::~BBMgr_MtkWctLayout() { FreeBuffers(); }

void BBMgr_MtkWctLayout::FreeBuffers() {
  auto release = [this](auto*& p) {
    if (p && m_flashapi_p) m_flashapi_p->MemFree(p);
    p = nullptr;
  };
  for (int d = 0; d < kSockets; ++d) {
    release(m_dwBlockMap[d]);
    release(m_dwMapTableIndex[d]);
    release(m_page_buf[d]);
    release(m_ex_header_buf[d]);
    release(m_BadBlksInRegion[d]);
    release(m_remap_records[d]);
    m_remap_used[d] = 0;
  }
  release(m_pattern_data);
  release(m_logical_remap_blk);
  m_pair_count = 0;
}

void* BBMgr_MtkWctLayout::Allocate(std::uint64_t bytes, std::uint8_t fill, const char* what, std::uint16_t line) {
  char text[80];
  std::snprintf(text, sizeof text, "No enough memory for %s", what);
  if (bytes == 0 || bytes > 0xFFFFFFFFu) RaiseRuntime(text, line);
  void* p = m_flashapi_p->MemAlloc(static_cast<std::uint32_t>(bytes));
  if (!p) RaiseRuntime(text, line);
  std::memset(p, fill, static_cast<std::size_t>(bytes));
  return p;
}

void BBMgr_MtkWctLayout::RaiseOverRange(const char* key, std::uint16_t line) const {
  bbm::mpf::RaiseOverRange(m_flashapi_p, key, line, m_policy.file);
}

void BBMgr_MtkWctLayout::RaiseRuntime(const char* text, std::uint16_t line) const {
  bbm::mpf::RaiseRuntime(m_flashapi_p, text, line, m_policy.file);
}

bool BBMgr_MtkWctLayout::TakingPart(int d) const { return m_flashapi_p->DutStateGet(d) != 0; }

std::uint32_t BBMgr_MtkWctLayout::Attribute(std::int64_t p) const {
  return p >= 0 && p < kPartitions ? m_dwPartitionAttribute[p] : 0;
}

bool BBMgr_MtkWctLayout::LastCodeHas(std::uint32_t bit) const {
  return m_num_code_partitions > 0 && wct::Has(Attribute(m_num_code_partitions - 1), bit);
}

// ---------------------------------------------------------------- codecs

std::array<std::uint8_t, 4> BBMgr_MtkWctLayout::GetECCVal(std::span<const std::uint8_t, 512> sector) {
  return ecc::BBMgr_MTK::GetECCVal(sector);
}

std::array<std::uint8_t, 3> BBMgr_MtkWctLayout::make_ecc_256_ECC2(std::span<const std::uint8_t, 256> data) {
  return ecc::BBMgr_MTK_FDM45::make_ecc_256_ECC2(data);
}

std::array<std::uint8_t, 2> BBMgr_MtkWctLayout::make_ecc_8_ECC2(std::span<const std::uint8_t, 8> data) {
  return ecc::BBMgr_MTK_FDM45::make_ecc_8_ECC2(data);
}

std::uint32_t BBMgr_MtkWctLayout::SwapEndian(std::uint32_t value) { return bo::Swap32(value); }

std::uint16_t BBMgr_MtkWctLayout::SwapEndian(std::uint16_t value) { return bo::Swap16(value); }

void BBMgr_MtkWctLayout::SwapBuff(std::uint8_t* buffer, std::uint32_t length) {
  if (!buffer || ecc::BBMgr_ADI_XSR::SwapEndianBuff(std::span<std::uint8_t>(buffer, length), 2) != ecc::Status::ok) {
    Raise(EXC_BAD_ARGUMENT, __LINE__, m_policy.file, nullptr);
  }
}

void BBMgr_MtkWctLayout::SwapEndianBuff(std::uint8_t* buffer, std::uint32_t length) {
  if (!buffer || ecc::BBMgr_ADI_XSR::SwapEndianBuff(std::span<std::uint8_t>(buffer, length), 4) != ecc::Status::ok) {
    Raise(EXC_BAD_ARGUMENT, __LINE__, m_policy.file, nullptr);
  }
}

// ---------------------------------------------------------------- settings

void BBMgr_MtkWctLayout::Initialize() {
  // A second set-up starts from nothing.
  FreeBuffers();
  BBMgr_Qualcomm::Initialize();
  // Every page the layout rebuilds holds its fields and its spare.
  if (!SparesFit()) RaiseRuntime("Not supported NAND GEOMETRY ", __LINE__);
  ReadSettings();
  CheckSettings();
  CheckImagePartitions();
  CheckControlCounts();
  AllocateBuffers();
  ReadImageStructures();
  ChangeSelection();
}

void BBMgr_MtkWctLayout::ReadSettings() {
  const char* file = m_policy.file;
  SFValueGetPrivate("FMD Version", &m_fmd_version, __LINE__, file);
  SFValueGetPrivate("ECC Version", &m_ecc_version, __LINE__, file);
  SFValueGetPrivate("Feature set", &m_Feature, __LINE__, file);
  SFValueGetPrivate("Map Table Offset", &m_map_table_offset, __LINE__, file);
  // Feature set 0 has no code layout.
  if (FeatureSet() == 0) RaiseOverRange("Feature set", __LINE__);
  // Until a file system is found there is none.
  m_fs_present = 0;
  m_FS_Start_L = m_dev_blocks;
  m_FS_Start_P = 0;
  m_FS_Phys_Num = 0;
  m_region_num = 0;
  m_logical_blk_num = 0;
  if (FeatureSet() == 1) {
    std::uint32_t blocks = 0;
    SFValueGetPrivate("Ex-Header Block", &blocks, __LINE__, file);
    m_ex_header0 = static_cast<std::uint16_t>(blocks);
    m_ex_header1 = static_cast<std::uint16_t>(blocks >> 16);
    SFValueGetPrivate("Ex-Header Addr", &m_ex_addr, __LINE__, file);
    if (m_policy.shared_ex_header) {
      m_ex_header_buf[0] =
          static_cast<std::uint8_t*>(Allocate(kExHeaderBytes, 0xFF, "the extended header", __LINE__));
    }
  } else {
    std::uint32_t start = 0;
    SFValueGetPrivate("FielSystem Start Block", &start, __LINE__, file);
    if (start != 0xFFFFFFFFu) {
      m_fs_present = 1;
      m_FS_Start_L = start;
      SFValueGetPrivate("FielSystem Start Physical Block", &m_FS_Start_P, __LINE__, file);
      SFValueGetPrivate("FileSystem Physical number of Blocks", &m_FS_Phys_Num, __LINE__, file);
    }
  }
  SFValueGetPrivate("Max Partitions", &m_max_partitions, __LINE__, file);
  if (m_max_partitions == 0) RaiseRuntime("Image Error: Number of Partitions set to 0.", __LINE__);
  if (m_max_partitions > kPartitions) RaiseOverRange("Max Partitions", __LINE__);
  // Feature set 1 lowers it to the first file-system partition.
  m_num_code_partitions = m_max_partitions;
  ReadPartitions();
  m_header_blocks = m_dwPartitionStartBlock[0];
  m_num_fs_partitions = m_max_partitions - m_num_code_partitions;
}

void BBMgr_MtkWctLayout::ReadPartitions() {
  char key[64];
  bool fs_found = false;
  for (std::uint32_t i = 0; i < m_max_partitions; ++i) {
    std::snprintf(key, sizeof key, "MTK Partition %u Start", static_cast<unsigned>(i));
    SFValueGetPrivate(key, &m_dwPartitionStartBlock[i], __LINE__, m_policy.file);
    std::snprintf(key, sizeof key, "MTK Partition %u Size", static_cast<unsigned>(i));
    SFValueGetPrivate(key, &m_dwPartitionSize[i], __LINE__, m_policy.file);
    std::snprintf(key, sizeof key, "MTK Partition %u Attribute", static_cast<unsigned>(i));
    SFValueGetPrivate(key, &m_dwPartitionAttribute[i], __LINE__, m_policy.file);
    std::snprintf(key, sizeof key, "MTK Partition %u Max Blks", static_cast<unsigned>(i));
    SFValueGetPrivate(key, &m_dwPartitionMaxblocks[i], __LINE__, m_policy.file);
    if (m_dwPartitionStartBlock[i] != kNoPartition && m_dwPartitionStartBlock[i] > m_dev_blocks) {
      RaiseRuntime("Partition Address exceeds device size.", __LINE__);
    }
    if (FeatureSet() == 1 && !fs_found && wct::Has(m_dwPartitionAttribute[i], wct::kFileSystem)) {
      fs_found = true;
      m_num_code_partitions = i;
      m_fs_present = 1;
      m_FS_Start_L = m_dwPartitionStartBlock[i];
    }
  }
}

std::uint32_t BBMgr_MtkWctLayout::NumBlocksProgGet() {
  return m_blk_bad_max < m_dev_blocks ? m_dev_blocks - m_blk_bad_max : 0;
}

bool BBMgr_MtkWctLayout::CarriesMapTable(std::uint32_t p) const { return wct::Has(Attribute(p), wct::kMapTable); }

void BBMgr_MtkWctLayout::CheckPartitionRun(std::uint32_t first, std::uint32_t end, bool code) {
  char key[64];
  auto refuse = [&](std::uint32_t i, const char* what) {
    std::snprintf(key, sizeof key, "MTK Partition %u %s", static_cast<unsigned>(i), what);
    RaiseOverRange(key, __LINE__);
  };
  // Mapping tables from this index on name the block behind their
  // partition too.
  const std::uint32_t tables_from = FeatureSet() == 3 ? 2 : FeatureSet() == 2 ? 3 : 4;
  const std::uint64_t prog = NumBlocksProgGet();
  std::uint64_t prev_end =
      first > 0 ? std::uint64_t{m_dwPartitionStartBlock[first - 1]} + m_dwPartitionSize[first - 1] : 0;
  for (std::uint32_t i = first; i < end; ++i) {
    const std::uint64_t start = m_dwPartitionStartBlock[i];
    if (m_dwPartitionStartBlock[i] == kNoPartition || start < prev_end) refuse(i, "Start");
    const std::uint64_t part_end = start + m_dwPartitionSize[i];
    if (code) {
      if (m_dwPartitionSize[i] == 0 || part_end > m_FS_Start_L || part_end > prog) refuse(i, "Size");
      if (i >= tables_from && CarriesMapTable(i) && part_end >= m_dev_blocks) refuse(i, "Size");
    } else if (part_end > prog) {
      refuse(i, "Size");
    }
    prev_end = part_end;
  }
}

void BBMgr_MtkWctLayout::CheckSettings() {
  const std::uint32_t fs = FeatureSet();
  if (!Fmd5() && fs == 1 && m_fs_present) RaiseRuntime("Format 3 does not use FMD4x \n", __LINE__);
  // The partitions the feature set's control pages and placement name.
  const std::uint32_t needed = fs == 1 ? (Fmd5() ? 3 : 4) : 2;
  if (m_num_code_partitions < needed) RaiseOverRange("Max Partitions", __LINE__);
  CheckPartitionRun(0, m_num_code_partitions, true);
  if (fs == 1) CheckPartitionRun(m_num_code_partitions, m_max_partitions, false);
  const std::uint64_t prog = NumBlocksProgGet();
  if (fs != 1 && m_fs_present) {
    if (m_FS_Start_L > prog) RaiseOverRange("FielSystem Start Block", __LINE__);
    if (!Fmd5()) {
      const std::uint32_t regions = m_FS_Phys_Num >> 8;
      if (regions > 0xFFFFu || std::uint64_t{m_FS_Start_P} + std::uint64_t{kRegionBlocks} * regions > m_dev_blocks) {
        RaiseOverRange("FileSystem Physical number of Blocks", __LINE__);
      }
      m_region_num = static_cast<std::uint16_t>(regions);
    }
  }
  if (fs == 1) {
    // The header lies in one block's main areas, and both of its blocks are
    // code blocks the job programs.
    if (std::uint64_t{m_ex_addr} + kExHeaderBytes > std::uint64_t{m_blk_pages} * m_mainarea_sz_bytes) {
      RaiseOverRange("Ex-Header Addr", __LINE__);
    }
    for (std::uint32_t b : {std::uint32_t{m_ex_header0}, std::uint32_t{m_ex_header1}}) {
      if (b >= m_FS_Start_L || b >= prog) RaiseOverRange("Ex-Header Block", __LINE__);
    }
  }
}

void BBMgr_MtkWctLayout::CheckImagePartitions() {
  if (FeatureSet() != 1) return;
  for (std::uint32_t i = 0; i + 1 < m_num_code_partitions; ++i) {
    if (wct::Has(Attribute(i), wct::kUImage)) RaiseRuntime("U-Image is not the last code image", __LINE__);
  }
}

void BBMgr_MtkWctLayout::CheckControlCounts() {
  bool negative = ListPage().count < 0;
  if (FeatureSet() != 3) negative = negative || SpacePage().count < 0;
  if (negative) RaiseOverRange("Max Partitions", __LINE__);
}

BBMgr_MtkWctLayout::ListLayout BBMgr_MtkWctLayout::ListPage() const {
  const std::int64_t n = m_num_code_partitions;
  switch (FeatureSet()) {
    case 3:
      return {1, m_num_code_partitions, n - 1, -1};
    case 1:
      // A U-Image as last code partition is no listed code partition.
      if (LastCodeHas(wct::kUImage)) return {2, m_num_code_partitions - 1, n - 3, -1};
      return {2, m_num_code_partitions, n - 2, -1};
    default:
      return {2, m_num_code_partitions, n - 2, -1};
  }
}

BBMgr_MtkWctLayout::SpaceLayout BBMgr_MtkWctLayout::SpacePage() const {
  const std::int64_t n = m_num_code_partitions;
  const std::int32_t last = static_cast<std::int32_t>(m_num_code_partitions) - 1;
  const bool u_image = LastCodeHas(wct::kUImage);
  if (FeatureSet() == 1) {
    // The U-Image moves from the records to the slot.
    if (u_image) return {3, m_num_code_partitions - 1, n - 4, -1, last, -1};
    return {3, m_num_code_partitions, n - 3, -1, -1, -1};
  }
  // Feature set 2: a U-Image keeps its record and is in the slot too.
  return {2, m_num_code_partitions, n - 2, -1, u_image ? last : -1, -1};
}

// ---------------------------------------------------------------- image

void BBMgr_MtkWctLayout::ReadImageStructures() {
  char text[80];
  auto refuse = [&](const char* format, std::uint32_t value) {
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(value));
    Raise(EXC_CONFIG, __LINE__, m_policy.file, text);
  };
  constexpr const char* kOffset = "Image Error: map table offset %u over range";
  constexpr const char* kCount = "Image Error: map table count %u over range";
  const bool fs_blocks = m_fs_present && FeatureSet() != 1;
  if (fs_blocks) {
    // The pattern page lies a page in front of the count word.
    if (!Fmd5() && m_map_table_offset < m_page_sz_bytes) refuse(kOffset, m_map_table_offset);
    if (!m_image.Word(m_map_table_offset, &m_logical_blk_num)) refuse(kOffset, m_map_table_offset);
    const std::uint64_t end = std::uint64_t{m_FS_Start_L} + m_logical_blk_num + (Fmd5() ? 0 : m_region_num);
    if (end > NumBlocksProgGet()) refuse(kCount, m_logical_blk_num);
    if (!Fmd5()) {
      if (m_logical_blk_num > std::uint64_t{kRegionCapacity} * m_region_num) refuse(kCount, m_logical_blk_num);
      std::uint32_t last = 0;
      if (m_logical_blk_num > 0 &&
          !GetPhyBlkForFS(std::uint64_t{m_map_table_offset} + 4, m_logical_blk_num - 1, &last)) {
        refuse(kCount, m_logical_blk_num);
      }
    }
  }
  if (!Fmd5()) ReadPatternPage();
  if (FeatureSet() == 1) {
    // The header must be in the image before anything is programmed; it is
    // read again where it is used.
    std::uint8_t probe[kExHeaderBytes];
    GetExtBlkData(probe);
  }
}

void BBMgr_MtkWctLayout::ReadPatternPage() {
  m_pattern_data = static_cast<std::uint8_t*>(Allocate(m_page_sz_bytes, 0xFF, "the pattern page", __LINE__));
  // Kept as the image holds it: the page is rebuilt like an image page.
  const bbm::mtk::ImageReader raw(m_flashapi_p, false);
  const bool read = m_map_table_offset >= m_page_sz_bytes &&
                    raw.Read(std::uint64_t{m_map_table_offset} - m_page_sz_bytes, m_pattern_data, m_page_sz_bytes);
  if (read) return;
  if (m_fs_present) {
    char text[80];
    std::snprintf(text, sizeof text, "Image Error: map table offset %u over range",
                  static_cast<unsigned>(m_map_table_offset));
    Raise(EXC_CONFIG, __LINE__, m_policy.file, text);
  }
  // Not used without a file system.
  std::memset(m_pattern_data, 0xFF, m_page_sz_bytes);
}

bool BBMgr_MtkWctLayout::GetPhyBlkForFS(std::uint64_t at, std::uint32_t j, std::uint32_t* value) const {
  return m_image.Word(at + 4ull * j, value);
}

bool BBMgr_MtkWctLayout::GetBlkDataInFile(std::uint32_t j, std::uint32_t* value) const {
  // Counted over main bytes: the spare bytes of the pages in front are
  // passed over.
  const std::uint64_t o = std::uint64_t{m_map_table_offset} + 4 + 4ull * j;
  return m_image.Word(o + (o / m_mainarea_sz_bytes) * m_spare_sz_bytes, value);
}

std::uint32_t BBMgr_MtkWctLayout::ExHeaderPage() const { return m_ex_addr / m_mainarea_sz_bytes; }

std::uint32_t BBMgr_MtkWctLayout::ExHeaderOffset() const { return m_ex_addr % m_mainarea_sz_bytes; }

std::uint32_t BBMgr_MtkWctLayout::ExHeaderFirstBytes() const {
  const std::uint32_t room = m_mainarea_sz_bytes - ExHeaderOffset();
  return room < kExHeaderBytes ? room : kExHeaderBytes;
}

void BBMgr_MtkWctLayout::GetExtBlkData(std::uint8_t* buffer) const {
  const std::uint64_t block = std::uint64_t{m_ex_header0} * m_blk_pages * m_page_sz_bytes;
  const std::uint64_t page = block + std::uint64_t{ExHeaderPage()} * m_page_sz_bytes;
  const std::uint32_t first = ExHeaderFirstBytes();
  const bool read = m_image.Read(page + ExHeaderOffset(), buffer, first) &&
                    m_image.Read(page + m_page_sz_bytes, buffer + first, kExHeaderBytes - first);
  if (!read) Raise(EXC_CONFIG, __LINE__, m_policy.file, "Image Error: extended header past the image end");
}

std::uint32_t BBMgr_MtkWctLayout::DiskCount() const {
  return FeatureSet() == 1 ? m_num_fs_partitions : 1;
}

void BBMgr_MtkWctLayout::Disk(std::uint32_t i, std::uint32_t* start, std::uint32_t* blocks) const {
  if (FeatureSet() == 1) {
    *start = m_dwPartitionStartBlock[m_num_code_partitions + i];
    *blocks = m_dwPartitionSize[m_num_code_partitions + i];
  } else {
    *start = m_FS_Start_L;
    *blocks = m_logical_blk_num;
  }
}

void BBMgr_MtkWctLayout::RaiseRegion(const char* format, std::uint32_t n, std::uint32_t entry) const {
  char text[80];
  std::snprintf(text, sizeof text, format, static_cast<unsigned>(n), static_cast<unsigned>(entry));
  Raise(EXC_CONFIG, __LINE__, m_policy.file, text);
}

void BBMgr_MtkWctLayout::LoadRegion(bbm::mtk::FsRegionReader& reader, std::uint32_t start, std::uint32_t o,
                                    std::uint32_t n) const {
  const std::uint64_t at = (std::uint64_t{start} + o) * m_blk_pages * m_page_sz_bytes;
  switch (reader.Load(at, o)) {
    case bbm::mtk::FsRegionReader::Fault::kNone:
      return;
    case bbm::mtk::FsRegionReader::Fault::kHeader:
      RaiseRegion(bbm::mtk::kFsRegionHeaderOverRange, n, 0);
    case bbm::mtk::FsRegionReader::Fault::kEntry:
      RaiseRegion(bbm::mtk::kFsRegionEntryOverRange, n, reader.FaultEntry());
  }
}

std::uint32_t BBMgr_MtkWctLayout::RegionEntry(const bbm::mtk::FsRegionReader& reader, std::uint32_t i,
                                              std::uint32_t n) const {
  std::uint32_t e = 0;
  if (!reader.Entry(i, &e)) RaiseRegion(bbm::mtk::kFsRegionHeaderOverRange, n, 0);
  return e;
}

bool BBMgr_MtkWctLayout::ForEachRegion(const RegionVisit& visit) const {
  std::uint32_t n = 0;
  for (std::uint32_t i = 0; i < DiskCount(); ++i) {
    std::uint32_t start = 0;
    std::uint32_t blocks = 0;
    Disk(i, &start, &blocks);
    bbm::mtk::FsRegionReader reader(m_image, {blocks, m_dev_blocks, std::uint64_t{m_blk_pages} * m_mainarea_sz_bytes});
    for (std::uint64_t o = 0; o < blocks; o += reader.Header().Blocks(), ++n) {
      // The region index is kept in 16 bits.
      if (n > 0xFFFFu) RaiseRegion(bbm::mtk::kFsRegionHeaderOverRange, n, 0);
      LoadRegion(reader, start, static_cast<std::uint32_t>(o), n);
      if (!visit(reader, i, static_cast<std::uint32_t>(start + o), n)) return false;
    }
  }
  return true;
}

void BBMgr_MtkWctLayout::MakeFSData() {
  FlashProgAPI* host = m_flashapi_p;
  // Every header and table is checked on the first pass, before anything
  // is selected.
  std::uint32_t count = 0;
  ForEachRegion([&](const bbm::mtk::FsRegionReader&, std::uint32_t, std::uint32_t, std::uint32_t) {
    ++count;
    return true;
  });
  m_region_num = static_cast<std::uint16_t>(count);
  m_logical_remap_blk = static_cast<RemapPair*>(
      Allocate(std::uint64_t{count > 0 ? count : 1} * sizeof(RemapPair), 0xFF, "the FS region pairs", __LINE__));
  m_pair_count = count;
  ForEachRegion([&](const bbm::mtk::FsRegionReader& reader, std::uint32_t, std::uint32_t first, std::uint32_t n) {
    const std::uint32_t table = first + reader.Header().LeadBlkNum;
    for (std::uint32_t b = first; b < table; ++b) host->SectorSelectSet(1, b, 0);
    host->SectorSelectSet(1, table, 1);
    if (!m_policy.select_per_partition) host->SectorSelectUpdate();
    m_logical_remap_blk[n] = {table, reader.Header().mapping_table_size};
    return true;
  });
}

// ---------------------------------------------------------------- buffers and selection

void BBMgr_MtkWctLayout::AllocateBuffers() {
  const std::uint64_t map_bytes = std::uint64_t{m_dev_blocks} * 4;
  for (int d = 0; d < kSockets; ++d) {
    m_dwBlockMap[d] = static_cast<std::uint32_t*>(Allocate(map_bytes, 0xFF, "the block maps", __LINE__));
    m_page_buf[d] = static_cast<std::uint8_t*>(Allocate(m_page_sz_bytes, 0xFF, "the page buffers", __LINE__));
    if (Fmd5()) {
      m_dwMapTableIndex[d] = static_cast<std::uint32_t*>(Allocate(map_bytes, 0xFF, "the table indices", __LINE__));
    }
  }
}

void BBMgr_MtkWctLayout::ClearRemapRecords(int d) {
  if (!m_remap_records[d]) return;
  std::memset(m_remap_records[d], 0xFF, std::uint64_t{m_blk_bad_max > 0 ? m_blk_bad_max : 1} * sizeof(RemapRecord));
  m_remap_used[d] = 0;
}

void BBMgr_MtkWctLayout::ChangeSelection() {
  FlashProgAPI* host = m_flashapi_p;
  const bool per_partition = m_policy.select_per_partition;
  if (Fmd5() && m_fs_present) MakeFSData();
  for (std::uint32_t b = 0; b < m_header_blocks; ++b) host->SectorSelectSet(1, b, 0);
  if (!per_partition) host->SectorSelectUpdate();
  if (m_fs_present && !Fmd5()) {
    const std::uint32_t patterns = m_FS_Start_L + m_logical_blk_num;
    for (std::uint32_t b = patterns; b < patterns + m_region_num; ++b) host->SectorSelectSet(1, b, 1);
    for (std::uint32_t b = patterns + m_region_num; b < m_dev_blocks; ++b) host->SectorSelectSet(1, b, 0);
    if (!per_partition) host->SectorSelectUpdate();
  }
  if (m_fs_present) {
    for (int d = 0; d < kSockets; ++d) {
      if (Fmd5()) {
        const std::uint64_t records = m_blk_bad_max > 0 ? m_blk_bad_max : 1;
        m_remap_records[d] =
            static_cast<RemapRecord*>(Allocate(records * sizeof(RemapRecord), 0xFF, "the remap records", __LINE__));
        m_remap_used[d] = 0;
      } else {
        const std::uint64_t regions = m_region_num > 0 ? m_region_num : 1;
        m_BadBlksInRegion[d] =
            static_cast<std::uint32_t*>(Allocate(regions * 4, 0, "the region counters", __LINE__));
      }
    }
  }
  // Each code partition's first block carries pages of the layout; the
  // blocks behind its data up to the next partition are not programmed.
  for (std::uint32_t i = 0; i < m_num_code_partitions; ++i) {
    const std::uint32_t start = m_dwPartitionStartBlock[i];
    const std::uint32_t next = i + 1 < m_num_code_partitions ? m_dwPartitionStartBlock[i + 1] : m_FS_Start_L;
    host->SectorSelectSet(1, start, 1);
    for (std::uint32_t b = start + m_dwPartitionSize[i]; b < next; ++b) host->SectorSelectSet(1, b, 0);
    if (per_partition) host->SectorSelectUpdate();
  }
  if (FeatureSet() == 1 && !m_policy.shared_ex_header) {
    for (int d = 0; d < kSockets; ++d) {
      m_ex_header_buf[d] =
          static_cast<std::uint8_t*>(Allocate(kExHeaderBytes, 0x00, "the extended headers", __LINE__));
    }
  }
  host->SectorSelectUpdate();
}
