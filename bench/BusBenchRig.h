// The bus object on the FPGA model with four powered devices, as the bus
// benchmarks drive it: initialised, pins set (and, on an accelerated FPGA,
// the machine's defaults and page parameters), the devices reset, and one
// page of data to program and compare.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "frame/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "sim/ViolationLog.h"
#include "tools/drive/DatasheetDriver.h"
#include "sim/fpga/FpgaModel.h"
#include "sim/host/SimHost.h"
#include "platform/hw/Cpu.h"
#include "platform/hw/Reg.h"
#include "platform/ose/ose.h"
#include "include/DeviceGeometry.h"

namespace bus_bench {

constexpr std::uint32_t kPageBytes = nanddev::kPageBytes;

inline sim::FpgaConfig Variant(std::uint16_t version, std::uint8_t revision) {
  sim::FpgaConfig c;
  c.version = version;
  c.revision = revision;
  return c;
}

// A violation means the run did not do what it measures: it stops.
inline void CheckClean() {
  if (sim::Violations().Count() != 0) {
    std::fprintf(stderr, "%s", sim::Violations().Describe().c_str());
    std::abort();
  }
}

struct BusRig {
  explicit BusRig(const sim::FpgaConfig& config = {}) : fpga(config) {
    hw::SetCurrentBus(&fpga);
    hw::SetSpr638(0xFA200550u);
    host.SetSocketsInJob(sim::SimHost::kAllDuts);
    LM_Phapi::LMRegisterAPI(&host);
    bus = NANDHardwareAPI::CreateObj();
    bus->Initialize(&host, false);
    bus->InitPins(8, 10, 9, 188, 189);
    if (fpga.Accelerated()) {
      bus->SetFPGADefaults();
      const NAND_API_PARMS parms = {kPageBytes, 5, 8, 0, true, {0, 0, 0}, 0};
      bus->SM_InitNandParameters(&parms);
    }
    host.PowerSupply1Set(330, true);
    host.SignalsEnable(true);
    bus->PinSet(8, PIN_LOW);
    host.WaitLong(100);
    drv = std::make_unique<drive::DatasheetDriver>(*bus, host);
    drv->Reset();
    for (std::uint32_t i = 0; i < kPageBytes; ++i) data[i] = static_cast<std::uint8_t>(i * 13 + 7);
  }
  ~BusRig() {
    bus->DeleteObj();
    hw::SetCurrentBus(nullptr);
  }
  BusRig(const BusRig&) = delete;
  BusRig& operator=(const BusRig&) = delete;

  sim::FpgaModel fpga;
  sim::SimHost host{fpga};
  ose::DebugCapture debug;
  NANDHardwareAPI* bus = nullptr;
  std::unique_ptr<drive::DatasheetDriver> drv;
  std::vector<std::uint8_t> data = std::vector<std::uint8_t>(kPageBytes);
};

}  // namespace bus_bench
