// Up to 16 SMP partitions; every block of partition 1 but its last holds a
// copy of the image's first block, read into the host's work space.
#include "bbm/BBSchemeRecord.h"
#include "bbm/mpf/BBMgr_SmpLayout.h"
#include "platform/ose/ose.h"

namespace {

const BBMgr_SmpLayout::Policy kPolicy{
    "..\\BBMgr_SkipMPF_OMAP", 16, false, false, BBMgr_SmpLayout::FirstPartition::kBootCopies, false,
};

class BBMgr_SkipMPF_OMAP : public BBMgr_SmpLayout {
 public:
  BBMgr_SkipMPF_OMAP(std::uint32_t dev_blocks, std::uint32_t img_blocks, std::uint32_t blk_pages,
        std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
        FlashProgAPI* host, std::uint8_t bus_bits, std::uint32_t die_avail_start,
        std::uint32_t die_img_start, std::uint32_t die_avail_end, std::uint32_t die_img_end,
        std::uint32_t dev_avail_size, std::uint32_t bb_mark_offset)
      : BBMgr_SmpLayout(dev_blocks, img_blocks, blk_pages, blk_bad_max, page_size, spare_size,
                        host, bus_bits, die_avail_start, die_img_start, die_avail_end,
                        die_img_end, dev_avail_size, bb_mark_offset, kPolicy) {}
  ~BBMgr_SkipMPF_OMAP() override { dbgprintf("BBMgr_SkipMPF_OMAP: dtor\n"); }

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return Place<BBMgr_SkipMPF_OMAP>(params); }
};

}  // namespace

BB_SCHEME_RECORD(0x78, "Skip with Partition style", "..\\BBMgr_SkipMPF_OMAP", &BBMgr_SkipMPF_OMAP::Construct);
