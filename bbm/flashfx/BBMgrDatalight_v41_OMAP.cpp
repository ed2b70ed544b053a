// FlashFX Pro 4.1 for a TI OMAP target: the Pro 3.0 layout with spare byte
// 3 of the block-map pages 0x00, and the first blocks programmed with the
// device's on-chip ECC off.
#include <cstdint>
#include <cstdio>

#include "bbm/BBSchemeRecord.h"
#include "bbm/flashfx/BBMgrDatalight_v3.h"
#include "bbm/flashfx/FfxSettings.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {

constexpr std::uint32_t kOmapByte = 3;

class BBMgrDatalight_v41_OMAP : public BBMgrDatalight_v3 {
 public:
  BBMgrDatalight_v41_OMAP(BB_SCHEME_CTOR_PARAMS)
      : BBMgrDatalight_v3(BB_SCHEME_CTOR_ARGS), m_ecc_store_from(2), m_omap_ecc_blocks(4) {
    dbgprintf("BBMgrDatalight_v41_OMAP construct\n");
  }
  ~BBMgrDatalight_v41_OMAP() override { dbgprintf("BBMgrDatalight_v41_OMAP Destruct()\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
    return Place<BBMgrDatalight_v41_OMAP>(params);
  }

  void Initialize() override;
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override { return BBMgrDatalight_v3::BadBlocksReadNotify(); }
  // On-chip ECC off below the count, on for every socket from it on.
  int QueryExpOnChipECCState(int block) override {
    return block < static_cast<std::int32_t>(m_omap_ecc_blocks) ? 0 : 0xF;
  }

  std::uint16_t m_ecc_store_from;
  std::uint32_t m_omap_ecc_blocks;
};

void BBMgrDatalight_v41_OMAP::Initialize() {
  dbgprintf("BBMgrDatalight_v41_OMAP Initialize()\n");
  BBMgrDatalight_v3::Initialize();
  m_omap_ecc_blocks = 4;
  m_flashapi_p->SFValueGet("OMAP ECC Block Cnt", &m_omap_ecc_blocks);
  const std::int64_t limit =
      static_cast<std::int64_t>(m_spare_sz_bytes) - 3 * static_cast<std::int64_t>(m_mainarea_sz_bytes / 512);
  // Only reported: the on-chip ECC places its own bytes.
  m_ecc_store_from = static_cast<std::uint16_t>(bbm::flashfx::EccOffsetBelow(m_flashapi_p, limit, 2));
  char text[80];
  std::snprintf(text, sizeof text, "OMAP ECC result store from #%d byte of spare area, 0 based.\n",
                m_ecc_store_from);
  LM_Phapi::Post2EvtLog(text);
}

void BBMgrDatalight_v41_OMAP::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                          std::uint8_t* data[4], ImagePageInfo& info) {
  BBMgrDatalight_v3::PageDataGet(block, page, mode, data, info);
  if (!IsCopyBlock(block) || page != 0 || m_spare_sz_bytes <= kOmapByte) return;
  const bool wide = m_dev_word_size == 2;
  for (int s = 0; s < kSockets; ++s) {
    std::uint8_t* buf = data[s];
    if (wide) BBMgr_SwapEndian(buf, 0, nullptr, 16);
    buf[m_mainarea_sz_bytes + kOmapByte] = 0x00;
    if (wide) BBMgr_SwapEndian(buf, 0, nullptr, 16);
  }
}

}  // namespace

BB_SCHEME_RECORD(0xD4, "FlashFX Pro 4.1 with OMAP", "..\\BBMgr_Datalight_v41_OMAP",
                 &BBMgrDatalight_v41_OMAP::Construct);
