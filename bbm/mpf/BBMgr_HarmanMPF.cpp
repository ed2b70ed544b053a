// The Qualcomm multi-partition layout with a 64-entry mark table.
#include "bbm/BBSchemeRecord.h"
#include "bbm/mpf/BBMgr_QmpLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_QmpLayout::Policy kPolicy{
    "..\\BBMgr_HarmanMPF",
    "QMP",
    BBMgr_QmpLayout::Selection::kDeselectOutsideData,
    BBMgr_QmpLayout::MarkTable::kFixed64,
    BBMgr_QmpLayout::MarkUse::kAlways,
    "Not enough blocks in partition %d on DUT%d \n",
    false,
    false,
};

class BBMgr_HarmanMPF : public BBMgr_QmpLayout {
 public:
  BBMgr_HarmanMPF(std::uint32_t dev_blocks, std::uint32_t img_blocks, std::uint32_t blk_pages,
        std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
        FlashProgAPI* host, std::uint8_t bus_bits, std::uint32_t die_avail_start,
        std::uint32_t die_img_start, std::uint32_t die_avail_end, std::uint32_t die_img_end,
        std::uint32_t dev_avail_size, std::uint32_t bb_mark_offset)
      : BBMgr_QmpLayout(dev_blocks, img_blocks, blk_pages, blk_bad_max, page_size, spare_size,
                        host, bus_bits, die_avail_start, die_img_start, die_avail_end,
                        die_img_end, dev_avail_size, bb_mark_offset, kPolicy) {}
  ~BBMgr_HarmanMPF() override { dbgprintf("BBMgr_HarmanMPF: dtor\n"); }

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_HarmanMPF>(params); }
};

}  // namespace

BB_SCHEME_RECORD(0xBE, "Harman Multiple Partition style", "..\\BBMgr_HarmanMPF", &BBMgr_HarmanMPF::Construct);
