// The few controller calls besides register handles: the internal memory map
// register, interrupt masking and the microsecond clock.
#pragma once

#include <cstdint>

namespace hw {

// Special-purpose register 638 (IMMR).
std::uint32_t ReadSpr638();

// Masks external interrupts for its lifetime (a no-op on this build).
class IrqMaskGuard {
 public:
  IrqMaskGuard() = default;
  ~IrqMaskGuard() = default;
  IrqMaskGuard(const IrqMaskGuard&) = delete;
  IrqMaskGuard& operator=(const IrqMaskGuard&) = delete;
};

// The C clock: microseconds, 32 bits, wrapping.
std::uint32_t ClockMicros();

#ifndef NANDALG_TARGET
// Set by the simulated programmer.
void SetSpr638(std::uint32_t value);
// Replaces the clock source (tests); null restores the default.
void SetClockSource(std::uint32_t (*source)());
#endif

}  // namespace hw
