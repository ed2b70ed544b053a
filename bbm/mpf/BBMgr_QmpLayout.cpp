#include "bbm/mpf/BBMgr_QmpLayout.h"

using bbm::mpf::Partition;
using bbm::mpf::QmpPartitionSettings;

BBMgr_QmpLayout::BBMgr_QmpLayout(BB_SCHEME_CTOR_PARAMS,
                                 const Policy& policy)
    : PartitionMaps(BB_SCHEME_CTOR_ARGS),
      m_policy(policy),
      m_parts(),
      m_bad_count{},
      m_mark_table() {
  m_parts.SetFamily(policy.family);
}

BBMgr_QmpLayout::~BBMgr_QmpLayout() {
  bbm::mpf::FreeMaps(m_flashapi_p, m_maps);
  m_mark_table.Free(m_flashapi_p);
}

void BBMgr_QmpLayout::Initialize() {
  BBMgr_Qualcomm::Initialize();
  m_parts.Read(*this, m_policy.file);
  m_order.Clear();
  for (int n = 0; n < QmpPartitionSettings::kPartitions; ++n) {
    if (m_parts.Used(n)) m_order.Add(n, &m_parts[n]);
  }
  if (m_policy.valid_page_counts) m_parts.ReadValidPageCounts(*this, m_policy.file);
  if (m_policy.start_length_checks) {
    m_parts.CheckStartAndLength(m_flashapi_p, m_dev_blocks, m_policy.file);
  }
  m_parts.CheckLayout(m_flashapi_p, m_blk_pages, m_policy.file);
  // Everything that can refuse the job comes before the selection changes.
  BuildMarkTable();
  bbm::mpf::AllocMaps(m_flashapi_p, m_maps, m_dev_blocks, 38, m_policy.file);
  ChangeSelection();
}

void BBMgr_QmpLayout::BuildMarkTable() {
  const bbm::MarkGeometry g{m_page_size, m_spare_size, m_dev_bus_width};
  switch (m_policy.table) {
    case MarkTable::kPerSpareWord: m_mark_table.BuildPerSpareWord(m_flashapi_p, g, m_policy.file); break;
    case MarkTable::kFixed64: m_mark_table.BuildFixed64(m_flashapi_p, g, m_policy.file); break;
    case MarkTable::kByPage: m_mark_table.BuildByPage(m_flashapi_p, g, m_policy.file); break;
    case MarkTable::kNine: m_mark_table.BuildNine(m_flashapi_p, g, m_policy.file); break;
    case MarkTable::kInfinion: m_mark_table.BuildInfinion(m_flashapi_p, g, m_policy.file); break;
  }
}

void BBMgr_QmpLayout::ChangeSelection() {
  FlashProgAPI* host = m_flashapi_p;
  if (m_policy.selection == Selection::kSelectDataOnly) {
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) host->SectorSelectSet(1, b, 0);
    for (int n = 0; n < QmpPartitionSettings::kPartitions; ++n) {
      if (!m_parts.Used(n)) continue;
      const Partition& p = m_parts[n];
      for (std::uint32_t b = p.start; b < p.start + p.length; ++b) host->SectorSelectSet(1, b, 1);
    }
    host->SectorSelectUpdate();
    return;
  }
  // The used partitions in order; the gaps lie between one's data and the
  // next one's Start, so an unused partition between two used ones leaves
  // the later one's data selected.
  int used[QmpPartitionSettings::kPartitions];
  int count = 0;
  for (int n = 0; n < QmpPartitionSettings::kPartitions; ++n) {
    if (m_parts.Used(n)) used[count++] = n;
  }
  auto deselect_down = [&](std::uint32_t from, std::uint32_t to_excl) {
    // Blocks from - 1 down to to_excl, highest first.
    for (std::uint32_t b = from; b > to_excl; --b) host->SectorSelectSet(1, b - 1, 0);
  };
  for (int i = count - 1; i >= 0; --i) {
    const int n = used[i];
    const Partition& p = m_parts[n];
    if (i == count - 1) {
      const bool keep_tail = m_policy.selection == Selection::kKeepLastPartitionTail &&
                             n == QmpPartitionSettings::kPartitions - 1;
      if (!keep_tail) deselect_down(m_dev_blocks, p.start + p.length);
    }
    const std::uint32_t gap_start = i == 0 ? 0 : m_parts[used[i - 1]].start + m_parts[used[i - 1]].length;
    deselect_down(p.start, gap_start);
    host->SectorSelectUpdate();
  }
}

void BBMgr_QmpLayout::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                  std::uint8_t* data[4], ImagePageInfo& info) {
  unsigned sockets = SocketsWithData(block);
  if (m_policy.valid_page_counts && sockets) {
    // In the last data block of a partition with a valid page count, the
    // pages from that count on get no data.
    for (int n = 0; n < QmpPartitionSettings::kPartitions; ++n) {
      if (!m_parts.HasValidPages(n)) continue;
      const Partition& p = m_parts[n];
      if (p.length == 0 || block != p.start + p.length - 1) continue;
      const std::uint64_t before = static_cast<std::uint64_t>(p.length - 1) * m_blk_pages;
      if (page >= m_parts.ValidPages(n) - before) sockets = 0;
    }
  }
  if (!sockets) {
    bbm::mpf::KeepPageData(0, mode, data);
    return;
  }
  BBMgr_Qualcomm::PageDataGet(block, page, mode, data, info);
  bbm::mpf::KeepPageData(sockets, mode, data);
}

void BBMgr_QmpLayout::MapBlocks() {
  for (int d = 0; d < kSockets; ++d) {
    if (!m_maps[d]) continue;
    bbm::mpf::MapSocket(*this, d, m_order, m_maps[d], m_bad_count[d], m_policy.fail_line,
                        {158, 159, m_policy.file}, m_fail);
  }
}

bool BBMgr_QmpLayout::HasSpecialBBmark() {
  switch (m_policy.mark_use) {
    case MarkUse::kAlways: return true;
    case MarkUse::kMainAtMost512Words: return m_page_size <= 512;
    case MarkUse::kMainAbove512Words: return m_page_size > 512;
  }
  return false;
}

const std::uint16_t* BBMgr_QmpLayout::GetSpecialBBmark() { return m_mark_table.Codes(); }
