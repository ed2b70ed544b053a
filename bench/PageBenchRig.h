// The job the page benchmarks measure, on a register file of the bench's
// own that leaves the device model out: the Skip scheme, all four sockets
// in gang mode, 64 blocks selected for erase and data, and an image whose
// pages differ and whose bad-block mark bytes stay erased. One iteration
// is one block of 64 pages through Program or Verify; the figures are per
// page, the least of five runs.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "include/FlashAlg64.h"
#include "nand/StdNand.h"
#include "sim/JobRunner.h"
#include "sim/SimProgrammer.h"
#include "sim/ViolationLog.h"
#include "sim/host/SimHost.h"
#include "platform/hw/Reg.h"
#include "platform/ose/ose.h"
#include "include/DeviceGeometry.h"

namespace page_bench {

constexpr std::uint32_t kPageBytes = nanddev::kPageBytes;
constexpr std::uint32_t kPagesPerBlock = nanddev::kPagesPerBlock;
constexpr std::uint32_t kBlockBytes = kPagesPerBlock * kPageBytes;
constexpr std::uint32_t kBlocks = 64;

// Ends the run: a figure taken after this would not be the algorithm's.
[[noreturn]] inline void Fail(const char* bench, const char* what) {
  std::fprintf(stderr, "%s: %s\n", bench, what);
  if (sim::Violations().Count() != 0) std::fprintf(stderr, "%s", sim::Violations().Describe().c_str());
  std::abort();
}

// The module loaded and initialised on `regs`. AfterInitialize runs between
// Initialize and PowerUp.
template <class Bus>
class Rig {
 public:
  template <class AfterInitialize>
  Rig(const char* bench, AfterInitialize after_initialize) : bench_(bench) {
    std::vector<std::uint8_t> image(std::size_t{kBlocks} * kBlockBytes);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + i / kPageBytes);
    for (std::size_t at = nanddev::kPageMainBytes; at < image.size(); at += kPageBytes) image[at] = 0xFF;
    host.SetSetting("Bad block handling type", "1");
    host.SetSocketsInJob(sim::SimHost::kAllDuts);
    host.SetImage(image);
    host.SelectBlocks(0, 0, kBlocks, true);
    host.SelectBlocks(1, 0, kBlocks, true);
    prog.StartModule();
    alg = prog.SendApiPtr(&host).alg;
    hw::SetCurrentBus(&regs);
    if (alg == nullptr) Fail(bench_, "the module gave no algorithm object");
    paged = dynamic_cast<AlgImagePaging*>(alg);
    if (paged == nullptr) Fail(bench_, "the algorithm takes no image pages");
    if (host.Call(sim::kHostOpNone, [&] { return alg->Initialize(); }).exception) Fail(bench_, "Initialize raised");
    after_initialize(*this);
    if (host.Call(sim::kHostOpNone, [&] { return alg->PowerUp(); }).exception) Fail(bench_, "PowerUp raised");
    FailOnViolations();
    buffer_ = image;
    info_.buf_start = buffer_.data();
    info_.buf_end = buffer_.data() + buffer_.size() - 1;
    info_.buf_img_offset = 0;
    info_.num_blks = 1;
  }
  ~Rig() {
    // The bus object restores the FPGA's defaults on the bench's bus as
    // the module unloads.
    prog.Unload();
    hw::SetCurrentBus(&prog.Hardware().RegisterBus());
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // One block through Program or Verify, passed on every socket.
  void Run(std::uint32_t op, std::uint32_t block) {
    info_.start_blk = block;
    const auto r = host.Call(op, [&] { return op == PROGRAM ? paged->Program(info_) : paged->Verify(info_); });
    if (r.exception || r.result != 0 || host.TakingPartMask() != sim::SimHost::kAllDuts) {
      Fail(bench_, "a block failed");
    }
    FailOnViolations();
  }

  void FailOnViolations() const {
    if (sim::Violations().Count() != 0) Fail(bench_, "the bus saw an access it does not answer");
  }

  Bus regs;
  sim::SimHost host{regs};
  sim::SimProgrammer prog{[] {
    sim::SimProgrammerConfig c;
    c.hardware = sim::SimProgrammerConfig::Hardware::kPlainRegisters;
    return c;
  }()};
  ose::DebugCapture debug;
  MoxAlgorithm* alg = nullptr;
  AlgImagePaging* paged = nullptr;

 private:
  const char* bench_;
  std::vector<std::uint8_t> buffer_;
  ImagePageInfo info_;
};

// The timing loop: run(block) once an iteration over the 64 blocks in
// turn, with the cost per page as a counter.
template <class RunBlock>
void PerPage(benchmark::State& state, RunBlock run) {
  std::uint32_t block = 0;
  for (auto _ : state) {
    run(block);
    block = (block + 1) % kBlocks;
  }
  state.SetItemsProcessed(state.iterations() * kPagesPerBlock);
  // Seconds per page (shown with its SI prefix: "14.8u" is 14.8 us).
  state.counters["per_page"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPagesPerBlock,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The least of several runs stands for the algorithm's cost: the others
// carry whatever else the machine was doing.
inline double Least(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace page_bench
