// The Qualcomm multi-partition layout on the IMP settings; fixed 55-entry mark
// table, used for main areas above 512 words.
#include "bbm/BBSchemeRecord.h"
#include "bbm/mpf/BBMgr_QmpLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_QmpLayout::Policy kPolicy{
    "..\\BBMgr_InfinionMPF",
    "IMP",
    BBMgr_QmpLayout::Selection::kDeselectOutsideData,
    BBMgr_QmpLayout::MarkTable::kInfinion,
    BBMgr_QmpLayout::MarkUse::kMainAbove512Words,
    "Not enough blocks in partition %d on DUT%d \n",
    false,
    false,
};

class BBMgr_InfinionMPF : public BBMgr_QmpLayout {
 public:
  BBMgr_InfinionMPF(std::uint32_t dev_blocks, std::uint32_t img_blocks, std::uint32_t blk_pages,
        std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
        FlashProgAPI* host, std::uint8_t bus_bits, std::uint32_t die_avail_start,
        std::uint32_t die_img_start, std::uint32_t die_avail_end, std::uint32_t die_img_end,
        std::uint32_t dev_avail_size, std::uint32_t bb_mark_offset)
      : BBMgr_QmpLayout(dev_blocks, img_blocks, blk_pages, blk_bad_max, page_size, spare_size,
                        host, bus_bits, die_avail_start, die_img_start, die_avail_end,
                        die_img_end, dev_avail_size, bb_mark_offset, kPolicy) {}
  ~BBMgr_InfinionMPF() override { dbgprintf("BBMgr_InfinionMPF: dtor\n"); }

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_InfinionMPF>(params); }
};

}  // namespace

BB_SCHEME_RECORD(0x88, "Infinion Multiple Partitions style", "..\\BBMgr_InfinionMPF", &BBMgr_InfinionMPF::Construct);
