// Cost of a plain page program and of a plain page compare on four sockets,
// through the bus object and the FPGA model with its devices. One iteration
// is one page; block erases happen outside the timed region.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "bench/BusBenchRig.h"
#include "include/DeviceGeometry.h"

namespace {

using bus_bench::kPageBytes;

struct Rig : bus_bench::BusRig {
  // The row counts pages across the whole device and goes out low byte first after two zero column
  // cycles. At 64 pages per block, block 5 page 3 is row 323 (0x143), sent as 0x43, 0x01, 0x00.
  void Address5(std::uint32_t block, std::uint32_t page) {
    const std::uint32_t row = block * nanddev::kPagesPerBlock + page;
    drv->Address(0);
    drv->Address(0);
    drv->Address(static_cast<std::uint8_t>(row));
    drv->Address(static_cast<std::uint8_t>(row >> 8));
    drv->Address(static_cast<std::uint8_t>(row >> 16));
  }
  // The page must be erased first. A failed status aborts, so a bad program never enters the
  // figure.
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
    // The status poll leaves the device answering with status; a second 0x00 puts it back to data
    // output so that the compare sees the page.
    drv->Command(0x00);
    return bus->DataCompareBuff8(data.data(), kPageBytes);
  }
  void Erase(std::uint32_t block) {
    if (!drv->Erase(drive::DatasheetDriver::Same(block)).Ok()) std::abort();
  }
};

void BM_PlainPageProgram4Sockets(benchmark::State& state) {
  Rig rig;
  std::uint32_t block = 0, page = 0;
  rig.Erase(block);
  for (auto _ : state) {
    rig.Program(block, page);
    if (++page == nanddev::kPagesPerBlock) {
      state.PauseTiming();
      page = 0;
      block = (block + 1) % nanddev::kBlocks;
      rig.Erase(block);
      // Erases the block just filled. Adding kBlocks before subtracting 1 keeps the unsigned value
      // from wrapping: at block 0 it gives the last block.
      rig.Erase((block + nanddev::kBlocks - 1) % nanddev::kBlocks);  // keep the page store small
      state.ResumeTiming();
    }
  }
  bus_bench::CheckClean();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetLabel("per page, four sockets");
}
BENCHMARK(BM_PlainPageProgram4Sockets)->Unit(benchmark::kMicrosecond);

void BM_PlainPageCompare4Sockets(benchmark::State& state) {
  Rig rig;
  rig.Erase(0);
  // Fills block 0 from the same buffer that Compare checks against, so any nonzero result in the
  // loop is an error.
  for (std::uint32_t p = 0; p < nanddev::kPagesPerBlock; ++p) rig.Program(0, p);
  std::uint32_t page = 0;
  for (auto _ : state) {
    if (rig.Compare(0, page) != 0) std::abort();
    page = (page + 1) % nanddev::kPagesPerBlock;
  }
  bus_bench::CheckClean();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  state.SetLabel("per page, four sockets");
}
BENCHMARK(BM_PlainPageCompare4Sockets)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
