// The SMP layout of up to 28 partitions; inside the "SWP:" special range
// logical blocks go in pairs of good blocks.
#include "bbm/BBSchemeRecord.h"
#include "bbm/mpf/BBMgr_SmpLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_SmpLayout::Policy kPolicy{
    "..\\BBMgr_SkipMPF_V21", 28, true, true, BBMgr_SmpLayout::FirstPartition::kLikeOthers, true,
};

class BBMgr_SkipMPF_V21 : public BBMgr_SmpLayout {
 public:
  BBMgr_SkipMPF_V21(std::uint32_t dev_blocks, std::uint32_t img_blocks, std::uint32_t blk_pages,
        std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
        FlashProgAPI* host, std::uint8_t bus_bits, std::uint32_t die_avail_start,
        std::uint32_t die_img_start, std::uint32_t die_avail_end, std::uint32_t die_img_end,
        std::uint32_t dev_avail_size, std::uint32_t bb_mark_offset)
      : BBMgr_SmpLayout(dev_blocks, img_blocks, blk_pages, blk_bad_max, page_size, spare_size,
                        host, bus_bits, die_avail_start, die_img_start, die_avail_end,
                        die_img_end, dev_avail_size, bb_mark_offset, kPolicy) {}
  ~BBMgr_SkipMPF_V21() override { dbgprintf("BBMgr_SkipMPF_V21: dtor\n"); }

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_SkipMPF_V21>(params); }
};

}  // namespace

BB_SCHEME_RECORD(0xD7, "Skip with Partition V21 style", "..\\BBMgr_SkipMPF_V21", &BBMgr_SkipMPF_V21::Construct);
