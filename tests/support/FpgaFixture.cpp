/*
 * Builds a simulated host on the FPGA model and brings the bus object and devices up in stages.
 * The constructor installs the model as the current bus, MakeBus creates the bus object, and
 * PowerUp resets the devices through Driver, which needs that object. Violations go to a shared
 * log, so the constructor empties it first.
 */
#include "support/FpgaFixture.h"

#include "frame/LM_Phapi.h"
#include "platform/hw/Cpu.h"
#include "platform/hw/Reg.h"

namespace testsupport {

FpgaRig::FpgaRig(const sim::FpgaConfig& config) : fpga(config), host(fpga) {
  sim::Violations().Clear();
  hw::SetCurrentBus(&fpga);
  hw::SetSpr638(0xFA200550u);
  host.SetSocketsInJob(sim::SimHost::kAllDuts);
}

// The body runs before the members are destroyed, so the current bus never points at a dead fpga.
FpgaRig::~FpgaRig() { hw::SetCurrentBus(nullptr); }

NANDHardwareAPI* FpgaRig::MakeBus(bool init_pins) {
  LM_Phapi::LMRegisterAPI(&host);
  bus = NANDHardwareAPI::CreateObj();
  if (bus == nullptr) return nullptr;
  const bool legacy = fpga.Config().wiring == sim::AdapterWiring::kLegacy;
  bus->Initialize(&host, legacy);
  if (init_pins) {
    if (legacy) {
      bus->InitPins(kPinCe, 166, 167, 165, 164);
    } else {
      bus->InitPins(kPinCe, kPinWe, kPinOe, kPinAle, kPinCle);
    }
  }
  return bus;
}

drive::DatasheetDriver& FpgaRig::Driver() {
  if (!driver_) driver_ = std::make_unique<drive::DatasheetDriver>(*bus, host);
  return *driver_;
}

void FpgaRig::PowerUp() {
  host.PowerSupply1Set(330, true);
  host.SignalsEnable(true);
  // Without a bus object the host drives the pin itself and no reset is sent, since Driver
  // dereferences bus.
  if (bus != nullptr) {
    bus->PinSet(kPinCe, PIN_LOW);
  } else {
    host.PinSet(kPinCe, 0, 0, 0);
  }
  host.WaitLong(100);  // the devices' power-on busy
  if (bus != nullptr) Driver().Reset();
}

bool FpgaRig::TakeViolation(std::string_view kind, std::string_view part) {
  return sim::Violations().Expect(kind, part);
}

std::size_t FpgaRig::TakeAll(std::string_view kind, std::string_view part) {
  return sim::Violations().ExpectAll(kind, part);
}

void FpgaRig::CheckNoViolations() {
  if (sim::Violations().Count() != 0) {
    ADD_FAILURE() << "unexpected violations:\n" << sim::Violations().Describe();
  }
  sim::Violations().Clear();
}

}  // namespace testsupport
