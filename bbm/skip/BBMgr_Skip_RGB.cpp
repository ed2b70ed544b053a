// Classic skip with a required-good area (the blocks of the settings "Required good block area:
// Start block" and "Required good block area: Number of blocks"): a bad block there is kept out of
// the list and fails its socket.
#include <cstdio>

#include "bbm/BBSchemeRecord.h"
#include "bbm/skip/SkipVariants.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {
constexpr const char* kFile = "..\\BBMgr_Skip_RGB";
}

BB_SCHEME_RECORD(0x5E, "Skip with Required Good Blocks", kFile, &BBMgr_Skip_RGB::Construct);

BadBlockMgr* BBMgr_Skip_RGB::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_Skip_RGB>(params);
}

BBMgr_Skip_RGB::~BBMgr_Skip_RGB() {
  dbgprintf("BBMgr_Skip_RGB: dtor\n");
  table_.Free(m_flashapi_p);
}

BB_SKIP_OWN_TRANSLATION_DEFS(BBMgr_Skip_RGB, kFile);

int BBMgr_Skip_RGB::ReportBadBlock(std::uint16_t dut_mask, std::uint32_t block) {
  if (!m_initialized) Raise(EXC_ASSERT, __LINE__, kFile, "not intialized");
  bbm::SocketFailReport report;
  bbm::ListOutsideArea(*this, dut_mask, block, m_required_good_start, m_required_good_count,
                       "BBMgr_Skip_RGB", report);
  // The device algorithm does not look at this result: a stop answer is kept
  // for the end of the scan.
  if (report.StopAnswered()) m_stop_answered = true;
  return report.StopAnswered() ? 1 : 0;
}

bool BBMgr_Skip_RGB::BadBlocksReadNotify() {
  const bool stop = BadBlockMgr::BadBlocksReadNotify() || m_stop_answered;
  m_stop_answered = false;
  return stop;
}

void BBMgr_Skip_RGB::Initialize() {
  dbgprintf("BBMgr_PalmMP::Initialize ()\n");
  BadBlockMgr::Initialize();
  if (m_spare_size != 64) {
    Raise(EXC_RUNTIME, __LINE__, kFile, "Only Large page devices supportted by this BBM now");
  }
  const char* missing = nullptr;
  m_required_good_start = 0;
  m_required_good_count = 0;
  if (!m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_start, &m_required_good_start)) {
    missing = "Missed Special Feature 'Required good block area: Start block'";
  } else if (!m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_size, &m_required_good_count)) {
    missing = "Missed Special Feature 'Required good block area: Number of blocks'";
  }
  if (missing) Raise(EXC_RUNTIME, __LINE__, kFile, missing);
  dbgprintf("RequiredGood Block start=#%u, Number of Required good block=#%u\n",
            m_required_good_start, m_required_good_count);
  if (table_.Built()) return;
  if (m_dev_word_size == 1) {
    const bbm::BlockMarkMaskTable::MarkAt marks[] = {{5, bbm::kMarkByte}};
    table_.BuildCodes(m_flashapi_p, m_spare_size, marks, 1, kFile);
  } else if (m_dev_word_size == 2) {
    const bbm::BlockMarkMaskTable::MarkAt marks[] = {{0, bbm::kMarkLowByte}};
    table_.BuildCodes(m_flashapi_p, m_spare_size, marks, 1, kFile);
  } else {
    Raise(EXC_RUNTIME, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
  }
}
