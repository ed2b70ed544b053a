// Monahans with InternalECC V2: the blocks below "OMAP ECC Block Cnt" are
// programmed without the device's on-chip ECC, the others with it; the
// table page gets the 6-byte code while block 0 is among the first.
#include "bbm/rba/BBMgr_Monahans.h"

#include "bbm/BBSchemeRecord.h"
#include "ecc/WordHamming.h"
#include "platform/ose/ose.h"

namespace {

bool OwnSectorCode(const std::uint8_t* sector, std::uint8_t* out, std::uint8_t word_size) {
  return BBMgr_Monahans_InternalECC_V2::ECC_Monahans_6BYTE(
             std::span<const std::uint8_t, 512>(sector, 512), std::span<std::uint8_t, 6>(out, 6),
             word_size) == ecc::Status::ok;
}

const bbm::rba::TableWriter kOwnHamming6Writer{bbm::rba::TableWriter::Code::kSector6,
                                               &OwnSectorCode, false, false, false};

const BBMgr_RelocationTableLayout::Policy kPolicy{
    "BBMgr_Monahans_InternalECC_V2", "..\\BBMgr_Monahans_InternalECC_V2",
    BBMgr_RelocationTableLayout::Policy::Settings::kMonahans, &kOwnHamming6Writer, false};

}  // namespace

BBMgr_Monahans_InternalECC_V2::BBMgr_Monahans_InternalECC_V2(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_RelocationTableLayout(BB_SCHEME_CTOR_ARGS, kPolicy), m_omap_ecc_blocks(1) {}

BBMgr_Monahans_InternalECC_V2::~BBMgr_Monahans_InternalECC_V2() {
  dbgprintf("BBMgr_Monahans_InternalECC_V2: dtor\n");
}

void BBMgr_Monahans_InternalECC_V2::ReadVariantSettings() {
  std::uint32_t count = 1;
  m_flashapi_p->SFValueGet(m_spec_func_omap_blocks, &count);
  m_omap_ecc_blocks = static_cast<std::int32_t>(count);
}

int BBMgr_Monahans_InternalECC_V2::QueryExpOnChipECCState(int block) {
  return block < m_omap_ecc_blocks ? 0 : 0x0F;
}

ecc::Status BBMgr_Monahans_InternalECC_V2::ECC_Monahans_6BYTE(
    std::span<const std::uint8_t, 512> data, std::span<std::uint8_t, 6> out, std::uint8_t mode) {
  return ecc::ECC_Monahans_6BYTE(data, out, mode);
}

const bbm::rba::TableWriter& BBMgr_Monahans_InternalECC_V2::Writer() const {
  return m_omap_ecc_blocks > 0 ? kOwnHamming6Writer : bbm::rba::kOnDieWriter;
}

BB_SCHEME_RECORD(0xE9, "Monahans with InternalECC V2", "..\\BBMgr_Monahans_InternalECC_V2",
                 &BBMgr_Monahans_InternalECC_V2::Construct);
