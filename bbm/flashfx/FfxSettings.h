// The "ECC store from" setting of the FlashFX schemes that take it with a
// warning: a value below the limit is taken, any other keeps the default
// and is reported with the highest value allowed.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "frame/LM_Phapi.h"
#include "include/FlashProgAPI.h"

namespace bbm::flashfx {

inline constexpr const char* kEccStoreFrom = "ECC store from";

// The offset "ECC store from" gives, or `preset` when the job has none or
// its value is not below `limit`.
inline std::uint32_t EccOffsetBelow(FlashProgAPI* host, std::int64_t limit, std::uint32_t preset) {
  std::uint32_t value = preset;
  if (!host->SFValueGet(kEccStoreFrom, &value)) return preset;
  if (static_cast<std::int64_t>(value) < limit) return value;
  char text[100];
  std::snprintf(text, sizeof text,
                "WARNNING! The value %" PRIu32 " of [ECC store from] is invalid, max #%" PRId64 " allowed\n",
                value, limit - 1);
  LM_Phapi::Post2EvtLog(text);
  return preset;
}

}  // namespace bbm::flashfx
