// Monahans with InternalECC: the relocation table on a device programmed with
// its on-chip ECC; the table page leaves the device's ECC bytes erased.
#include "bbm/rba/BBMgr_Monahans.h"

#include "bbm/BBSchemeRecord.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_RelocationTableLayout::Policy kPolicy{
    "BBMgr_Monahans_InternalECC", "..\\BBMgr_Monahans_InternalECC",
    BBMgr_RelocationTableLayout::Policy::Settings::kMonahans, &bbm::rba::kOnDieWriter, false};

}  // namespace

BBMgr_Monahans_InternalECC::BBMgr_Monahans_InternalECC(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_RelocationTableLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {}

BBMgr_Monahans_InternalECC::~BBMgr_Monahans_InternalECC() {
  dbgprintf("BBMgr_Monahans_InternalECC: dtor\n");
}

int BBMgr_Monahans_InternalECC::QueryExpOnChipECCState(int block) {
  (void)block;
  return 0x0F;
}

BB_SCHEME_RECORD(0xE6, "Monahans with InternalECC", "..\\BBMgr_Monahans_InternalECC",
                 &BBMgr_Monahans_InternalECC::Construct);
