// What the simulated host drives in the programmer's hardware besides the
// registers: supplies, pins, the bus drivers and time. The plain register
// file implements it with no devices behind it; the FPGA model implements it
// with the simulated NAND devices on its sockets.
#pragma once

#include <cstdint>

#include "include/AlgorithmTypes.h"
#include "platform/hw/Reg.h"

namespace sim {

class HostHardware {
 public:
  virtual ~HostHardware() = default;

  // The register side, as the module reaches it through its handles.
  virtual hw::Bus& RegisterBus() = 0;

  // Supply n (1 to 3): level 0 is off; supply 1 on powers the devices.
  virtual void SupplySet(int supply, std::uint16_t level, bool apply) = 0;
  // A pin driven by the host (pin 8 is every socket's chip enable, low =
  // selected).
  virtual void PinSet(PIN_NAME_E pin, int level) = 0;
  // Connects (true) or disconnects the bus drivers to the devices.
  virtual void SignalsEnable(bool on) = 0;
  // The sockets taking part: DUT status bits 12-15 (bit d: DUT d).
  virtual void SetActiveDutMask(std::uint8_t mask) = 0;
  // Single-socket read mode (socket mode bit 0x200) with the read DUT in
  // DUT status bits 8-9; off returns to gang mode.
  virtual void SetSingleSocketRead(bool on, int dut) = 0;
  // Advances model time by count ticks (WaitLong, WaitShort).
  virtual void AdvanceTime(std::uint32_t ticks) = 0;
  // True for the pins the adapter wiring can drive.
  virtual bool PinExists(PIN_NAME_E pin) const = 0;
  // A pin role assigned by the module (mode 1 static, 4 strobe; idle level);
  // hardware with pin roles checks it against the adapter wiring.
  virtual void PinModeSet(PIN_NAME_E pin, int mode, int idle) {
    (void)pin;
    (void)mode;
    (void)idle;
  }
};

}  // namespace sim
