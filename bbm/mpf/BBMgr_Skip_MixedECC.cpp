// The Qualcomm multi-partition layout under its own record.
#include "bbm/BBSchemeRecord.h"
#include "bbm/mpf/BBMgr_QmpLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_QmpLayout::Policy kPolicy{
    "..\\BBMgr_Skip_MixedECC",
    "QMP",
    BBMgr_QmpLayout::Selection::kDeselectOutsideData,
    BBMgr_QmpLayout::MarkTable::kPerSpareWord,
    BBMgr_QmpLayout::MarkUse::kAlways,
    "Not enough blocks in partition %d on SKT %d \n",
    false,
    false,
};

class BBMgr_Skip_MixedECC : public BBMgr_QmpLayout {
 public:
  BBMgr_Skip_MixedECC(std::uint32_t dev_blocks, std::uint32_t img_blocks, std::uint32_t blk_pages,
        std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
        FlashProgAPI* host, std::uint8_t bus_bits, std::uint32_t die_avail_start,
        std::uint32_t die_img_start, std::uint32_t die_avail_end, std::uint32_t die_img_end,
        std::uint32_t dev_avail_size, std::uint32_t bb_mark_offset)
      : BBMgr_QmpLayout(dev_blocks, img_blocks, blk_pages, blk_bad_max, page_size, spare_size,
                        host, bus_bits, die_avail_start, die_img_start, die_avail_end,
                        die_img_end, dev_avail_size, bb_mark_offset, kPolicy) {}
  ~BBMgr_Skip_MixedECC() override { dbgprintf("BBMgr_Skip_MixedECC: dtor\n"); }

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_Skip_MixedECC>(params); }
};

}  // namespace

BB_SCHEME_RECORD(0x103, "Skip with mixed ECC", "..\\BBMgr_Skip_MixedECC", &BBMgr_Skip_MixedECC::Construct);
