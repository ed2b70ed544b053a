// simprog: the accelerated FPGA's fault knobs as --fault options.
//   reg:NAME=VALUE        a register stuck at VALUE (compare, lane0..lane3,
//                         lane-select, id9, sm-ctrl, sm-count, sm-start,
//                         sm-compq, sm-switch0..sm-switch2, sm-biterr)
//   bram:WINDOW:WORD:BIT[:LEVEL]
//                         a block-RAM bit stuck (WINDOW first, addr, second
//                         or page; LEVEL 0 or 1, default 1)
//   sm-busy               the state machine never leaves busy
//   compq:VALUE           ORed into the compare result (e.g. 0x100)
//   ms-error:BITS         mass-storage error bits (0x800, 0x1000, 0x2000)
//   ms-busy               mass storage never leaves busy
//   sb-addr:BITS          the page-RAM address reads back with these bits flipped
//   timer:START, timer-frozen
#pragma once

#include <string>

#include "sim/fpga/AccelUnit.h"

namespace simprog {

// Throws UsageError with a message naming the value when it is malformed.
void ParseAccelFault(const std::string& text, sim::AccelConfig& config);

// The help text of the --fault option that takes these.
inline constexpr const char* kAccelFaultHelp =
    "accelerated FPGA fault: reg:NAME=V, bram:WINDOW:WORD:BIT[:LEVEL], sm-busy, compq:V, ms-error:BITS, ms-busy, "
    "sb-addr:BITS, timer:START, timer-frozen";

}  // namespace simprog
