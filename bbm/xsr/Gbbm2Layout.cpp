#include "bbm/xsr/Gbbm2Layout.h"

#include <cstdio>
#include <cstring>

#include "bbm/common/Partitions.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

using bbm::xsr::ImageKind;
using bbm::xsr::kSectorBytes;

namespace {

constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;  // no image: the 0xFF page

// The image sets by index: the headers and maps; with the partition page;
// with the partition page and the shared empty map.
constexpr ImageKind kHeadersAndMaps[] = {ImageKind::kUpcbHeader1, ImageKind::kNone, ImageKind::kLpcbHeader,
                                         ImageKind::kUbmp, ImageKind::kLbmp};
constexpr ImageKind kWithPartitionPage[] = {ImageKind::kUpcbHeader1, ImageKind::kPartition, ImageKind::kLpcbHeader,
                                            ImageKind::kUbmp, ImageKind::kLbmp};
constexpr ImageKind kWithEmptyMap[] = {ImageKind::kUpcbHeader1, ImageKind::kPartition, ImageKind::kLpcbHeader,
                                       ImageKind::kUbmp,        ImageKind::kLbmp,      ImageKind::kEmptyMap};

bbm::xsr::Format AreaFormat(const BBMgr_Gbbm2Layout::Policy& p) {
  bbm::xsr::Format f{};
  f.file = p.file;
  f.special_blocks = p.boot_area ? 6 : 3;
  f.boot_blocks = p.boot_area ? 8 : 0;
  f.kinds = p.boot_area ? kWithEmptyMap : p.partitions ? kWithPartitionPage : kHeadersAndMaps;
  f.images = p.boot_area ? 6 : 5;
  f.ubmp_header = {0xFE, 0xFC, 0x01, 0x00};
  f.lbmp_header = p.lbmp_header;
  f.map_sectors = 1;
  f.socket_limit = bbm::xsr::kMapEntriesPerSector;
  f.partition_page = p.partition_page;
  // The three-block set's LPCB header names its own block.
  f.lpcb_names = p.boot_area ? bbm::xsr::LpcbCompanion::kSecondLpcb : bbm::xsr::LpcbCompanion::kOwnBlock;
  f.large_spare = p.large_spare;
  f.small_wide_spare = p.small_wide_spare;
  // The boot-area scheme's large-page writer takes any index.
  f.large_max_index = p.boot_area ? 0xFFFFFFFFu : 6;
  f.spare_writer = nullptr;
  return f;
}

}  // namespace

BBMgr_Gbbm2Layout::BBMgr_Gbbm2Layout(BB_SCHEME_CTOR_PARAMS, const Policy& policy)
    : BBMgr_XsrLayout(BB_SCHEME_CTOR_ARGS, AreaFormat(policy), Epia{}),
      m_dwDevicePartitionID{},
      m_dwDevicePartitionAttribute{},
      m_dwDevicePartitionStart{},
      m_dwDevicePartitionLength{},
      m_partition_num(0),
      m_policy(policy) {}

// ---------------------------------------------------------------- set-up

void BBMgr_Gbbm2Layout::Read(const char* key, std::uint32_t* value) {
  SFValueGetPrivate(key, value, __LINE__, m_policy.file);
}

void BBMgr_Gbbm2Layout::ReadRbaSizeAndInitializeBase(std::uint32_t control_blocks) {
  std::uint32_t rba_blocks = 0;
  Read(bbm::xsr::kKeyRbaBlocks, &rba_blocks);
  // The bad-block limit is the RBA less its control blocks; it sizes the
  // lists in the base's Initialize.
  if (rba_blocks < control_blocks || rba_blocks > m_dev_blocks) {
    bbm::mpf::RaiseOverRange(m_flashapi_p, bbm::xsr::kKeyRbaBlocks, __LINE__, m_policy.file);
  }
  m_blk_bad_max = rba_blocks - control_blocks;
  BadBlockMgr::Initialize();
}

void BBMgr_Gbbm2Layout::InitializePartInfo(const bbm::xsr::PartitionReadOptions& options) {
  const auto list = bbm::xsr::ReadPartitionList(
      *this,
      {m_dwDevicePartitionID, m_dwDevicePartitionAttribute, m_dwDevicePartitionStart, m_dwDevicePartitionLength},
      m_policy.count_rule, m_policy.file, options);
  m_partition_num = static_cast<std::uint8_t>(list.count);
}

void BBMgr_Gbbm2Layout::SelectForProgramAndErase(std::uint32_t first, std::uint32_t count) {
  for (std::uint32_t b = first; b < first + count; ++b) {
    m_flashapi_p->SectorSelectSet(1, b, 1);
    m_flashapi_p->SectorSelectSet(0, b, 1);
  }
  m_flashapi_p->SectorSelectUpdate();
}

void BBMgr_Gbbm2Layout::Initialize() {
  m_area.CheckGeometry(m_policy.wide_pages);
  Read(bbm::xsr::kKeyUnlocked, &m_UnlockedAreaStartBlk);
  ReadRbaSizeAndInitializeBase(kControlBlocks);

  char line[100];
  Read(bbm::xsr::kKeyRbaStart, &m_usRBAStartNo);
  Read(bbm::xsr::kKeyRbaBlocks, &m_usRBABlkAmount);
  std::snprintf(line, sizeof line, "m_usRBAStartNo=%u, m_usRBABlkAmount=%u", m_usRBAStartNo, m_usRBABlkAmount);
  LM_Phapi::Post2EvtLog(line);
  Read(bbm::xsr::kKeyUbaStart, &m_usUBAStartNo);
  std::snprintf(line, sizeof line, "m_usUBAStartNo=%u", m_usUBAStartNo);
  LM_Phapi::Post2EvtLog(line);
  if (m_policy.os_keys) {
    // Required, though the layout does not use them.
    std::uint32_t os = 0;
    Read("OS: Start block", &os);
    Read("OS: Number of blocks", &os);
  }
  std::snprintf(line, sizeof line, "m_UnlockedAreaStartBlk=%u", m_UnlockedAreaStartBlk);
  LM_Phapi::Post2EvtLog(line);

  AllocateBuffers();
  InitializeScheme();

  m_area.CheckDataArea(m_usUBAStartNo, m_usRBABlkAmount);
  m_usUBABlkAmount = m_img_blocks - m_usUBAStartNo - m_usRBABlkAmount;
  // The control blocks are logical blocks N to N + 2: erased and programmed
  // whatever the image files cover.
  SelectForProgramAndErase(m_usUBABlkAmount, kControlBlocks);
}

// ---------------------------------------------------------------- layout

void BBMgr_Gbbm2Layout::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  if (logical >= m_usUBABlkAmount + kControlBlocks) Raise(EXC_BBM_RANGE, __LINE__, m_policy.file, nullptr);
  if (logical >= m_usUBABlkAmount) {
    const std::uint32_t* rows[kControlBlocks] = {m_first_UPCB_blk, m_second_UPCB_blk, m_first_LPCB_blk};
    const std::uint32_t* row = rows[logical - m_usUBABlkAmount];
    for (int d = 0; d < kSockets; ++d) out[d] = row[d];
    return;
  }
  // Below the RBA start, since the data blocks end there.
  const std::uint32_t block = m_usUBAStartNo + logical;
  for (int d = 0; d < kSockets; ++d) out[d] = m_area.ReplacementOf(d, block);
}

std::uint32_t BBMgr_Gbbm2Layout::PCBBufferGenerate() {
  if (m_policy.partitions) {
    bbm::xsr::FillPartitionTable(
        *this,
        {m_dwDevicePartitionID, m_dwDevicePartitionAttribute, m_dwDevicePartitionStart, m_dwDevicePartitionLength},
        m_partition_num, m_partition_table, m_policy.file);
    m_table_entries = m_partition_num;
  }
  return BuildControlPages();
}

// ---------------------------------------------------------------- page data

BBMgr_Gbbm2Layout::Role BBMgr_Gbbm2Layout::ControlRole(std::uint32_t k) const {
  static constexpr Role kRoles[kControlBlocks] = {Role::kFirstUpcb, Role::kSecondUpcb, Role::kLpcb};
  return k < kControlBlocks ? kRoles[k] : Role::kBlank;
}

std::uint8_t* BBMgr_Gbbm2Layout::ImageData(std::uint32_t block, std::uint32_t page, ImagePageInfo& info) {
  DATA_MODE_E mode;
  std::uint8_t* data[4] = {};
  BadBlockMgr::PageDataGet(block, page, mode, data, info);
  return data[0];
}

std::uint8_t* BBMgr_Gbbm2Layout::HeaderPage(int d, std::uint32_t index, const std::uint8_t* base) {
  const std::uint8_t* h = Img(index, d);
  return ComposeParts(d, {base, {{h, kSectorBytes}, {h, kSectorBytes}, {}, {}}, {h, h, nullptr, nullptr}});
}

std::uint8_t* BBMgr_Gbbm2Layout::MapPage(int d, std::uint32_t index) {
  const std::uint8_t* m = Img(index, d);
  return ComposeParts(d, {nullptr, {{m, kSectorBytes}, {m, kSectorBytes}, {m, 4}, {m, 4}}, {m, m, m, m}});
}

std::uint8_t* BBMgr_Gbbm2Layout::PairPage(int d, std::uint32_t first, std::uint32_t second) {
  const std::uint8_t* a = Img(first, d);
  const std::uint8_t* b = Img(second, d);
  return ComposeParts(d, {nullptr, {{a, kSectorBytes}, {a, kSectorBytes}, {b, kSectorBytes}, {b, kSectorBytes}}, {a, a, b, b}});
}

std::uint8_t* BBMgr_Gbbm2Layout::LargePage(Role role, std::uint32_t block, std::uint32_t page, int d,
                                           ImagePageInfo& info) {
  if (role != Role::kFirstUpcb && role != Role::kLpcb) return m_ff_page;
  if (page == 1) return MapPage(d, role == Role::kFirstUpcb ? kUbmp : kLbmp);
  if (page != 0) return m_ff_page;
  // The LPCB header page lies over the image's own page of the block.
  if (role == Role::kLpcb) return HeaderPage(d, kLpcb, ImageData(block, 0, info));
  return HeaderPage(d, kUpcb, nullptr);
}

void BBMgr_Gbbm2Layout::SmallPage(Role role, std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                  std::uint8_t* data[4], ImagePageInfo& info) {
  const bool composed = m_policy.compose_small16 && m_dev_word_size == 2;
  std::uint32_t index = kNoIndex;
  if (composed) {
    // Page 0 the header page, page 1 the partition page (LPCB) or 0xFF,
    // pages 2 and 3 the map, later pages 0xFF for all sockets.
    if (page >= 4 && (role == Role::kFirstUpcb || role == Role::kLpcb)) {
      mode = DATA_MODE_ALL_DUTS;
      return;
    }
    if (role == Role::kFirstUpcb) index = page == 0 ? kUpcb : page == 1 ? kNoIndex : kUbmp;
    if (role == Role::kLpcb) index = page == 0 ? kLpcb : page == 1 ? kPart : kLbmp;
  } else {
    // Pages 0 and 1 the header page, 2 and 3 0xFF (UPCB) or the partition
    // page or the image's data (LPCB), the rest the map.
    if (role == Role::kFirstUpcb) index = page < 2 ? kUpcb : page < 4 ? kNoIndex : kUbmp;
    if (role == Role::kLpcb) index = page < 2 ? kLpcb : page < 4 ? kPart : kLbmp;
    if (index == kPart && !m_policy.partitions) {
      BadBlockMgr::PageDataGet(block, page, mode, data, info);
      return;
    }
  }
  if (index == kNoIndex) return;
  for (int d = 0; d < kSockets; ++d) {
    std::uint8_t* image = Img(index, d);
    if (!composed) {
      data[d] = image;
      continue;
    }
    std::memcpy(m_out_page[d], image, m_pcb_page_bytes);
    std::memcpy(m_out_page[d] + kSectorBytes, image, kSectorBytes);
    data[d] = m_out_page[d];
  }
}

void BBMgr_Gbbm2Layout::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                    std::uint8_t* data[4], ImagePageInfo& info) {
  if (block >= NumBlocksProgGet() || page >= m_blk_pages) Raise(EXC_BBM_RANGE, __LINE__, m_policy.file, nullptr);
  if (block < m_usUBABlkAmount) {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    return;
  }
  const Role role = ControlRole(block - m_usUBABlkAmount);
  for (int d = 0; d < kSockets; ++d) data[d] = m_ff_page;
  mode = DATA_MODE_PER_DUT;
  if (m_page_size == 512) {
    SmallPage(role, block, page, mode, data, info);
    return;
  }
  // Initialize refused every other geometry.
  if (!LargeGeometry() || (m_page_size == 2048 && !m_policy.wide_pages)) {
    if (m_page_size == 256 || m_page_size == 2048) {
      Raise(EXC_CONFIG, __LINE__, m_policy.file, bbm::xsr::kUnderDevelopment);
    }
    dbgprintf("m_page_size = %u\n", m_page_size);
    Raise(EXC_CONFIG, __LINE__, m_policy.file, bbm::xsr::kNotDefinedSpare);
  }
  bool all_ff = true;
  for (int d = 0; d < kSockets; ++d) {
    data[d] = LargePage(role, block, page, d, info);
    all_ff = all_ff && data[d] == m_ff_page;
  }
  if (all_ff && m_policy.ff_all_duts) mode = DATA_MODE_ALL_DUTS;
}
