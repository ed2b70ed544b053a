#include "bbm/mpf/BBMgr_SmpLayout.h"

#include <cstdio>

using bbm::mpf::Partition;

namespace {

constexpr const char* kFailLine = "Not enough blocks in partition %d on DUT%d \n";
constexpr std::uint32_t kDefaultRangeFirst = 509;
constexpr std::uint32_t kDefaultRangeLast = 3708;

}  // namespace

BBMgr_SmpLayout::BBMgr_SmpLayout(BB_SCHEME_CTOR_PARAMS,
                                 const Policy& policy)
    : PartitionMaps(BB_SCHEME_CTOR_ARGS),
      m_policy(policy),
      m_count(0),
      m_part{},
      m_bad_count{},
      m_mark_table(),
      m_range_first(kDefaultRangeFirst),
      m_range_last(kDefaultRangeLast),
      m_work_space(nullptr),
      m_main_bytes(m_dev_word_size * m_page_size),
      m_spare_bytes(m_dev_word_size * m_spare_size),
      m_raw_bytes(m_dev_word_size * m_page_size + m_dev_word_size * m_spare_size) {
  if (m_policy.partitions > kMaxPartitions) m_policy.partitions = kMaxPartitions;
}

BBMgr_SmpLayout::~BBMgr_SmpLayout() {
  bbm::mpf::FreeMaps(m_flashapi_p, m_maps);
  m_mark_table.Free(m_flashapi_p);
}

void BBMgr_SmpLayout::Initialize() {
  BBMgr_Skip::Initialize();
  if (m_policy.paired_range) {
    m_range_first = kDefaultRangeFirst;
    m_range_last = kDefaultRangeLast;
    m_flashapi_p->SFValueGet("SWP: Special Range Start Block", &m_range_first);
    m_flashapi_p->SFValueGet("SWP: Special Range End Block", &m_range_last);
    if (((m_range_last - m_range_first + 1) & 1u) != 0) {
      Raise(EXC_RUNTIME, 50, m_policy.file,
            "The special Range must have even number of blocks!");
    }
  }
  ReadPartitions();
  CheckPartitions();
  m_order.Clear();
  for (std::uint32_t n = 0; n < m_count; ++n) m_order.Add(static_cast<int>(n), &m_part[n]);
  // Everything that can refuse the job comes before the selection changes.
  bbm::mpf::AllocMaps(m_flashapi_p, m_maps, m_dev_blocks, 57, m_policy.file);
  if (m_policy.mark_table) {
    m_mark_table.BuildFixed64(m_flashapi_p, {m_page_size, m_spare_size, m_dev_bus_width},
                              m_policy.file);
  }
  if (m_policy.first == FirstPartition::kBootCopies) LoadWorkSpace();
  ChangeSelection();
}

void BBMgr_SmpLayout::ReadPartitions() {
  std::uint32_t count = 0;
  SFValueGetPrivate("SMP Partition Number", &count, 68, m_policy.file);
  // The count sizes every walk over the member arrays.
  if (count < 1 || count > static_cast<std::uint32_t>(m_policy.partitions)) {
    bbm::mpf::RaiseOverRange(m_flashapi_p, "SMP Partition Number", 71, m_policy.file);
  }
  m_count = count;
  const std::uint64_t pages = m_blk_pages ? m_blk_pages : 1;
  char key[48];
  for (std::uint32_t n = 0; n < m_count; ++n) {
    std::uint32_t start = 0, end = 0, length = 0;
    std::snprintf(key, sizeof key, "SMP Partition %u Start", n + 1);
    SFValueGetPrivate(key, &start, 79, m_policy.file);
    std::snprintf(key, sizeof key, "SMP Partition %u End", n + 1);
    SFValueGetPrivate(key, &end, 81, m_policy.file);
    std::snprintf(key, sizeof key, "SMP Partition %u Length", n + 1);
    SFValueGetPrivate(key, &length, 83, m_policy.file);
    Partition& p = m_part[n];
    p.start = static_cast<std::uint32_t>(start / pages);
    p.end = static_cast<std::uint32_t>(end / pages);
    p.length = static_cast<std::uint32_t>((length + pages - 1) / pages);
    p.size = p.end - p.start + 1;
    if (p.end >= m_dev_blocks) {
      Raise(EXC_RUNTIME, 90, m_policy.file, "Partition End Address exceeds device size.");
    }
  }
}

void BBMgr_SmpLayout::CheckPartitions() const {
  char key[48];
  for (std::uint32_t n = 0; n < m_count; ++n) {
    const Partition& p = m_part[n];
    if (p.start > p.end || (n > 0 && p.start <= m_part[n - 1].end)) {
      std::snprintf(key, sizeof key, "SMP Partition %u Start", n + 1);
      bbm::mpf::RaiseOverRange(m_flashapi_p, key, 101, m_policy.file);
    }
    if (p.length > p.size) {
      std::snprintf(key, sizeof key, "SMP Partition %u Length", n + 1);
      bbm::mpf::RaiseOverRange(m_flashapi_p, key, 105, m_policy.file);
    }
  }
}

void BBMgr_SmpLayout::LoadWorkSpace() {
  void* space = nullptr;
  const std::uint32_t size = m_flashapi_p->WorkSpaceGet(&space);
  const std::uint64_t need = static_cast<std::uint64_t>(m_blk_pages) * m_raw_bytes;
  if (!space || size < need) {
    Raise(EXC_BBM_SETUP, 115, m_policy.file, "Work Space not large enough, check Database !!!");
  }
  m_work_space = static_cast<std::uint8_t*>(space);
  std::uint8_t* buffer = m_work_space;
  const std::uint32_t got =
      m_flashapi_p->ImageBufGet(0, &buffer, static_cast<std::uint32_t>(need));
  if (got < need) Raise(EXC_CONFIG, 121, m_policy.file, "ImageBufGet Failed");
}

void BBMgr_SmpLayout::ChangeSelection() {
  FlashProgAPI* host = m_flashapi_p;
  auto deselect_down = [&](std::uint32_t from, std::uint32_t to_excl) {
    for (std::uint32_t b = from; b > to_excl; --b) host->SectorSelectSet(1, b - 1, 0);
  };
  std::uint32_t first_with_tail = 0;
  if (m_policy.first != FirstPartition::kLikeOthers) first_with_tail = 1;
  if (m_policy.first == FirstPartition::kBootCopies) {
    // Every block of partition 1 but the last carries a copy of the image's
    // first block.
    Partition& p = m_part[0];
    for (std::uint32_t b = p.start; b < p.end; ++b) host->SectorSelectSet(1, b, 1);
    host->SectorSelectSet(1, p.end, 0);
    p.length = p.size - 1;
  }
  // Tails, from the last partition down.
  for (std::uint32_t n = m_count; n > first_with_tail; --n) {
    const Partition& p = m_part[n - 1];
    deselect_down(p.end + 1, p.start + p.length);
  }
  if (m_policy.gaps) {
    // Blocks outside every partition: after the last one, between two, and
    // before the first.
    deselect_down(m_dev_blocks, m_part[m_count - 1].end + 1);
    for (std::uint32_t n = m_count - 1; n > 0; --n) {
      deselect_down(m_part[n].start, m_part[n - 1].end + 1);
    }
    deselect_down(m_part[0].start, 0);
  }
  host->SectorSelectUpdate();
}

void BBMgr_SmpLayout::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                  std::uint8_t* data[4], ImagePageInfo& info) {
  const unsigned sockets = SocketsWithData(block);
  if (!sockets) {
    bbm::mpf::KeepPageData(0, mode, data);
    return;
  }
  if (m_policy.first == FirstPartition::kBootCopies && m_count > 0 && block <= m_part[0].end &&
      m_work_space) {
    if (page >= m_blk_pages) Raise(EXC_BBM_RANGE, 187, m_policy.file, nullptr);
    mode = DATA_MODE_PER_DUT;
    std::uint8_t* copy = m_work_space + static_cast<std::size_t>(page) * m_page_sz_bytes;
    for (int d = 0; d < kSockets; ++d) data[d] = copy;
  } else {
    BBMgr_Skip::PageDataGet(block, page, mode, data, info);
  }
  bbm::mpf::KeepPageData(sockets, mode, data);
}

void BBMgr_SmpLayout::MapBlocks() {
  for (int d = 0; d < kSockets; ++d) {
    if (!m_maps[d]) continue;
    bbm::mpf::MapSocket(*this, d, m_order, m_maps[d], m_bad_count[d], kFailLine,
                        {218, 219, m_policy.file}, m_fail, m_policy.paired_range, m_range_first,
                        m_range_last);
  }
}
