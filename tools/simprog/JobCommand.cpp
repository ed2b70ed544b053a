// simprog job OP[,OP...] [options]: runs a job on the simulated programmer.
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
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
#include "tools/simprog/AccelFaults.h"
#include "tools/simprog/Command.h"
#include "tools/simprog/DeviceFaults.h"
#include "tools/simprog/DeviceStore.h"
#include "tools/simprog/Options.h"

namespace {

using simprog::SocketToDut;

constexpr std::uint64_t kBlockBytes = nanddev::kBlockBytes;
constexpr std::uint64_t kDeviceBytes = std::uint64_t{simprog::kDeviceBlocks} * kBlockBytes;

std::vector<std::uint8_t> ReadImage(const std::string& path, const std::string& option = "--image") {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) throw simprog::UsageError(option + ": cannot read '" + path + "'");
  if (size > kDeviceBytes) {
    throw simprog::UsageError(option + ": '" + path + "' is larger than the device (" + std::to_string(kDeviceBytes) +
                              " bytes)");
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.eof() && in.fail()) throw simprog::UsageError(option + ": cannot read '" + path + "'");
  return bytes;
}

// The files of --image-at (and --image, at block 0, when given with them),
// each read whole and checked against the device and against each other.
void PlaceImages(const simprog::JobSetup& setup, sim::JobSpec& job_spec) {
  struct Placed {
    std::uint64_t first;
    std::uint64_t end;
    const std::string* file;
  };
  std::vector<Placed> placed;
  for (const auto& img : setup.images) {
    std::vector<std::uint8_t> bytes = ReadImage(img.file, "--image-at");
    const std::uint64_t first = std::uint64_t{img.block} * kBlockBytes;
    const std::uint64_t end = first + bytes.size();
    if (end > kDeviceBytes) {
      throw simprog::UsageError("--image-at: '" + img.file + "' at block " + std::to_string(img.block) +
                                " runs past the device (" + std::to_string(simprog::kDeviceBlocks) + " blocks)");
    }
    for (const Placed& p : placed) {
      if (first < p.end && p.first < end) {
        throw simprog::UsageError("--image-at: '" + img.file + "' at block " + std::to_string(img.block) +
                                  " overlaps '" + *p.file + "'");
      }
    }
    placed.push_back({first, end, &img.file});
    job_spec.image_at.emplace_back(img.block, std::move(bytes));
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

// The job description from the checked options, the image files read.
sim::JobSpec MakeJobSpec(const simprog::JobArgs& args, const simprog::JobSetup& setup) {
  sim::JobSpec job_spec;
  job_spec.ops = JobOps(setup.ops);
  for (const auto& st : setup.settings) job_spec.settings.emplace_back(st.name, st.value);
  job_spec.duts = 0;
  for (int n : setup.sockets) job_spec.duts = static_cast<std::uint8_t>(job_spec.duts | (1u << SocketToDut(n)));
  if (!args.image_at.empty()) {
    PlaceImages(setup, job_spec);
  } else {
    for (const auto& img : setup.images) job_spec.image = ReadImage(img.file);
  }
  job_spec.image_size = setup.image_size;
  for (const auto& r : setup.select) job_spec.select.emplace_back(r.first, r.last);
  for (const auto& r : setup.deselect) job_spec.deselect.emplace_back(r.first, r.last);
  job_spec.range_blocks = setup.range_blocks;
  job_spec.stream = setup.stream;
  if (setup.read_socket) job_spec.read_dut = SocketToDut(*setup.read_socket);
  if (setup.blocks) job_spec.read_blocks = std::make_pair(setup.blocks->first, setup.blocks->last);
  if (setup.progress) {
    job_spec.progress = [](const std::string& text) { std::fprintf(stderr, "simprog: %s\n", text.c_str()); };
  }
  return job_spec;
}

void MakeOutDir(const std::string& out) {
  if (out.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec || !std::filesystem::is_directory(out)) {
    throw simprog::UsageError("--out: cannot make the directory '" + out + "'");
  }
}

// The stored devices of every device set (--devices), by socket number.
struct StoredSets {
  using Stored = std::array<std::optional<simprog::StoredDevice>, simprog::kSockets + 1>;
  std::vector<std::filesystem::path> dirs;
  std::vector<Stored> sets;
};

// Every set's stored devices, all read and checked before anything starts.
StoredSets LoadStoredSets(const simprog::JobSetup& setup) {
  StoredSets stored;
  for (const auto& given : setup.devices) {
    const std::filesystem::path store_dir = given;
    std::error_code ec;
    std::filesystem::create_directories(store_dir, ec);
    if (ec || !std::filesystem::is_directory(store_dir)) {
      throw simprog::UsageError("--devices: cannot make the directory '" + store_dir.string() + "'");
    }
    // A directory given twice would have its second set overwrite the first.
    for (const auto& seen : stored.dirs) {
      if (std::filesystem::equivalent(seen, store_dir, ec)) {
        throw simprog::UsageError("--devices: '" + store_dir.string() + "' is given more than once");
      }
    }
    StoredSets::Stored set;
    for (int n = 1; n <= simprog::kSockets; ++n) {
      // A fresh device replaces the stored one; an empty socket leaves it be.
      if (Listed(setup.fresh, n) || Listed(setup.empty, n)) continue;
      if (!simprog::StoredDeviceExists(store_dir, n)) continue;
      auto refuse = [&](const char* option) {
        throw simprog::UsageError(std::string(option) + ": socket " + std::to_string(n) +
                                  " has a stored device in '" + store_dir.string() +
                                  "'; its bad blocks are those of the device");
      };
      for (const auto& b : setup.bad) {
        if (b.socket == n) refuse("--bad");
      }
      for (const auto& b : setup.bad_at) {
        if (b.socket == n) refuse("--bad-at");
      }
      set[static_cast<std::size_t>(n)] = simprog::LoadStoredDevice(store_dir, n);
    }
    stored.dirs.push_back(store_dir);
    stored.sets.push_back(std::move(set));
  }
  return stored;
}

// A set's devices: the job's device options, with a stored device's own
// bad blocks in its socket.
std::array<sim::NandChipConfig, 4> SetDevices(std::array<sim::NandChipConfig, 4> devices,
                                              const StoredSets::Stored& stored) {
  for (int n = 1; n <= simprog::kSockets; ++n) {
    if (!stored[static_cast<std::size_t>(n)]) continue;
    auto& dc = devices[static_cast<std::size_t>(SocketToDut(n))];
    dc.factory_bad = stored[static_cast<std::size_t>(n)]->factory_bad;
    dc.bad_mark_byte = stored[static_cast<std::size_t>(n)]->mark_byte;
  }
  return devices;
}

// The stored sets as the job's device sets: each set's devices go into
// the sockets with their stored pages before it and are stored again
// after it.
void UseStoredSets(const StoredSets& stored, sim::SimProgrammerConfig& config, sim::JobSpec& job_spec) {
  if (stored.dirs.empty()) return;
  const std::array<sim::NandChipConfig, 4> job_devices = config.fpga.sockets;
  config.fpga.sockets = SetDevices(job_devices, stored.sets[0]);
  job_spec.device_sets = stored.dirs.size();
  job_spec.before_set = [&stored, job_devices](sim::FpgaModel& fpga, std::size_t k) {
    if (k > 0) fpga.ReplaceDevices(SetDevices(job_devices, stored.sets[k]));
    for (int n = 1; n <= simprog::kSockets; ++n) {
      sim::NandChip* dev = fpga.Device(SocketToDut(n));
      if (dev == nullptr || !stored.sets[k][static_cast<std::size_t>(n)]) continue;
      for (const auto& [where, bytes] : stored.sets[k][static_cast<std::size_t>(n)]->pages) {
        dev->StorePage(where.first, where.second, bytes);
      }
    }
  };
  job_spec.after_set = [&stored](sim::FpgaModel& fpga, std::size_t k) {
    for (int n = 1; n <= simprog::kSockets; ++n) {
      sim::NandChip* dev = fpga.Device(SocketToDut(n));
      if (dev == nullptr) continue;
      simprog::StoredDevice out;
      out.factory_bad = fpga.Config().sockets[static_cast<std::size_t>(SocketToDut(n))].factory_bad;
      out.mark_byte = fpga.Config().sockets[static_cast<std::size_t>(SocketToDut(n))].bad_mark_byte;
      for (std::uint32_t b = 0; b < nanddev::kBlocks; ++b) {
        for (std::uint32_t p = 0; p < nanddev::kPagesPerBlock; ++p) {
          if (dev->IsStored(b, p)) out.pages.emplace(std::make_pair(b, p), dev->PageContents(b, p));
        }
      }
      simprog::SaveStoredDevice(stored.dirs[k], n, out);
    }
  };
}

// What the job's device sets came to, over all of them.
struct Outcome {
  bool any_failed = false;
  bool any_exception = false;
  bool all_loaded = true;
};

// The sockets of one set, printed and as the result document's entries.
nlohmann::json ReportSockets(const sim::JobResult& result, Outcome& outcome) {
  nlohmann::json sockets = nlohmann::json::array();
  for (int n = 1; n <= simprog::kSockets; ++n) {
    const auto& s = result.sockets[static_cast<std::size_t>(SocketToDut(n))];
    if (!s.in_job) continue;
    nlohmann::json js = {{"socket", n}, {"result", s.passed ? "pass" : "fail"}};
    if (s.passed) {
      std::printf("socket %d: PASS\n", n);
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
    }
    sockets.push_back(js);
  }
  return sockets;
}

// One set's report: its event log, sockets, exception and (with several
// sets) its number, directory and device time; the set's result document.
nlohmann::json ReportSet(const sim::JobResult& result, std::size_t k, const StoredSets& stored, bool several,
                         Outcome& outcome) {
  if (several) std::printf("device set %zu: %s\n", k + 1, stored.dirs[k].string().c_str());
  for (const auto& line : result.event_log) std::printf("%s\n", line.c_str());
  const nlohmann::json sockets = ReportSockets(result, outcome);
  nlohmann::json exception = nullptr;
  if (result.exception) {
    outcome.any_exception = true;
    const HostError& e = *result.exception;
    const char* file = e.file != nullptr ? e.file : "";
    std::printf("exception %u at %s line %u: %s\n", e.code, file, static_cast<unsigned>(e.line), e.message);
    exception = {{"code", e.code}, {"file", file}, {"line", e.line}, {"message", e.message}};
  }
  if (!result.loaded) outcome.all_loaded = false;
  if (several) std::printf("device time: %s\n", DeviceTime(result.device_nanos).c_str());
  if (several) {
    return {{"devices", stored.dirs[k].string()}, {"sockets", sockets}, {"exception", exception},
            {"device_time_ns", result.device_nanos}};
  }
  return {{"sockets", sockets}, {"exception", exception}, {"device_time_ns", result.device_nanos}};
}

// --out: the event log, result.json (with the FPGA model's counts) and,
// for a read job, the bytes read (one file per device set when there are
// several).
void WriteOutFiles(const std::string& out, const std::vector<sim::JobResult>& results, const nlohmann::json& set_docs,
                   bool reads, sim::SimProgrammer& prog) {
  if (out.empty()) return;
  const bool several = results.size() > 1;
  const std::filesystem::path dir(out);
  std::ofstream log(dir / "eventlog.txt");
  for (const auto& result : results) {
    for (const auto& line : result.event_log) log << line << "\n";
  }
  nlohmann::json doc = several ? nlohmann::json{{"device_sets", set_docs}} : set_docs.front();
  if (sim::FpgaModel* fpga = prog.Fpga()) doc["fpga"] = FpgaCounts(*fpga);
  std::ofstream(dir / "result.json") << doc.dump(2) << "\n";
  if (!reads) return;
  for (std::size_t k = 0; k < results.size(); ++k) {
    const std::string name = several ? "read-" + std::to_string(k + 1) + ".bin" : "read.bin";
    std::ofstream bin(dir / name, std::ios::binary | std::ios::trunc);
    bin.write(reinterpret_cast<const char*>(results[k].read_data.data()),
              static_cast<std::streamsize>(results[k].read_data.size()));
  }
}

int RunJob(const simprog::JobArgs& args, const std::vector<std::string>& accel_faults) {
  const simprog::JobSetup setup = simprog::CheckJobArgs(args);
  sim::AccelConfig accel;
  for (const auto& f : accel_faults) simprog::ParseAccelFault(f, accel);
  sim::JobSpec job_spec = MakeJobSpec(args, setup);
  MakeOutDir(setup.out);
  const StoredSets stored = LoadStoredSets(setup);

  sim::SimProgrammerConfig config;
  Configure(setup, config.fpga);
  config.fpga.accel = accel;
  UseStoredSets(stored, config, job_spec);
  sim::SimProgrammer prog(config);
  sim::JobRunner runner(prog);
  const std::vector<sim::JobResult> results = runner.RunSets(job_spec);

  const bool several = results.size() > 1;
  Outcome outcome;
  nlohmann::json set_docs = nlohmann::json::array();
  for (std::size_t k = 0; k < results.size(); ++k) set_docs.push_back(ReportSet(results[k], k, stored, several, outcome));
  for (const auto& v : sim::Violations().Snapshot()) {
    std::printf("violation [%s] %s%s\n", v.kind.c_str(), v.warning ? "warning: " : "", v.text.c_str());
  }
  if (!several) std::printf("device time: %s\n", DeviceTime(results.front().device_nanos).c_str());
  bool reads = false;
  for (simprog::JobOp op : setup.ops) reads = reads || op == simprog::JobOp::kRead;
  WriteOutFiles(setup.out, results, set_docs, reads, prog);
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
