/*
 * Answers a module's host calls by passing them to the hardware behind hw_ or to the settings,
 * image, selection, memory and socket parts, and keeps a record of the supply, pin and signal
 * calls it forwards. Call wraps one operation: it sets the operation word, runs the function and
 * turns a HostError thrown by ExceptionThrow into a result. Sockets that fail during the operation
 * are taken out of the active mask only after it has ended. Bad arguments caught here are noted in
 * the violation log and do not throw.
 */
#include "sim/host/SimHost.h"

#include <cstdio>
#include <cstring>

#include "sim/AddressMap.h"

namespace sim {

SimHost::SimHost(HostHardware& hardware, ViolationLog& violations)
    : hw_(hardware), violations_(violations), selection_(violations), memory_(violations),
      sockets_(hardware, violations) {}

SimHost::~SimHost() = default;

// ---------------------------------------------------------------- supplies, pins

void SimHost::SupplySet(int supply, std::uint16_t level, bool apply) {
  supplies_.push_back({supply, level, apply});
  hw_.SupplySet(supply, level, apply);
}
void SimHost::PowerSupply1Set(std::uint16_t level, bool apply) { SupplySet(1, level, apply); }
void SimHost::PowerSupply2Set(std::uint16_t level, bool apply) { SupplySet(2, level, apply); }
void SimHost::PowerSupply3Set(std::uint16_t level, bool apply) { SupplySet(3, level, apply); }

void SimHost::PinSet(PIN_NAME_E pin, int level, int, int) {
  // A refused pin is neither recorded nor driven, so pins_ holds only levels that were handed to
  // the hardware.
  if (!hw_.PinExists(pin)) {
    violations_.Recordf(kViolationHost, "PinSet of pin %d, which the adapter cannot drive",
                        static_cast<int>(pin));
    return;
  }
  pins_.push_back({pin, level});
  hw_.PinSet(pin, level);
}

int SimHost::SysEvtChk() {
  ++polls_;
  // The poll is counted before the hook runs. A hook that calls SetStop(true) therefore stops this
  // same poll, while StopAtPoll(1) from a hook takes effect at the next one.
  if (poll_hook_) poll_hook_();
  // Reaching the number is enough, so later polls answer 1 as well until StopAtPoll is called
  // again.
  if (stop_at_poll_ != 0 && polls_ >= stop_at_poll_) return 1;
  return stop_ ? 1 : 0;
}

void SimHost::PinModeSet(PIN_NAME_E pin, int mode, int idle) {
  pin_modes_.push_back({pin, mode, idle});
  hw_.PinModeSet(pin, mode, idle);
}

// Both waits pass the count on unchanged as simulated ticks; the host itself does not sleep.
void SimHost::WaitLong(std::uint32_t count) { hw_.AdvanceTime(count); }
void SimHost::WaitShort(std::uint32_t count) { hw_.AdvanceTime(count); }

// ---------------------------------------------------------------- addresses, info

hw::BusAddr SimHost::SktBaseAddrGet() { return addr::kSingleData; }
hw::BusAddr SimHost::GangSktBaseAddrGet() { return addr::kGangData; }
hw::BusAddr SimHost::CompareDataRegGet() { return addr::kCompareData; }
hw::BusAddr SimHost::CompareMaskRegGet() { return addr::kCompareMask; }
hw::BusAddr SimHost::SingleSktBaseAddrGet() { return addr::kSingleData; }

const char* SimHost::SysInfoStrGet(int id) {
  if (id == 18) return image_.SizeText().c_str();
  if (id == 19) return "0";
  return "";
}

std::uint32_t SimHost::SysInfoGet(int id) {
  if (id == 8) return image_.ByteSwapped() ? 1u : 0u;
  return 0;
}

int SimHost::InitPinsNotify(int arg) {
  notifies_.push_back({"InitPinsNotify", arg});
  return 0;
}
int SimHost::HWDefaultsNotify(int arg) {
  notifies_.push_back({"HWDefaultsNotify", arg});
  return 0;
}

hw::BusAddr SimHost::HWRegGet(int id) {
  // A negative id skips the lookup and gets address 0, the same value that marks an id the table
  // does not know.
  hw::BusAddr a = (id >= 0) ? addr::RegisterForId(id) : 0;
  if (a == 0) violations_.Recordf(kViolationHost, "HWRegGet of unknown register id %d", id);
  return a;
}

// ---------------------------------------------------------------- sockets

int SimHost::MisCompareReport(DEV_OP_E op, std::uint8_t dut_mask, std::uint32_t address,
                              std::uint16_t expected) {
  return sockets_.MisCompareReport(op, dut_mask, address, expected);
}

void SimHost::DutStateSet(int state, int dut) { sockets_.DutStateSet(state, dut); }
int SimHost::DutStateGet(int dut) { return sockets_.DutStateGet(dut); }

// ---------------------------------------------------------------- selections

int SimHost::SectorSelectGet(int kind, std::uint32_t block) { return selection_.Get(kind, block); }
void SimHost::SectorSelectSet(int kind, std::uint32_t block, int selected) {
  selection_.Set(kind, block, selected);
}
void SimHost::SectorSelectUpdate() { selection_.Update(); }

// ---------------------------------------------------------------- memory

void* SimHost::MemAlloc(std::uint32_t bytes) { return memory_.Alloc(bytes); }
void SimHost::MemFree(void* block) { memory_.Free(block); }

std::uint32_t SimHost::WorkSpaceGet(void** space) {
  std::uint8_t* area = memory_.WorkSpace();
  if (space == nullptr) {
    violations_.Record(kViolationHost, "WorkSpaceGet with a null pointer");
  } else {
    *space = area;
  }
  return memory_.WorkSpaceSize();
}

// ---------------------------------------------------------------- settings

int SimHost::SFValueGet(const char* name, std::uint32_t* value) {
  if (name == nullptr || value == nullptr) {
    violations_.Record(kViolationHost, "SFValueGet with a null name or value pointer");
    return 0;
  }
  const std::optional<std::uint32_t> v = settings_.Value(name);
  // A missing setting leaves *value untouched, so a default the caller put there stays.
  if (!v) return 0;
  *value = *v;
  return 1;
}

int SimHost::SFStringGet(const char* name, char** text) {
  if (name == nullptr || text == nullptr) {
    violations_.Record(kViolationHost, "SFStringGet with a null name or text pointer");
    return 0;
  }
  char* copy = settings_.HandOutText(name);
  if (copy == nullptr) return 0;
  *text = copy;
  return 1;
}

// ---------------------------------------------------------------- image

std::uint32_t SimHost::ImageBufGet(std::uint32_t offset, std::uint8_t** buffer,
                                   std::uint32_t length) {
  // Both pointer levels are checked, because the bytes go into memory the caller must already
  // have; a refused call returns 0.
  if (buffer == nullptr || *buffer == nullptr) {
    violations_.Record(kViolationHost, "ImageBufGet without a buffer of the caller's");
    return 0;
  }
  return image_.Serve(offset, *buffer, length);
}

// The image stream the mass-storage controller reads: open at an image
// byte offset, position, state, close. Positions past the image, a seek
// on a closed stream and unknown commands are refused.
int SimHost::SB_StreamCtrl(int cmd, std::uint64_t* state, std::uint64_t* position, std::uint64_t*) {
  return image_.StreamCtrl(cmd, state, position);
}

// ---------------------------------------------------------------- event log, exceptions

void SimHost::Post2EvtLog(const char* line) {
  if (line == nullptr) {
    violations_.Record(kViolationHost, "Post2EvtLog with a null text");
    return;
  }
  std::size_t n = std::strlen(line);
  // An overlong line is noted but still stored whole: 85 characters pass, 86 record a violation.
  if (n > kEventLineMax) {
    violations_.Recordf(kViolationHost, "event-log line of %zu characters (at most %zu): %s", n,
                        kEventLineMax, line);
  }
  event_log_.emplace_back(line, n);
}

bool SimHost::PinExists(PIN_NAME_E pin) { return hw_.PinExists(pin); }

void SimHost::ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file,
                             const char* message) {
  HostError e;
  e.code = code;
  e.line = line;
  e.file = file ? file : "";
  // The text is copied and cut to fit the array, since the caller's buffer may be gone once the
  // throw unwinds its stack. The file name is kept as a pointer only, so it must live on, as a
  // string literal does.
  if (message) {
    std::strncpy(e.message, message, sizeof e.message - 1);
    e.message[sizeof e.message - 1] = '\0';
  }
  throw e;
}

void SimHost::RecordModuleError(const HostError& e) {
  char text[512];
  std::snprintf(text, sizeof text, "Error %u at %s line %u: %s", e.code, e.file ? e.file : "",
                static_cast<unsigned>(e.line), e.message);
  job_record_.emplace_back(text);
}

SimHost::CallResult SimHost::Call(std::uint32_t op_word, const std::function<int()>& op) {
  CallResult r;
  // Set before the operation runs, so the module can read it through DevOpGet; it is not restored
  // afterwards.
  dev_op_ = op_word;
  try {
    r.result = op();
  } catch (const HostError& e) {
    r.exception = true;
    r.error = e;
    RecordModuleError(e);
    // Every socket still in the job fails with the operation; where is not known.
    sockets_.FailStillInJob(SocketFailure{op_word, 0, 0, false, true});
  }
  // Runs after a normal return and after a raise alike. It has to follow FailStillInJob, or the
  // sockets failed by the raise would stay in the active mask.
  sockets_.DropFailedFromActiveMask();
  return r;
}

// ---------------------------------------------------------------- the rest

std::uint32_t* SimHost::DevOpGet() { return &dev_op_; }

void SimHost::SktModeSet(int mode) {
  socket_modes_.push_back(mode);
  if (mode == 2) {
    // The DUT is looked up now, so a later SetReadDut does not reach the hardware until mode 2 is
    // set again.
    hw_.SetSingleSocketRead(true, sockets_.ReadDut());
  } else if (mode == 1) {
    hw_.SetSingleSocketRead(false, 0);
  } else {
    violations_.Recordf(kViolationHost, "SktModeSet with mode %d (1 gang, 2 single-socket read)",
                        mode);
  }
}

void SimHost::ScanFailSet(bool failed) { scan_fails_.push_back(failed); }

void SimHost::SignalsEnable(bool on) {
  signals_.push_back(on);
  hw_.SignalsEnable(on);
}

int SimHost::JobTypeGet() { return job_type_; }

// Turns a count from now into an absolute poll number: after 10 polls, StopAtPoll(3) stores 13,
// and the third poll from now is the first it stops.
void SimHost::StopAtPoll(std::uint32_t n) { stop_at_poll_ = n == 0 ? 0 : polls_ + n; }

}  // namespace sim
