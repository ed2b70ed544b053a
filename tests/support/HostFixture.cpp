/*
 * Puts a simulated host on a plain register file that is the current bus from construction to
 * destruction, and checks the violation log at the end.
 */
#include "HostFixture.h"

#include "platform/hw/Cpu.h"
#include "platform/hw/Reg.h"

namespace testsupport {

HostRig::HostRig(const sim::PlainRegistersConfig& config) : regs(config), host(regs) {
  sim::Violations().Clear();
  hw::SetCurrentBus(&regs);
  hw::SetSpr638(0xFA200550u);
  host.SetSocketsInJob(sim::SimHost::kAllDuts);
}

HostRig::~HostRig() {
  CheckNoViolations();
  hw::SetCurrentBus(nullptr);
}

bool HostRig::TakeViolation(std::string_view kind, std::string_view part) {
  return sim::Violations().Expect(kind, part);
}

void HostRig::CheckNoViolations() {
  // Count leaves warnings out, so a log of warnings alone passes.
  if (sim::Violations().Count() != 0) {
    ADD_FAILURE() << "unexpected violations:\n" << sim::Violations().Describe();
  }
  sim::Violations().Clear();
}

}  // namespace testsupport
