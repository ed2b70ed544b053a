// The layout shared by the SMP partition skip schemes: up to 28 (or 16)
// partitions from the SMP settings, given in pages and taken as blocks
// (start and end rounded down, length rounded up); each partition's data in
// its good blocks from its start, its tail taken out of the selection. The
// four schemes differ by the policy they hand to this class: partition
// count, mark table, gaps, partition 1's handling and the paired range.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Skip.h"
#include "bbm/common/BlockMarkMaskTable.h"
#include "bbm/mpf/PartitionMaps.h"

class BBMgr_SmpLayout : public bbm::mpf::PartitionMaps<BBMgr_Skip> {
 public:
  static constexpr int kMaxPartitions = 28;

  enum class FirstPartition {
    kLikeOthers,  // data and tail as every partition
    kBootCopies,  // every block but the last holds the image's first block
    kTailKept,    // its tail stays selected
  };
  struct Policy {
    const char* file;                 // source file name of the raises
    int partitions = kMaxPartitions;  // most partitions: 28 or 16
    bool mark_table = false;          // the 64-entry special mark table
    bool gaps = false;                // blocks outside every partition are deselected
    FirstPartition first = FirstPartition::kLikeOthers;
    bool paired_range = false;  // the "SWP:" range mapped in pairs of good blocks
  };

  BBMgr_SmpLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy);

  void Initialize() override;
  // A socket gets no data for a block its map leaves out or sends past the
  // End of the block's partition; with boot copies, partition 1's blocks
  // take their pages from the work space.
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override;
  bool HasSpecialBBmark() override { return m_policy.mark_table; }
  const std::uint16_t* GetSpecialBBmark() override {
    return m_policy.mark_table ? m_mark_table.Codes() : nullptr;
  }
  ~BBMgr_SmpLayout() override;

  void MapBlocks() override;

 protected:
  void ReadPartitions();
  void CheckPartitions() const;
  void ChangeSelection();
  void LoadWorkSpace();

  Policy m_policy;
  std::uint32_t m_count;
  bbm::mpf::Partition m_part[kMaxPartitions];
  std::uint32_t m_bad_count[kSockets][kMaxPartitions];
  bbm::BlockMarkMaskTable m_mark_table;
  std::uint32_t m_range_first;  // the paired range
  std::uint32_t m_range_last;
  std::uint8_t* m_work_space;
  std::uint32_t m_main_bytes;   // per page
  std::uint32_t m_spare_bytes;  // per page
  std::uint32_t m_raw_bytes;    // main plus spare
};
