/*
 * Adapts the shared WCT layout through its virtual hooks, answering with page numbers, slot limits
 * and counts for the tables. CheckImagePartitions has to run before ListPage and SpacePage,
 * because both read the m_u_image_index it sets. CodePartitionPlaced reorders the finished
 * placements of one partition on one socket. The extended-header hooks share the scratch buffer
 * m_ex_header_buf[0], so its content lasts only until the next of these calls.
 */
#include "bbm/mtk/BBMgr_MTK_WCT_V306.h"

#include <cstring>

#include "bbm/BBSchemeRecord.h"
#include "bbm/mtk/MtkWctAttributes.h"
#include "platform/ose/ose.h"

BB_SCHEME_RECORD(0xB9, "MTK WCT/SE2/CS5 Style V306", "..\\BBMgr_MTK_WCT_V306", &BBMgr_MTK_WCT_V306::Construct);

namespace {

namespace wct = bbm::mtk::wct;

const BBMgr_MtkWctLayout::Policy kPolicy{"..\\BBMgr_MTK_WCT_V306", true, true};

}  // namespace

BadBlockMgr* BBMgr_MTK_WCT_V306::Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_MTK_WCT_V306>(params); }

BBMgr_MTK_WCT_V306::BBMgr_MTK_WCT_V306(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_MtkWctLayout(BB_SCHEME_CTOR_ARGS, kPolicy), m_u_image_index(-1) {}

BBMgr_MTK_WCT_V306::~BBMgr_MTK_WCT_V306() { dbgprintf("BBMgr_MTK_WCT_V306: dtor\n"); }

void BBMgr_MTK_WCT_V306::NewDevicesNotify() {
  BBMgr_MtkWctLayout::NewDevicesNotify();
  // A new device set starts with no moved blocks.
  if (Fmd5()) {
    for (int d = 0; d < kSockets; ++d) ClearRemapRecords(d);
  }
}

void BBMgr_MTK_WCT_V306::CheckImagePartitions() {
  m_u_image_index = -1;
  if (FeatureSet() != 1) return;
  // Stopping one short of the end lets the final partition be a B-Image while an earlier one
  // raises. A U-Image found here needs that B-Image at the end; in other feature sets the index
  // stays -1.
  for (std::uint32_t i = 0; i + 1 < m_num_code_partitions; ++i) {
    if (wct::Has(Attribute(i), wct::kBImage)) RaiseRuntime("B-Image is not the last code image", __LINE__);
    if (!wct::Has(Attribute(i), wct::kUImage)) continue;
    if (!LastCodeHas(wct::kBImage)) RaiseRuntime("U-Image is not the last code image", __LINE__);
    m_u_image_index = static_cast<std::int32_t>(i);
  }
}

std::uint32_t BBMgr_MTK_WCT_V306::ListedLimit() const {
  return LastCodeHas(wct::kBImage) ? m_num_code_partitions - 1 : m_num_code_partitions;
}

bool BBMgr_MTK_WCT_V306::UImageCounted() const {
  // A U-Image at index 0 is never counted as one.
  return m_u_image_index > 0 && static_cast<std::uint32_t>(m_u_image_index) < ListedLimit();
}

BBMgr_MTK_WCT_V306::ListLayout BBMgr_MTK_WCT_V306::ListPage() const {
  const std::int64_t n = m_num_code_partitions;
  switch (FeatureSet()) {
    case 3:
      return {1, m_num_code_partitions, n - 1, m_u_image_index};
    case 1: {
      // The B-Image ends the slots.
      const std::uint32_t limit = ListedLimit();
      // With 6 partitions, the B-Image last and the U-Image at 4, the limit is 5 and the count 5 -
      // 2 - 1 = 2. Signed 64-bit arithmetic keeps a small partition count from wrapping.
      return {2, limit, std::int64_t{limit} - 2 - (UImageCounted() ? 1 : 0), m_u_image_index};
    }
    default:
      return {2, m_num_code_partitions, n - 2, m_u_image_index};
  }
}

BBMgr_MTK_WCT_V306::SpaceLayout BBMgr_MTK_WCT_V306::SpacePage() const {
  const std::int32_t b_image = LastCodeHas(wct::kBImage) ? static_cast<std::int32_t>(m_num_code_partitions) - 1 : -1;
  if (FeatureSet() == 1) {
    const std::uint32_t limit = ListedLimit();
    const bool u_image = UImageCounted();
    return {3, limit, std::int64_t{limit} - 3 - (u_image ? 1 : 0), m_u_image_index, u_image ? m_u_image_index : -1,
            b_image};
  }
  return {2, m_num_code_partitions, std::int64_t{m_num_code_partitions} - 2, m_u_image_index, -1, b_image};
}

bool BBMgr_MTK_WCT_V306::CarriesMapTable(std::uint32_t p) const {
  return wct::Has(Attribute(p), wct::kMapTable) || (FeatureSet() == 1 && wct::Has(Attribute(p), wct::kRotated));
}

void BBMgr_MTK_WCT_V306::CodePartitionPlaced(int d, std::uint32_t p) {
  // The first placed block moves to the partition's end: every block takes
  // the next one's placement, the last the first's.
  const std::uint32_t size = m_dwPartitionSize[p];
  if (!wct::Has(Attribute(p), wct::kRotated) || size < 2) return;
  const std::uint32_t start = m_dwPartitionStartBlock[p];
  // Both maps turn together so that a block and its table index stay paired. Placements 7, 8, 9
  // become 8, 9, 7; the two ranges overlap, which memmove allows.
  for (std::uint32_t* map : {m_dwBlockMap[d], m_dwMapTableIndex[d]}) {
    const std::uint32_t first = map[start];
    std::memmove(map + start, map + start + 1, (size - 1) * sizeof(std::uint32_t));
    map[start + size - 1] = first;
  }
}

const std::uint8_t* BBMgr_MTK_WCT_V306::BootExHeader(int d) {
  std::uint8_t* header = m_ex_header_buf[0];
  std::memset(header, 0xFF, kExHeaderBytes);
  GetExtBlkData(header);
  MakeExHeaderPage(header, d);
  return header;
}

bool BBMgr_MTK_WCT_V306::BuildExHeaderPage(int d, std::uint32_t page, std::uint8_t* buffer) {
  // Each block keeps its own copy of the header bytes that carry no entry.
  std::uint8_t* shared = m_ex_header_buf[0];
  const std::uint32_t first = ExHeaderFirstBytes();
  std::uint8_t* at = buffer + ExHeaderOffset();
  if (page == ExHeaderPage()) {
    if (first == kExHeaderBytes) {
      MakeExHeaderPage(at, d);
      return true;
    }
    // The entries are written as if the header were in one piece, so this page's share is copied
    // into the full-length buffer, filled in there, and only that share copied back.
    std::memcpy(shared, at, first);
    MakeExHeaderPage(shared, d);
    std::memcpy(at, shared, first);
    return true;
  }
  // A header that fits its first page has no second part. Otherwise the rest starts at byte 0 of
  // the following page.
  if (first == kExHeaderBytes || page != ExHeaderPage() + 1) return false;
  std::memcpy(shared + first, buffer, kExHeaderBytes - first);
  MakeExHeaderPage(shared, d);
  std::memcpy(buffer, shared + first, kExHeaderBytes - first);
  return true;
}
