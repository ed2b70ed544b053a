// The simulated host on the FPGA model with its devices, for tests of the
// bus object and of anything that drives the devices. Installs the model as
// the current bus, registers the host with the services, captures the debug
// channel, and fails the test on any violation it did not expect.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "nand/NANDAPI.h"
#include "sim/ViolationLog.h"
#include "tools/drive/DatasheetDriver.h"
#include "sim/fpga/FpgaModel.h"
#include "sim/host/SimHost.h"
#include "platform/ose/ose.h"

namespace testsupport {

// The device's pins on the standard adapter.
inline constexpr PIN_NAME_E kPinCe = 8;
inline constexpr PIN_NAME_E kPinOe = 9;
inline constexpr PIN_NAME_E kPinWe = 10;
inline constexpr PIN_NAME_E kPinAle = 188;
inline constexpr PIN_NAME_E kPinCle = 189;

class FpgaRig {
 public:
  explicit FpgaRig(const sim::FpgaConfig& config = {});
  ~FpgaRig();
  FpgaRig(const FpgaRig&) = delete;
  FpgaRig& operator=(const FpgaRig&) = delete;

  sim::FpgaModel fpga;
  sim::SimHost host;
  ose::DebugCapture debug;

  // Registers the host with the services, then CreateObj and Initialize
  // (and InitPins with the device's pins when asked: the fixed pins on the
  // legacy adapter). Owned by the rig
  // until DeleteObj.
  NANDHardwareAPI* MakeBus(bool init_pins = true);
  // Supply 1 on, drivers connected, chip enable low, every device reset.
  void PowerUp();
  drive::DatasheetDriver& Driver();

  static bool TakeViolation(std::string_view kind, std::string_view part = {});
  static std::size_t TakeAll(std::string_view kind, std::string_view part = {});
  static void CheckNoViolations();

  NANDHardwareAPI* bus = nullptr;

 private:
  std::unique_ptr<drive::DatasheetDriver> driver_;
};

class FpgaFixture : public ::testing::Test {
 protected:
  void Build(const sim::FpgaConfig& config = {}) {
    rig_.reset();
    rig_ = std::make_unique<FpgaRig>(config);
  }
  void SetUp() override {
    if (!rig_) Build();
  }
  void TearDown() override { FpgaRig::CheckNoViolations(); }

  FpgaRig& rig() { return *rig_; }
  sim::FpgaModel& fpga() { return rig_->fpga; }
  sim::SimHost& host() { return rig_->host; }

  std::unique_ptr<FpgaRig> rig_;
};

}  // namespace testsupport
