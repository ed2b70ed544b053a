// Boot Rom: the relocation table in the reserved area of the general
// "RBA area: ..." settings, replacements downward or upward, and the boot
// ROM's 30-byte BCH code always written over the table page.
#include "bbm/BBSchemeRecord.h"
#include "bbm/rba/BBMgr_RelocationTableLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_RelocationTableLayout::Policy kPolicy{
    "BBMgr_BootRom", "..\\BBMgr_BootRom", BBMgr_RelocationTableLayout::Policy::Settings::kBootRom,
    &bbm::rba::kBootRomBchWriter, false};

class BBMgr_BootRom : public BBMgr_RelocationTableLayout {
 public:
  BBMgr_BootRom(BB_SCHEME_CTOR_PARAMS) : BBMgr_RelocationTableLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {}
  ~BBMgr_BootRom() override { dbgprintf("BBMgr_BootRom: dtor\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_BootRom>(params); }
};

}  // namespace

BB_SCHEME_RECORD(0xE1, "Boot Rom", "..\\BBMgr_BootRom", &BBMgr_BootRom::Construct);
