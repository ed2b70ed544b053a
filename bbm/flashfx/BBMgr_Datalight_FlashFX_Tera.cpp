// FlashFX Tera: the "dBBM5.00" header in the highest good block for the
// range's last logical block, a reserve of 20/1024 of the device, and in
// the header page's spare area a tag, C2 C2 and the complemented software
// ECC of each sector from the required "ECC store from" byte.
#include <cstdint>

#include "bbm/BBSchemeRecord.h"
#include "bbm/common/Partitions.h"
#include "bbm/flashfx/BBMgr_FfxHeaderLayout.h"
#include "bbm/flashfx/FfxSettings.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_Datalight_FlashFX_Tera";

const BBMgr_FfxHeaderLayout::Policy kPolicy{kFile, 20, 1, true};

class BBMgr_Datalight_FlashFX_Tera : public BBMgr_FfxHeaderLayout {
 public:
  BBMgr_Datalight_FlashFX_Tera(BB_SCHEME_CTOR_PARAMS)
      : BBMgr_FfxHeaderLayout(BB_SCHEME_CTOR_ARGS, kPolicy), m_ECCStoreFrom_Byte(32) {}
  ~BBMgr_Datalight_FlashFX_Tera() override { dbgprintf("BBMgr_Datalight_FlashFX_Tera: dtor\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_Datalight_FlashFX_Tera>(params); }

  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override {
    BBMgr_FfxHeaderLayout::PageDataGet(block, page, mode, data, info);
    AddHeaderSpare(block, page, data, Form(), m_ECCStoreFrom_Byte);
  }

  std::uint32_t m_ECCStoreFrom_Byte;

 protected:
  void ReadBeforeBase() override;

 private:
  const HeaderSpare& Form() const { return m_mainarea_sz_bytes == 512 ? kSmall : kLarge; }

  static constexpr HeaderSpare kLarge{0, 6, {0xFF, 0x0F, 0x42, 0x64, 0xD9, 0x12}, 44, 0};
  static constexpr HeaderSpare kSmall{0, 6, {0x42, 0x64, 0xD9, 0x12, 0x0F, 0xFF}, 11, 0};
};

void BBMgr_Datalight_FlashFX_Tera::ReadBeforeBase() {
  if (m_mainarea_sz_bytes != 2048 && m_mainarea_sz_bytes != 512) Raise(EXC_BBM_SETUP, __LINE__, kFile, nullptr);
  m_ECCStoreFrom_Byte = DefaultEccOffset();
  if (!m_flashapi_p->SFValueGet(bbm::flashfx::kEccStoreFrom, &m_ECCStoreFrom_Byte)) {
    Raise(EXC_BBM_SETUP, __LINE__, kFile, "<<ECC store from>> missed, check Database !!!");
  }
  // The sector codes must end inside the spare area.
  if (static_cast<std::uint64_t>(m_ECCStoreFrom_Byte) + 3 * (m_mainarea_sz_bytes / 512) > m_spare_sz_bytes) {
    bbm::mpf::RaiseOverRange(m_flashapi_p, bbm::flashfx::kEccStoreFrom, __LINE__, kFile);
  }
  CheckSpare(Form(), m_ECCStoreFrom_Byte);
  dbgprintf("m_ECCStoreFrom_Byte = %x\n", m_ECCStoreFrom_Byte);
  dbgprintf("Serial Number = 0x%X\n", m_serial_number);
}

}  // namespace

BB_SCHEME_RECORD(0x107, "Datalight FlashFX Tera", kFile, &BBMgr_Datalight_FlashFX_Tera::Construct);
