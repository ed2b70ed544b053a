// Monahans with BCH ECC: the relocation table with the boot ROM's 30-byte BCH
// code over the page; its traces are those of BBMgr_Monahans.
#include "bbm/rba/BBMgr_Monahans.h"

#include "bbm/BBSchemeRecord.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_RelocationTableLayout::Policy kPolicy{
    "BBMgr_Monahans", "..\\BBMgr_Monahans_with_BCH_ECC",
    BBMgr_RelocationTableLayout::Policy::Settings::kMonahans, &bbm::rba::kBchWriter, false};

}  // namespace

BBMgr_Monahans_with_BCH_ECC::BBMgr_Monahans_with_BCH_ECC(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_RelocationTableLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {}

BBMgr_Monahans_with_BCH_ECC::~BBMgr_Monahans_with_BCH_ECC() {
  dbgprintf("BBMgr_Monahans: dtor\n");
}

BB_SCHEME_RECORD(0xF8, "Monahans with BCH ECC", "..\\BBMgr_Monahans_with_BCH_ECC",
                 &BBMgr_Monahans_with_BCH_ECC::Construct);
