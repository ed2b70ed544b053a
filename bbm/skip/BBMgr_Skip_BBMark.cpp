// Classic skip with a 32-entry special bad-block mark table for the scan:
// the mark positions are spare words 0 and 5 and the one the setting "Bad
// Block Marker Offset" names; "Bad Block Mark Masks" picks the code on a
// 16-bit bus.
#include "bbm/BBSchemeRecord.h"
#include "bbm/skip/BBMgr_SkipLayout.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_Skip_BBMark";
constexpr std::uint32_t kEntries = 32;

const BBMgr_SkipLayout::Policy kPolicy{
    .file = kFile,
    .lines = {.translate = 26},
    .marks_announced = true,
};

class BBMgr_Skip_BBMark : public BBMgr_SkipLayout {
 public:
  BBMgr_Skip_BBMark(BB_SCHEME_CTOR_PARAMS) : BBMgr_SkipLayout(BB_SCHEME_CTOR_ARGS, kPolicy) {}
  ~BBMgr_Skip_BBMark() override { dbgprintf("BBMgr_Skip_BBMark: dtor\n"); }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_Skip_BBMark>(params); }

 protected:
  // The table from the two settings, read once.
  void BuildMarks() override;
};

void BBMgr_Skip_BBMark::BuildMarks() {
  if (m_marks.Built()) return;
  std::uint32_t offset = 0;
  std::uint32_t masks = 0;
  SFValueGetPrivate("Bad Block Marker Offset", &offset, 34, kFile);
  m_flashapi_p->SFValueGet("Bad Block Mark Masks", &masks);

  // The last entry ends the table, so the named position must lie before it.
  if (offset >= kEntries - 1) {
    const char* text = "the value of 'Bad Block Marker Offset' is over range!";
    LM_Phapi::Post2EvtLog(text);
    Raise(EXC_RUNTIME, 41, kFile, text);
  }
  std::uint16_t code = 0;
  if (m_dev_word_size == 1) {
    code = bbm::kMarkByte;
  } else if (m_dev_word_size == 2) {
    // Any other masks value would leave every position unexamined.
    if (masks > 2) {
      const char* text = "the value of 'Bad Block Mark Masks' is over range!";
      LM_Phapi::Post2EvtLog(text);
      Raise(EXC_RUNTIME, 51, kFile, text);
    }
    static constexpr std::uint16_t kByMasks[] = {bbm::kMarkLowByte, bbm::kMarkByte,
                                                 bbm::kMarkMask5};
    code = kByMasks[masks];
  } else {
    Raise(EXC_RUNTIME, 57, kFile, "device data width specified niether 16 nor 8!?");
  }

  // On an 8-bit bus the named position is set after words 1 to 4 are
  // cleared; on a 16-bit bus they are cleared last, so there an offset of 1
  // to 4 examines nothing more.
  const bool byte_bus = m_dev_word_size == 1;
  const bool kept = byte_bus || offset == 0 || offset >= 5;
  const MarkAt marks[] = {{0, code}, {5, code}, {offset, kept ? code : bbm::kMarkNone}};
  m_marks.BuildCodes(m_flashapi_p, kEntries, marks, kept ? 3 : 2, kFile);
}

}  // namespace

BB_SCHEME_RECORD(0x3C, "Skip with Specail Bad Block Mark", kFile, &BBMgr_Skip_BBMark::Construct);
