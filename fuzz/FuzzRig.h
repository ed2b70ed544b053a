// The simulated host the fuzz targets run schemes on: plain registers, a
// host with all four sockets in the job, registered with the services, and
// this device's scheme parameters.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "platform/hw/Cpu.h"
#include "platform/hw/Reg.h"
#include "sim/host/PlainRegisters.h"
#include "sim/ViolationLog.h"
#include "sim/host/SimHost.h"
#include "include/DeviceGeometry.h"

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
    params.dev_blocks = nanddev::kBlocks;
    params.img_blocks = nanddev::kBlocks;
    params.blk_pages = nanddev::kPagesPerBlock;
    params.blk_bad_max = blk_bad_max;
    params.page_size = nanddev::kPageMainBytes;
    params.spare_size = nanddev::kPageSpareBytes;
    params.flashapi_p = &host;
    params.bus_bits = 8;
  }
};

// What a scheme holds before it is made: pool blocks and host memory.
struct Held {
  int pool_blocks;
  std::size_t host_blocks;
  static Held Now(sim::SimHost& host) { return {LM_Phapi::PoolBlocksHeld(), host.LiveAllocations()}; }
};

// Destroys the scheme in a host call; stops the run when that raised, when
// the scheme left pool blocks or host memory behind, or when a violation
// (an event-log line past 85 characters among them) was recorded.
inline void DestroyOrAbort(sim::SimHost& host, BadBlockMgr* scheme, const Held& before) {
  const auto gone = host.Call(DEV_OP_NONE, [&] {
    if (scheme) scheme->DeleteObj();
    return 0;
  });
  if (gone.exception || LM_Phapi::PoolBlocksHeld() != before.pool_blocks ||
      host.LiveAllocations() != before.host_blocks || sim::Violations().Count() != 0) {
    std::abort();
  }
}

// Reads a fuzz input front to back: bytes and little-endian 16- and 32-bit
// words, 0 past its end; Rest takes what is left.
struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint32_t Byte() { return at < size ? data[at++] : 0; }
  // The low part is read first.
  std::uint32_t Word() {
    const std::uint32_t low = Byte();
    return low | Byte() << 8;
  }
  std::uint32_t Long() {
    const std::uint32_t low = Word();
    return low | Word() << 16;
  }
  std::vector<std::uint8_t> Rest() {
    std::vector<std::uint8_t> rest(data + std::min(at, size), data + size);
    at = size;
    return rest;
  }
};

// The one rig of the process, made on first use.
template <class R>
R& Once() {
  static R rig;
  return rig;
}

}  // namespace fuzzrig
