/*
 * Tracks each block handed out in a map keyed by its address, which owns the bytes until Free
 * erases the entry. Whatever is still in the map is what LeakReport lists. Refusals are decided
 * before anything is allocated.
 */
#include "sim/host/HostMemory.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

namespace sim {

void* HostMemory::Alloc(std::uint32_t bytes) {
  // Refused calls count too, while the serial below numbers only blocks handed out.
  ++calls_;
  if (fail_at_ != 0 && calls_ == fail_at_) {
    fail_at_ = 0;
    return nullptr;
  }
  if (fail_above_ != 0 && bytes > fail_above_) return nullptr;
  // A request for 0 bytes still gets a distinct address that is not null; its recorded size stays
  // 0.
  std::size_t n = bytes == 0 ? 1 : bytes;
  auto mem = std::make_unique<std::uint8_t[]>(n);
  std::memset(mem.get(), 0xA5, n);
  void* p = mem.get();
  live_.emplace(p, Block{std::move(mem), bytes, ++serial_});
  return p;
}

void HostMemory::Free(void* block) {
  if (block == nullptr) return;
  auto it = live_.find(block);
  if (it == live_.end()) {
    violations_.Recordf(kViolationHost, "MemFree of %p, which MemAlloc did not hand out (or was freed)",
                        block);
    return;
  }
  live_.erase(it);
}

// After 5 calls, n = 1 makes call 6 fail. The refusal happens once, and 0 cancels one still
// waiting.
void HostMemory::FailNthAllocation(std::uint32_t n) { fail_at_ = n == 0 ? 0 : calls_ + n; }

std::string HostMemory::LeakReport() const {
  std::vector<const Block*> blocks;
  for (const auto& [p, b] : live_) blocks.push_back(&b);
  // The map is ordered by address, which varies between runs; the serial restores the order of
  // allocation.
  std::sort(blocks.begin(), blocks.end(),
            [](const Block* a, const Block* b) { return a->serial < b->serial; });
  std::string out;
  for (const Block* b : blocks) {
    char line[128];
    std::snprintf(line, sizeof line, "MemAlloc #%" PRIu64 " of %u bytes not freed\n", b->serial,
                  b->size);
    out += line;
  }
  return out;
}

void HostMemory::SetWorkSpaceSize(std::uint32_t bytes) {
  work_space_size_ = bytes;
  // Pointers from an earlier WorkSpace call are invalid from here on, even if the size is
  // unchanged. The next call makes a newly filled buffer.
  work_space_.reset();
}

std::uint8_t* HostMemory::WorkSpace() {
  if (!work_space_ && work_space_size_ != 0) {
    work_space_ = std::make_unique<std::uint8_t[]>(work_space_size_);
    std::memset(work_space_.get(), 0xA5, work_space_size_);
  }
  return work_space_.get();
}

}  // namespace sim
