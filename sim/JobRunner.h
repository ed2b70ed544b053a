// The host's job runner on the simulated programmer: load the module,
// Initialize, then for the device set PowerUp, the job's operations and
// PowerDown, then unload; and what the host reports afterwards: per socket
// pass or fail, the event log and the device time of the job.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "include/FlashProgAPI.h"
#include "sim/SimProgrammer.h"
#include "sim/host/SimHost.h"
#include "include/DeviceGeometry.h"

namespace sim {

// Operation words the substitute host sets for calls that are no device
// operation of its own (Initialize, PowerUp, IDCheck, PowerDown).
inline constexpr std::uint32_t kHostOpNone = 23;  // DEV_OP_NONE

// Operation words of the substitute host for the calls that have no word
// of the host's own: an erase job (2) and a read job (6). The others are
// the host's: 1 blank check, 3 program, 5 verify, 10 verify after
// programming, 13 verify of the read range.
inline constexpr std::uint32_t kHostOpErase = 2;
inline constexpr std::uint32_t kHostOpRead = 6;

struct JobSpec {
  // kProgramJob is "program" alone: erase, blank check, program, then
  // verify with word 10 when "Verify After Programming" is 1.
  enum class Op { kIdCheck, kErase, kBlank, kProgram, kVerify, kRead, kProgramJob };
  std::vector<Op> ops;
  // Blocks of one host range (image ranges of whole blocks).
  std::uint32_t range_blocks = 16;
  // Program and verify send streamed ranges (the range, no image bytes;
  // the module reads the image through the host's stream) when the module
  // answers yes to the streamed-path query after Initialize.
  bool stream = false;
  // Read job: the logical blocks to read (default the image's blocks) and
  // the DUT read in single-socket mode (-1: the lowest of the job).
  std::optional<std::pair<std::uint32_t, std::uint32_t>> read_blocks;
  int read_dut = -1;
  // Called with a short text after each host range (progress display).
  std::function<void(const std::string&)> progress;
  // Called as the job goes: the phase under way ("erase", "blank check",
  // "program", "verify", "read") with the blocks done of its total; `end`
  // once when the phase is over.
  std::function<void(const char* phase, std::uint32_t done, std::uint32_t total, bool end)> phase_progress;
  // Called after every call of the module; true ends the job there (the
  // host's own reason, such as a setting that cannot be read).
  std::function<bool()> host_stop;
  // Called on the programmer's FPGA model before the job starts (to load
  // stored devices) and after it ended (to store them).
  std::function<void(FpgaModel&)> before_job;
  std::function<void(FpgaModel&)> after_job;
  // Device sets run one after the other with the module loaded: per set
  // PowerUp, the operations and PowerDown, after the one Initialize. Called
  // with the set's number (from 0) before its PowerUp (to put its devices
  // in) and after its PowerDown (to take them out).
  std::size_t device_sets = 1;
  std::function<void(FpgaModel&, std::size_t)> before_set;
  std::function<void(FpgaModel&, std::size_t)> after_set;
  std::vector<std::pair<std::string, std::string>> settings;  // name, text
  std::uint8_t duts = 0x0F;  // DUT mask of the sockets taking part
  int job_type = 1;
  std::vector<std::uint8_t> image;
  // A sparse image instead: files of raw pages placed at image blocks. The
  // image is then kImageBlocks blocks long, bytes no file covers read 0xFF,
  // and program and verify send the blocks selected for data.
  std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> image_at;
  // Image files, read as the host serves them (never held whole): the
  // first `size` bytes of `path` at image block `block`. Without image_at
  // and with image_files_placed false, the one file at block 0 is the image
  // as `image` would be; otherwise they are placed as image_at places.
  struct ImageFile {
    std::uint32_t block = 0;
    std::string path;
    std::uint64_t size = 0;
  };
  std::vector<ImageFile> image_files;
  bool image_files_placed = false;
  // Blocks put into and then taken out of the data selection before the
  // job starts (first, last); the erase selection starts as it.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> select;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> deselect;
  // The image size SysInfoStrGet(18) gives, when not the image's own.
  std::optional<std::uint64_t> image_size;
};

inline constexpr std::uint32_t kImageBlocks = nanddev::kBlocks;

struct JobResult {
  struct Socket {
    bool in_job = false;
    bool passed = false;
    // The first failure: the host's record, or the operation that returned
    // a failure with the socket still taking part (address unknown).
    std::optional<SimHost::SocketFailure> failure;
  };
  struct Step {
    std::string name;  // "Initialize", "PowerUp" ...
    SimHost::CallResult call;
  };
  bool loaded = false;
  bool unloaded = false;
  // False for a device set the job ended before (its sockets fail).
  bool ran = true;
  std::vector<Step> steps;
  std::optional<HostError> exception;  // the raise that ended the job
  std::array<Socket, MAX_SOCKET_NUM> sockets{};
  std::vector<std::string> event_log;
  // The devices' own datasheet time, and the time the job takes on a real
  // programmer (the CPU's bus cycles at the FPGA bank's cycle time, the
  // devices' operations overlapping them).
  std::uint64_t device_nanos = 0;
  std::uint64_t job_nanos = 0;
  // The job ended on the host's own stop (host_stop).
  bool host_stopped = false;
  // A read job's bytes, the blocks read in order.
  std::vector<std::uint8_t> read_data;
  // Program and verify ranges the host sent streamed (the range, no image
  // bytes) and plain (with the image bytes).
  std::uint32_t streamed_ranges = 0;
  std::uint32_t plain_ranges = 0;

  bool AllPassed() const;
};

// A name for an operation word in reports ("read", "program" ...).
const char* HostOpName(std::uint32_t op);

class JobRunner {
 public:
  explicit JobRunner(SimProgrammer& programmer) : prog_(programmer) {}
  // Runs the whole job on the programmer (whose host is configured here
  // from the job description) and returns what the host reports.
  JobResult Run(const JobSpec& job_spec);
  // The same for every device set of the job, one result each.
  std::vector<JobResult> RunSets(const JobSpec& job_spec);

 private:
  SimProgrammer& prog_;
};

}  // namespace sim
