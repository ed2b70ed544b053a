// Cost of the accelerated FPGA's paths through the bus object and the FPGA
// model: Initialize with its self tests on an accelerated and on a Nand-SB
// FPGA, and a state-machine page program and page compare on four sockets.
// One iteration is one Initialize or one page; block erases happen outside
// the timed region.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "bench/BusBenchRig.h"
#include "include/SmAddressLayout.h"
#include "include/DeviceGeometry.h"

namespace {

using bus_bench::CheckClean;
using bus_bench::kPageBytes;
using bus_bench::Variant;

void BM_InitializeWithSelfTests(benchmark::State& state) {
  const auto version = static_cast<std::uint16_t>(state.range(0));
  const auto revision = static_cast<std::uint8_t>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    auto fpga = std::make_unique<sim::FpgaModel>(Variant(version, revision));
    auto host = std::make_unique<sim::SimHost>(*fpga);
    ose::DebugCapture debug;
    hw::SetCurrentBus(fpga.get());
    hw::SetSpr638(0xFA200550u);
    LM_Phapi::LMRegisterAPI(host.get());
    NANDHardwareAPI* bus = NANDHardwareAPI::CreateObj();
    state.ResumeTiming();
    bus->Initialize(host.get(), false);
    state.PauseTiming();
    bus->DeleteObj();
    hw::SetCurrentBus(nullptr);
    state.ResumeTiming();
  }
  CheckClean();
  state.SetLabel(version == 0xF112 ? "Nand-SB, register and page-RAM tests" : "register and block-RAM tests");
}
BENCHMARK(BM_InitializeWithSelfTests)->Args({0xF110, 6})->Args({0xF112, 2})->Unit(benchmark::kMillisecond);

struct Rig : bus_bench::BusRig {
  Rig() : BusRig(Variant(0xF110, 6)) {}

  // Each DUT its own block: block, block + 1, ...
  void Address(std::uint32_t block, std::uint32_t page) {
    std::uint32_t words[5] = {0, 0, 0, 0, 0};
    for (int d = 0; d < 4; ++d) {
      const std::uint32_t row = (block + static_cast<std::uint32_t>(d)) * nanddev::kPagesPerBlock + page;
      words[2] = sm_layout::AddrWordPut(words[2], d, static_cast<std::uint8_t>(row));
      words[3] = sm_layout::AddrWordPut(words[3], d, static_cast<std::uint8_t>(row >> 8));
      words[4] = sm_layout::AddrWordPut(words[4], d, static_cast<std::uint8_t>(row >> 16));
    }
    bus->SM_SetNandAddr(words, false);
  }
  // One page as the accelerated path takes it: address, page into the
  // block RAM, masks, start, result.
  void Program(std::uint32_t block, std::uint32_t page) {
    Address(block, page);
    bus->CopyData2BRAM(data.data(), false, kPageBytes);
    bus->SM_SetSwitchMask(0, 0);
    bus->SM_DataWriteBuff8(kPageBytes, false);
    if (bus->SM_ProgData_GetResult() != 0) std::abort();
    bus->SM_ResetSwitchMask();
  }
  std::uint8_t Compare(std::uint32_t block, std::uint32_t page) {
    Address(block, page);
    bus->CopyData2BRAM(data.data(), false, kPageBytes);
    bus->SM_SetSwitchMask(0, 0);
    bus->SM_DataCompareBuff8(kPageBytes, false, true);
    const std::uint8_t r = bus->SM_VerData_GetResult();
    bus->SM_ResetSwitchMask();
    return r;
  }
  void Erase(std::uint32_t block) {
    const drive::DatasheetDriver::Rows rows = {block, block + 1, block + 2, block + 3};
    if (!drv->Erase(rows).Ok()) std::abort();
  }
};

void BM_SmPageProgram4Sockets(benchmark::State& state) {
  Rig rig;
  std::uint32_t block = 0, page = 0;
  rig.Erase(block);
  for (auto _ : state) {
    rig.Program(block, page);
    if (++page == nanddev::kPagesPerBlock) {
      state.PauseTiming();
      page = 0;
      block = (block + 4) % 4092;
      rig.Erase(block);
      rig.Erase((block + 4088) % 4092);  // keep the page store small
      state.ResumeTiming();
    }
  }
  CheckClean();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetLabel("per page, four sockets");
}
BENCHMARK(BM_SmPageProgram4Sockets)->Unit(benchmark::kMicrosecond);

void BM_SmPageCompare4Sockets(benchmark::State& state) {
  Rig rig;
  rig.Erase(0);
  for (std::uint32_t p = 0; p < nanddev::kPagesPerBlock; ++p) rig.Program(0, p);
  std::uint32_t page = 0;
  for (auto _ : state) {
    if (rig.Compare(0, page) != 0) std::abort();
    page = (page + 1) % nanddev::kPagesPerBlock;
  }
  CheckClean();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetLabel("per page, four sockets");
}
BENCHMARK(BM_SmPageCompare4Sockets)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
