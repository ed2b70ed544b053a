#include "tools/simprog/DeviceFaults.h"

#include <cstddef>
#include <cstdint>

namespace simprog {

void ApplyFaults(const std::vector<Fault>& faults, sim::FpgaConfig& config) {
  for (const auto& f : faults) {
    auto& dev = config.sockets[static_cast<std::size_t>(SocketToDut(f.socket))].faults;
    std::vector<std::uint32_t> pages;
    if (f.page) {
      pages.push_back(*f.page);
    } else {
      for (std::uint32_t p = 0; p < simprog::kPagesPerBlock; ++p) pages.push_back(p);
    }
    switch (f.kind) {
      case simprog::FaultKind::kProgram:
        for (std::uint32_t p : pages) dev.program_fail.push_back({f.block, p, true});
        break;
      case simprog::FaultKind::kErase:
        dev.erase_fail.push_back(f.block);
        break;
      case simprog::FaultKind::kFlip:
        for (std::uint32_t p : pages) dev.flips.push_back({f.block, p, 0, 0x01, false});
        break;
      case simprog::FaultKind::kBusy:
        for (auto op : {sim::NandFaults::BusyOp::kProgram, sim::NandFaults::BusyOp::kErase,
                        sim::NandFaults::BusyOp::kRead}) {
          dev.stuck_busy.push_back({op, f.block, f.page});
        }
        break;
    }
  }
}

}  // namespace simprog
