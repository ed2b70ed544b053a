// The socket adapters the programmer knows, by the number the device
// parameters carry: the legacy kind (chip enables and latch lines driven
// through the NAND control register) and the K417 adapter (spare-enable pin
// fixed at 0xA9).
#pragma once

#include <cstdint>

namespace adapters {

enum class Kind : std::uint8_t { Legacy, K417 };

struct Entry {
  std::uint32_t number;
  Kind kind;
};

inline constexpr Entry kTable[] = {
    {0x0301, Kind::Legacy}, {0x0302, Kind::Legacy}, {0x0303, Kind::Legacy},
    {0x0304, Kind::Legacy}, {0x0305, Kind::Legacy}, {0x0306, Kind::Legacy},
    {0x0307, Kind::Legacy}, {0x0308, Kind::Legacy}, {0x0309, Kind::Legacy},
    {0x030A, Kind::Legacy}, {0x030B, Kind::Legacy}, {0x030C, Kind::Legacy},
    {0x0311, Kind::Legacy}, {0x0312, Kind::Legacy}, {0x0313, Kind::Legacy},
    {0x0314, Kind::Legacy}, {0x0321, Kind::Legacy}, {0x0322, Kind::Legacy},
    {0x0323, Kind::Legacy}, {0x0324, Kind::Legacy}, {0x0331, Kind::Legacy},
    {0x0332, Kind::Legacy}, {0x0341, Kind::Legacy}, {0x0342, Kind::Legacy},
    {0x0417, Kind::K417},
};

constexpr bool Is(std::uint32_t number, Kind kind) {
  for (const Entry& e : kTable) {
    if (e.number == number && e.kind == kind) return true;
  }
  return false;
}
constexpr bool IsLegacy(std::uint32_t number) { return Is(number, Kind::Legacy); }
constexpr bool IsK417(std::uint32_t number) { return Is(number, Kind::K417); }

// The standard adapter this module is built for: neither of the above.
inline constexpr std::uint32_t kStandard = 0x0100;
inline constexpr std::uint32_t kK417 = 0x0417;

constexpr int CountOf(Kind kind) {
  int n = 0;
  for (const Entry& e : kTable) n += e.kind == kind ? 1 : 0;
  return n;
}
static_assert(CountOf(Kind::Legacy) == 24);
static_assert(CountOf(Kind::K417) == 1);
static_assert(!IsLegacy(kStandard) && !IsK417(kStandard));

}  // namespace adapters
