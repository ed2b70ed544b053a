// Up to 16 SMP partitions; partition 1's tail stays selected.
#include "bbm/BBSchemeRecord.h"
#include "bbm/mpf/BBMgr_SmpLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_SmpLayout::Policy kPolicy{
    "..\\BBMgr_SkipMPF_No_OMAP", 16, false, false, BBMgr_SmpLayout::FirstPartition::kTailKept, false,
};

class BBMgr_SkipMPF_No_OMAP : public BBMgr_SmpLayout {
 public:
  BBMgr_SkipMPF_No_OMAP(std::uint32_t dev_blocks, std::uint32_t img_blocks, std::uint32_t blk_pages,
        std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
        FlashProgAPI* host, std::uint8_t bus_bits, std::uint32_t die_avail_start,
        std::uint32_t die_img_start, std::uint32_t die_avail_end, std::uint32_t die_img_end,
        std::uint32_t dev_avail_size, std::uint32_t bb_mark_offset)
      : BBMgr_SmpLayout(dev_blocks, img_blocks, blk_pages, blk_bad_max, page_size, spare_size,
                        host, bus_bits, die_avail_start, die_img_start, die_avail_end,
                        die_img_end, dev_avail_size, bb_mark_offset, kPolicy) {}
  ~BBMgr_SkipMPF_No_OMAP() override { dbgprintf("BBMgr_SkipMPF_No_OMAP: dtor\n"); }

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_SkipMPF_No_OMAP>(params); }
};

}  // namespace

BB_SCHEME_RECORD(0x95, "Skip with Partition style", "..\\BBMgr_SkipMPF_No_OMAP", &BBMgr_SkipMPF_No_OMAP::Construct);
