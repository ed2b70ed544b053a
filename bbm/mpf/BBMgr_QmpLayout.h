// The layout shared by the Qualcomm-style multi-partition schemes: up to 16
// partitions from the QMP (or IMP) settings, the image addressed by device
// block, each partition's data in its good blocks from its Start, and
// everything outside the partitions' data taken out of the host's block
// selection. The schemes of the family differ only by the policy they hand
// to this class: how the selection is changed, which mark table they build,
// and the text of their failure line.
#pragma once

#include <cstdint>

#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/common/BlockMarkMaskTable.h"
#include "bbm/common/QmpPartitionSettings.h"
#include "bbm/mpf/PartitionMaps.h"

class BBMgr_QmpLayout : public bbm::mpf::PartitionMaps<BBMgr_Qualcomm> {
 public:
  enum class Selection {
    kDeselectOutsideData,    // every block outside the used partitions' data
    kKeepLastPartitionTail,  // the same, but partition 16's tail stays selected
    kSelectDataOnly,         // every block out, then each used partition's data in
  };
  enum class MarkTable { kPerSpareWord, kFixed64, kByPage, kNine, kInfinion };
  enum class MarkUse { kAlways, kMainAtMost512Words, kMainAbove512Words };
  // The failure line of the Qualcomm-style schemes that name the socket "SKT".
  static constexpr const char* kSktFailLine = "Not enough blocks in partition %d on SKT %d \n";
  struct Policy {
    const char* file;            // source file name of the raises
    const char* family = "QMP";  // "QMP" or "IMP"
    Selection selection = Selection::kDeselectOutsideData;
    MarkTable table = MarkTable::kPerSpareWord;
    MarkUse mark_use = MarkUse::kAlways;
    // printf form with the partition index and socket number
    const char* fail_line = "Not enough blocks in partition %d on DUT%d \n";
    bool start_length_checks = false;  // the generic scheme's Start and Length checks
    bool valid_page_counts = false;    // Harman V2's page cut
  };

  BBMgr_QmpLayout(BB_SCHEME_CTOR_PARAMS, const Policy& policy);

  void Initialize() override;
  // A socket gets no data for a block its map leaves out or sends past the
  // End of the block's partition.
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                   std::uint8_t* data[4], ImagePageInfo& info) override;
  bool HasSpecialBBmark() override;
  const std::uint16_t* GetSpecialBBmark() override;
  ~BBMgr_QmpLayout() override;

  void MapBlocks() override;
  bool IsPartitionUsed(int n) const { return m_parts.Used(n); }

 protected:
  // Applies the policy's selection change and SectorSelectUpdate.
  void ChangeSelection();
  void BuildMarkTable();

  Policy m_policy;
  bbm::mpf::QmpPartitionSettings m_parts;
  std::uint32_t m_bad_count[kSockets][bbm::mpf::QmpPartitionSettings::kPartitions];
  bbm::BlockMarkMaskTable m_mark_table;
};
