// The simulated host the fuzz targets run schemes on: plain registers, a
// host with all four sockets in the job, registered with the services, and
// this device's scheme parameters.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "platform/hw/Cpu.h"
#include "platform/hw/Reg.h"
#include "sim/host/PlainRegisters.h"
#include "sim/host/SimHost.h"

namespace fuzzrig {

struct HostRig {
  sim::PlainRegisters regs;
  sim::SimHost host{regs};
  BadBlockMgr::BB_SCHEME_PARAMS params{};

  explicit HostRig(std::uint32_t blk_bad_max = 80) {
    hw::SetCurrentBus(&regs);
    hw::SetSpr638(0xFA200550u);
    host.SetSocketsInJob(sim::SimHost::kAllDuts);
    LM_Phapi::LMRegisterAPI(&host);
    params.dev_blocks = 4096;
    params.img_blocks = 4096;
    params.blk_pages = 64;
    params.blk_bad_max = blk_bad_max;
    params.page_size = 2048;
    params.spare_size = 64;
    params.flashapi_p = &host;
    params.bus_bits = 8;
  }
};

// The one rig of the process, made on first use.
template <class R>
R& Once() {
  static R rig;
  return rig;
}

}  // namespace fuzzrig
