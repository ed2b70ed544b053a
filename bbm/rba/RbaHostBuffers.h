// Host memory of the reserved-area schemes that keep their maps and pages
// in the host's allocator: one request, filled, or the scheme's 553
// "No enough space for malloc <member>." naming the member that got none.
#pragma once

#include <cstdint>

#include "include/FlashProgAPI.h"

namespace bbm::rba {

// `bytes` from the host's MemAlloc, every byte `fill`. Raises 553 with the
// member's name at the scheme's line and file when the host has no room.
void* AllocFilled(FlashProgAPI* host, std::uint32_t bytes, std::uint8_t fill, const char* member,
                  std::uint16_t line, const char* file);

// Allocates *slot only while it is unset.
template <class T>
void AllocOnce(FlashProgAPI* host, T*& slot, std::uint32_t bytes, std::uint8_t fill, const char* member,
               std::uint16_t line, const char* file) {
  if (!slot) slot = static_cast<T*>(AllocFilled(host, bytes, fill, member, line, file));
}

// Gives a block back to the host and clears the pointer.
template <class T>
void FreeHost(FlashProgAPI* host, T*& slot) {
  if (slot && host) host->MemFree(slot);
  slot = nullptr;
}

}  // namespace bbm::rba
