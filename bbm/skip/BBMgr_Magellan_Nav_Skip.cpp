// As the Thales skip, with a 64-entry special bad-block mark table for the
// scan. The table marks spare byte 5 and also byte 0, where this device's
// factory mark is: without it the scan would find no factory bad block. The
// table is built before the default set-up, and for a byte bus only.
#include "bbm/BBSchemeRecord.h"
#include "bbm/skip/BBMgr_SkipLayout.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_Magellan_Nav_Skip";

constexpr BBMgr_SkipLayout::MarkAt kByteBus[] = {{0, bbm::kMarkByte}, {5, bbm::kMarkByte}};
const BBMgr_SkipLayout::Marks kMarks{.entries = 64, .byte_bus = kByteBus};

const BBMgr_SkipLayout::Policy kPolicy{
    .file = kFile,
    .lines = {.translate = 43, .width = 34},
    .marks = &kMarks,
    .marks_announced = true,
};

class BBMgr_Magellan_Nav_Skip : public BBMgr_SkipLayout {
 public:
  BBMgr_Magellan_Nav_Skip(BB_SCHEME_CTOR_PARAMS) : BBMgr_SkipLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {}
  ~BBMgr_Magellan_Nav_Skip() override { dbgprintf("BBMgr_Magellan_Nav_Skip: dtor\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
    return Place<BBMgr_Magellan_Nav_Skip>(params);
  }

  void Initialize() override {
    if (!m_marks.Built() && m_dev_word_size == 2) {
      // The table's positions are defined for a byte bus only.
      const char* text = "Only 8-bit devices are supported by this BBM";
      LM_Phapi::Post2EvtLog(text);
      Raise(EXC_RUNTIME, 31, kFile, text);
    }
    BuildMarks();
    BBMgr_SkipLayout::Initialize();
  }
};

}  // namespace

BB_SCHEME_RECORD(0x96, "Magellan Navigation large blocks", kFile,
                 &BBMgr_Magellan_Nav_Skip::Construct);
