// Monahans with AtmelECC: the relocation table with ECC_Monahans_2_3BByte per
// sector; "ECC Byte Swap Enable" keeps the code's byte order on a 16-bit bus.
#include "bbm/rba/BBMgr_Monahans.h"

#include "bbm/BBSchemeRecord.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_RelocationTableLayout::Policy kPolicy{
    "BBMgr_Monahans_AtmelECC", "..\\BBMgr_Monahans_AtmelECC",
    BBMgr_RelocationTableLayout::Policy::Settings::kMonahans, &bbm::rba::kAtmelWriter, true};

}  // namespace

BBMgr_Monahans_AtmelECC::BBMgr_Monahans_AtmelECC(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_RelocationTableLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {}

BBMgr_Monahans_AtmelECC::~BBMgr_Monahans_AtmelECC() {
  dbgprintf("BBMgr_Monahans_AtmelECC: dtor\n");
}

BB_SCHEME_RECORD(0xC9, "Monahans with AtmelECC", "..\\BBMgr_Monahans_AtmelECC",
                 &BBMgr_Monahans_AtmelECC::Construct);
