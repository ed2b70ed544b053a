/*
 * Supplies the fallback bulk transfers as loops over the virtual single accesses, so a bus that
 * overrides just the four single ones still sees each strobe in order. It also holds the pointer
 * that register handles dereference, which starts at a do-nothing bus rather than null.
 */
#include "platform/hw/Reg.h"

namespace hw {

void Bus::WriteBlock32(BusAddr a, const std::uint32_t* words, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) Write32(a + static_cast<BusAddr>(4 * i), words[i]);
}

void Bus::ReadBlock32(BusAddr a, std::uint32_t* words, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) words[i] = Read32(a + static_cast<BusAddr>(4 * i));
}

void Bus::WriteEach16(BusAddr a, const std::uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) Write16(a, bytes[i]);
}

std::uint16_t Bus::WriteReadEach16(BusAddr w, BusAddr r, const std::uint8_t* bytes, std::size_t n) {
  std::uint16_t all = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Write16(w, bytes[i]);
    // Bits accumulate: reads of 0x00, 0x40 and 0x01 return 0x41, and n of 0 returns 0.
    all = static_cast<std::uint16_t>(all | Read16(r));
  }
  return all;
}

std::uint16_t Bus::ReadEach16(BusAddr a, std::size_t n) {
  std::uint16_t all = 0;
  for (std::size_t i = 0; i < n; ++i) all = static_cast<std::uint16_t>(all | Read16(a));
  return all;
}

namespace {
class NullBus final : public Bus {
 public:
  std::uint16_t Read16(BusAddr) override { return 0; }
  std::uint32_t Read32(BusAddr) override { return 0; }
  void Write16(BusAddr, std::uint16_t) override {}
  void Write32(BusAddr, std::uint32_t) override {}
};
NullBus g_null_bus;
}  // namespace

namespace detail {
Bus* g_current_bus = &g_null_bus;
}

// The bus is not owned, so it must outlive its time as the current one.
void SetCurrentBus(Bus* bus) { detail::g_current_bus = bus ? bus : &g_null_bus; }

}  // namespace hw
