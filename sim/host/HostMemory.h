// Memory the host hands the module: MemAlloc blocks (each new one filled
// with 0xA5), kept until MemFree, with injectable refusals, and the work
// space (WorkSpaceGet), made on first use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "sim/ViolationLog.h"

namespace sim {

class HostMemory {
 public:
  static constexpr std::uint32_t kDefaultWorkSpace = 1u << 20;

  explicit HostMemory(ViolationLog& violations) : violations_(violations) {}

  void* Alloc(std::uint32_t bytes);
  void Free(void* block);  // null is ignored; a block not handed out is a violation
  void FailNthAllocation(std::uint32_t n);  // the n-th Alloc from now (1: the next) fails
  void FailAllocationsAbove(std::uint32_t bytes) { fail_above_ = bytes; }  // 0: no limit
  std::size_t LiveAllocations() const { return live_.size(); }
  std::uint64_t AllocationCalls() const { return calls_; }
  std::string LeakReport() const;  // one line per live block; empty when none

  void SetWorkSpaceSize(std::uint32_t bytes);
  // The work space and its size (null with size 0).
  std::uint8_t* WorkSpace();
  std::uint32_t WorkSpaceSize() const { return work_space_size_; }

 private:
  struct Block {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint32_t size;
    std::uint64_t serial;
  };

  ViolationLog& violations_;
  std::map<const void*, Block> live_;
  std::uint64_t calls_ = 0;
  std::uint64_t serial_ = 0;
  std::uint64_t fail_at_ = 0;  // absolute call number; 0 none
  std::uint32_t fail_above_ = 0;
  std::uint32_t work_space_size_ = kDefaultWorkSpace;
  std::unique_ptr<std::uint8_t[]> work_space_;
};

}  // namespace sim
