// The Monahans relocation-table scheme and its variants: the relocation
// table layout (BBMgr_RelocationTableLayout.h) with the "MON: ..." settings
// and the table page's spare code of each target.
//
//   BBMgr_Monahans                 ECC_Monahans_6BYTE per sector
//   BBMgr_Monahans_AtmelECC        ECC_Monahans_2_3BByte per sector, "ECC Byte Swap Enable"
//   BBMgr_Monahans_InternalECC     the device's on-chip ECC on every block
//   BBMgr_Monahans_InternalECC_V2  on-chip ECC from "OMAP ECC Block Cnt" on
//   BBMgr_Monahans_with_BCH_ECC    CalBootRomEcc over the page
#pragma once

#include <cstdint>
#include <span>

#include "bbm/rba/BBMgr_RelocationTableLayout.h"
#include "ecc/EccCommon.h"

class BBMgr_Monahans : public BBMgr_RelocationTableLayout {
 public:
  BBMgr_Monahans(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Monahans() override;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_Monahans>(params); }
};

class BBMgr_Monahans_AtmelECC : public BBMgr_RelocationTableLayout {
 public:
  BBMgr_Monahans_AtmelECC(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Monahans_AtmelECC() override;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
    return Place<BBMgr_Monahans_AtmelECC>(params);
  }
};

class BBMgr_Monahans_InternalECC : public BBMgr_RelocationTableLayout {
 public:
  BBMgr_Monahans_InternalECC(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Monahans_InternalECC() override;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
    return Place<BBMgr_Monahans_InternalECC>(params);
  }
  // On-chip ECC on every block of all four sockets.
  int QueryExpOnChipECCState(int block) override;
};

class BBMgr_Monahans_InternalECC_V2 : public BBMgr_RelocationTableLayout {
 public:
  static constexpr const char* m_spec_func_omap_blocks = "OMAP ECC Block Cnt";

  BBMgr_Monahans_InternalECC_V2(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Monahans_InternalECC_V2() override;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
    return Place<BBMgr_Monahans_InternalECC_V2>(params);
  }
  // On-chip ECC off below "OMAP ECC Block Cnt" (a signed count), on from it.
  int QueryExpOnChipECCState(int block) override;
  // The codec of ecc/WordHamming.h.
  static ecc::Status ECC_Monahans_6BYTE(std::span<const std::uint8_t, 512> data,
                                        std::span<std::uint8_t, 6> out, std::uint8_t mode);

  std::int32_t m_omap_ecc_blocks;

 protected:
  void ReadVariantSettings() override;
  // The 6-byte code while block 0 is programmed without on-chip ECC, else
  // the on-chip ECC bytes left erased.
  const bbm::rba::TableWriter& Writer() const override;
};

class BBMgr_Monahans_with_BCH_ECC : public BBMgr_RelocationTableLayout {
 public:
  BBMgr_Monahans_with_BCH_ECC(BB_SCHEME_CTOR_PARAMS);
  ~BBMgr_Monahans_with_BCH_ECC() override;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
    return Place<BBMgr_Monahans_with_BCH_ECC>(params);
  }
};
