/*
 * Runs one whole job and turns what happened into a verdict for each socket. Run gives the host
 * the settings, sockets and image, loads the algorithm and then takes it through Initialize,
 * PowerUp, the requested operations and PowerDown. Each of these calls goes through one helper
 * that records its outcome. Failures known to the host and those noted by the helper are joined
 * after the unload, and AllPassed folds the sockets and any exception into one answer.
 */
#include "platform/JobRunner.h"

#include "include/FlashAlg.h"
#include "platform/fpga/NandDevice.h"

namespace sim {

const char* HostOpName(std::uint32_t op) {
  switch (op) {
    case BLANK_CHECK: return "blank";
    case ERASE: return "erase";
    case PROGRAM: return "program";
    case VERIFY: return "verify";
    case READ: return "read";
    case PROG_VERIFY: return "verify";
    case READ_VERIFY: return "verify";
    case kHostOpNone: return "power-up";
    default: return "operation";
  }
}

// Sockets outside the job do not count, so a job without sockets passes unless there was an
// exception.
bool JobResult::AllPassed() const {
  if (exception) return false;
  for (const Socket& s : sockets) {
    if (s.in_job && !s.passed) return false;
  }
  return true;
}

JobResult JobRunner::Run(const JobSpec& spec) {
  SimHost& host = prog_.Host();
  JobResult out;
  for (const auto& [name, text] : spec.settings) host.SetSetting(name, text);
  host.SetJobType(spec.job_type);
  host.SetSocketsInJob(spec.duts);
  if (!spec.image.empty()) {
    const std::uint64_t block_bytes = std::uint64_t{kNandPagesPerBlock} * kNandPageBytes;
    // Rounds up, so a partly filled last block is still selected.
    const auto blocks = static_cast<std::uint32_t>((spec.image.size() + block_bytes - 1) / block_bytes);
    host.SetImage(spec.image);
    host.SelectBlocks(0, 0, blocks, true);
    host.SelectBlocks(1, 0, blocks, true);
  }
  // Sockets still taking part when an operation answered a failure.
  std::array<std::optional<SimHost::SocketFailure>, MAX_SOCKET_NUM> op_failures{};

  MoxAlgorithm* alg = prog_.Load();
  out.loaded = alg != nullptr;
  auto* flash = dynamic_cast<FlashAlg*>(alg);
  auto step = [&](const char* name, std::uint32_t op, auto fn) {
    SimHost::CallResult r = host.Call(op, fn);
    out.steps.push_back({name, r});
    // Only the first exception is kept.
    if (r.exception && !out.exception) out.exception = r.error;
    if (!r.exception && r.result != ALG_OK) {
      const std::uint8_t left = host.TakingPartMask();
      for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        // A socket keeps the first operation that failed on it.
        if ((left & (1u << d)) != 0 && !op_failures[static_cast<std::size_t>(d)]) {
          op_failures[static_cast<std::size_t>(d)] = SimHost::SocketFailure{op, 0, 0, false, false};
        }
      }
    }
    return !r.exception && r.result == ALG_OK;
  };

  // If Initialize fails, neither PowerUp nor PowerDown is called.
  if (flash != nullptr && step("Initialize", kHostOpNone, [&] { return alg->Initialize(); })) {
    const bool up = step("PowerUp", kHostOpNone, [&] { return alg->PowerUp(); });
    if (up) {
      for (JobSpec::Op op : spec.ops) {
        bool ok = true;
        switch (op) {
          case JobSpec::Op::kIdCheck:
            ok = step("IDCheck", kHostOpNone, [&] { return flash->IDCheck(); });
            break;
        }
        if (!ok || out.exception) break;
      }
    }
    // The supplies go off whatever happened after they came on.
    step("PowerDown", kHostOpNone, [&] { return alg->PowerDown(); });
  }
  out.unloaded = prog_.Unload();

  for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
    JobResult::Socket& s = out.sockets[static_cast<std::size_t>(d)];
    s.in_job = (spec.duts & (1u << d)) != 0;
    if (!s.in_job) continue;
    s.failure = host.FailureOf(d);
    // A failure the host recorded itself goes before the general one from the helper.
    if (!s.failure) s.failure = op_failures[static_cast<std::size_t>(d)];
    s.passed = out.loaded && !s.failure && !out.exception;
  }
  if (!out.loaded) {
    for (auto& s : out.sockets) s.passed = false;
  }
  out.event_log = host.EventLog();
  if (FpgaModel* fpga = prog_.Fpga()) out.device_nanos = fpga->DatasheetNanos();
  return out;
}

}  // namespace sim
