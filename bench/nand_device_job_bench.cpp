// A whole-device job on the simulated programmer: erase, blank check,
// program and verify of every block on four sockets with the Skip scheme,
// the image generated in memory and no device store written. Reports the
// wall time of the job and the time the model counts for real devices by
// the datasheet timings (device_s).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sim/JobRunner.h"
#include "sim/SimProgrammer.h"
#include "sim/ViolationLog.h"
#include "platform/ose/ose.h"
#include "include/DeviceGeometry.h"

namespace {

constexpr std::size_t kPageBytes = nanddev::kPageBytes;

std::vector<std::uint8_t> DeviceImage() {
  std::vector<std::uint8_t> image(std::size_t{nanddev::kBlocks} * nanddev::kPagesPerBlock * kPageBytes);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7 + i / kPageBytes);
  for (std::size_t at = nanddev::kPageMainBytes; at < image.size(); at += kPageBytes) image[at] = 0xFF;
  return image;
}

void BM_WholeDeviceJob(benchmark::State& state) {
  const std::vector<std::uint8_t> image = DeviceImage();
  double device_s = 0;
  for (auto _ : state) {
    ose::DebugCapture quiet;
    sim::SimProgrammer prog;
    sim::JobRunner runner(prog);
    sim::JobSpec job_spec;
    job_spec.ops = {sim::JobSpec::Op::kErase, sim::JobSpec::Op::kBlank, sim::JobSpec::Op::kProgram,
                sim::JobSpec::Op::kVerify};
    job_spec.settings = {{"Bad block handling type", "1"}};
    job_spec.image = image;
    job_spec.range_blocks = 16;
    const sim::JobResult r = runner.Run(job_spec);
    if (!r.AllPassed()) std::abort();
    device_s = static_cast<double>(r.device_nanos) * 1e-9;
    sim::Violations().Clear();
  }
  state.counters["device_s"] = device_s;
}

BENCHMARK(BM_WholeDeviceJob)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
