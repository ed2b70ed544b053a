#include "bbm/BBMgr_Skip.h"

#include "bbm/BBSchemeRecord.h"
#include "platform/ose/ose.h"

// Registered from bbm/records/BBMgr_SkipRecord.cpp, at its place in link order.
BB_SCHEME_RECORD_STATICS(0x1, "Skip Bad Blocks", "..\\BBMgr_Skip", &BBMgr_Skip::Construct);

bool BBMgr_Skip::QueryBBScheme(BB_SUPPORT_QUERY_E query, void** out) {
  return bbm::AnswerSchemeQuery(query, out, _BBSchemeName, _BBFileName, _BBUniqueID,
                                _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Skip::Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_Skip>(params); }

BBMgr_Skip::BBMgr_Skip(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS) {}

BBMgr_Skip::~BBMgr_Skip() { dbgprintf("BBMgr_Skip: dtor\n"); }

void BBMgr_Skip::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) {
  BlockNumTranslate(logical, out, 0);
}

void BBMgr_Skip::BlockNumTranslate(std::uint32_t logical, std::uint32_t* out,
                                   std::uint32_t from) {
  SkipTranslate(logical, out, from, 209, "..\\BBMgr_Skip");
}

std::uint32_t BBMgr_Skip::NumBlocksProgGet() {
  // Unsigned: an allowance above the device wraps and the image is returned.
  const std::uint32_t usable = m_dev_blocks - m_blk_bad_max;
  return m_img_blocks < usable ? m_img_blocks : usable;
}

std::uint32_t BBMgr_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }
