// Cost of a plain page program and of a plain page compare on four sockets,
// through the bus object and the FPGA model with its devices. One iteration
// is one page; block erases happen outside the timed region.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "frame/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "platform/ViolationLog.h"
#include "platform/fpga/DatasheetDriver.h"
#include "platform/fpga/FpgaModel.h"
#include "platform/host/SimHost.h"
#include "platform/hw/Cpu.h"
#include "platform/hw/Reg.h"
#include "platform/ose/ose.h"

namespace {

constexpr std::uint32_t kPageBytes = 2112;

struct Rig {
  sim::FpgaModel fpga;
  sim::SimHost host{fpga};
  ose::DebugCapture debug;
  NANDHardwareAPI* bus = nullptr;
  std::unique_ptr<sim::DatasheetDriver> drv;
  std::vector<std::uint8_t> data = std::vector<std::uint8_t>(kPageBytes);

  Rig() {
    hw::SetCurrentBus(&fpga);
    hw::SetSpr638(0xFA200550u);
    host.SetSocketsInJob(sim::SimHost::kAllDuts);
    LM_Phapi::LMRegisterAPI(&host);
    bus = NANDHardwareAPI::CreateObj();
    bus->Initialize(&host, false);
    bus->InitPins(8, 10, 9, 188, 189);
    host.PowerSupply1Set(330, true);
    host.SignalsEnable(true);
    bus->PinSet(8, PIN_LOW);
    host.WaitLong(100);
    drv = std::make_unique<sim::DatasheetDriver>(*bus, host);
    drv->Reset();
    for (std::uint32_t i = 0; i < kPageBytes; ++i) data[i] = static_cast<std::uint8_t>(i * 13 + 7);
  }
  ~Rig() {
    bus->DeleteObj();
    hw::SetCurrentBus(nullptr);
  }

  void Address5(std::uint32_t block, std::uint32_t page) {
    const std::uint32_t row = block * 64 + page;
    drv->Address(0);
    drv->Address(0);
    drv->Address(static_cast<std::uint8_t>(row));
    drv->Address(static_cast<std::uint8_t>(row >> 8));
    drv->Address(static_cast<std::uint8_t>(row >> 16));
  }
  void Program(std::uint32_t block, std::uint32_t page) {
    drv->Command(0x80);
    Address5(block, page);
    bus->DataWriteBuff8(data.data(), kPageBytes);
    drv->Command(0x10);
    if (!drv->PollStatus().Ok()) std::abort();
  }
  std::uint16_t Compare(std::uint32_t block, std::uint32_t page) {
    drv->Command(0x00);
    Address5(block, page);
    drv->Command(0x30);
    if (!drv->PollStatus().Ok()) std::abort();
    drv->Command(0x00);
    return bus->DataCompareBuff8(data.data(), kPageBytes);
  }
  void Erase(std::uint32_t block) {
    if (!drv->Erase(sim::DatasheetDriver::Same(block)).Ok()) std::abort();
  }
  void CheckClean() {
    if (sim::Violations().Count() != 0) {
      std::fprintf(stderr, "%s", sim::Violations().Describe().c_str());
      std::abort();
    }
  }
};

void BM_PlainPageProgram4Sockets(benchmark::State& state) {
  Rig rig;
  std::uint32_t block = 0, page = 0;
  rig.Erase(block);
  for (auto _ : state) {
    rig.Program(block, page);
    if (++page == 64) {
      state.PauseTiming();
      page = 0;
      block = (block + 1) % 4096;
      rig.Erase(block);
      rig.Erase((block + 4095) % 4096);  // keep the page store small
      state.ResumeTiming();
    }
  }
  rig.CheckClean();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetLabel("per page, four sockets");
}
BENCHMARK(BM_PlainPageProgram4Sockets)->Unit(benchmark::kMicrosecond);

void BM_PlainPageCompare4Sockets(benchmark::State& state) {
  Rig rig;
  rig.Erase(0);
  for (std::uint32_t p = 0; p < 64; ++p) rig.Program(0, p);
  std::uint32_t page = 0;
  for (auto _ : state) {
    if (rig.Compare(0, page) != 0) std::abort();
    page = (page + 1) % 64;
  }
  rig.CheckClean();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetLabel("per page, four sockets");
}
BENCHMARK(BM_PlainPageCompare4Sockets)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
