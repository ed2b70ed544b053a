#include "bbm/rba/RbaHostBuffers.h"

#include <cstdio>
#include <cstring>

#include "bbm/common/Partitions.h"

namespace bbm::rba {

void* AllocFilled(FlashProgAPI* host, std::uint32_t bytes, std::uint8_t fill, const char* member,
                  std::uint16_t line, const char* file) {
  void* block = host && bytes ? host->MemAlloc(bytes) : nullptr;
  if (!block) {
    char text[100] = {};
    std::snprintf(text, sizeof text, "No enough space for malloc %s.", member);
    bbm::mpf::RaiseRuntime(host, text, line, file);
  }
  std::memset(block, fill, bytes);
  return block;
}

}  // namespace bbm::rba
