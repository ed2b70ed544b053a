#include "bbm/rba/BBMgr_RelocationTableLayout.h"

#include <cstdint>
#include <cstdio>

#include "bbm/common/Partitions.h"
#include "bbm/common/TablePages.h"
#include "bbm/rba/ReservedAreaGuard.h"
#include "platform/ose/ose.h"

namespace {

constexpr std::uint32_t kLargePageSpare = 64;
constexpr std::uint32_t kLargePageMain = 2048;

}  // namespace

BBMgr_RelocationTableLayout::BBMgr_RelocationTableLayout(BB_SCHEME_CTOR_PARAMS,
                                                         const Policy& policy)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
      m_rsv_blocks(16),
      m_rsv_end(dev_blocks),
      m_rsv_start(dev_blocks > 16 ? dev_blocks - 16 : 0),
      m_downward(true),
      m_update_ecc(false),
      m_ecc_swap(false),
      m_force_ff(false),
      m_scratch(nullptr),
      m_policy(policy) {}

BBMgr_RelocationTableLayout::~BBMgr_RelocationTableLayout() {
  m_table.Free(m_flashapi_p);
  if (m_scratch && m_flashapi_p) m_flashapi_p->MemFree(m_scratch);
  m_scratch = nullptr;
}

std::uint32_t BBMgr_RelocationTableLayout::ReservedCount(const char* key, const char* missing) {
  std::uint32_t r = 0;
  if (!m_flashapi_p->SFValueGet(key, &r)) Raise(EXC_RUNTIME, __LINE__, m_policy.file, missing);
  if (r > m_dev_blocks) bbm::mpf::RaiseOverRange(m_flashapi_p, key, __LINE__, m_policy.file);
  // The table area, 4 + 4R bytes, and the image bytes behind it fit the page.
  if (4 * static_cast<std::uint64_t>(r) + 4 >= m_mainarea_sz_bytes) {
    Raise(EXC_RUNTIME, __LINE__, m_policy.file, "No Enough space for the BB table\n");
  }
  dbgprintf("Number of Reserved blocks=#%d\n", static_cast<int>(r));
  return r;
}

void BBMgr_RelocationTableLayout::DeselectArea() {
  // The device's last R blocks, wherever the area's end lies.
  for (std::uint32_t b = m_dev_blocks - m_rsv_blocks; b < m_dev_blocks; ++b) {
    m_flashapi_p->SectorSelectSet(1, b, 0);
  }
  m_flashapi_p->SectorSelectUpdate();
}

void BBMgr_RelocationTableLayout::ReadMonahansSettings() {
  m_rsv_blocks = ReservedCount(m_spec_func_mon_rsv_blocks,
                               "Missed Special Feature 'MON: Number of Reserved blocks'");
  std::uint32_t value = 0;
  m_flashapi_p->SFValueGet(m_spec_func_spare_area_type, &value);
  m_update_ecc = value != 0;
  if (m_update_ecc) dbgprintf("Need to Update ECC field\n");
  if (m_policy.reads_ecc_swap) {
    value = 0;
    m_flashapi_p->SFValueGet(m_spec_func_ecc_swap, &value);
    m_ecc_swap = value != 0;
  }
  value = 0;
  m_flashapi_p->SFValueGet(m_spec_func_mon_force_ff, &value);
  m_force_ff = value == 1;
  m_rsv_end = m_dev_blocks;
  m_flashapi_p->SFValueGet(m_spec_func_mon_rsv_end, &m_rsv_end);
  m_downward = true;

  DeselectArea();
  // The area must lie inside the device, and no image block in it.
  if (m_rsv_end < m_rsv_blocks || m_rsv_end > m_dev_blocks) {
    bbm::mpf::RaiseOverRange(m_flashapi_p, m_spec_func_mon_rsv_end, __LINE__, m_policy.file);
  }
  m_rsv_start = m_rsv_end - m_rsv_blocks;
  bbm::rba::ReservedAreaGuard(m_rsv_start, {m_spec_func_mon_rsv_blocks, m_spec_func_mon_rsv_end})
      .Check(m_flashapi_p, NumBlocksProgGet(), __LINE__, m_policy.file);
}

void BBMgr_RelocationTableLayout::ReadBootRomSettings() {
  m_rsv_blocks = ReservedCount(m_spec_func_rba_blocks,
                               "Missed Special Feature 'RBA area: Number of blocks'");
  std::uint32_t direction = 1;
  m_flashapi_p->SFValueGet(m_spec_func_rba_direction, &direction);
  m_downward = direction == 1;
  std::uint32_t start = 0;
  if (m_flashapi_p->SFValueGet(m_spec_func_rba_start, &start)) {
    // Replacements are taken from start to start + R - 1 either way.
    if (static_cast<std::uint64_t>(start) + m_rsv_blocks > m_dev_blocks) {
      bbm::mpf::RaiseOverRange(m_flashapi_p, m_spec_func_rba_start, __LINE__, m_policy.file);
    }
    m_rsv_start = start;
    m_rsv_end = start + m_rsv_blocks < m_dev_blocks ? start + m_rsv_blocks : m_dev_blocks;
  } else {
    m_rsv_start = m_dev_blocks - m_rsv_blocks;
    m_rsv_end = m_dev_blocks;
  }
  DeselectArea();
  bbm::rba::ReservedAreaGuard(m_rsv_start, {m_spec_func_rba_blocks, m_spec_func_rba_start})
      .Check(m_flashapi_p, NumBlocksProgGet(), __LINE__, m_policy.file);
}

void BBMgr_RelocationTableLayout::Initialize() {
  dbgprintf("%s::Initialize () m_dev_word_size = #%dByte\n", m_policy.cls,
            static_cast<int>(m_dev_word_size));
  BadBlockMgr::Initialize();
  ReadVariantSettings();
  // The spare codes are placed for a 2048 + 64-byte page.
  if (m_spare_sz_bytes != kLargePageSpare || m_mainarea_sz_bytes != kLargePageMain) {
    Raise(EXC_RUNTIME, __LINE__, m_policy.file,
          "Only Large page devices supportted by this BBM now");
  }
  if (m_policy.settings == Policy::Settings::kMonahans) {
    ReadMonahansSettings();
  } else {
    ReadBootRomSettings();
  }

  m_table.Free(m_flashapi_p);
  if (m_scratch) m_flashapi_p->MemFree(m_scratch);
  m_scratch = nullptr;
  bool ok = m_table.Allocate(m_flashapi_p, m_rsv_blocks, m_page_sz_bytes);
  if (ok && Writer().exchanged_scratch) {
    m_scratch = static_cast<std::uint8_t*>(m_flashapi_p->MemAlloc(m_page_sz_bytes));
    ok = m_scratch != nullptr;
  }
  if (!ok) Raise(EXC_RUNTIME, __LINE__, m_policy.file, "No Enough memory allocated\n");
}

std::uint32_t BBMgr_RelocationTableLayout::NumBlocksProgGet() {
  return bbm::rba::BlocksBelowArea(m_img_blocks, m_dev_blocks, m_rsv_blocks);
}

std::uint32_t BBMgr_RelocationTableLayout::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_RelocationTableLayout::BlockNumTranslate(std::uint32_t block, std::uint32_t* out) {
  BlockNumTranslate(block, out, 0);
}

void BBMgr_RelocationTableLayout::BlockNumTranslate(std::uint32_t block, std::uint32_t* out,
                                                    std::uint32_t from) {
  (void)from;
  bool outside = false;
  for (int d = 0; d < kSockets; ++d) {
    out[d] = m_table.Translate(*this, d, block);
    outside = outside || out[d] >= m_dev_blocks;
  }
  if (!outside) return;
  // A socket already out of the job never ends it for the others.
  const std::uint16_t active = bbm::ActiveDuts();
  for (int d = 0; d < kSockets; ++d) {
    if ((active & (1u << d)) && out[d] >= m_dev_blocks) {
      Raise(EXC_BBM_RANGE, __LINE__, m_policy.file, nullptr);
    }
  }
}

void BBMgr_RelocationTableLayout::PageDataGet(std::uint32_t block, std::uint32_t page,
                                              DATA_MODE_E& mode, std::uint8_t* data[4],
                                              ImagePageInfo& info) {
  if (block >= NumBlocksProgGet() || page >= m_blk_pages) {
    Raise(EXC_BBM_RANGE, __LINE__, m_policy.file, nullptr);
  }
  mode = DATA_MODE_ALL_DUTS;
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  if (block != 0 || page + kForceFillPages + 1 < m_blk_pages) return;

  if (page + 1 == m_blk_pages) {
    mode = DATA_MODE_PER_DUT;
    const bbm::rba::BootRomRelocationTable::Coding coding{
        &Writer(), m_update_ecc, m_ecc_swap, m_dev_word_size, m_mainarea_sz_bytes, m_scratch};
    for (int d = 0; d < kSockets; ++d) {
      bool refused = false;
      data[d] = m_table.Compose(d, data[d], coding, refused);
      if (refused) Raise(EXC_BAD_ARGUMENT, __LINE__, m_policy.file, nullptr);
    }
    return;
  }
  // Pages below the table page: left erased when force-filling is on.
  if (m_force_ff) {
    mode = DATA_MODE_ALL_DUTS;
    for (int d = 0; d < kSockets; ++d) data[d] = nullptr;
  }
}

void BBMgr_RelocationTableLayout::PageDataGetRead(std::uint32_t block, std::uint32_t page,
                                                  std::uint8_t*& data, ImagePageInfo& info) {
  DATA_MODE_E mode = DATA_MODE_ALL_DUTS;
  std::uint8_t* pointers[4] = {};
  BadBlockMgr::PageDataGet(block, page, mode, pointers, info);
  data = pointers[0];
}

bool BBMgr_RelocationTableLayout::BadBlocksReadNotify() {
  // Each device set is laid out from its own lists.
  m_table.Reset();
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  if (m_dev_bus_width != 8 && m_dev_bus_width != 16) {
    Raise(EXC_RUNTIME, __LINE__, m_policy.file, "Not Supportted A\n");
  }
  if (m_policy.settings == Policy::Settings::kBootRom) {
    for (int d = 0; d < kSockets; ++d) {
      dbgprintf("%s: table of DUT%d, %d listed\n", m_policy.cls, d,
                static_cast<int>(bbm::InUse(*this, d)));
    }
  }
  const bbm::rba::BootRomRelocationTable::Area area{
      m_rsv_end - m_rsv_blocks, m_rsv_end,
      m_downward ? bbm::rba::Direction::kDownward : bbm::rba::Direction::kUpward};
  bbm::SocketFailReport fails;
  m_table.Build(*this, area, m_dev_word_size, fails);
  return fails.StopAnswered();
}
