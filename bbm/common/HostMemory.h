// Giving a scheme's host memory back: the block goes back to the host's
// allocator and the pointer is cleared, so that a later Initialize or the
// destructor never frees it twice. Nothing happens for a null pointer or
// without a host.
#pragma once

#include "include/FlashProgAPI.h"

namespace bbm {

template <class T>
void GiveBack(FlashProgAPI* host, T*& block) {
  if (block && host) host->MemFree(block);
  block = nullptr;
}

}  // namespace bbm
