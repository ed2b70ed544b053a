// FlashFX Pro 3.3 for a Broadcom BCM5892 target: the header page's spare
// area carries a tag, the complemented software ECC of each sector and a
// 2-byte code of the spare area's first bytes.
#include <cstdint>
#include <cstdio>

#include "bbm/BBSchemeRecord.h"
#include "bbm/flashfx/BBMgrDatalight_v33.h"
#include "bbm/flashfx/FfxSettings.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_Datalight_v33_BCM5892";

class BBMgrDatalight_v33_BCM5892 : public BBMgrDatalight_v33 {
 public:
  BBMgrDatalight_v33_BCM5892(BB_SCHEME_CTOR_PARAMS) : BBMgrDatalight_v33(BB_SCHEME_CTOR_ARGS), m_ecc_store_from(32) {
    dbgprintf("BBMgrDatalight_v33_BCM5892 construct\n");
  }
  ~BBMgrDatalight_v33_BCM5892() override { dbgprintf("BBMgrDatalight_v33_BCM5892 Destruct()\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgrDatalight_v33_BCM5892>(params); }

  void Initialize() override;
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override { return BBMgrDatalight_v33::BadBlocksReadNotify(); }

  std::uint16_t m_ecc_store_from;

 private:
  const HeaderSpare& Form() const { return m_mainarea_sz_bytes == 512 ? kSmall : kLarge; }

  static constexpr HeaderSpare kLarge{1, 5, {0x0F, 0x42, 0x64, 0xD9, 0x12}, -1, 32};
  static constexpr HeaderSpare kSmall{0, 5, {0x42, 0x64, 0xD9, 0x12, 0x0F}, -1, 8};
};

void BBMgrDatalight_v33_BCM5892::Initialize() {
  dbgprintf("BBMgrDatalight_v33_BCM5892 Initialize()\n");
  if (m_mainarea_sz_bytes != 2048 && m_mainarea_sz_bytes != 512) {
    LM_Phapi::Post2EvtLog("Page size note supported yet!\n");
    Raise(EXC_RUNTIME, __LINE__, kFile, "Page size note supported yet!\n");
  }
  BBMgrDatalight_v33::Initialize();
  // The spare code follows the sector codes, so the offset must leave it
  // room inside the spare area as well.
  const std::int64_t limit = static_cast<std::int64_t>(m_spare_sz_bytes) -
                             3 * static_cast<std::int64_t>(m_mainarea_sz_bytes / 512) - 1;
  m_ecc_store_from =
      static_cast<std::uint16_t>(bbm::flashfx::EccOffsetBelow(m_flashapi_p, limit, DefaultEccOffset()));
  CheckSpare(Form(), m_ecc_store_from);
  char text[80];
  std::snprintf(text, sizeof text, "ECC result store from #%d byte of spare area, 0 based.\n", m_ecc_store_from);
  LM_Phapi::Post2EvtLog(text);
}

void BBMgrDatalight_v33_BCM5892::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                             std::uint8_t* data[4], ImagePageInfo& info) {
  BBMgrDatalight_v33::PageDataGet(block, page, mode, data, info);
  AddHeaderSpare(block, page, data, Form(), m_ecc_store_from);
}

}  // namespace

BB_SCHEME_RECORD(0xD0, "FlashFX Pro 3.3 with BCM5892", kFile, &BBMgrDatalight_v33_BCM5892::Construct);
