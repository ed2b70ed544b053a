// The generic multi-partition scheme: the partitions of the QMP settings,
// only their data selected (also blocks the job had left out), a map per
// socket and a nine-entry mark table used for main areas of at most 512
// words. Other schemes derive from it to keep this layout: the partitions,
// bad counts, maps and mark table are theirs to read. A derived scheme with
// its own mark table frees that table in its own destructor; this class's
// destructor then gives back the maps and its table.
#pragma once

#include <cstdint>

#include "bbm/mpf/BBMgr_QmpLayout.h"

class BBMgr_GenericMPF : public BBMgr_QmpLayout {
 public:
  BBMgr_GenericMPF(std::uint32_t dev_blocks, std::uint32_t img_blocks, std::uint32_t blk_pages,
                   std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
                   FlashProgAPI* host, std::uint8_t bus_bits, std::uint32_t die_avail_start,
                   std::uint32_t die_img_start, std::uint32_t die_avail_end,
                   std::uint32_t die_img_end, std::uint32_t dev_avail_size,
                   std::uint32_t bb_mark_offset);
  ~BBMgr_GenericMPF() override;

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  static bool QueryBBScheme(BB_SUPPORT_QUERY_E query, void** out);
};
