#include "bbm/mtk/BBMgr_MTK_FDM45.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "bbm/BBSchemeRecord.h"
#include "bbm/mtk/MtkFotaPages.h"
#include "bbm/mtk/MtkSpare.h"
#include "ecc/SmartMediaHamming256.h"
#include "include/ByteOrder.h"
#include "platform/ose/ose.h"

BB_SCHEME_RECORD(0x9D, "MTK NAND FDM 4.5", "..\\BBMgr_MTK_FDM45", &BBMgr_MTK_FDM45::Construct);

namespace {

const BBMgr_MtkFtfLayout::Policy kPolicy{"..\\BBMgr_MTK_FDM45", false};

constexpr std::uint32_t kCountWord = 88;  // the start table's and FOTA page 2's count

}  // namespace

BadBlockMgr* BBMgr_MTK_FDM45::Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_MTK_FDM45>(params); }

BBMgr_MTK_FDM45::BBMgr_MTK_FDM45(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_MtkFtfLayout(BB_SCHEME_CTOR_ARGS, kPolicy),
      m_PartMRFlag{},
      m_PartMaxBlocks{},
      m_Version(0),
      m_FeatureSet(0) {
  dbgprintf("BBMgr_MTK_FDM45: ctor\n");
}

BBMgr_MTK_FDM45::~BBMgr_MTK_FDM45() { dbgprintf("BBMgr_MTK_FDM45: dtor\n"); }

std::array<std::uint8_t, 3> BBMgr_MTK_FDM45::make_ecc_256_ECC2(std::span<const std::uint8_t, 256> data) {
  return ecc::BBMgr_MTK_FDM45::make_ecc_256_ECC2(data);
}

std::array<std::uint8_t, 2> BBMgr_MTK_FDM45::make_ecc_8_ECC2(std::span<const std::uint8_t, 8> data) {
  return ecc::BBMgr_MTK_FDM45::make_ecc_8_ECC2(data);
}

void BBMgr_MTK_FDM45::ReadPartition(int n) {
  ReadPartitionKey(n, "Start", &m_PartStart[n]);
  ReadPartitionKey(n, "Size", &m_PartSize[n]);
  ReadPartitionKey(n, "CodeFlag", &m_PartCodeFlag[n]);
  ReadPartitionKey(n, "MRFlag", &m_PartMRFlag[n]);
  ReadPartitionKey(n, "Max blocks", &m_PartMaxBlocks[n]);
}

void BBMgr_MTK_FDM45::ReadFurtherSettings() {
  SFValueGetPrivate("Version", &m_Version, __LINE__, kPolicy.file);
  SFValueGetPrivate("Feature set", &m_FeatureSet, __LINE__, kPolicy.file);
}

const char* BBMgr_MTK_FDM45::MarkText(int j) const {
  if (m_PartMRFlag[j] == 1) return "ENFB";
  if (m_PartMRFlag[j] == 2) return "RESB";
  return nullptr;
}

bool BBMgr_MTK_FDM45::MapCodeArea(int d) {
  if (SkippedCodeArea()) return BBMgr_MtkFtfLayout::MapCodeArea(d);
  return MapFixedPartitions(d);
}

bool BBMgr_MTK_FDM45::MapFixedPartitions(int d) {
  // The fixed partitions run from the first partition after partition 2
  // with a Max blocks up to the first that is not a code partition. Only the
  // code partitions take part: those behind the file-system partition are
  // not laid out.
  std::uint32_t end = kPartitions;
  for (std::uint32_t i = 2; i < kPartitions; ++i) {
    if (m_PartCodeFlag[i] != 1) {
      end = i;
      break;
    }
  }
  if (end > m_Codepart_num) end = m_Codepart_num;
  std::uint32_t first = end;
  for (std::uint32_t i = 2; i < end; ++i) {
    if (m_PartMaxBlocks[i] != 0) {
      first = i;
      break;
    }
  }
  // In front of the fixed partitions, the skipping rule.
  MapBySkip(d, 0, first < end ? m_PartStart[first] : m_FS_Start);
  if (!CodeAreaFits(d, 0, first < end ? first : m_Codepart_num)) return false;
  std::uint32_t* map = m_BlkMap[d];
  for (std::uint32_t p = first; p < end; ++p) {
    const std::uint32_t prev = p - 1;
    const std::uint32_t prev_last = Phys(d, static_cast<std::uint64_t>(m_PartStart[prev]) + m_PartSize[prev] - 1);
    const std::uint64_t from = m_PartMaxBlocks[prev] != 0
                                   ? static_cast<std::uint64_t>(Phys(d, m_PartStart[prev])) + m_PartMaxBlocks[prev]
                                   : static_cast<std::uint64_t>(prev_last) + 1;
    if (from <= prev_last) {
      char text[100];
      std::snprintf(text, sizeof text, "Not enough blocks in partition %d on DUT%d \n", static_cast<int>(p),
                    static_cast<int>(SocketNumChange(d + 1)));
      FailMapping(d, text);
      return false;
    }
    // The partition's blocks in the good blocks from `from` on, all in front
    // of the file-system area.
    for (std::uint32_t i = 0; i < m_PartSize[p]; ++i) {
      const std::uint64_t block = from + i < m_FS_Start
                                      ? SkipWalk(d, static_cast<std::uint32_t>(from + i), static_cast<std::uint32_t>(from))
                                      : m_FS_Start;
      if (block >= m_FS_Start) {
        FailCodeArea(d);
        return false;
      }
      map[m_PartStart[p] + i] = static_cast<std::uint32_t>(block);
    }
  }
  return true;
}

BBMgr_MTK_FDM45::Rewrite BBMgr_MTK_FDM45::ClassifyCodePage(std::uint32_t block, std::uint32_t page) const {
  if (SkippedCodeArea()) return BBMgr_MtkFtfLayout::ClassifyCodePage(block, page);
  if (block == m_PartStart[1] && page < 3) return {PageKind::kHeader, page, page};
  return CodeTableSearch(block, page);
}

void BBMgr_MTK_FDM45::WriteStartTable(int d, std::uint8_t* page) {
  WriteStartEntries(d, page, 1);
  bo::StoreLE32(page + kCountWord, m_Codepart_num - 1);
}

bool BBMgr_MTK_FDM45::WriteHeaderPage(int d, std::uint32_t index, std::uint8_t* page) {
  switch (index) {
    case 0:
      // The image's spare stays: the page's ECC is not computed again.
      bbm::mtk::WriteFotaSignature(page);
      return false;
    case 1: {
      // Partitions 3 to 16 (indices 2 to 15), the slot unused.
      std::array<std::optional<bbm::mtk::SpaceRecord>, bbm::mtk::kSpaceRecords> records;
      for (std::uint32_t q = 2; q < m_Codepart_num && q < kPartitions; ++q) {
        records[q - 2] = bbm::mtk::RecordOf(Phys(d, m_PartStart[q]),
                                            Phys(d, static_cast<std::uint64_t>(m_PartStart[q]) + m_PartSize[q] - 1),
                                            m_PartMaxBlocks[q]);
      }
      std::array<std::uint8_t, bbm::mtk::kSpaceSlotBytes> unused;
      unused.fill(0xFF);
      bbm::mtk::WriteSpacePage(page, m_Codepart_num - 2, records, unused);
      return true;
    }
    default:
      WriteStartEntries(d, page, 2);
      bo::StoreLE32(page + kCountWord, m_Codepart_num - 2);
      return true;
  }
}

void BBMgr_MTK_FDM45::WriteNewSpare(std::uint8_t* page, bool pattern, std::uint32_t value) {
  if (m_Version == 2) {
    SetSpareAreaValues_Ver2(page, page + m_mainarea_sz_bytes, pattern, value);
  } else {
    SetSpareAreaValues(page, page + m_mainarea_sz_bytes, pattern, value);
  }
}

bool BBMgr_MTK_FDM45::SparesFit() const {
  // "Version" may choose either layout.
  return BBMgr_MtkFtfLayout::SparesFit() &&
         bbm::mtk::Fits(bbm::mtk::SpareLayoutV2{m_page_size == 2048 ? 4u : 1u, true}, m_mainarea_sz_bytes,
                        m_spare_sz_bytes);
}

void BBMgr_MTK_FDM45::SetSpareAreaValues_Ver2(std::uint8_t* page, std::uint8_t* spare, bool pattern,
                                              std::uint32_t value) {
  (void)value;  // the layout holds no value
  const bbm::mtk::SpareLayoutV2 layout =
      m_page_size == 2048 ? bbm::mtk::SpareLayoutV2{pattern ? 2u : 4u, pattern} : bbm::mtk::SpareLayoutV2{1, true};
  if (!bbm::mtk::WriteSpare(layout, page, m_mainarea_sz_bytes, spare, m_spare_sz_bytes)) {
    Raise(EXC_BAD_ARGUMENT, __LINE__, kPolicy.file, nullptr);
  }
}
