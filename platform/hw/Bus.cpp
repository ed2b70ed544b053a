#include "platform/hw/Reg.h"

namespace hw {

void Bus::WriteBlock32(BusAddr a, const std::uint32_t* words, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) Write32(a + static_cast<BusAddr>(4 * i), words[i]);
}

void Bus::ReadBlock32(BusAddr a, std::uint32_t* words, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) words[i] = Read32(a + static_cast<BusAddr>(4 * i));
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
Bus* g_bus = &g_null_bus;
}  // namespace

Bus& CurrentBus() { return *g_bus; }
void SetCurrentBus(Bus* bus) { g_bus = bus ? bus : &g_null_bus; }

}  // namespace hw
