// A simulated host on the plain register file, for tests of the services and
// of anything that needs a host but no devices. Installs the register file as
// the current bus, captures the debug channel, and fails the test on any
// violation the test did not expect.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "sim/ViolationLog.h"
#include "sim/host/PlainRegisters.h"
#include "sim/host/SimHost.h"
#include "platform/ose/ose.h"

namespace testsupport {

// The pieces, usable in a plain TEST as well; the violations left when it
// goes are test failures.
class HostRig {
 public:
  explicit HostRig(const sim::PlainRegistersConfig& config = {});
  ~HostRig();
  HostRig(const HostRig&) = delete;
  HostRig& operator=(const HostRig&) = delete;

  sim::PlainRegisters regs;
  sim::SimHost host;
  ose::DebugCapture debug;

  const std::string& DebugText() const { return debug.Text(); }
  // True (and the entry removed) when such a violation was recorded.
  static bool TakeViolation(std::string_view kind, std::string_view part = {});
  // Adds a test failure for every violation left, and clears them.
  static void CheckNoViolations();
};

class HostFixture : public ::testing::Test {
 protected:
  explicit HostFixture(const sim::PlainRegistersConfig& config = {})
      : rig_(std::make_unique<HostRig>(config)) {}
  void TearDown() override { HostRig::CheckNoViolations(); }

  sim::PlainRegisters& regs() { return rig_->regs; }
  sim::SimHost& host() { return rig_->host; }
  const std::string& DebugText() const { return rig_->DebugText(); }
  void ClearDebug() { rig_->debug.Clear(); }
  static bool TakeViolation(std::string_view kind, std::string_view part = {}) {
    return HostRig::TakeViolation(kind, part);
  }

 private:
  std::unique_ptr<HostRig> rig_;
};

}  // namespace testsupport
