// The device algorithm's own cost per programmed and per verified page, four
// sockets in gang mode, on a bus that discards every write and answers every
// read with "ready, passed" (no mismatch flag on any socket): the device
// model is left out, so what is measured is the algorithm's page loop, the
// scheme's page data, the address phase, the data phase and the status
// check. One iteration is one block of 64 pages; the figures are per page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "include/FlashAlg64.h"
#include "nand/StdNand.h"
#include "platform/AddressMap.h"
#include "platform/JobRunner.h"
#include "platform/SimProgrammer.h"
#include "platform/ViolationLog.h"
#include "platform/host/PlainRegisters.h"
#include "platform/host/SimHost.h"
#include "platform/hw/Reg.h"
#include "platform/ose/ose.h"

namespace {

constexpr std::uint32_t kPageBytes = 2112;
constexpr std::uint32_t kBlockBytes = 64 * kPageBytes;
constexpr std::uint32_t kBlocks = 64;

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

// A violation means the bus answered something the algorithm did not
// expect: the figure would not be the algorithm's.
void FailOnViolations(const char* where) {
  if (sim::Violations().Count() == 0) return;
  std::fprintf(stderr, "nand_alg_page_bench: %s\n%s", where, sim::Violations().Describe().c_str());
  std::abort();
}

struct Rig {
  NullNandBus regs;
  sim::SimHost host{regs};
  sim::SimProgrammer prog{[] {
    sim::SimProgrammerConfig c;
    c.hardware = sim::SimProgrammerConfig::Hardware::kPlainRegisters;
    return c;
  }()};
  ose::DebugCapture debug;
  MoxAlgorithm* alg = nullptr;
  AlgImagePaging* paged = nullptr;
  std::vector<std::uint8_t> buffer;
  ImagePageInfo info;

  Rig() {
    std::vector<std::uint8_t> image(std::size_t{kBlocks} * kBlockBytes);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + i / kPageBytes);
    for (std::size_t at = 2048; at < image.size(); at += kPageBytes) image[at] = 0xFF;
    host.SetSetting("Bad block handling type", "1");
    host.SetSocketsInJob(sim::SimHost::kAllDuts);
    host.SetImage(image);
    host.SelectBlocks(0, 0, kBlocks, true);
    host.SelectBlocks(1, 0, kBlocks, true);
    prog.StartModule();
    alg = prog.SendApiPtr(&host).alg;
    hw::SetCurrentBus(&regs);
    if (alg == nullptr) std::abort();
    paged = dynamic_cast<AlgImagePaging*>(alg);
    if (host.Call(sim::kHostOpNone, [&] { return alg->Initialize(); }).exception) std::abort();
    if (host.Call(sim::kHostOpNone, [&] { return alg->PowerUp(); }).exception) std::abort();
    FailOnViolations("set-up");
    buffer = image;
    info.buf_start = buffer.data();
    info.buf_end = buffer.data() + buffer.size() - 1;
    info.buf_img_offset = 0;
    info.num_blks = 1;
  }
  ~Rig() {
    hw::SetCurrentBus(&prog.Hardware().RegisterBus());
    prog.Unload();
  }
  void Run(std::uint32_t op, std::uint32_t block) {
    info.start_blk = block;
    const auto r = host.Call(op, [&] {
      return op == PROGRAM ? paged->Program(info) : paged->Verify(info);
    });
    if (r.exception || r.result != 0 || host.TakingPartMask() != sim::SimHost::kAllDuts) std::abort();
    FailOnViolations(op == PROGRAM ? "program" : "verify");
  }
};

void PerPage(benchmark::State& state, std::uint32_t op) {
  Rig rig;
  std::uint32_t block = 0;
  for (auto _ : state) {
    rig.Run(op, block);
    block = (block + 1) % kBlocks;
  }
  state.SetItemsProcessed(state.iterations() * 64);
  // Seconds per page (shown with its SI prefix: "14.8u" is 14.8 us).
  state.counters["per_page"] = benchmark::Counter(static_cast<double>(state.iterations()) * 64,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ProgramPage(benchmark::State& state) { PerPage(state, PROGRAM); }
void BM_VerifyPage(benchmark::State& state) { PerPage(state, VERIFY); }

// The least of several runs stands for the algorithm's cost: the others
// carry whatever else the machine was doing.
double Least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(BM_ProgramPage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("min", Least);
BENCHMARK(BM_VerifyPage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("min", Least);

}  // namespace

BENCHMARK_MAIN();
