#include "bbm/BBMgr_Qualcomm.h"

#include "bbm/BBSchemeRecord.h"
#include "platform/ose/ose.h"

// Registered from bbm/records/BBMgr_QualcommRecord.cpp, at its place in link order.
BB_SCHEME_RECORD_STATICS(0x6, "Qualcomm MSM6100 style", "..\\BBMgr_Qualcomm",
                         &BBMgr_Qualcomm::Construct);

bool BBMgr_Qualcomm::QueryBBScheme(BB_SUPPORT_QUERY_E query, void** out) {
  return bbm::AnswerSchemeQuery(query, out, _BBSchemeName, _BBFileName, _BBUniqueID,
                                _fpBBSchemeCtr);
}

BadBlockMgr* BBMgr_Qualcomm::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_Qualcomm>(params);
}

BBMgr_Qualcomm::BBMgr_Qualcomm(std::uint32_t dev_blocks, std::uint32_t img_blocks,
                               std::uint32_t blk_pages, std::uint32_t blk_bad_max,
                               std::uint32_t page_size, std::uint32_t spare_size,
                               FlashProgAPI* host, std::uint8_t bus_bits,
                               std::uint32_t die_avail_start, std::uint32_t die_img_start,
                               std::uint32_t die_avail_end, std::uint32_t die_img_end,
                               std::uint32_t dev_avail_size, std::uint32_t bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, blk_pages, blk_bad_max, page_size, spare_size, host,
                 bus_bits, die_avail_start, die_img_start, die_avail_end, die_img_end,
                 dev_avail_size, bb_mark_offset) {}

BBMgr_Qualcomm::~BBMgr_Qualcomm() { dbgprintf("BBMgr_Qualcomm: dtor\n"); }
