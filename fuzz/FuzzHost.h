// The simulated host a fuzz target runs schemes on: the plain register file
// as the bus, all four sockets in the job, the host registered with the
// services. One per process, made on first use.
#pragma once

#include <cstdint>

#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "platform/hw/Cpu.h"
#include "platform/hw/Reg.h"
#include "sim/host/PlainRegisters.h"
#include "sim/host/SimHost.h"

namespace fuzzhost {

struct Rig {
  sim::PlainRegisters regs;
  sim::SimHost host{regs};
  Rig() {
    hw::SetCurrentBus(&regs);
    hw::SetSpr638(0xFA200550u);
    host.SetSocketsInJob(sim::SimHost::kAllDuts);
    LM_Phapi::LMRegisterAPI(&host);
  }
};

inline Rig& TheRig() {
  static Rig rig;
  return rig;
}

// A scheme's construction record for a device of `blocks` blocks of 64
// pages, the whole device the programming range.
inline BadBlockMgr::BB_SCHEME_PARAMS SchemeParams(sim::SimHost& host, std::uint32_t blocks,
                                                  std::uint32_t page_words, std::uint32_t spare_words,
                                                  std::uint8_t bus_bits) {
  BadBlockMgr::BB_SCHEME_PARAMS p{};
  p.dev_blocks = blocks;
  p.img_blocks = blocks;
  p.blk_pages = 64;
  p.blk_bad_max = 80;
  p.page_size = page_words;
  p.spare_size = spare_words;
  p.flashapi_p = &host;
  p.bus_bits = bus_bits;
  return p;
}

}  // namespace fuzzhost
