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

BBMgr_Skip::BBMgr_Skip(std::uint32_t dev_blocks, std::uint32_t img_blocks,
                       std::uint32_t blk_pages, std::uint32_t blk_bad_max,
                       std::uint32_t page_size, std::uint32_t spare_size, FlashProgAPI* host,
                       std::uint8_t bus_bits, std::uint32_t die_avail_start,
                       std::uint32_t die_img_start, std::uint32_t die_avail_end,
                       std::uint32_t die_img_end, std::uint32_t dev_avail_size,
                       std::uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, blk_pages, blk_bad_max, page_size, spare_size, host,
                  bus_bits, die_avail_start, die_img_start, die_avail_end, die_img_end,
                  dev_avail_size, bb_mark_offset) {}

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
