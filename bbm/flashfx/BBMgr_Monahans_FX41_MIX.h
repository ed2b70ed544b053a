// Monahans and FlashFX Pro 4.1 on one device: the front blocks are a
// Marvell PXA3xx boot area whose bad blocks the boot ROM relocates through
// the Monahans scheme's table, the rest is a FlashFX Pro 4.1 volume. The
// scheme has no layout of its own: it builds both schemes through the
// registry and routes every operation to one of them, or to both, by
// block range.
//
//   0 .. B - 1                 the Monahans scheme, numbers unchanged
//   B .. dev - Rm - 1          the FlashFX scheme on a device of
//                              dev - B - Rm blocks, numbers shifted by B
//   dev - Rm .. dev - 1        the Monahans scheme's reserve
//
// Both inner schemes are marked nested: block 0 and the required-good area
// are this scheme's to check, over the whole device in its numbering.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"

class BBMgr_Monahans_FX41_MIX : public BadBlockMgr {
 public:
  static constexpr const char* m_spec_func_mon_blocks = "MONFX41_MIX: Monahans blocks";
  static constexpr const char* m_spec_func_mon_rsv_blocks = "MON: Number of Reserved blocks";
  static constexpr const char* m_spec_func_mon_rsv_end = "MON: Next Block of Reserved Area";
  static constexpr std::uint32_t kMonahansId = 0x6C;
  static constexpr std::uint32_t kFlashFx41Id = 0xD2;
  static constexpr std::uint32_t kDefaultMonBlocks = 6;
  // Spare bytes 0 to 7 of both block-map copies.
  static constexpr std::uint8_t kCopyMarker[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};

  BBMgr_Monahans_FX41_MIX(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Monahans_FX41_MIX() override;

  // The registry's constructor.
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
    return Place<BBMgr_Monahans_FX41_MIX>(params);
  }
  // An inner scheme by its unique ID, through the registry; 553 when the
  // registry has none or cannot build it.
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, std::uint32_t unique_id);

  void Initialize() override;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override;
  std::uint32_t NumBlocksProgGet() override;
  std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override;
  // The image's page: the table page reads back as the device holds it.
  void PageDataGetRead(std::uint32_t block, std::uint32_t page, std::uint8_t*& data,
                       ImagePageInfo& info) override;
  int ReportBadBlock(std::uint16_t dut_mask, std::uint32_t block) override;
  void NewDevicesNotify() override;
  bool BadBlocksReadNotify() override;
  // On-chip ECC off in the boot area, on from block B.
  int QueryExpOnChipECCState(int block) override;

  BadBlockMgr* m_mon_mgr;   // the Monahans scheme; none until Initialize
  BadBlockMgr* m_fx41_mgr;  // the FlashFX Pro 4.1 scheme; none until Initialize
  std::uint32_t m_mon_blocks;  // B: the boot area's blocks at the front
  std::uint32_t m_mon_rsv;     // Rm: the Monahans reserve at the end

 private:
  // Reads B and Rm and refuses ranges that do not fit the device.
  void ReadRanges();
  // The FlashFX scheme's NumBlocksProgGet (F).
  std::uint32_t FlashFxBlocks();
  // The first of the two block-map copies in this scheme's numbering.
  std::uint32_t FirstCopyBlock() { return FlashFxBlocks() + m_mon_blocks - 2; }
  // The first block of the Monahans reserve.
  std::uint32_t ReserveStart() const { return m_dev_blocks - m_mon_rsv; }
  // This scheme's own values, with another device and image block count.
  BB_SCHEME_PARAMS Params(std::uint32_t dev_blocks, std::uint32_t img_blocks) const;
};

inline constexpr const char* kMonahansFx41MixFile = "..\\BBMgr_Monahans_FX41_MIX";
