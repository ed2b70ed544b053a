#include "bbm/skip/BBMgr_SkipLayout.h"

#include <cstdio>

#include "bbm/common/SocketFailReport.h"
#include "platform/ose/ose.h"

namespace {

constexpr std::uint32_t kLargePageSpareWords = 64;
constexpr std::uint32_t kZoneLogical = 1000;  // logical blocks of a zone past zone 0
constexpr std::uint32_t kZoneSpare = BBMgr_SkipLayout::kZoneBlocks - kZoneLogical;

}  // namespace

BBMgr_SkipLayout::BBMgr_SkipLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS), m_policy(policy) {}

BBMgr_SkipLayout::~BBMgr_SkipLayout() { m_marks.Free(m_flashapi_p); }

void BBMgr_SkipLayout::Initialize() {
  if (m_policy.init_trace) dbgprintf("%s", m_policy.init_trace);
  BadBlockMgr::Initialize();
  if (m_policy.large_pages_only && m_spare_size != kLargePageSpareWords) {
    Raise(EXC_RUNTIME, m_policy.lines.large_page, m_policy.file,
          "Only Large page devices supportted by this BBM now");
  }
  ReadRequiredGood();
  BuildMarks();
}

void BBMgr_SkipLayout::ReadRequiredGood() {
  switch (m_policy.required_good) {
    case RequiredGood::kNone:
      return;
    case RequiredGood::kFixed:
      m_required_good_start = m_policy.area_start;
      m_required_good_count = m_policy.area_count;
      return;
    case RequiredGood::kFromSettings:
      break;
  }
  const char* missing = nullptr;
  m_required_good_start = 0;
  m_required_good_count = 0;
  if (!m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_start, &m_required_good_start)) {
    missing = "Missed Special Feature 'Required good block area: Start block'";
  } else if (!m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_size, &m_required_good_count)) {
    missing = "Missed Special Feature 'Required good block area: Number of blocks'";
  }
  if (missing) Raise(EXC_RUNTIME, m_policy.lines.area, m_policy.file, missing);
  dbgprintf("RequiredGood Block start=#%u, Number of Required good block=#%u\n",
            m_required_good_start, m_required_good_count);
}

void BBMgr_SkipLayout::BuildMarks() {
  const Marks* marks = m_policy.marks;
  if (!marks || m_marks.Built()) return;
  std::span<const MarkAt> at;
  if (m_dev_word_size == 1) {
    at = marks->byte_bus;
  } else if (m_dev_word_size == 2) {
    at = marks->word_bus;
  } else {
    Raise(EXC_RUNTIME, m_policy.lines.width, m_policy.file,
          "device data width specified niether 16 nor 8!?");
  }
  const std::uint32_t entries = marks->entries ? marks->entries : m_spare_size;
  m_marks.BuildCodes(m_flashapi_p, entries, at.data(), at.size(), m_policy.file);
}

void BBMgr_SkipLayout::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  const Zones& z = m_policy.zones;
  if (z.limit == 0) {
    BlockNumTranslate(logical, out, 0);
    return;
  }
  // Zone n >= 1 begins at logical block 1000 n + lead and at physical block
  // 1024 n, so one zone's bad blocks never shift another zone.
  const std::uint32_t zone = logical < z.lead ? 0 : (logical - z.lead) / kZoneLogical;
  const std::uint32_t start = zone == 0 ? logical : logical + kZoneSpare * zone - z.lead;
  BlockNumTranslate(start, out, kZoneBlocks * zone);
}

void BBMgr_SkipLayout::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out,
                                         std::uint32_t from) {
  SkipTranslate(logical, out, from, m_policy.lines.translate, m_policy.file);
}

std::uint32_t BBMgr_SkipLayout::NumBlocksProgGet() {
  // Unsigned: an allowance above the device wraps and the image is returned.
  const std::uint32_t usable = m_policy.zones.limit != 0
                                   ? m_dev_blocks - kZoneSpare * m_zones + m_policy.zones.lead
                                   : m_dev_blocks - m_blk_bad_max;
  return m_img_blocks < usable ? m_img_blocks : usable;
}

void BBMgr_SkipLayout::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                   std::uint8_t* data[4], ImagePageInfo& info) {
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  if (block != 0) return;
  for (const std::uint8_t left_out : m_policy.block0_pages) {
    if (left_out != page) continue;
    for (int d = 0; d < kSockets; ++d) data[d] = nullptr;
    return;
  }
}

int BBMgr_SkipLayout::ReportBadBlock(std::uint16_t dut_mask, std::uint32_t block) {
  if (m_policy.required_good == RequiredGood::kNone) {
    return BadBlockMgr::ReportBadBlock(dut_mask, block);
  }
  if (!m_initialized) {
    Raise(EXC_ASSERT, m_policy.lines.not_initialized, m_policy.file, "not intialized");
  }
  // Listed as the default lists it, except inside the area: there the block
  // stays out of the list and the socket fails at the block's page field 2048.
  const std::uint32_t start = m_required_good_start;
  const std::uint32_t count = m_required_good_count;
  const bool inside = block >= start && block - start < count;
  bbm::SocketFailReport report;
  for (int d = 0; d < kSockets; ++d) {
    if (!(dut_mask & (1u << d))) continue;
    m_bad_blk_found[d] += 1;
    if (!inside) {
      if (m_bad_blk_table[d] && m_bad_blk_listed[d] <= m_blk_bad_max) {
        m_bad_blk_table[d][m_bad_blk_listed[d]].blk = block;
        m_bad_blk_listed[d] += 1;
      }
      continue;
    }
    dbgprintf(
        "%s::ReportBadBlock() ERROR:  badblk#%u found within the block#%u~#%u is not "
        "allowed\n",
        m_policy.area_class, block, start, start + count - 1);
    report.Fail(m_flashapi_p, d, nullptr, (block << 12) + 2048u, 0);
  }
  // The device algorithm does not look at this result: a stop answer is kept
  // for the end of the scan.
  if (report.StopAnswered()) m_stop_answered = true;
  return report.StopAnswered() ? 1 : 0;
}

bool BBMgr_SkipLayout::BadBlocksReadNotify() {
  const bool stop = BadBlockMgr::BadBlocksReadNotify() || m_stop_answered;
  m_stop_answered = false;
  if (stop) return true;
  return m_policy.zones.limit != 0 && CheckZones();
}

bool BBMgr_SkipLayout::CheckZones() {
  bbm::SocketFailReport fails;
  for (int d = 0; d < kSockets; ++d) {
    const std::uint32_t n = ListedCount(d);
    for (std::uint32_t j = 0; j < m_zones; ++j) {
      const std::uint64_t lo = static_cast<std::uint64_t>(kZoneBlocks) * j;
      const std::uint64_t hi = lo + kZoneBlocks;
      std::uint32_t in_zone = 0;
      for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t b = m_bad_blk_table[d][i].blk;
        if (b >= lo && b < hi) ++in_zone;
      }
      if (in_zone <= m_policy.zones.limit) continue;
      char text[100] = {};
      std::snprintf(text, sizeof text, "Too many bad blocks in DUT%d (Zone %u: %u blks)", d + 1, j,
                    in_zone);
      fails.Fail(m_flashapi_p, d, text, 0, 1);
      break;
    }
  }
  return fails.StopAnswered();
}
