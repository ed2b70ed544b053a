// The host's block selections, kind 0 (erase) and kind 1 (data), one bit
// per device block: what SectorSelectGet answers (current), what the host
// plans its ranges with (published), and the module's changes queued until
// SectorSelectUpdate publishes them as one batch.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "include/DeviceGeometry.h"
#include "sim/ViolationLog.h"

namespace sim {

class BlockSelection {
 public:
  static constexpr std::uint32_t kBlocks = nanddev::kBlocks;

  // A change of one block's selection, as queued by Set.
  struct Change {
    int kind;  // 0 erase, 1 data
    std::uint32_t block;
    bool selected;
  };

  explicit BlockSelection(ViolationLog& violations) : violations_(violations) {}

  // The module's side: a kind or block out of range is a violation.
  int Get(int kind, std::uint32_t block);
  void Set(int kind, std::uint32_t block, int selected);
  void Update();

  // The job's side: current and published at once, without a batch.
  void SelectBlocks(int kind, std::uint32_t first, std::uint32_t count, bool selected);
  bool Selected(int kind, std::uint32_t block) const;
  bool Published(int kind, std::uint32_t block) const;
  const std::vector<std::vector<Change>>& UpdateBatches() const { return batches_; }
  std::size_t PendingChanges() const { return pending_.size(); }

 private:
  bool Valid(int kind, std::uint32_t block, const char* what);

  ViolationLog& violations_;
  std::array<std::bitset<kBlocks>, 2> selected_{};
  std::array<std::bitset<kBlocks>, 2> published_{};
  std::vector<Change> pending_;
  std::vector<std::vector<Change>> batches_;
};

}  // namespace sim
