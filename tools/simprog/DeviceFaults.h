// The faults of --fail, put into the simulated devices' configuration.
#pragma once

#include <vector>

#include "sim/fpga/FpgaModel.h"
#include "tools/simprog/Options.h"

namespace simprog {

// A fault without a page applies to every page of its block; a stuck-busy
// fault sticks program, erase and read at its address.
void ApplyFaults(const std::vector<Fault>& faults, sim::FpgaConfig& config);

}  // namespace simprog
