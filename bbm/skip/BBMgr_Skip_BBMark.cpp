// Classic skip with a 32-entry special bad-block mark table for the scan:
// the mark positions are spare words 0 and 5 and the one the setting "Bad
// Block Marker Offset" names; "Bad Block Mark Masks" picks the code on a
// 16-bit bus.
#include "bbm/BBSchemeRecord.h"
#include "bbm/skip/SkipVariants.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_BBMark";
constexpr std::uint32_t kEntries = 32;
}  // namespace

BB_SCHEME_RECORD(0x3C, "Skip with Specail Bad Block Mark", kFile, &BBMgr_Skip_BBMark::Construct);

BadBlockMgr* BBMgr_Skip_BBMark::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_Skip_BBMark>(params);
}

BBMgr_Skip_BBMark::~BBMgr_Skip_BBMark() {
  dbgprintf("BBMgr_Skip_BBMark: dtor\n");
  table_.Free(m_flashapi_p);
}

BB_SKIP_OWN_TRANSLATION_DEFS(BBMgr_Skip_BBMark, kFile);

void BBMgr_Skip_BBMark::Initialize() {
  BadBlockMgr::Initialize();
  if (table_.Built()) return;

  std::uint32_t offset = 0;
  std::uint32_t masks = 0;
  SFValueGetPrivate("Bad Block Marker Offset", &offset, __LINE__, kFile);
  m_flashapi_p->SFValueGet("Bad Block Mark Masks", &masks);

  // The last entry ends the table, so the named position must lie before it.
  if (offset >= kEntries - 1) {
    const char* text = "the value of 'Bad Block Marker Offset' is over range!";
    LM_Phapi::Post2EvtLog(text);
    Raise(EXC_RUNTIME, __LINE__, kFile, text);
  }
  std::uint16_t code = 0;
  if (m_dev_word_size == 1) {
    code = bbm::kMarkByte;
  } else if (m_dev_word_size == 2) {
    // Any other masks value would leave every position unexamined.
    if (masks > 2) {
      const char* text = "the value of 'Bad Block Mark Masks' is over range!";
      LM_Phapi::Post2EvtLog(text);
      Raise(EXC_RUNTIME, __LINE__, kFile, text);
    }
    static constexpr std::uint16_t kByMasks[] = {bbm::kMarkLowByte, bbm::kMarkByte,
                                                 bbm::kMarkMask5};
    code = kByMasks[masks];
  } else {
    Raise(EXC_RUNTIME, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
  }

  // On an 8-bit bus the named position is set after words 1 to 4 are
  // cleared; on a 16-bit bus they are cleared last, so there an offset of 1
  // to 4 examines nothing more.
  const bool byte_bus = m_dev_word_size == 1;
  const bool kept = byte_bus || offset == 0 || offset >= 5;
  const bbm::BlockMarkMaskTable::MarkAt marks[] = {
      {0, code}, {5, code}, {offset, kept ? code : bbm::kMarkNone}};
  table_.BuildCodes(m_flashapi_p, kEntries, marks, kept ? 3 : 2, kFile);
}
