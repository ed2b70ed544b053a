// MTK_MTD_MP (0xD6): HiFFS targets with two map blocks. The device's last
// "BB: max allowed" + 2 blocks form the reserved area; per socket its first
// two good blocks are the map blocks, each holding one map sector
// (HiffsMapSector.h) on page 0, and every bad block below the area is
// replaced by a good area block taken from the last block down. The image
// is programmed unchanged; no spare code is written.
#include <cstdio>
#include <cstring>
#include <span>

#include "bbm/BBSchemeRecord.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/common/ListedBlocks.h"
#include "bbm/common/Partitions.h"
#include "bbm/common/TablePages.h"
#include "bbm/rba/HiffsMapSector.h"
#include "bbm/rba/HiffsReservedArea.h"
#include "bbm/rba/RbaHostBuffers.h"
#include "bbm/rba/ReservedAreaGuard.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_TD_HIFFS";
constexpr const char* kBadMaxKey = "BB: max allowed";
constexpr std::uint16_t kTooManyLine = 187;
// Entries 0 to B + 1 of the one sector cover the area; the zero field after
// the 120 entries leaves room for B + 2 of at most 120, the entry of the
// first replacement (B + 1) included.
constexpr std::uint32_t kMostAllowed = bbm::rba::HiffsMapSector::kEntries - 2;

using Sector = bbm::rba::HiffsMapSector;

class BBMgr_TD_HIFFS : public BadBlockMgr {
 public:
  BBMgr_TD_HIFFS(BB_SCHEME_CTOR_PARAMS)
      : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
        m_Map_LogBlk_1(0),
        m_Map_LogBlk_2(0),
        m_Reserve_StartBlk(0),
        m_Map_PhyBlk_1{},
        m_Map_PhyBlk_2{},
        m_pMapSector1{},
        m_pMapSector2{} {
    for (int d = 0; d < kSockets; ++d) m_Map_PhyBlk_1[d] = m_Map_PhyBlk_2[d] = bbm::kNoBlock;
    dbgprintf("BBMgr_TD_HIFFS: ctor\n");
  }

  ~BBMgr_TD_HIFFS() override {
    for (int d = 0; d < kSockets; ++d) {
      bbm::rba::FreeHost(m_flashapi_p, m_pMapSector1[d]);
      bbm::rba::FreeHost(m_flashapi_p, m_pMapSector2[d]);
    }
    dbgprintf("BBMgr_TD_HIFFS: dtor\n");
  }

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_TD_HIFFS>(params); }

  void Initialize() override {
    BadBlockMgr::Initialize();
    dbgprintf("BBMgr_TD_HIFFS::Initialize()\n");
    for (int d = 0; d < kSockets; ++d) {
      bbm::rba::AllocOnce(m_flashapi_p, m_pMapSector1[d], m_page_sz_bytes, 0xFF, "m_pMapSector1", __LINE__, kFile);
      bbm::rba::AllocOnce(m_flashapi_p, m_pMapSector2[d], m_page_sz_bytes, 0xFF, "m_pMapSector2", __LINE__, kFile);
      std::memset(m_pMapSector1[d], 0xFF, m_page_sz_bytes);
      std::memset(m_pMapSector2[d], 0xFF, m_page_sz_bytes);
    }
    const std::uint32_t b = m_blk_bad_max;
    if (b > kMostAllowed) {
      char text[100] = {};
      std::snprintf(text, sizeof text,
                    "ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #%u\n", b);
      LM_Phapi::Post2EvtLog(text);
      Raise(EXC_RUNTIME, kTooManyLine, kFile, "Too many bad block allowed");
    }
    // The area and the logical map blocks lie below the programmed range's end.
    const std::uint32_t prog = NumBlocksProgGet();
    if (prog < b + 2 || m_dev_blocks < b + 2) bbm::mpf::RaiseOverRange(m_flashapi_p, kBadMaxKey, __LINE__, kFile);
    m_Map_LogBlk_1 = prog - b - 1;
    m_Map_LogBlk_2 = prog - b - 2;
    char text[200] = {};
    std::snprintf(text, sizeof text,
                  "The two sectors(#%u, #%u) of sector table are reserved as 'BBM map blocks' and there should be "
                  "empty in your data file\n",
                  m_Map_LogBlk_1, m_Map_LogBlk_2);
    LM_Phapi::Post2EvtLog(text);
    m_Reserve_StartBlk = m_dev_blocks - b - 2;

    m_flashapi_p->SectorSelectSet(1, m_Map_LogBlk_1, 1);
    m_flashapi_p->SectorSelectSet(1, m_Map_LogBlk_2, 1);
    m_flashapi_p->SectorSelectUpdate();
    // The replacements come from the area: no image block may lie there.
    bbm::rba::ReservedAreaGuard guard{m_Reserve_StartBlk, {kBadMaxKey}};
    guard.Own(m_Map_LogBlk_1).Own(m_Map_LogBlk_2).Check(m_flashapi_p, NumBlocksProgGet(), __LINE__, kFile);
  }

  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override {
    for (int d = 0; d < kSockets; ++d) {
      // A listed block of the area has no replacement: it stays.
      const std::uint32_t repl = bbm::ReplacementOf(*this, d, logical, 0);
      out[d] = repl != 0 ? repl : logical;
      if (logical == m_Map_LogBlk_1) out[d] = m_Map_PhyBlk_1[d];
      if (logical == m_Map_LogBlk_2) out[d] = m_Map_PhyBlk_2[d];
    }
  }

  std::uint32_t NumBlocksProgGet() override { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }
  std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override {
    BadBlockMgr::PageDataGet(block, page, mode, data, info);
    if (page != 0 || (block != m_Map_LogBlk_1 && block != m_Map_LogBlk_2)) return;
    mode = DATA_MODE_PER_DUT;
    for (int d = 0; d < kSockets; ++d) data[d] = block == m_Map_LogBlk_1 ? m_pMapSector1[d] : m_pMapSector2[d];
  }

  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    // The map blocks: the first two good blocks from R.
    BadBlockMgr::BlockNumTranslate_Skip(m_Reserve_StartBlk, m_Map_PhyBlk_2, m_Reserve_StartBlk);
    BadBlockMgr::BlockNumTranslate_Skip(m_Reserve_StartBlk + 1, m_Map_PhyBlk_1, m_Reserve_StartBlk);
    dbgprintf("m_Map_PhyBlk_1[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", m_Map_PhyBlk_1[0], m_Map_PhyBlk_1[1],
              m_Map_PhyBlk_1[2], m_Map_PhyBlk_1[3]);
    dbgprintf("m_Map_PhyBlk_2[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", m_Map_PhyBlk_2[0], m_Map_PhyBlk_2[1],
              m_Map_PhyBlk_2[2], m_Map_PhyBlk_2[3]);

    const std::uint32_t b = m_blk_bad_max;
    const bbm::rba::HiffsArea area{m_Reserve_StartBlk, b + 2, 2, 0};
    std::uint32_t entries[Sector::kEntries];
    for (int d = 0; d < kSockets; ++d) {
      // The same two blocks as the skip translation's.
      std::uint32_t maps[2] = {};
      bbm::rba::LayOutHiffsArea(area, m_bad_blk_table[d], bbm::InUse(*this, d), entries, maps);

      // The first map block's sector, and the second's as its copy with
      // sequence 0: one less in byte 4, one less in the checksum.
      const std::span<std::uint8_t, Sector::kBytes> second(m_pMapSector2[d], Sector::kBytes);
      const std::span<std::uint8_t, Sector::kBytes> first(m_pMapSector1[d], Sector::kBytes);
      Sector::Build(second, 1, 0, std::span<const std::uint32_t>(entries, area.blocks));
      std::memcpy(first.data(), second.data(), Sector::kBytes);
      first[Sector::kSequenceAt] = 0;
      Sector::StoreChecksum(first, Sector::Checksum(second) - 1);
    }
    return false;
  }

  std::uint32_t m_Map_LogBlk_1;
  std::uint32_t m_Map_LogBlk_2;
  std::uint32_t m_Reserve_StartBlk;
  std::uint32_t m_Map_PhyBlk_1[kSockets];
  std::uint32_t m_Map_PhyBlk_2[kSockets];
  std::uint8_t* m_pMapSector1[kSockets];
  std::uint8_t* m_pMapSector2[kSockets];
};

}  // namespace

BB_SCHEME_RECORD(0xD6, "MTK_MTD_MP", kFile, &BBMgr_TD_HIFFS::Construct);
