// simprog job OP[,OP...] [options]: runs a job on the simulated programmer.
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <optional>
#include <utility>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "sim/JobRunner.h"
#include "sim/fpga/FpgaModel.h"
#include "sim/chip/NandChip.h"
#include "sim/SimProgrammer.h"
#include "sim/ViolationLog.h"
#include "platform/ose/ose.h"
#include "tools/simprog/AccelFaults.h"
#include "tools/simprog/Command.h"
#include "tools/simprog/DeviceFaults.h"
#include "tools/simprog/DeviceStore.h"
#include "tools/simprog/Options.h"

namespace {

using simprog::SocketToDut;

constexpr std::uint64_t kBlockBytes = nanddev::kBlockBytes;
constexpr std::uint64_t kDeviceBytes = std::uint64_t{simprog::kDeviceBlocks} * kBlockBytes;

constexpr std::uint64_t kPageBytes = nanddev::kPageBytes;

std::uint64_t ImageFileSize(const std::string& path, const std::string& option) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) throw simprog::UsageError(option + ": cannot read '" + path + "'");
  if (size > kDeviceBytes) {
    throw simprog::UsageError(option + ": '" + path + "' is larger than the device (" + std::to_string(kDeviceBytes) +
                              " bytes)");
  }
  return size;
}

// The image files, checked against the device and against each other, and
// served from the files as the host hands the image out. A file that is no
// whole number of pages is served padded with 0xFF to its last page (its
// size, as the host reports it, stays the file's).
void PlaceImages(const simprog::JobSetup& setup, sim::JobSpec& job_spec, std::vector<std::string>& notes) {
  struct Placed {
    std::uint64_t first;
    std::uint64_t end;
    const std::string* file;
  };
  std::vector<Placed> placed;
  std::uint64_t image_end = 0;
  const bool at = setup.images.size() > 1 || (setup.images.size() == 1 && setup.images.front().block != 0) ||
                  setup.image_at_given;
  for (const auto& img : setup.images) {
    const std::string option = at ? "--image-at" : "--image";
    const std::uint64_t size = ImageFileSize(img.file, option);
    std::uint64_t served = size;
    if (size % kPageBytes != 0) {
      served = (size / kPageBytes + 1) * kPageBytes;
      notes.push_back(option + ": '" + img.file + "' is " + std::to_string(size) +
                      " bytes, not a whole number of " + std::to_string(kPageBytes) +
                      "-byte pages: its last page is served padded with 0xFF to " + std::to_string(served) +
                      " bytes");
    }
    const std::uint64_t first = std::uint64_t{img.block} * kBlockBytes;
    const std::uint64_t end = first + served;
    if (end > kDeviceBytes) {
      throw simprog::UsageError(option + ": '" + img.file + "' at block " + std::to_string(img.block) +
                                " runs past the device (" + std::to_string(simprog::kDeviceBlocks) + " blocks)");
    }
    for (const Placed& p : placed) {
      if (first < p.end && p.first < end) {
        throw simprog::UsageError("--image-at: '" + img.file + "' at block " + std::to_string(img.block) +
                                  " overlaps '" + *p.file + "'");
      }
    }
    placed.push_back({first, end, &img.file});
    image_end = std::max(image_end, first + size);
    job_spec.image_files.push_back({img.block, img.file, size});
  }
  job_spec.image_files_placed = at;
  if (setup.image_size) {
    if (*setup.image_size < image_end) {
      throw simprog::UsageError("--image-size: '" + std::to_string(*setup.image_size) + "' is smaller than the image (" +
                                std::to_string(image_end) + " bytes)");
    }
    job_spec.image_size = setup.image_size;
  } else if (!setup.images.empty()) {
    job_spec.image_size = image_end;
  }
}

bool Listed(const std::vector<int>& sockets, int n) {
  for (int s : sockets) {
    if (s == n) return true;
  }
  return false;
}

void Configure(const simprog::JobSetup& s, sim::FpgaConfig& c) {
  c.version = s.fpga.version;
  c.revision = s.fpga.revision;
  for (auto& dc : c.sockets) dc.partial_program_limit = s.nop;
  for (int n : s.empty) c.sockets[static_cast<std::size_t>(SocketToDut(n))].present = false;
  for (const auto& b : s.bad) {
    auto& dc = c.sockets[static_cast<std::size_t>(SocketToDut(b.socket))];
    dc.factory_bad.insert(b.blocks.begin(), b.blocks.end());
  }
  for (const auto& b : s.bad_at) {
    auto& dc = c.sockets[static_cast<std::size_t>(SocketToDut(b.socket))];
    for (std::uint32_t block : b.blocks) {
      dc.factory_bad.insert(block);
      dc.bad_mark_byte[block] = static_cast<std::uint8_t>(b.offset);
    }
  }
  simprog::ApplyFaults(s.faults, c);
}

// The FPGA model's counts over the whole job, summed over the sockets:
// state-machine starts by the buffer their page came from, mass-storage
// loads and the pages they put into the page RAM, the CPU's data strobes
// (those in a page's data phase among them) and the CPU strobes refused
// while the state machine owned the bus.
nlohmann::json FpgaCounts(sim::FpgaModel& fpga) {
  std::uint64_t in = 0, out = 0, page = 0;
  for (int d = 0; d < 4; ++d) {
    in += fpga.CpuDataInStrobes(d);
    out += fpga.CpuDataOutStrobes(d);
    page += fpga.CpuPageDataStrobes(d);
  }
  const sim::AccelUnit& accel = fpga.Accel();
  return {{"sm_starts_block_ram", accel.StartsFromBlockRam()},
          {"sm_starts_page_ram", accel.StartsFromPageRam()},
          {"ms_loads", accel.MassStorageLoads()},
          {"ms_pages_loaded", accel.MassStoragePagesLoaded()},
          {"cpu_data_in_strobes", in},
          {"cpu_data_out_strobes", out},
          {"cpu_page_data_strobes", page},
          {"contentions", fpga.Contentions()}};
}

std::string DeviceTime(std::uint64_t nanos) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f ms", static_cast<double>(nanos) / 1e6);
  return text;
}

// The job's operations as the runner takes them: "program" alone is the
// whole program job.
std::vector<sim::JobSpec::Op> JobOps(const std::vector<simprog::JobOp>& ops) {
  if (ops.size() == 1 && ops[0] == simprog::JobOp::kProgram) return {sim::JobSpec::Op::kProgramJob};
  std::vector<sim::JobSpec::Op> out;
  for (simprog::JobOp op : ops) {
    switch (op) {
      case simprog::JobOp::kId: out.push_back(sim::JobSpec::Op::kIdCheck); break;
      case simprog::JobOp::kErase: out.push_back(sim::JobSpec::Op::kErase); break;
      case simprog::JobOp::kBlank: out.push_back(sim::JobSpec::Op::kBlank); break;
      case simprog::JobOp::kProgram: out.push_back(sim::JobSpec::Op::kProgram); break;
      case simprog::JobOp::kVerify: out.push_back(sim::JobSpec::Op::kVerify); break;
      case simprog::JobOp::kRead: out.push_back(sim::JobSpec::Op::kRead); break;
    }
  }
  return out;
}

// What a job without work would pass on: program and verify need an image.
void RefuseJobsWithoutWork(const simprog::JobSetup& setup) {
  if (!setup.images.empty()) return;
  for (simprog::JobOp op : setup.ops) {
    if (op == simprog::JobOp::kProgram || op == simprog::JobOp::kVerify) {
      throw simprog::UsageError(std::string(simprog::JobOpName(op)) +
                                " needs an image (--image or --image-at); erase is the job that erases without one");
    }
  }
}

// The progress of the job on stderr: the phase, the blocks done of its
// total and the share. On a terminal one line rewritten in place, at most
// a few times a second, the host range it has reached at its head;
// otherwise plain lines: one a host range, one a tenth of a phase, one at
// its end.
class ProgressDisplay {
 public:
  ProgressDisplay() : tty_(::isatty(STDERR_FILENO) != 0) {}

  void Range(const std::string& text) {
    if (tty_) {
      range_ = text;
    } else {
      std::fprintf(stderr, "simprog: %s\n", text.c_str());
    }
  }
  void Phase(const char* phase, std::uint32_t done, std::uint32_t total, bool end) {
    const unsigned percent = total == 0 ? 100u : static_cast<unsigned>(std::uint64_t{done} * 100 / total);
    char line[160];
    std::snprintf(line, sizeof line, "%s %u of %u blocks (%u%%)", phase, done, total, percent);
    const bool new_phase = phase != phase_;
    if (new_phase) {
      range_.clear();
      tenth_ = percent / 10;
    }
    phase_ = phase;
    const auto now = std::chrono::steady_clock::now();
    if (tty_) {
      if (!(new_phase || end) && now - shown_ < std::chrono::milliseconds(250)) return;
      const std::string text = range_.empty() ? std::string(line) : range_ + ": " + line;
      std::fprintf(stderr, "\rsimprog: %s\033[K%s", text.c_str(), end ? "\n" : "");
    } else {
      if (!(new_phase || end || percent / 10 != tenth_) || line == last_) return;
      std::fprintf(stderr, "simprog: %s\n", line);
      tenth_ = percent / 10;
      last_ = line;
    }
    std::fflush(stderr);
    shown_ = now;
    if (end) phase_ = nullptr;
  }

 private:
  bool tty_;
  std::string range_;
  std::string last_;  // the last plain line
  const char* phase_ = nullptr;
  unsigned tenth_ = 0;
  std::chrono::steady_clock::time_point shown_{};
};

// The job description from the checked options; the image files are
// served from the files.
sim::JobSpec MakeJobSpec(const simprog::JobSetup& setup, std::vector<std::string>& notes,
                         const std::shared_ptr<ProgressDisplay>& progress) {
  sim::JobSpec job_spec;
  job_spec.ops = JobOps(setup.ops);
  for (const auto& st : setup.settings) job_spec.settings.emplace_back(st.name, st.value);
  job_spec.duts = 0;
  for (int n : setup.sockets) job_spec.duts = static_cast<std::uint8_t>(job_spec.duts | (1u << SocketToDut(n)));
  PlaceImages(setup, job_spec, notes);
  for (const auto& r : setup.select) job_spec.select.emplace_back(r.first, r.last);
  for (const auto& r : setup.deselect) job_spec.deselect.emplace_back(r.first, r.last);
  // Without an image or a selection the erase and blank selections are
  // the whole device, as a programmer's blank check takes it.
  if (setup.images.empty() && setup.select.empty()) job_spec.select.emplace_back(0, simprog::kDeviceBlocks - 1);
  job_spec.range_blocks = setup.range_blocks;
  job_spec.stream = setup.stream;
  if (setup.read_socket) job_spec.read_dut = SocketToDut(*setup.read_socket);
  // A read job reads the whole device unless told which blocks.
  bool reads = false;
  for (simprog::JobOp op : setup.ops) reads = reads || op == simprog::JobOp::kRead;
  if (setup.blocks) {
    job_spec.read_blocks = std::make_pair(setup.blocks->first, setup.blocks->last);
  } else if (reads) {
    job_spec.read_blocks = std::make_pair(std::uint32_t{0}, simprog::kDeviceBlocks - 1);
  }
  if (progress) {
    job_spec.progress = [progress](const std::string& text) { progress->Range(text); };
    job_spec.phase_progress = [progress](const char* phase, std::uint32_t done, std::uint32_t total, bool end) {
      progress->Phase(phase, done, total, end);
    };
  }
  return job_spec;
}

// The out files a job writes.
std::vector<std::string> OutFiles(const simprog::JobSetup& setup) {
  std::vector<std::string> files = {"eventlog.txt", "result.json"};
  bool reads = false;
  for (simprog::JobOp op : setup.ops) reads = reads || op == simprog::JobOp::kRead;
  if (reads) {
    if (setup.devices.size() > 1) {
      for (std::size_t k = 0; k < setup.devices.size(); ++k) files.push_back("read-" + std::to_string(k + 1) + ".bin");
    } else {
      files.push_back("read.bin");
    }
  }
  return files;
}

// The device sets of the job (--devices), each directory locked for the
// job, and by socket number the store each socket's device comes from and
// goes back to.
struct DeviceSets {
  std::vector<std::filesystem::path> dirs;
  std::vector<std::unique_ptr<simprog::StoreLock>> locks;
  std::vector<std::array<std::optional<simprog::SocketStore>, simprog::kSockets + 1>> sets;

  // Every socket store, for saving.
  std::vector<simprog::SocketStore*> All() {
    std::vector<simprog::SocketStore*> all;
    for (auto& set : sets) {
      for (auto& st : set) {
        if (st) all.push_back(&*st);
      }
    }
    return all;
  }
  // Fresh stores' new files removed (a job that did not run keeps none).
  void Discard() {
    for (simprog::SocketStore* st : All()) {
      std::error_code ec;
      if (st->fresh && !st->new_pages.empty()) std::filesystem::remove(st->new_pages, ec);
    }
  }
};

std::set<std::uint32_t> BadOf(const simprog::JobSetup& setup, int n, std::map<std::uint32_t, std::uint8_t>& marks) {
  std::set<std::uint32_t> bad;
  for (const auto& b : setup.bad) {
    if (b.socket == n) bad.insert(b.blocks.begin(), b.blocks.end());
  }
  for (const auto& b : setup.bad_at) {
    if (b.socket != n) continue;
    for (std::uint32_t block : b.blocks) {
      bad.insert(block);
      marks[block] = static_cast<std::uint8_t>(b.offset);
    }
  }
  return bad;
}

// Every set's directory locked and checked, its stored devices opened and
// its fresh devices made, before anything runs.
DeviceSets OpenDeviceSets(const simprog::JobSetup& setup) {
  DeviceSets d;
  try {
    for (const auto& given : setup.devices) {
      const std::filesystem::path dir = given;
      std::error_code ec;
      std::filesystem::create_directories(dir, ec);
      if (!std::filesystem::is_directory(dir, ec)) {
        throw simprog::UsageError("--devices: cannot make the directory '" + dir.string() + "'");
      }
      d.locks.push_back(std::make_unique<simprog::StoreLock>(dir));
      simprog::CheckWritableDirectory(dir, "--devices");
      d.dirs.push_back(dir);
      d.sets.emplace_back();
    }
    for (std::size_t k = 0; k < d.dirs.size(); ++k) {
      const std::filesystem::path& dir = d.dirs[k];
      for (int n = 1; n <= simprog::kSockets; ++n) {
        // An empty socket leaves its stored device be.
        if (Listed(setup.empty, n)) continue;
        const bool stored = simprog::StoredDeviceExists(dir, n) && !Listed(setup.fresh, n);
        for (const auto& path : {simprog::StoredPagesPath(dir, n), simprog::StoredProgramsPath(dir, n),
                                 simprog::StoredBadPath(dir, n)}) {
          simprog::CheckWritableFile(path, "--devices");
        }
        if (stored) {
          auto refuse = [&](const char* option) {
            throw simprog::UsageError(std::string(option) + ": socket " + std::to_string(n) +
                                      " has a stored device in '" + dir.string() +
                                      "'; its bad blocks are those of the device");
          };
          for (const auto& b : setup.bad) {
            if (b.socket == n) refuse("--bad");
          }
          for (const auto& b : setup.bad_at) {
            if (b.socket == n) refuse("--bad-at");
          }
          d.sets[k][static_cast<std::size_t>(n)] = simprog::StoredSocketStore(dir, n);
        } else {
          std::map<std::uint32_t, std::uint8_t> marks;
          const std::set<std::uint32_t> bad = BadOf(setup, n, marks);
          d.sets[k][static_cast<std::size_t>(n)] = simprog::NewSocketStore(dir, n, bad, marks);
        }
      }
    }
  } catch (...) {
    d.Discard();
    throw;
  }
  return d;
}

// A set's devices: the job's device options, with each socket's device
// kept in its store (a stored device with its own bad blocks).
std::array<sim::NandChipConfig, 4> SetDevices(
    std::array<sim::NandChipConfig, 4> devices,
    const std::array<std::optional<simprog::SocketStore>, simprog::kSockets + 1>& set) {
  for (int n = 1; n <= simprog::kSockets; ++n) {
    const auto& st = set[static_cast<std::size_t>(n)];
    if (!st) continue;
    auto& dc = devices[static_cast<std::size_t>(SocketToDut(n))];
    dc.factory_bad = st->device.factory_bad;
    dc.bad_mark_byte = st->device.mark_byte;
    dc.array = st->device.array;
  }
  return devices;
}

// The device sets as the job's: each set's devices go into the sockets
// before it.
void UseDeviceSets(DeviceSets& sets, sim::SimProgrammerConfig& config, sim::JobSpec& job_spec) {
  if (sets.dirs.empty()) return;
  const std::array<sim::NandChipConfig, 4> job_devices = config.fpga.sockets;
  config.fpga.sockets = SetDevices(job_devices, sets.sets[0]);
  job_spec.device_sets = sets.dirs.size();
  job_spec.before_set = [&sets, job_devices](sim::FpgaModel& fpga, std::size_t k) {
    if (k > 0) fpga.ReplaceDevices(SetDevices(job_devices, sets.sets[k]));
  };
}

// What the job's device sets came to, over all of them.
struct Outcome {
  bool any_failed = false;
  bool any_exception = false;
  bool all_loaded = true;
  bool unsaved = false;  // a result that could not be saved
};

// The sockets of one set, printed and as the result document's entries;
// store_errors by socket number (a device whose pages could not be
// written fails as "store").
nlohmann::json ReportSockets(const sim::JobResult& result, const std::array<std::string, 5>& store_errors,
                             Outcome& outcome) {
  nlohmann::json sockets = nlohmann::json::array();
  for (int n = 1; n <= simprog::kSockets; ++n) {
    const auto& s = result.sockets[static_cast<std::size_t>(SocketToDut(n))];
    if (!s.in_job) continue;
    const std::string& store_error = store_errors[static_cast<std::size_t>(n)];
    nlohmann::json js = {{"socket", n}, {"result", s.passed && store_error.empty() ? "pass" : "fail"}};
    if (s.passed && store_error.empty()) {
      std::printf("socket %d: PASS\n", n);
    } else if (s.passed) {
      outcome.any_failed = true;
      std::printf("socket %d: FAIL store\n", n);
      js["operation"] = "store";
      js["error"] = store_error;
    } else {
      outcome.any_failed = true;
      const char* op = s.failure ? sim::HostOpName(s.failure->op) : "job";
      js["operation"] = op;
      if (s.failure && s.failure->address_known) {
        const std::uint32_t block = s.failure->address >> 12;
        const std::uint32_t page = s.failure->address & 0xFFFu;
        std::printf("socket %d: FAIL %s block %u page %u\n", n, op, block, page);
        js["block"] = block;
        js["page"] = page;
      } else {
        std::printf("socket %d: FAIL %s\n", n, op);
      }
      if (!store_error.empty()) js["store_error"] = store_error;
    }
    sockets.push_back(js);
  }
  return sockets;
}

// One set's report: its event log, sockets, exception and (with several
// sets) its number, directory and device time; the set's result document.
nlohmann::json ReportSet(const sim::JobResult& result, std::size_t k, const DeviceSets& sets, bool several,
                         const std::array<std::string, 5>& store_errors, Outcome& outcome) {
  if (several) std::printf("device set %zu: %s\n", k + 1, sets.dirs[k].string().c_str());
  for (const auto& line : result.event_log) std::printf("%s\n", line.c_str());
  const nlohmann::json sockets = ReportSockets(result, store_errors, outcome);
  nlohmann::json exception = nullptr;
  if (result.exception) {
    outcome.any_exception = true;
    const HostError& e = *result.exception;
    const char* file = e.file != nullptr ? e.file : "";
    std::printf("exception %u at %s line %u: %s\n", e.code, file, static_cast<unsigned>(e.line), e.message);
    exception = {{"code", e.code}, {"file", file}, {"line", e.line}, {"message", e.message}};
  }
  if (!result.loaded) outcome.all_loaded = false;
  if (several) std::printf("device time: %s\n", DeviceTime(result.job_nanos).c_str());
  nlohmann::json doc = {{"sockets", sockets},
                        {"exception", exception},
                        {"device_time_ns", result.job_nanos},
                        {"datasheet_time_ns", result.device_nanos}};
  if (several) doc["devices"] = sets.dirs[k].string();
  return doc;
}

// Writes a whole file; the error naming it when it cannot.
void WriteOut(const std::filesystem::path& p, const std::string& bytes, std::vector<std::string>& errors) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (out) out.flush();
  if (!out) errors.push_back("cannot write '" + p.string() + "'" + (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
}

// --out: the event log, result.json (with the FPGA model's counts) and,
// for a read job, the bytes read (one file per device set when there are
// several). Returns the files that could not be written.
std::vector<std::string> WriteOutFiles(const std::string& out, const std::vector<sim::JobResult>& results,
                                       const nlohmann::json& set_docs, bool reads, sim::SimProgrammer& prog) {
  std::vector<std::string> errors;
  if (out.empty()) return errors;
  const bool several = results.size() > 1;
  const std::filesystem::path dir(out);
  std::string log;
  for (const auto& result : results) {
    for (const auto& line : result.event_log) log += line + "\n";
  }
  errno = 0;
  WriteOut(dir / "eventlog.txt", log, errors);
  nlohmann::json doc = several ? nlohmann::json{{"device_sets", set_docs}} : set_docs.front();
  if (sim::FpgaModel* fpga = prog.Fpga()) doc["fpga"] = FpgaCounts(*fpga);
  errno = 0;
  WriteOut(dir / "result.json", doc.dump(2) + "\n", errors);
  if (!reads) return errors;
  for (std::size_t k = 0; k < results.size(); ++k) {
    const std::string name = several ? "read-" + std::to_string(k + 1) + ".bin" : "read.bin";
    errno = 0;
    WriteOut(dir / name,
             std::string(reinterpret_cast<const char*>(results[k].read_data.data()), results[k].read_data.size()),
             errors);
  }
  return errors;
}

int RunJob(const simprog::JobArgs& args, const std::vector<std::string>& accel_faults) {
  const simprog::JobSetup setup = simprog::CheckJobArgs(args);
  sim::AccelConfig accel;
  for (const auto& f : accel_faults) simprog::ParseAccelFault(f, accel);
  RefuseJobsWithoutWork(setup);
  std::vector<std::string> notes;
  std::shared_ptr<ProgressDisplay> progress;
  if (setup.progress) progress = std::make_shared<ProgressDisplay>();
  sim::JobSpec job_spec = MakeJobSpec(setup, notes, progress);
  // Everything the job writes is found writable before anything runs.
  if (!setup.out.empty()) {
    simprog::CheckWritableDirectory(setup.out, "--out");
    for (const auto& name : OutFiles(setup)) {
      simprog::CheckWritableFile(std::filesystem::path(setup.out) / name, "--out");
    }
  }
  DeviceSets sets = OpenDeviceSets(setup);
  for (const auto& note : notes) std::fprintf(stderr, "simprog: %s\n", note.c_str());
  // The module's trace goes to stderr only when asked for.
  if (!setup.debug) ose::SetDebugSink([](std::string_view) {});

  sim::SimProgrammerConfig config;
  Configure(setup, config.fpga);
  config.fpga.accel = accel;
  UseDeviceSets(sets, config, job_spec);
  sim::SimProgrammer prog(config);
  sim::SimHost& host = prog.Host();
  job_spec.host_stop = [&host] { return !host.NotNumberSettings().empty(); };
  sim::JobRunner runner(prog);
  const std::vector<sim::JobResult> results = runner.RunSets(job_spec);

  // A setting the module reads as a number that is none: the job is
  // refused as a usage error, and the devices stay as they were.
  if (!host.NotNumberSettings().empty()) {
    for (const auto& [name, text] : host.NotNumberSettings()) {
      std::fprintf(stderr, "simprog: --set: setting '%s' is read as a number, and '%s' is not one\n", name.c_str(),
                   text.c_str());
    }
    sets.Discard();
    return simprog::kExitUsage;
  }

  // Each device's pages written back before its verdict is printed.
  std::vector<std::array<std::string, 5>> store_errors(results.size());
  for (std::size_t k = 0; k < sets.sets.size() && k < results.size(); ++k) {
    for (int n = 1; n <= simprog::kSockets; ++n) {
      auto& st = sets.sets[k][static_cast<std::size_t>(n)];
      if (st && !st->device.array->Flush()) store_errors[k][static_cast<std::size_t>(n)] = st->device.array->Error();
    }
  }
  const bool several = results.size() > 1;
  Outcome outcome;
  nlohmann::json set_docs = nlohmann::json::array();
  for (std::size_t k = 0; k < results.size(); ++k) {
    set_docs.push_back(ReportSet(results[k], k, sets, several, store_errors[k], outcome));
  }
  for (const auto& v : sim::Violations().Snapshot()) {
    std::printf("violation [%s] %s%s\n", v.kind.c_str(), v.warning ? "warning: " : "", v.text.c_str());
  }
  if (!several) std::printf("device time: %s\n", DeviceTime(results.front().job_nanos).c_str());
  std::fflush(stdout);
  for (const auto& name : host.UnreadSettings()) {
    std::fprintf(stderr, "simprog: setting '%s' was not read by this job\n", name.c_str());
  }

  std::vector<std::string> errors;
  for (const auto& per_set : store_errors) {
    for (const auto& e : per_set) {
      if (!e.empty()) errors.push_back(e);
    }
  }
  std::vector<simprog::SocketStore> stores;
  for (simprog::SocketStore* st : sets.All()) stores.push_back(std::move(*st));
  for (const auto& e : simprog::SaveSocketStores(stores)) {
    if (std::find(errors.begin(), errors.end(), e) == errors.end()) errors.push_back(e);
  }
  bool reads = false;
  for (simprog::JobOp op : setup.ops) reads = reads || op == simprog::JobOp::kRead;
  for (const auto& e : WriteOutFiles(setup.out, results, set_docs, reads, prog)) errors.push_back(e);
  for (const auto& e : errors) std::fprintf(stderr, "simprog: %s\n", e.c_str());
  if (!errors.empty()) return simprog::kExitUnsaved;
  if (outcome.any_exception || !outcome.all_loaded) return simprog::kExitException;
  return outcome.any_failed ? simprog::kExitFail : simprog::kExitPass;
}

SIMPROG_COMMAND(simprog::Command{
    "job", "run a job: OP is erase, blank, program, verify, read or id",
    [](CLI::App& sub) -> std::function<int()> {
      auto args = std::make_shared<simprog::JobArgs>();
      simprog::AddJobOptions(sub, *args);
      auto faults = std::make_shared<std::vector<std::string>>();
      sub.add_option("--fault", *faults, simprog::kAccelFaultHelp)->take_all();
      return [args, faults]() { return RunJob(*args, *faults); };
    }});

}  // namespace
