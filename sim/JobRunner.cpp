#include "sim/JobRunner.h"

#include <algorithm>
#include <cstring>

#include "include/FlashAlg.h"
#include "include/FlashAlg64.h"
#include "sim/chip/NandChip.h"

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

bool JobResult::AllPassed() const {
  if (exception) return false;
  for (const Socket& s : sockets) {
    if (s.in_job && !s.passed) return false;
  }
  return true;
}

JobResult JobRunner::Run(const JobSpec& job_spec) { return RunSets(job_spec).front(); }

std::vector<JobResult> JobRunner::RunSets(const JobSpec& job_spec) {
  SimHost& host = prog_.Host();
  const std::size_t set_count = std::max<std::size_t>(1, job_spec.device_sets);
  std::vector<JobResult> results(set_count);
  // The result of the device set under way (Initialize counts to the first).
  JobResult* cur = &results.front();
  bool raised = false;
  for (const auto& [name, text] : job_spec.settings) host.SetSetting(name, text);
  host.SetSocketsInJob(job_spec.duts);
  if (job_spec.read_dut >= 0) host.SetReadDut(job_spec.read_dut);
  const std::uint64_t block_bytes = std::uint64_t{nanddev::kPagesPerBlock} * nanddev::kPageBytes;
  std::uint32_t image_blocks = 0;
  const bool sparse = !job_spec.image_at.empty();
  if (sparse) {
    image_blocks = kImageBlocks;
    const std::uint64_t image_bytes = std::uint64_t{kImageBlocks} * block_bytes;
    host.SetImageServedSize(static_cast<std::uint32_t>(image_bytes));
    // The host reports the image as ending where the last placed file ends,
    // unless the job gives its size.
    std::uint64_t placed_end = 0;
    for (const auto& [block, bytes] : job_spec.image_at) {
      placed_end = std::max(placed_end, std::uint64_t{block} * block_bytes + bytes.size());
    }
    host.SetImageSizeText(job_spec.image_size.value_or(placed_end));
    for (const auto& [block, bytes] : job_spec.image_at) {
      const auto touched = static_cast<std::uint32_t>((bytes.size() + block_bytes - 1) / block_bytes);
      host.SelectBlocks(0, block, touched, true);
      host.SelectBlocks(1, block, touched, true);
      host.AddImagePiece(std::uint64_t{block} * block_bytes, bytes);
    }
  } else if (!job_spec.image.empty()) {
    image_blocks = static_cast<std::uint32_t>((job_spec.image.size() + block_bytes - 1) / block_bytes);
    host.SetImage(job_spec.image);
    // An image that ends inside a block is served padded with 0xFF; its
    // size stays the file's.
    host.SetImageServedSize(static_cast<std::uint32_t>(image_blocks * block_bytes));
    host.SelectBlocks(0, 0, image_blocks, true);
    host.SelectBlocks(1, 0, image_blocks, true);
    if (job_spec.image_size) host.SetImageSizeText(*job_spec.image_size);
  }
  bool programs = false;
  for (JobSpec::Op op : job_spec.ops) {
    programs = programs || op == JobSpec::Op::kProgram || op == JobSpec::Op::kProgramJob;
  }
  // The blocks a read job reads are its data selection.
  std::uint32_t read_first = 0;
  std::uint32_t read_count = image_blocks;
  if (job_spec.read_blocks) {
    read_first = job_spec.read_blocks->first;
    read_count = job_spec.read_blocks->second - job_spec.read_blocks->first + 1;
    host.SelectBlocks(1, read_first, read_count, true);
  }
  for (const auto& [first, last] : job_spec.select) {
    for (int kind : {0, 1}) host.SelectBlocks(kind, first, last - first + 1, true);
  }
  for (const auto& [first, last] : job_spec.deselect) {
    for (int kind : {0, 1}) host.SelectBlocks(kind, first, last - first + 1, false);
  }
  // Job type 1 is a program job; a job without programming carries the
  // word of its first device operation (a blank check alone: 0).
  int job_type = job_spec.job_type;
  if (programs) {
    job_type = 1;
  } else {
    for (JobSpec::Op op : job_spec.ops) {
      if (op == JobSpec::Op::kIdCheck) continue;
      job_type = op == JobSpec::Op::kErase    ? static_cast<int>(kHostOpErase)
                 : op == JobSpec::Op::kVerify ? static_cast<int>(VERIFY)
                 : op == JobSpec::Op::kRead   ? static_cast<int>(kHostOpRead)
                                              : 0;
      break;
    }
  }
  host.SetJobType(job_type);
  if (job_spec.before_job && prog_.Fpga() != nullptr) job_spec.before_job(*prog_.Fpga());
  // Sockets still taking part when an operation answered a failure, per
  // device set; Initialize's count for every set.
  using OpFailures = std::array<std::optional<SimHost::SocketFailure>, MAX_SOCKET_NUM>;
  std::vector<OpFailures> set_failures(set_count);
  OpFailures* op_failures = &set_failures.front();

  MoxAlgorithm* alg = prog_.Load();
  const bool loaded = alg != nullptr;
  auto* flash = dynamic_cast<FlashAlg*>(alg);
  auto* paged = dynamic_cast<AlgImagePaging*>(alg);
  auto step = [&](const char* name, std::uint32_t op, auto fn) {
    SimHost::CallResult r = host.Call(op, fn);
    cur->steps.push_back({name, r});
    if (r.exception && !raised) {
      cur->exception = r.error;
      raised = true;
    }
    if (!r.exception && r.result != ALG_OK) {
      const std::uint8_t left = host.TakingPartMask();
      for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        if ((left & (1u << d)) != 0 && !(*op_failures)[static_cast<std::size_t>(d)]) {
          (*op_failures)[static_cast<std::size_t>(d)] = SimHost::SocketFailure{op, 0, 0, false, false};
        }
      }
    }
    return !r.exception && r.result == ALG_OK;
  };
  const std::uint32_t per = std::max<std::uint32_t>(1, job_spec.range_blocks);
  // Set after Initialize: program and verify ranges go streamed.
  bool streamed = false;
  // One paged operation over [first, first + count) in host ranges.
  // Past a whole image's end (and everywhere for a sparse one) program and
  // verify send only the blocks selected for data: a scheme's own blocks,
  // which read 0xFF.
  const std::uint32_t whole_end = sparse ? 0 : image_blocks;
  const std::uint32_t data_blocks = image_blocks == 0 ? 0 : kImageBlocks;
  auto ranges = [&](const char* name, std::uint32_t op, std::uint32_t first, std::uint32_t count, bool keep,
                    int (AlgImagePaging::*fn)(ImagePageInfo&)) {
    if (paged == nullptr) return false;
    // The ranges in ascending order: every block of [first, first + count)
    // up to the whole image's end, then the runs of blocks selected for data
    // as the host holds the selection when the operation starts.
    auto sent = [&](std::uint32_t b) { return keep || b < whole_end || host.Published(1, b); };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> plan;
    for (std::uint32_t b = first; b < first + count;) {
      if (!sent(b)) {
        ++b;
        continue;
      }
      std::uint32_t n = 1;
      while (n < per && b + n < first + count && sent(b + n)) ++n;
      plan.emplace_back(b, n);
      b += n;
    }
    for (const auto& [start, n] : plan) {
      const std::uint64_t size = block_bytes * n;
      const bool data_op = op == PROGRAM || op == VERIFY || op == PROG_VERIFY;
      const bool stream_range = streamed && data_op;
      if (data_op) ++(stream_range ? cur->streamed_ranges : cur->plain_ranges);
      std::vector<std::uint8_t> buf(stream_range ? 0 : size, 0xFF);
      ImagePageInfo info;
      if (stream_range) {
        info.xfer_kind = IMAGE_XFER_STREAMED;
      } else {
        std::uint8_t* p = buf.data();
        if (!keep) host.ImageBufGet(static_cast<std::uint32_t>(block_bytes * start), &p, static_cast<std::uint32_t>(size));
        info.buf_start = buf.data();
        info.buf_end = buf.data() + size - 1;
      }
      info.buf_img_offset = static_cast<std::uint32_t>(block_bytes * start);
      info.start_blk = start;
      info.num_blks = n;
      const bool ok = step(name, op, [&] { return (paged->*fn)(info); });
      if (keep) cur->read_data.insert(cur->read_data.end(), buf.begin(), buf.end());
      if (job_spec.progress) {
        job_spec.progress(std::string(name) + " blocks " + std::to_string(start) + " to " + std::to_string(start + n - 1));
      }
      if (!ok || raised || host.TakingPartMask() == 0) return false;
    }
    return true;
  };
  auto verify_after = [&]() {
    std::uint32_t value = 0;
    return host.SFValueGet("Verify After Programming", &value) != 0 && value == 1;
  };

  const bool initialized = flash != nullptr && step("Initialize", kHostOpNone, [&] { return alg->Initialize(); });
  if (initialized && paged != nullptr) {
    // The host asks whether the module takes streamed ranges.
    bool yes = false;
    const auto r = host.Call(kHostOpNone, [&] {
      yes = paged->IsSupported(ALG_QUERY_SUPERBOOST, nullptr);
      return ALG_OK;
    });
    streamed = job_spec.stream && !r.exception && yes;
  }
  for (std::size_t k = 1; k < set_count; ++k) set_failures[k] = set_failures.front();
  // What the host recorded for the sockets before any set started.
  OpFailures init_records{};
  for (int d = 0; d < MAX_SOCKET_NUM; ++d) init_records[static_cast<std::size_t>(d)] = host.FailureOf(d);
  std::vector<std::size_t> log_start(set_count, 0);
  std::vector<std::uint64_t> set_nanos(set_count, 0);
  std::vector<OpFailures> set_records(set_count);
  for (std::size_t k = 0; k < set_count; ++k) {
    cur = &results[k];
    op_failures = &set_failures[k];
    if (!initialized || raised) {
      // A set the job ended before: its devices go in and out untouched.
      // The first set keeps what set-up posted before it ended the job.
      cur->ran = false;
      if (k > 0) log_start[k] = host.EventLog().size();
      if (FpgaModel* fpga = prog_.Fpga()) {
        if (job_spec.before_set) job_spec.before_set(*fpga, k);
        if (job_spec.after_set) job_spec.after_set(*fpga, k);
      }
      continue;
    }
    if (k > 0) {
      // The next set's devices in the sockets, every socket of the job
      // taking part again.
      log_start[k] = host.EventLog().size();
      host.ResetSocketStates();
    }
    if (job_spec.before_set && prog_.Fpga() != nullptr) job_spec.before_set(*prog_.Fpga(), k);
    const bool up = step("PowerUp", kHostOpNone, [&] { return alg->PowerUp(); });
    if (up) {
      for (JobSpec::Op op : job_spec.ops) {
        bool ok = true;
        switch (op) {
          case JobSpec::Op::kIdCheck:
            ok = step("IDCheck", kHostOpNone, [&] { return flash->IDCheck(); });
            break;
          case JobSpec::Op::kErase:
            ok = step("Erase", kHostOpErase, [&] { return flash->Erase(); });
            break;
          case JobSpec::Op::kBlank:
            ok = step("BlankCheck", BLANK_CHECK, [&] { return flash->BlankCheck(); });
            break;
          case JobSpec::Op::kProgram:
            ok = ranges("Program", PROGRAM, 0, data_blocks, false, &AlgImagePaging::Program);
            break;
          case JobSpec::Op::kVerify:
            ok = ranges("Verify", VERIFY, 0, data_blocks, false, &AlgImagePaging::Verify);
            break;
          case JobSpec::Op::kRead:
            ok = ranges("Read", kHostOpRead, read_first, read_count, true, &AlgImagePaging::Read);
            break;
          case JobSpec::Op::kProgramJob:
            ok = step("Erase", kHostOpErase, [&] { return flash->Erase(); }) && host.TakingPartMask() != 0 &&
                 step("BlankCheck", BLANK_CHECK, [&] { return flash->BlankCheck(); }) &&
                 host.TakingPartMask() != 0 &&
                 ranges("Program", PROGRAM, 0, data_blocks, false, &AlgImagePaging::Program);
            if (ok && verify_after()) {
              ok = ranges("Verify", PROG_VERIFY, 0, data_blocks, false, &AlgImagePaging::Verify);
            }
            break;
        }
        if (!ok || raised || host.TakingPartMask() == 0) break;
      }
    }
    // The supplies go off whatever happened after they came on.
    step("PowerDown", kHostOpNone, [&] { return alg->PowerDown(); });
    if (FpgaModel* fpga = prog_.Fpga()) set_nanos[k] = fpga->DatasheetNanos();
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) set_records[k][static_cast<std::size_t>(d)] = host.FailureOf(d);
    if (job_spec.after_set && prog_.Fpga() != nullptr) job_spec.after_set(*prog_.Fpga(), k);
  }
  const bool unloaded = prog_.Unload();
  if (job_spec.after_job && prog_.Fpga() != nullptr) job_spec.after_job(*prog_.Fpga());

  const std::vector<std::string>& log = host.EventLog();
  for (std::size_t k = 0; k < set_count; ++k) {
    JobResult& out = results[k];
    out.loaded = loaded;
    out.unloaded = unloaded;
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
      JobResult::Socket& s = out.sockets[static_cast<std::size_t>(d)];
      s.in_job = (job_spec.duts & (1u << d)) != 0;
      if (!s.in_job) continue;
      // A set that did not run takes what Initialize left; the last set
      // that ran takes the host's records as they stand after
      // the unload; earlier sets those taken after their PowerDown.
      if (!out.ran) {
        s.failure = init_records[static_cast<std::size_t>(d)];
      } else if (k + 1 == set_count || !results[k + 1].ran) {
        s.failure = host.FailureOf(d);
      } else {
        s.failure = set_records[k][static_cast<std::size_t>(d)];
      }
      if (!s.failure) s.failure = set_failures[k][static_cast<std::size_t>(d)];
      s.passed = out.ran && out.loaded && !s.failure && !out.exception;
    }
    if (!out.loaded) {
      for (auto& s : out.sockets) s.passed = false;
    }
    const std::size_t from = std::min(log_start[k], log.size());
    const std::size_t to = k + 1 < set_count ? std::max(from, std::min(log_start[k + 1], log.size())) : log.size();
    out.event_log.assign(log.begin() + static_cast<std::ptrdiff_t>(from), log.begin() + static_cast<std::ptrdiff_t>(to));
    out.device_nanos = set_nanos[k];
  }
  // A single set's time counts to the end of the job, as before.
  if (set_count == 1) {
    if (FpgaModel* fpga = prog_.Fpga()) results.front().device_nanos = fpga->DatasheetNanos();
  }
  return results;
}

}  // namespace sim
