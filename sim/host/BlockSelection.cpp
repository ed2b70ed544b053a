/*
 * Keeps a current and a published bit table for each kind. Set changes the current one at once and
 * queues the change; Update replays the queue into the published one and keeps it as a batch. A
 * range selected by the job goes into both tables directly and leaves the queue alone, so a change
 * still queued is published over it later.
 */
#include "sim/host/BlockSelection.h"

#include <utility>

namespace sim {

bool BlockSelection::Valid(int kind, std::uint32_t block, const char* what) {
  if ((kind == 0 || kind == 1) && block < kBlocks) return true;
  violations_.Recordf(kViolationHost, "%s of kind %d block %u (kinds 0 and 1, blocks below %u)",
                      what, kind, block, kBlocks);
  return false;
}

int BlockSelection::Get(int kind, std::uint32_t block) {
  if (!Valid(kind, block, "SectorSelectGet")) return 0;
  return selected_[static_cast<std::size_t>(kind)][block] ? 1 : 0;
}

void BlockSelection::Set(int kind, std::uint32_t block, int selected) {
  if (!Valid(kind, block, "SectorSelectSet")) return;
  selected_[static_cast<std::size_t>(kind)][block] = selected != 0;
  pending_.push_back({kind, block, selected != 0});
}

void BlockSelection::Update() {
  for (const auto& c : pending_) published_[static_cast<std::size_t>(c.kind)][c.block] = c.selected;
  // Update with nothing queued still adds an empty batch, so the batches count the calls.
  batches_.push_back(std::move(pending_));
  pending_.clear();
}

void BlockSelection::SelectBlocks(int kind, std::uint32_t first, std::uint32_t count, bool selected) {
  if (kind != 0 && kind != 1) return;
  // Summed in 64 bits so a large count cannot wrap: first 10 with count 0xFFFFFFFF would end at 9
  // in 32 bits and select nothing.
  for (std::uint64_t b = first; b < std::uint64_t{first} + count && b < kBlocks; ++b) {
    selected_[static_cast<std::size_t>(kind)][b] = selected;
    published_[static_cast<std::size_t>(kind)][b] = selected;
  }
}

bool BlockSelection::Selected(int kind, std::uint32_t block) const {
  if ((kind != 0 && kind != 1) || block >= kBlocks) return false;
  return selected_[static_cast<std::size_t>(kind)][block];
}

bool BlockSelection::Published(int kind, std::uint32_t block) const {
  if ((kind != 0 && kind != 1) || block >= kBlocks) return false;
  return published_[static_cast<std::size_t>(kind)][block];
}

}  // namespace sim
