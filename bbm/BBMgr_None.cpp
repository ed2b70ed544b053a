#include "bbm/BBMgr_None.h"

#include "bbm/BBSchemeRecord.h"
#include "platform/ose/ose.h"

// Registered from bbm/records/BBMgr_NoneRecord.cpp, at its place in link order.
BB_SCHEME_RECORD_STATICS(0x0, "None", "..\\BBMgr_None", &BBMgr_None::Construct);

bool BBMgr_None::QueryBBScheme(BB_SUPPORT_QUERY_E query, void** out) {
  return bbm::AnswerSchemeQuery(query, out, _BBSchemeName, _BBFileName, _BBUniqueID,
                                _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_None::Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_None>(params); }

BBMgr_None::BBMgr_None(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS) {
  // "Bad Block Marker Offset" = 1 moves the mark to byte 48 of a 2048-word
  // main area; any other value keeps the device algorithm's own position.
  std::uint32_t value = 0;
  if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &value) && value == 1) {
    if (m_page_size != 2048) {
      Raise(EXC_RUNTIME, 108, _BBFileName, "Invalid setting for \"BB Marker Offset\"");
    }
    m_bb_mark_offset = 48;
  }
}

BBMgr_None::~BBMgr_None() { dbgprintf("BBMgr_None: dtor\n"); }

void BBMgr_None::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  for (int d = 0; d < kSockets; ++d) out[d] = logical;
}

std::uint32_t BBMgr_None::NumBlocksProgGet() {
  return m_img_blocks <= m_dev_blocks ? m_img_blocks : m_dev_blocks;
}

std::uint32_t BBMgr_None::NumBlocksReadGet() { return m_img_blocks; }

bool BBMgr_None::BadBlocksReadNotify() { return false; }
