// Whole-device program jobs as a user runs them: simprog's "program" job
// (erase, blank check, program, verify) of a 256-block and of a 4096-block
// image on four sockets on the standard FPGA, without a bad-block scheme
// (the skip scheme keeps the device's last blocks as its reserve, so it
// refuses an image of the whole device), the devices kept in a device
// directory. Each run is one simprog process; the
// benchmark reports its wall time (the least of the runs), the time the
// datasheet gives for the same work (the devices' operations and byte
// cycles, from the job's result), their ratio and the process's peak
// resident memory.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "include/DeviceGeometry.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPageBytes = nanddev::kPageBytes;

// An image of `blocks` blocks whose pages differ, written page by page.
void WriteImage(const fs::path& p, std::uint32_t blocks) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  std::vector<char> page(kPageBytes);
  const std::size_t pages = std::size_t{blocks} * nanddev::kPagesPerBlock;
  for (std::size_t n = 0; n < pages; ++n) {
    for (std::size_t i = 0; i < kPageBytes; ++i) page[i] = static_cast<char>((n * kPageBytes + i) * 7 + n);
    page[nanddev::kPageMainBytes] = static_cast<char>(0xFF);  // the bad-block mark byte stays erased
    out.write(page.data(), static_cast<std::streamsize>(page.size()));
  }
}

struct Run {
  double wall_s = 0;
  double datasheet_s = 0;
  double peak_mb = 0;
};

Run RunJob(const fs::path& work, const fs::path& image) {
  const fs::path devices = work / "devices";
  const fs::path out = work / "out";
  fs::remove_all(devices);
  fs::remove_all(out);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", 1);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(SIMPROG_PATH, "simprog", "job", "program", "--image", image.c_str(), "--set",
            "Bad block handling type=0", "--set", "Verify After Programming=1", "--devices", devices.c_str(),
            "--out", out.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "simprog job failed (status %d)\n", status);
    std::abort();
  }
  Run r;
  r.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  std::ifstream doc(out / "result.json");
  const nlohmann::json result = nlohmann::json::parse(doc);
  r.datasheet_s = result["datasheet_time_ns"].get<double>() * 1e-9;
  return r;
}

void BM_SimprogProgramJob(benchmark::State& state) {
  const auto blocks = static_cast<std::uint32_t>(state.range(0));
  std::string tmpl = (fs::temp_directory_path() / "simprog-job-bench-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
  const fs::path work = tmpl;
  const fs::path image = work / "image.bin";
  WriteImage(image, blocks);
  double least = 1e300, datasheet = 0, peak = 0;
  for (auto _ : state) {
    const Run r = RunJob(work, image);
    state.SetIterationTime(r.wall_s);
    least = std::min(least, r.wall_s);
    datasheet = r.datasheet_s;
    peak = std::max(peak, r.peak_mb);
  }
  fs::remove_all(work);
  state.counters["least_wall_s"] = least;
  state.counters["datasheet_s"] = datasheet;
  state.counters["ratio"] = least / datasheet;
  state.counters["peak_mb"] = peak;
}

BENCHMARK(BM_SimprogProgramJob)->Arg(256)->Arg(4096)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
