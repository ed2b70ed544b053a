// Classic skip with a required-good area (blocks 0 to 9): a bad block
// there is kept out of the list and fails its socket.
#include <cstdio>

#include "bbm/BBSchemeRecord.h"
#include "bbm/skip/SkipVariants.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_Inventec";
}

BB_SCHEME_RECORD(0x58, "Skip_Inventec", kFile, &BBMgr_Skip_Inventec::Construct);

BadBlockMgr* BBMgr_Skip_Inventec::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_Skip_Inventec>(params);
}

BBMgr_Skip_Inventec::~BBMgr_Skip_Inventec() {
  dbgprintf("BBMgr_Skip_Inventec: dtor\n");
  table_.Free(m_flashapi_p);
}

BB_SKIP_OWN_TRANSLATION_DEFS(BBMgr_Skip_Inventec, kFile);

int BBMgr_Skip_Inventec::ReportBadBlock(std::uint16_t dut_mask, std::uint32_t block) {
  if (!m_initialized) Raise(EXC_ASSERT, __LINE__, kFile, "not intialized");
  bbm::SocketFailReport report;
  bbm::ListOutsideArea(*this, dut_mask, block, m_required_good_start, m_required_good_count,
                       "BBMgr_Skip_Inventec", report);
  // The device algorithm does not look at this result: a stop answer is kept
  // for the end of the scan.
  if (report.StopAnswered()) m_stop_answered = true;
  return report.StopAnswered() ? 1 : 0;
}

bool BBMgr_Skip_Inventec::BadBlocksReadNotify() {
  const bool stop = BadBlockMgr::BadBlocksReadNotify() || m_stop_answered;
  m_stop_answered = false;
  return stop;
}

void BBMgr_Skip_Inventec::Initialize() {
  dbgprintf("BBMgr_PalmMP::Initialize ()\n");
  BadBlockMgr::Initialize();
  if (m_spare_size != 64) {
    Raise(EXC_RUNTIME, __LINE__, kFile, "Only Large page devices supportted by this BBM now");
  }
  m_required_good_start = 0;
  m_required_good_count = 10;
  if (table_.Built()) return;
  if (m_dev_word_size == 1) {
    // Code 4: a mark the device algorithm writes, not one the scan reads.
    const bbm::BlockMarkMaskTable::MarkAt marks[] = {{5, 4}, {21, 4}, {37, 4}, {53, 4}};
    table_.BuildCodes(m_flashapi_p, m_spare_size, marks, 4, kFile);
  } else if (m_dev_word_size == 2) {
    const bbm::BlockMarkMaskTable::MarkAt marks[] = {{0, bbm::kMarkLowByte}};
    table_.BuildCodes(m_flashapi_p, m_spare_size, marks, 1, kFile);
  } else {
    Raise(EXC_RUNTIME, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
  }
}
