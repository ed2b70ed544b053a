// FlashFX Pro 4.1: the Pro 3.0 layout, with a block-status byte and two
// copies of the Datalight software code of each covered sector in the
// spare area of the block-map pages.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "bbm/BBSchemeRecord.h"
#include "bbm/flashfx/BBMgrDatalight_v3.h"
#include "ecc/SmartMediaHamming256.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_Datalight_v41";

class BBMgrDatalight_v41 : public BBMgrDatalight_v3 {
 public:
  BBMgrDatalight_v41(BB_SCHEME_CTOR_PARAMS)
      : BBMgrDatalight_v3(BB_SCHEME_CTOR_ARGS),
        m_ecc1_from(12),
        m_ecc2_from(8),
        m_status_pos(7),
        m_hw_ecc(false),
        m_header_ecc(true) {
    dbgprintf("BBMgrDatalight_v41 construct\n");
  }
  ~BBMgrDatalight_v41() override { dbgprintf("BBMgrDatalight_v41 Destruct()\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgrDatalight_v41>(params); }

  void Initialize() override;
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override;
  bool BadBlocksReadNotify() override { return BBMgrDatalight_v3::BadBlocksReadNotify(); }

  std::uint16_t m_ecc1_from;
  std::uint16_t m_ecc2_from;
  std::uint16_t m_status_pos;
  bool m_hw_ecc;
  bool m_header_ecc;

 private:
  void AddSpareFields(std::uint8_t* page);
};

void BBMgrDatalight_v41::Initialize() {
  dbgprintf("BBMgrDatalight_v41 Initialize()\n");
  BBMgrDatalight_v3::Initialize();
  const std::int64_t spare = m_spare_sz_bytes;
  m_ecc1_from = 12;
  m_ecc2_from = 8;
  m_hw_ecc = false;
  m_header_ecc = true;
  std::uint32_t v = 0;
  if (m_flashapi_p->SFValueGet("ECC1 store from", &v) && v <= spare - 3) {
    m_ecc1_from = static_cast<std::uint16_t>(v);
  }
  if (m_flashapi_p->SFValueGet("ECC2 store from", &v) && v <= spare - 3) {
    m_ecc2_from = static_cast<std::uint16_t>(v);
  }
  m_status_pos = static_cast<std::uint16_t>(m_ecc2_from - 1);
  if (m_flashapi_p->SFValueGet("Hardware ECC", &v) && v == 1) {
    m_hw_ecc = true;
    m_status_pos = 3;
  }
  // A position beyond 16 bits stays past any spare area.
  if (m_flashapi_p->SFValueGet("Block Status Position", &v)) {
    m_status_pos = static_cast<std::uint16_t>(v > 0xFFFFu ? 0xFFFFu : v);
  }
  char text[100];
  if (m_hw_ecc) {
    LM_Phapi::Post2EvtLog("HW ECC will be used for the header.");
  } else {
    std::snprintf(text, sizeof text,
                  "Two copies of ECC result stored from #%d and #%d of spare area, 0 based.", m_ecc1_from,
                  m_ecc2_from);
    LM_Phapi::Post2EvtLog(text);
  }
  if (m_status_pos < spare) {
    std::snprintf(text, sizeof text,
                  "Block Status is stored at #%dth byte of spare area, 0 based. will be updated", m_status_pos);
    LM_Phapi::Post2EvtLog(text);
  }
  if (m_flashapi_p->SFValueGet("FlashFX: Header ECC", &v) && v == 0) m_header_ecc = false;
}

void BBMgrDatalight_v41::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                     std::uint8_t* data[4], ImagePageInfo& info) {
  BBMgrDatalight_v3::PageDataGet(block, page, mode, data, info);
  if (!IsCopyBlock(block) || page != 0 || !m_header_ecc) return;
  const int copy = CopyOf(block);
  for (int s = 0; s < kSockets; ++s) AddSpareFields(m_bmp_buf[2 * s + copy]);
}

void BBMgrDatalight_v41::AddSpareFields(std::uint8_t* page) {
  const std::uint32_t spare_bytes = m_spare_sz_bytes;
  std::uint8_t* spare = page + m_mainarea_sz_bytes;
  // The status byte goes in before any exchange: on a 16-bit bus the
  // target finds it at the other byte of its pair.
  if (m_status_pos < spare_bytes) spare[m_status_pos] = 0x0F;
  if (m_hw_ecc) return;
  const bool wide = m_dev_word_size == 2;
  if (wide) BBMgr_SwapEndian(page, 0, nullptr, 16);
  const std::uint32_t apart = static_cast<std::uint32_t>(std::abs(m_ecc1_from - m_ecc2_from));
  const std::uint32_t sectors = m_mainarea_sz_bytes / 512;
  for (std::uint32_t k = 0; 3 * k + 3 <= apart && k < sectors; ++k) {
    std::uint32_t e = 0;
    if (ecc::BBMgrDatalight_v3::DclEccGenerate(std::span<const std::uint8_t>(page + 512 * k, 512), e) !=
        ecc::Status::ok) {
      Raise(EXC_BAD_ARGUMENT, __LINE__, kFile, nullptr);
    }
    for (const std::uint32_t from : {std::uint32_t{m_ecc1_from}, std::uint32_t{m_ecc2_from}}) {
      const std::uint32_t p = from + 3 * k;
      if (p + 3 > spare_bytes) continue;
      spare[p] = static_cast<std::uint8_t>(e >> 14);
      spare[p + 1] = static_cast<std::uint8_t>(e >> 6);
      spare[p + 2] = static_cast<std::uint8_t>(((e & 0x3Fu) << 2) | 0x03u);
    }
  }
  if (wide) BBMgr_SwapEndian(page, 0, nullptr, 16);
}

}  // namespace

BB_SCHEME_RECORD(0xD2, "Datalight FlashFX Pro 4.1", kFile, &BBMgrDatalight_v41::Construct);
