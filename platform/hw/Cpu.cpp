/*
 * Keeps the simulated register and the clock source in atomics, so either can be replaced while
 * other threads read it.
 */
#include "platform/hw/Cpu.h"

#include <atomic>
#include <chrono>

namespace hw {

namespace {
std::atomic<std::uint32_t> g_spr638{0xFA200550u};

std::uint32_t SteadyMicros() {
  auto us = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // Keeping the low 32 bits makes the count wrap about every 71.6 minutes; unsigned differences
  // stay right across one wrap.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(us.count()));
}

std::atomic<std::uint32_t (*)()> g_clock{&SteadyMicros};
}  // namespace

std::uint32_t ReadSpr638() { return g_spr638.load(); }
void SetSpr638(std::uint32_t value) { g_spr638.store(value); }

std::uint32_t ClockMicros() { return g_clock.load()(); }
void SetClockSource(std::uint32_t (*source)()) { g_clock.store(source ? source : &SteadyMicros); }

}  // namespace hw
