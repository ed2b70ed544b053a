#include "bbm/mpf/BBMgr_GenericMPF.h"

#include "bbm/BBSchemeRecord.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_QmpLayout::Policy kPolicy{
    "..\\BBMgr_GenericMPF",
    "QMP",
    BBMgr_QmpLayout::Selection::kSelectDataOnly,
    BBMgr_QmpLayout::MarkTable::kNine,
    BBMgr_QmpLayout::MarkUse::kMainAtMost512Words,
    "Not enough blocks in partition %d on DUT%d \n",
    true,
    false,
};

}  // namespace

BB_SCHEME_RECORD_STATICS(0x74, "Generic Multiple Partition", "..\\BBMgr_GenericMPF",
                         &BBMgr_GenericMPF::Construct);

bool BBMgr_GenericMPF::QueryBBScheme(BB_SUPPORT_QUERY_E query, void** out) {
  return bbm::AnswerSchemeQuery(query, out, _BBSchemeName, _BBFileName, _BBUniqueID,
                                _fpBBSchemeCtr);
}

BB_SCHEME_REGISTER(&BBMgr_GenericMPF::QueryBBScheme);

BadBlockMgr* BBMgr_GenericMPF::Construct(BB_SCHEME_PARAMS* params) {
  return Place<BBMgr_GenericMPF>(params);
}

BBMgr_GenericMPF::BBMgr_GenericMPF(std::uint32_t dev_blocks, std::uint32_t img_blocks,
                                   std::uint32_t blk_pages, std::uint32_t blk_bad_max,
                                   std::uint32_t page_size, std::uint32_t spare_size,
                                   FlashProgAPI* host, std::uint8_t bus_bits,
                                   std::uint32_t die_avail_start, std::uint32_t die_img_start,
                                   std::uint32_t die_avail_end, std::uint32_t die_img_end,
                                   std::uint32_t dev_avail_size, std::uint32_t bb_mark_offset)
    : BBMgr_QmpLayout(dev_blocks, img_blocks, blk_pages, blk_bad_max, page_size, spare_size, host,
                      bus_bits, die_avail_start, die_img_start, die_avail_end, die_img_end,
                      dev_avail_size, bb_mark_offset, kPolicy) {}

BBMgr_GenericMPF::~BBMgr_GenericMPF() { dbgprintf("BBMgr_GenericMPF: dtor\n"); }
