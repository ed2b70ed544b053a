// The device algorithm's own cost per programmed and per verified page, four
// sockets in gang mode, on a bus that discards every write and answers every
// read with "ready, passed" (no mismatch flag on any socket): the device
// model is left out, so what is measured is the algorithm's page loop, the
// scheme's page data, the address phase, the data phase and the status
// check. One iteration is one block of 64 pages; the figures are per page.
#include <cstdint>

#include "bench/PageBenchRig.h"
#include "sim/AddressMap.h"
#include "sim/host/PlainRegisters.h"
#include "platform/hw/Reg.h"

namespace {

// The register file with the NAND data path cut off: writes to the data,
// lane and compare registers go nowhere, reads of the gang data register
// give no mismatch flag (status "ready, passed", every compare equal). The
// control, lane-select and pin-configuration registers keep what is
// written, as the FPGA's do, so command and address cycles cost a store
// and nothing else.
class NullNandBus final : public sim::PlainRegisters {
 public:
  using sim::PlainRegisters::PlainRegisters;
  std::uint16_t Read16(hw::BusAddr a) override {
    if (a == sim::addr::kGangData || a == sim::addr::kSingleData) return 0;
    if (a == sim::addr::kStrobe) return lane_select_;
    return sim::PlainRegisters::Read16(a);
  }
  void Write16(hw::BusAddr a, std::uint16_t v) override {
    if (a == sim::addr::kGangData || a == sim::addr::kSingleData || a == sim::addr::kCompareData ||
        (a >= sim::addr::kDutWData0 && a < sim::addr::kDutWData0 + 8)) {
      return;
    }
    if (a == sim::addr::kStrobe) {
      lane_select_ = v;
      return;
    }
    sim::PlainRegisters::Write16(a, v);
  }
  std::uint32_t Read32(hw::BusAddr a) override {
    if (a == sim::addr::kNandCtrl) return nand_ctrl_;
    if (a == sim::addr::kSmPinCfg) return pin_cfg_;
    return sim::PlainRegisters::Read32(a);
  }
  void Write32(hw::BusAddr a, std::uint32_t v) override {
    if (a == sim::addr::kNandCtrl) {
      nand_ctrl_ = v;
      return;
    }
    if (a == sim::addr::kSmPinCfg) {
      pin_cfg_ = v;
      return;
    }
    sim::PlainRegisters::Write32(a, v);
  }

 private:
  std::uint32_t nand_ctrl_ = 0;
  std::uint32_t pin_cfg_ = 0;
  std::uint16_t lane_select_ = 0;
};

using Rig = page_bench::Rig<NullNandBus>;

void PerPage(benchmark::State& state, std::uint32_t op) {
  Rig rig("nand_alg_page_bench", [](Rig&) {});
  page_bench::PerPage(state, [&](std::uint32_t block) { rig.Run(op, block); });
}

void BM_ProgramPage(benchmark::State& state) { PerPage(state, PROGRAM); }
void BM_VerifyPage(benchmark::State& state) { PerPage(state, VERIFY); }

BENCHMARK(BM_ProgramPage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("min", page_bench::Least);
BENCHMARK(BM_VerifyPage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("min", page_bench::Least);

}  // namespace

BENCHMARK_MAIN();
