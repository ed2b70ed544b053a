// Monahans BBM: the relocation table with ECC_Monahans_6BYTE per sector
// while "Spare area" is set.
#include "bbm/rba/BBMgr_Monahans.h"

#include "bbm/BBSchemeRecord.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_RelocationTableLayout::Policy kPolicy{
    "BBMgr_Monahans", "..\\BBMgr_Monahans",
    BBMgr_RelocationTableLayout::Policy::Settings::kMonahans, &bbm::rba::kHamming6Writer, false};

}  // namespace

BBMgr_Monahans::BBMgr_Monahans(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_RelocationTableLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {}

BBMgr_Monahans::~BBMgr_Monahans() { dbgprintf("BBMgr_Monahans: dtor\n"); }

BB_SCHEME_RECORD(0x6C, "Monahans BBM", "..\\BBMgr_Monahans", &BBMgr_Monahans::Construct);
