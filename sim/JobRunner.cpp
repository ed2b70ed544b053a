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

namespace {

// Sockets still taking part when an operation answered a failure.
using OpFailures = std::array<std::optional<SimHost::SocketFailure>, MAX_SOCKET_NUM>;

// One job on the programmer, step by step: the host configured from the
// job description, the module loaded and initialised, each device set run
// (PowerUp, the operations, PowerDown), the module unloaded and what the
// host reports gathered per set.
class JobRun {
 public:
  JobRun(SimProgrammer& programmer, const JobSpec& job_spec)
      : prog_(programmer),
        host_(programmer.Host()),
        spec_(job_spec),
        set_count_(std::max<std::size_t>(1, job_spec.device_sets)),
        per_(std::max<std::uint32_t>(1, job_spec.range_blocks)),
        results_(set_count_),
        set_failures_(set_count_),
        log_start_(set_count_, 0),
        set_nanos_(set_count_, 0),
        set_records_(set_count_) {}

  void ConfigureHost();
  void LoadAndInitialize();
  void RunSet(std::size_t k);
  void UnloadAndReport();

  std::size_t SetCount() const { return set_count_; }
  std::vector<JobResult>& Results() { return results_; }

 private:
  static constexpr std::uint64_t kBlockBytes = std::uint64_t{nanddev::kPagesPerBlock} * nanddev::kPageBytes;

  void SetUpImage();
  void SetJobType();
  // Progress: the phase under way and its total. Program, verify and read
  // count the host ranges done; erase and blank check the module's polls,
  // one a block.
  void BeginPhase(const char* phase, std::uint32_t total, bool by_polls);
  void PhaseDone(std::uint32_t done);
  void EndPhase();
  std::uint32_t SelectedCount(int kind) const;
  // One call of the module as the host makes it, recorded as a step of the
  // set under way; true when it returned ALG_OK.
  template <class Fn>
  bool Step(const char* name, std::uint32_t op, Fn fn);
  // One paged operation over [first, first + count) in host ranges.
  bool Ranges(const char* name, std::uint32_t op, std::uint32_t first, std::uint32_t count, bool keep,
              int (AlgImagePaging::*fn)(ImagePageInfo&));
  // The ranges in ascending order: every block of [first, first + count)
  // up to the whole image's end, then the runs of blocks selected for data
  // as the host holds the selection when the operation starts.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> PlanRanges(std::uint32_t first, std::uint32_t count,
                                                                  bool keep) const;
  bool RunOperation(JobSpec::Op op);
  // Blocks program and verify walk: the whole device once there is an image.
  std::uint32_t DataBlocks() const;
  bool VerifyAfterProgramming();
  // A set the job ended before: its devices go in and out untouched.
  void SkipSet(std::size_t k);
  void ReportSet(std::size_t k, bool unloaded);

  SimProgrammer& prog_;
  SimHost& host_;
  const JobSpec& spec_;
  const std::size_t set_count_;
  const std::uint32_t per_;
  std::vector<JobResult> results_;
  // The result of the device set under way (Initialize counts to the first).
  JobResult* cur_ = nullptr;
  bool raised_ = false;
  bool host_stopped_ = false;
  bool verify_after_ = false;
  const char* phase_ = nullptr;
  std::uint32_t phase_total_ = 0;
  std::uint32_t phase_done_ = 0;
  bool phase_by_polls_ = false;  // erase and blank check: a block a poll
  std::uint32_t image_blocks_ = 0;
  bool sparse_ = false;
  // The blocks a read job reads.
  std::uint32_t read_first_ = 0;
  std::uint32_t read_count_ = 0;
  MoxAlgorithm* alg_ = nullptr;
  bool loaded_ = false;
  FlashAlg* flash_ = nullptr;
  AlgImagePaging* paged_ = nullptr;
  bool initialized_ = false;
  // Set after Initialize: program and verify ranges go streamed.
  bool streamed_ = false;
  // Per device set; Initialize's count for every set.
  std::vector<OpFailures> set_failures_;
  OpFailures* op_failures_ = nullptr;
  // What the host recorded for the sockets before any set started.
  OpFailures init_records_{};
  std::vector<std::size_t> log_start_;
  std::vector<std::uint64_t> set_nanos_;
  std::vector<OpFailures> set_records_;
  std::vector<std::uint8_t> range_buf_;
  std::uint64_t job_start_ns_ = 0;
};

void JobRun::ConfigureHost() {
  for (const auto& [name, text] : spec_.settings) host_.SetSetting(name, text);
  host_.SetSocketsInJob(spec_.duts);
  if (spec_.read_dut >= 0) host_.SetReadDut(spec_.read_dut);
  SetUpImage();
  // The blocks a read job reads are its data selection.
  read_count_ = image_blocks_;
  if (spec_.read_blocks) {
    read_first_ = spec_.read_blocks->first;
    read_count_ = spec_.read_blocks->second - spec_.read_blocks->first + 1;
    host_.SelectBlocks(1, read_first_, read_count_, true);
  }
  for (const auto& [first, last] : spec_.select) {
    for (int kind : {0, 1}) host_.SelectBlocks(kind, first, last - first + 1, true);
  }
  for (const auto& [first, last] : spec_.deselect) {
    for (int kind : {0, 1}) host_.SelectBlocks(kind, first, last - first + 1, false);
  }
  SetJobType();
  // The host's own setting, read once before the job starts.
  for (JobSpec::Op op : spec_.ops) {
    if (op == JobSpec::Op::kProgramJob) {
      std::uint32_t value = 0;
      verify_after_ = host_.SFValueGet("Verify After Programming", &value) != 0 && value == 1;
    }
  }
  if (spec_.phase_progress) {
    host_.SetPollHook([this] {
      if (phase_ == nullptr || !phase_by_polls_) return;
      // Polls past the selection: the module works on the whole device.
      if (phase_done_ == phase_total_ && phase_total_ < kImageBlocks) phase_total_ = kImageBlocks;
      if (phase_done_ < phase_total_) PhaseDone(phase_done_ + 1);
    });
  }
  if (spec_.before_job && prog_.Fpga() != nullptr) spec_.before_job(*prog_.Fpga());
}

void JobRun::BeginPhase(const char* phase, std::uint32_t total, bool by_polls) {
  phase_ = phase;
  phase_by_polls_ = by_polls;
  phase_total_ = total;
  phase_done_ = 0;
  if (spec_.phase_progress) spec_.phase_progress(phase_, 0, phase_total_, false);
}

void JobRun::EndPhase() {
  if (spec_.phase_progress && phase_ != nullptr) spec_.phase_progress(phase_, phase_done_, phase_total_, true);
  phase_ = nullptr;
}

void JobRun::PhaseDone(std::uint32_t done) {
  phase_done_ = std::min(done, phase_total_);
  if (spec_.phase_progress) spec_.phase_progress(phase_, phase_done_, phase_total_, false);
}

std::uint32_t JobRun::SelectedCount(int kind) const {
  std::uint32_t n = 0;
  for (std::uint32_t b = 0; b < kImageBlocks; ++b) n += host_.Selected(kind, b) ? 1 : 0;
  return n;
}

void JobRun::SetUpImage() {
  sparse_ = !spec_.image_at.empty() || spec_.image_files_placed;
  if (sparse_) {
    image_blocks_ = kImageBlocks;
    const std::uint64_t image_bytes = std::uint64_t{kImageBlocks} * kBlockBytes;
    host_.SetImageServedSize(static_cast<std::uint32_t>(image_bytes));
    // The host reports the image as ending where the last placed file ends,
    // unless the job gives its size.
    std::uint64_t placed_end = 0;
    for (const auto& [block, bytes] : spec_.image_at) {
      placed_end = std::max(placed_end, std::uint64_t{block} * kBlockBytes + bytes.size());
    }
    for (const auto& f : spec_.image_files) {
      placed_end = std::max(placed_end, std::uint64_t{f.block} * kBlockBytes + f.size);
      const auto touched = static_cast<std::uint32_t>((f.size + kBlockBytes - 1) / kBlockBytes);
      host_.SelectBlocks(0, f.block, touched, true);
      host_.SelectBlocks(1, f.block, touched, true);
      host_.AddImageFile(std::uint64_t{f.block} * kBlockBytes, f.path, f.size);
    }
    host_.SetImageSizeText(spec_.image_size.value_or(placed_end));
    for (const auto& [block, bytes] : spec_.image_at) {
      const auto touched = static_cast<std::uint32_t>((bytes.size() + kBlockBytes - 1) / kBlockBytes);
      host_.SelectBlocks(0, block, touched, true);
      host_.SelectBlocks(1, block, touched, true);
      host_.AddImagePiece(std::uint64_t{block} * kBlockBytes, bytes);
    }
  } else if (!spec_.image_files.empty()) {
    const auto& f = spec_.image_files.front();
    image_blocks_ = static_cast<std::uint32_t>((f.size + kBlockBytes - 1) / kBlockBytes);
    host_.SetImageServedSize(static_cast<std::uint32_t>(image_blocks_ * kBlockBytes));
    host_.SetImageSizeText(spec_.image_size.value_or(f.size));
    host_.AddImageFile(0, f.path, f.size);
    host_.SelectBlocks(0, 0, image_blocks_, true);
    host_.SelectBlocks(1, 0, image_blocks_, true);
  } else if (!spec_.image.empty()) {
    image_blocks_ = static_cast<std::uint32_t>((spec_.image.size() + kBlockBytes - 1) / kBlockBytes);
    host_.SetImage(spec_.image);
    // An image that ends inside a block is served padded with 0xFF; its
    // size stays the file's.
    host_.SetImageServedSize(static_cast<std::uint32_t>(image_blocks_ * kBlockBytes));
    host_.SelectBlocks(0, 0, image_blocks_, true);
    host_.SelectBlocks(1, 0, image_blocks_, true);
    if (spec_.image_size) host_.SetImageSizeText(*spec_.image_size);
  }
}

// Job type 1 is a program job; a job without programming carries the
// word of its first device operation (a blank check alone: 0).
void JobRun::SetJobType() {
  bool programs = false;
  for (JobSpec::Op op : spec_.ops) {
    programs = programs || op == JobSpec::Op::kProgram || op == JobSpec::Op::kProgramJob;
  }
  int job_type = spec_.job_type;
  if (programs) {
    job_type = 1;
  } else {
    for (JobSpec::Op op : spec_.ops) {
      if (op == JobSpec::Op::kIdCheck) continue;
      job_type = op == JobSpec::Op::kErase    ? static_cast<int>(kHostOpErase)
                 : op == JobSpec::Op::kVerify ? static_cast<int>(VERIFY)
                 : op == JobSpec::Op::kRead   ? static_cast<int>(kHostOpRead)
                                              : 0;
      break;
    }
  }
  host_.SetJobType(job_type);
}

template <class Fn>
bool JobRun::Step(const char* name, std::uint32_t op, Fn fn) {
  SimHost::CallResult r = host_.Call(op, fn);
  cur_->steps.push_back({name, r});
  if (spec_.host_stop && !host_stopped_ && spec_.host_stop()) {
    host_stopped_ = true;
    cur_->host_stopped = true;
  }
  if (r.exception && !raised_) {
    cur_->exception = r.error;
    raised_ = true;
  }
  if (!r.exception && r.result != ALG_OK) {
    const std::uint8_t left = host_.TakingPartMask();
    for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
      if ((left & (1u << d)) != 0 && !(*op_failures_)[static_cast<std::size_t>(d)]) {
        (*op_failures_)[static_cast<std::size_t>(d)] = SimHost::SocketFailure{op, 0, 0, false, false};
      }
    }
  }
  return !r.exception && r.result == ALG_OK && !host_stopped_;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> JobRun::PlanRanges(std::uint32_t first, std::uint32_t count,
                                                                        bool keep) const {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> plan;
  // Past a whole image's end (and everywhere for a sparse one) program and
  // verify send only the blocks selected for data: a scheme's own blocks,
  // which read 0xFF.
  const std::uint32_t whole_end = sparse_ ? 0 : image_blocks_;
  auto sent = [&](std::uint32_t b) { return keep || b < whole_end || host_.Published(1, b); };
  for (std::uint32_t b = first; b < first + count;) {
    if (!sent(b)) {
      ++b;
      continue;
    }
    std::uint32_t n = 1;
    while (n < per_ && b + n < first + count && sent(b + n)) ++n;
    plan.emplace_back(b, n);
    b += n;
  }
  return plan;
}

bool JobRun::Ranges(const char* name, std::uint32_t op, std::uint32_t first, std::uint32_t count, bool keep,
                    int (AlgImagePaging::*fn)(ImagePageInfo&)) {
  if (paged_ == nullptr) return false;
  const auto plan = PlanRanges(first, count, keep);
  std::uint32_t total = 0;
  for (const auto& range : plan) total += range.second;
  const char* phase = op == PROGRAM ? "program" : (op == kHostOpRead ? "read" : "verify");
  BeginPhase(phase, total, false);
  std::uint32_t done = 0;
  for (const auto& [start, n] : plan) {
    const std::uint64_t size = kBlockBytes * n;
    const bool data_op = op == PROGRAM || op == VERIFY || op == PROG_VERIFY;
    const bool stream_range = streamed_ && data_op;
    if (data_op) ++(stream_range ? cur_->streamed_ranges : cur_->plain_ranges);
    // One buffer for every range, as the host keeps its page buffer.
    std::vector<std::uint8_t>& buf = range_buf_;
    buf.assign(stream_range ? 0 : size, 0xFF);
    ImagePageInfo info;
    if (stream_range) {
      info.xfer_kind = IMAGE_XFER_STREAMED;
    } else {
      std::uint8_t* p = buf.data();
      if (!keep) host_.ImageBufGet(static_cast<std::uint32_t>(kBlockBytes * start), &p, static_cast<std::uint32_t>(size));
      info.buf_start = buf.data();
      info.buf_end = buf.data() + size - 1;
    }
    info.buf_img_offset = static_cast<std::uint32_t>(kBlockBytes * start);
    info.start_blk = start;
    info.num_blks = n;
    const bool ok = Step(name, op, [&] { return (paged_->*fn)(info); });
    if (keep) cur_->read_data.insert(cur_->read_data.end(), buf.begin(), buf.end());
    if (spec_.progress) {
      spec_.progress(std::string(name) + " blocks " + std::to_string(start) + " to " + std::to_string(start + n - 1));
    }
    done += n;
    if (spec_.phase_progress) PhaseDone(done);
    if (!ok || raised_ || host_.TakingPartMask() == 0) {
      EndPhase();
      return false;
    }
  }
  EndPhase();
  return true;
}

std::uint32_t JobRun::DataBlocks() const { return image_blocks_ == 0 ? 0 : kImageBlocks; }

bool JobRun::VerifyAfterProgramming() { return verify_after_; }

void JobRun::LoadAndInitialize() {
  cur_ = &results_.front();
  op_failures_ = &set_failures_.front();
  // The host's own reason to end the job may already stand (a setting it
  // read while it set the job up).
  if (spec_.host_stop && spec_.host_stop()) {
    host_stopped_ = true;
    cur_->host_stopped = true;
  }
  alg_ = prog_.Load();
  loaded_ = alg_ != nullptr;
  flash_ = dynamic_cast<FlashAlg*>(alg_);
  paged_ = dynamic_cast<AlgImagePaging*>(alg_);
  initialized_ = flash_ != nullptr && !host_stopped_ &&
                 Step("Initialize", kHostOpNone, [&] { return alg_->Initialize(); });
  if (initialized_ && paged_ != nullptr) {
    // The host asks whether the module takes streamed ranges.
    bool yes = false;
    const auto r = host_.Call(kHostOpNone, [&] {
      yes = paged_->IsSupported(ALG_QUERY_SUPERBOOST, nullptr);
      return ALG_OK;
    });
    streamed_ = spec_.stream && !r.exception && yes;
  }
  for (std::size_t k = 1; k < set_count_; ++k) set_failures_[k] = set_failures_.front();
  for (int d = 0; d < MAX_SOCKET_NUM; ++d) init_records_[static_cast<std::size_t>(d)] = host_.FailureOf(d);
}

bool JobRun::RunOperation(JobSpec::Op op) {
  switch (op) {
    case JobSpec::Op::kIdCheck:
      return Step("IDCheck", kHostOpNone, [&] { return flash_->IDCheck(); });
    case JobSpec::Op::kErase: {
      BeginPhase("erase", SelectedCount(0), true);
      const bool ok = Step("Erase", kHostOpErase, [&] { return flash_->Erase(); });
      EndPhase();
      return ok;
    }
    case JobSpec::Op::kBlank: {
      BeginPhase("blank check", SelectedCount(1), true);
      const bool ok = Step("BlankCheck", BLANK_CHECK, [&] { return flash_->BlankCheck(); });
      EndPhase();
      return ok;
    }
    case JobSpec::Op::kProgram:
      return Ranges("Program", PROGRAM, 0, DataBlocks(), false, &AlgImagePaging::Program);
    case JobSpec::Op::kVerify:
      return Ranges("Verify", VERIFY, 0, DataBlocks(), false, &AlgImagePaging::Verify);
    case JobSpec::Op::kRead:
      return Ranges("Read", kHostOpRead, read_first_, read_count_, true, &AlgImagePaging::Read);
    case JobSpec::Op::kProgramJob: {
      bool ok = RunOperation(JobSpec::Op::kErase) && host_.TakingPartMask() != 0 &&
                RunOperation(JobSpec::Op::kBlank) && host_.TakingPartMask() != 0 &&
                Ranges("Program", PROGRAM, 0, DataBlocks(), false, &AlgImagePaging::Program);
      if (ok && VerifyAfterProgramming()) {
        ok = Ranges("Verify", PROG_VERIFY, 0, DataBlocks(), false, &AlgImagePaging::Verify);
      }
      return ok;
    }
  }
  return true;
}

void JobRun::SkipSet(std::size_t k) {
  cur_->ran = false;
  // The first set keeps what set-up posted before it ended the job.
  if (k > 0) log_start_[k] = host_.EventLog().size();
  if (FpgaModel* fpga = prog_.Fpga()) {
    if (spec_.before_set) spec_.before_set(*fpga, k);
    if (spec_.after_set) spec_.after_set(*fpga, k);
  }
}

void JobRun::RunSet(std::size_t k) {
  cur_ = &results_[k];
  op_failures_ = &set_failures_[k];
  if (!initialized_ || raised_ || host_stopped_) {
    SkipSet(k);
    return;
  }
  if (k > 0) {
    // The next set's devices in the sockets, every socket of the job
    // taking part again.
    log_start_[k] = host_.EventLog().size();
    host_.ResetSocketStates();
  }
  if (spec_.before_set && prog_.Fpga() != nullptr) spec_.before_set(*prog_.Fpga(), k);
  if (Step("PowerUp", kHostOpNone, [&] { return alg_->PowerUp(); })) {
    for (JobSpec::Op op : spec_.ops) {
      if (!RunOperation(op) || raised_ || host_stopped_ || host_.TakingPartMask() == 0) break;
    }
  }
  // The supplies go off whatever happened after they came on.
  Step("PowerDown", kHostOpNone, [&] { return alg_->PowerDown(); });
  if (FpgaModel* fpga = prog_.Fpga()) {
    set_nanos_[k] = fpga->DatasheetNanos();
    results_[k].job_nanos = fpga->JobNanos() - job_start_ns_;
    job_start_ns_ = fpga->JobNanos();
  }
  for (int d = 0; d < MAX_SOCKET_NUM; ++d) set_records_[k][static_cast<std::size_t>(d)] = host_.FailureOf(d);
  if (spec_.after_set && prog_.Fpga() != nullptr) spec_.after_set(*prog_.Fpga(), k);
}

void JobRun::UnloadAndReport() {
  const bool unloaded = prog_.Unload();
  if (spec_.after_job && prog_.Fpga() != nullptr) spec_.after_job(*prog_.Fpga());
  for (std::size_t k = 0; k < set_count_; ++k) ReportSet(k, unloaded);
  // A single set's time counts to the end of the job, as before.
  if (set_count_ == 1) {
    if (FpgaModel* fpga = prog_.Fpga()) {
      results_.front().device_nanos = fpga->DatasheetNanos();
      results_.front().job_nanos = fpga->JobNanos();
    }
  }
}

void JobRun::ReportSet(std::size_t k, bool unloaded) {
  const std::vector<std::string>& log = host_.EventLog();
  JobResult& out = results_[k];
  out.loaded = loaded_;
  out.unloaded = unloaded;
  for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
    JobResult::Socket& s = out.sockets[static_cast<std::size_t>(d)];
    s.in_job = (spec_.duts & (1u << d)) != 0;
    if (!s.in_job) continue;
    // A set that did not run takes what Initialize left; the last set
    // that ran takes the host's records as they stand after
    // the unload; earlier sets those taken after their PowerDown.
    if (!out.ran) {
      s.failure = init_records_[static_cast<std::size_t>(d)];
    } else if (k + 1 == set_count_ || !results_[k + 1].ran) {
      s.failure = host_.FailureOf(d);
    } else {
      s.failure = set_records_[k][static_cast<std::size_t>(d)];
    }
    if (!s.failure) s.failure = set_failures_[k][static_cast<std::size_t>(d)];
    s.passed = out.ran && out.loaded && !s.failure && !out.exception;
  }
  if (!out.loaded) {
    for (auto& s : out.sockets) s.passed = false;
  }
  const std::size_t from = std::min(log_start_[k], log.size());
  const std::size_t to = k + 1 < set_count_ ? std::max(from, std::min(log_start_[k + 1], log.size())) : log.size();
  out.event_log.assign(log.begin() + static_cast<std::ptrdiff_t>(from), log.begin() + static_cast<std::ptrdiff_t>(to));
  out.device_nanos = set_nanos_[k];
}

}  // namespace

JobResult JobRunner::Run(const JobSpec& job_spec) { return RunSets(job_spec).front(); }

std::vector<JobResult> JobRunner::RunSets(const JobSpec& job_spec) {
  JobRun run(prog_, job_spec);
  run.ConfigureHost();
  run.LoadAndInitialize();
  for (std::size_t k = 0; k < run.SetCount(); ++k) run.RunSet(k);
  run.UnloadAndReport();
  return std::move(run.Results());
}

}  // namespace sim
