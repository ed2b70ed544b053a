#include "bbm/imx/BBMgr_ImxBootSkip.h"

#include <cstdio>
#include <cstring>

#include "bbm/common/DpsRecords.h"
#include "bbm/common/TablePages.h"
#include "include/ByteOrder.h"

namespace {
constexpr std::uint32_t kAreas = 5;  // the image's and one per socket
}  // namespace

BBMgr_ImxBootSkip::BBMgr_ImxBootSkip(BB_SCHEME_CTOR_PARAMS, const Policy& policy)
    : BBMgr_ImxSkipLayout(BB_SCHEME_CTOR_ARGS, {policy.file, kTopBlocks}),
      m_boot(policy),
      m_BootRecord{},
      m_Work(nullptr) {}

void BBMgr_ImxBootSkip::ReadBootArea() {
  CheckReserve();
  const char* file = m_policy.file;
  const std::uint64_t area = AreaBytes();
  void* space = nullptr;
  const std::uint32_t size = m_flashapi_p->WorkSpaceGet(&space);
  if (!space || size < kAreas * area) {
    Raise(EXC_BBM_SETUP, __LINE__, file, "Work Space not large enough, check Database !!!");
  }
  m_Work = static_cast<std::uint8_t*>(space);
  const std::uint64_t offset = static_cast<std::uint64_t>(m_dev_blocks - kTopBlocks) * m_BlockBytes;
  std::uint8_t* into = m_Work;
  if (offset > 0xFFFFFFFFu ||
      m_flashapi_p->ImageBufGet(static_cast<std::uint32_t>(offset), &into, static_cast<std::uint32_t>(area)) < area ||
      into != m_Work) {
    Raise(EXC_CONFIG, __LINE__, file, "ImageBufGet Failed");
  }
  if (std::memcmp(m_Work, bbm::dps::kSignature, sizeof bbm::dps::kSignature) != 0) {
    SignatureMissing();
    Raise(EXC_BBM_RANGE, __LINE__, file, nullptr);
  }
  // A record's block indexes the maps: it must be a block the maps hold
  // (an erased field stays as it is).
  const std::uint32_t unmapped_from = m_dev_blocks - m_blk_bad_max;
  for (std::uint32_t i = 0; i < bbm::dps::kRecords; ++i) {
    BootRecord& r = m_BootRecord[i];
    r.kind = bo::LoadLE32(m_Work + bbm::dps::KindAt(i, m_boot.gap));
    r.block = bo::LoadLE32(m_Work + bbm::dps::BlockAt(i, m_boot.gap));
    if (r.kind == bbm::dps::kEmptyKind || r.block == bbm::kNoBlock) continue;
    if (r.block >= m_dev_blocks || (r.block >= unmapped_from && r.block < m_dev_blocks - kTopBlocks)) {
      char text[64];
      std::snprintf(text, sizeof text, "Boot record %u block %u is out of range", static_cast<unsigned>(i),
                    static_cast<unsigned>(r.block));
      LM_Phapi::Post2EvtLog(text);
      Raise(EXC_CONFIG, __LINE__, file, text);
    }
  }
}

void BBMgr_ImxBootSkip::SelectBlocks() {
  AllocateMaps();
  const std::uint32_t reserve = ReserveStart();
  for (std::uint32_t b = 0; b < m_dev_blocks; ++b) {
    if (b >= m_dev_blocks - kTopBlocks) {
      m_flashapi_p->SectorSelectSet(1, b, 1);
    } else if (b >= reserve) {
      m_flashapi_p->SectorSelectSet(1, b, 0);
    } else if (m_boot.select_data) {
      m_flashapi_p->SectorSelectSet(1, b, 1);
    }
  }
  m_flashapi_p->SectorSelectUpdate();
}

void BBMgr_ImxBootSkip::NewDevicesNotify() {
  BBMgr_ImxSkipLayout::NewDevicesNotify();
  if (!m_Work) return;
  for (int d = 0; d < kSockets; ++d) std::memcpy(CopyOf(d), m_Work, AreaBytes());
}

void BBMgr_ImxBootSkip::AfterMaps() {
  if (!m_Work) return;
  const std::uint32_t reserve = ReserveStart();
  for (int d = 0; d < kSockets; ++d) {
    std::uint8_t* copy = CopyOf(d);
    const std::uint32_t* map = m_BlockMap[d];
    bo::StoreLE32(copy + bbm::dps::kReserveField, map[reserve]);
    bo::StoreLE32(copy + bbm::dps::kCountField, ListedCount(d));
    for (std::uint32_t i = 0; i < bbm::dps::kRecords; ++i) {
      const BootRecord& r = m_BootRecord[i];
      if (r.kind == bbm::dps::kEmptyKind || r.block == bbm::kNoBlock) continue;
      bo::StoreLE32(copy + bbm::dps::BlockAt(i, m_boot.gap), map[r.block]);
    }
    CodeCopy(d, copy);
  }
}

void BBMgr_ImxBootSkip::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                    std::uint8_t* data[4], ImagePageInfo& info) {
  BBMgr_ImxSkipLayout::PageDataGet(block, page, mode, data, info);
  if (block < m_dev_blocks - kTopBlocks || block >= m_dev_blocks || page >= m_boot.boot_pages || !m_Work) return;
  mode = DATA_MODE_PER_DUT;
  for (int d = 0; d < kSockets; ++d) data[d] = CopyOf(d) + page * m_RawPageBytes;
}
