#include "sim/host/SimHost.h"

#include "include/SbStream.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/AddressMap.h"

namespace sim {

namespace {

// Decimal or 0x hex, the whole text; nothing else is a number.
std::optional<std::uint32_t> ParseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  const char* s = text.c_str();
  int base = 10;
  if (text.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s += 2;
  }
  for (const char* p = s; *p; ++p) {
    bool ok = base == 16 ? std::isxdigit(static_cast<unsigned char>(*p)) != 0
                         : (*p >= '0' && *p <= '9');
    if (!ok) return std::nullopt;
  }
  errno = 0;
  unsigned long long v = std::strtoull(s, nullptr, base);
  if (errno != 0 || v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<std::uint32_t>(v);
}

}  // namespace

SimHost::SimHost(HostHardware& hardware, ViolationLog& violations)
    : hw_(hardware), violations_(violations) {}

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
  if (stop_at_poll_ != 0 && polls_ >= stop_at_poll_) return 1;
  return stop_ ? 1 : 0;
}

void SimHost::PinModeSet(PIN_NAME_E pin, int mode, int idle) {
  pin_modes_.push_back({pin, mode, idle});
  hw_.PinModeSet(pin, mode, idle);
}

void SimHost::WaitLong(std::uint32_t count) { hw_.AdvanceTime(count); }
void SimHost::WaitShort(std::uint32_t count) { hw_.AdvanceTime(count); }

// ---------------------------------------------------------------- addresses, info

hw::BusAddr SimHost::SktBaseAddrGet() { return addr::kSingleData; }
hw::BusAddr SimHost::GangSktBaseAddrGet() { return addr::kGangData; }
hw::BusAddr SimHost::CompareDataRegGet() { return addr::kCompareData; }
hw::BusAddr SimHost::CompareMaskRegGet() { return addr::kCompareMask; }
hw::BusAddr SimHost::SingleSktBaseAddrGet() { return addr::kSingleData; }

const char* SimHost::SysInfoStrGet(int id) {
  if (id == 18) return image_size_text_.c_str();
  if (id == 19) return "0";
  return "";
}

std::uint32_t SimHost::SysInfoGet(int id) {
  if (id == 8) return image_swapped_ ? 1u : 0u;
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
  hw::BusAddr a = (id >= 0) ? addr::RegisterForId(id) : 0;
  if (a == 0) violations_.Recordf(kViolationHost, "HWRegGet of unknown register id %d", id);
  return a;
}

// ---------------------------------------------------------------- failures, sockets

void SimHost::FailSockets(std::uint8_t duts, const SocketFailure& failure) {
  for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
    if (!(duts & (1u << d))) continue;
    if (!failures_[d]) failures_[d] = failure;
  }
  failed_mask_ |= duts;
  pending_drop_ |= duts;
}

int SimHost::MisCompareReport(DEV_OP_E op, std::uint8_t dut_mask, std::uint32_t address,
                              std::uint16_t expected) {
  ++report_calls_;
  // Bits 4-7 are the state machine's time-out bits; only bits 0-3 name sockets.
  auto taken = static_cast<std::uint8_t>(dut_mask & 0x0F & job_mask_ & ~failed_mask_);
  FailSockets(taken, SocketFailure{op, address, expected, true, false});
  int answer = (job_mask_ & ~failed_mask_ & 0x0F) != 0 ? 1 : 0;
  if (answer_zero_at_ != 0 && report_calls_ == answer_zero_at_) answer = 0;
  reports_.push_back({op, dut_mask, taken, address, expected, answer});
  return answer;
}

bool SimHost::ValidDut(int dut, const char* what) {
  if (dut >= 0 && dut < MAX_SOCKET_NUM) return true;
  violations_.Recordf(kViolationHost, "%s with DUT index %d (0 to 3)", what, dut);
  return false;
}

std::uint16_t SimHost::ReadDutStatus() { return hw_.RegisterBus().Read16(addr::kDutStatus); }

void SimHost::WriteActiveMask(std::uint8_t mask) {
  hw_.SetActiveDutMask(static_cast<std::uint8_t>(mask & 0x0F));
}

void SimHost::DropFailedFromActiveMask() {
  if (pending_drop_ == 0) return;
  auto active = static_cast<std::uint8_t>((ReadDutStatus() >> 12) & 0x0F);
  WriteActiveMask(static_cast<std::uint8_t>(active & ~failed_mask_));
  pending_drop_ = 0;
}

void SimHost::DutStateSet(int state, int dut) {
  if (!ValidDut(dut, "DutStateSet")) return;
  auto bit = static_cast<std::uint8_t>(1u << dut);
  if (state == 4) {
    off_mask_ |= bit;
    auto active = static_cast<std::uint8_t>((ReadDutStatus() >> 12) & 0x0F);
    WriteActiveMask(static_cast<std::uint8_t>(active & ~bit));
  } else if (state == 1) {
    // A socket outside the job, or failed, cannot be switched back on.
    if (!(job_mask_ & bit) || (failed_mask_ & bit)) return;
    off_mask_ &= static_cast<std::uint8_t>(~bit);
    auto active = static_cast<std::uint8_t>((ReadDutStatus() >> 12) & 0x0F);
    WriteActiveMask(static_cast<std::uint8_t>(active | bit));
  } else {
    violations_.Recordf(kViolationHost, "DutStateSet with state %d (1 on, 4 off)", state);
  }
}

int SimHost::DutStateGet(int dut) {
  if (!ValidDut(dut, "DutStateGet")) return 0;
  return (TakingPartMask() >> dut) & 1;
}

std::uint8_t SimHost::TakingPartMask() const {
  return static_cast<std::uint8_t>(job_mask_ & ~failed_mask_ & ~off_mask_ & 0x0F);
}

void SimHost::SetSocketsInJob(std::uint8_t dut_mask) {
  job_mask_ = static_cast<std::uint8_t>(dut_mask & 0x0F);
  ResetSocketStates();
}

void SimHost::ResetSocketStates() {
  off_mask_ = 0;
  failed_mask_ = 0;
  pending_drop_ = 0;
  failures_ = {};
  WriteActiveMask(job_mask_);
}

std::optional<SimHost::SocketFailure> SimHost::FailureOf(int dut) const {
  if (dut < 0 || dut >= MAX_SOCKET_NUM) return std::nullopt;
  return failures_[dut];
}

void SimHost::AnswerZeroAtReport(std::uint32_t n) {
  answer_zero_at_ = n == 0 ? 0 : report_calls_ + n;
}

// ---------------------------------------------------------------- selections

bool SimHost::ValidSelection(int kind, std::uint32_t block, const char* what) {
  if ((kind == 0 || kind == 1) && block < kSelectionBlocks) return true;
  violations_.Recordf(kViolationHost, "%s of kind %d block %u (kinds 0 and 1, blocks below %u)",
                      what, kind, block, kSelectionBlocks);
  return false;
}

int SimHost::SectorSelectGet(int kind, std::uint32_t block) {
  if (!ValidSelection(kind, block, "SectorSelectGet")) return 0;
  return selected_[static_cast<std::size_t>(kind)][block] ? 1 : 0;
}

void SimHost::SectorSelectSet(int kind, std::uint32_t block, int selected) {
  if (!ValidSelection(kind, block, "SectorSelectSet")) return;
  selected_[static_cast<std::size_t>(kind)][block] = selected != 0;
  pending_.push_back({kind, block, selected != 0});
}

void SimHost::SectorSelectUpdate() {
  for (const auto& c : pending_) published_[static_cast<std::size_t>(c.kind)][c.block] = c.selected;
  batches_.push_back(std::move(pending_));
  pending_.clear();
}

void SimHost::SelectBlocks(int kind, std::uint32_t first, std::uint32_t count, bool selected) {
  if (kind != 0 && kind != 1) return;
  for (std::uint64_t b = first; b < std::uint64_t{first} + count && b < kSelectionBlocks; ++b) {
    selected_[static_cast<std::size_t>(kind)][b] = selected;
    published_[static_cast<std::size_t>(kind)][b] = selected;
  }
}

bool SimHost::Selected(int kind, std::uint32_t block) const {
  if ((kind != 0 && kind != 1) || block >= kSelectionBlocks) return false;
  return selected_[static_cast<std::size_t>(kind)][block];
}

bool SimHost::Published(int kind, std::uint32_t block) const {
  if ((kind != 0 && kind != 1) || block >= kSelectionBlocks) return false;
  return published_[static_cast<std::size_t>(kind)][block];
}

// ---------------------------------------------------------------- memory

void* SimHost::MemAlloc(std::uint32_t bytes) {
  ++alloc_calls_;
  if (fail_alloc_at_ != 0 && alloc_calls_ == fail_alloc_at_) {
    fail_alloc_at_ = 0;
    return nullptr;
  }
  if (fail_alloc_above_ != 0 && bytes > fail_alloc_above_) return nullptr;
  std::size_t n = bytes == 0 ? 1 : bytes;
  auto mem = std::make_unique<std::uint8_t[]>(n);
  std::memset(mem.get(), 0xA5, n);
  void* p = mem.get();
  live_.emplace(p, Block{std::move(mem), bytes, ++alloc_serial_});
  return p;
}

void SimHost::MemFree(void* block) {
  if (block == nullptr) return;
  auto it = live_.find(block);
  if (it == live_.end()) {
    violations_.Recordf(kViolationHost, "MemFree of %p, which MemAlloc did not hand out (or was freed)",
                        block);
    return;
  }
  live_.erase(it);
}

void SimHost::FailNthAllocation(std::uint32_t n) {
  fail_alloc_at_ = n == 0 ? 0 : alloc_calls_ + n;
}

void SimHost::FailAllocationsAbove(std::uint32_t bytes) { fail_alloc_above_ = bytes; }

std::string SimHost::LeakReport() const {
  std::vector<const Block*> blocks;
  for (const auto& [p, b] : live_) blocks.push_back(&b);
  std::sort(blocks.begin(), blocks.end(),
            [](const Block* a, const Block* b) { return a->serial < b->serial; });
  std::string out;
  for (const Block* b : blocks) {
    char line[128];
    std::snprintf(line, sizeof line, "MemAlloc #%" PRIu64 " of %u bytes not freed\n", b->serial,
                  b->size);
    out += line;
  }
  return out;
}

// ---------------------------------------------------------------- settings

void SimHost::SetSetting(const std::string& name, const std::string& text) {
  settings_[name] = Setting{text, ParseNumber(text)};
}

void SimHost::SetSettingValue(const std::string& name, std::uint32_t value) {
  settings_[name] = Setting{std::to_string(value), value};
}

void SimHost::RemoveSetting(const std::string& name) { settings_.erase(name); }
void SimHost::ClearSettings() { settings_.clear(); }

int SimHost::SFValueGet(const char* name, std::uint32_t* value) {
  if (name == nullptr || value == nullptr) {
    violations_.Record(kViolationHost, "SFValueGet with a null name or value pointer");
    return 0;
  }
  auto it = settings_.find(name);
  if (it == settings_.end() || !it->second.value) return 0;
  *value = *it->second.value;
  return 1;
}

int SimHost::SFStringGet(const char* name, char** text) {
  if (name == nullptr || text == nullptr) {
    violations_.Record(kViolationHost, "SFStringGet with a null name or text pointer");
    return 0;
  }
  auto it = settings_.find(name);
  if (it == settings_.end()) return 0;
  handed_texts_.push_back(it->second.text);
  *text = handed_texts_.back().data();
  return 1;
}

// ---------------------------------------------------------------- image

void SimHost::SetImage(std::vector<std::uint8_t> bytes) {
  image_ = std::move(bytes);
  image_served_ = static_cast<std::uint32_t>(std::min<std::size_t>(image_.size(), 0xFFFFFFFFu));
  if (!image_size_text_value_) image_size_text_ = std::to_string(image_.size());
}

void SimHost::SetImageServedSize(std::uint32_t bytes) { image_served_ = bytes; }

void SimHost::SetImageSizeText(std::uint64_t bytes) {
  image_size_text_value_ = bytes;
  image_size_text_ = std::to_string(bytes);
}

std::uint32_t SimHost::ImageBufGet(std::uint32_t offset, std::uint8_t** buffer,
                                   std::uint32_t length) {
  if (buffer == nullptr || *buffer == nullptr) {
    violations_.Record(kViolationHost, "ImageBufGet without a buffer of the caller's");
    return 0;
  }
  if (offset >= image_served_) return 0;
  const std::uint32_t n = std::min(length, image_served_ - offset);
  CopyServed(offset, *buffer, n);
  return n;
}

void SimHost::CopyServed(std::uint64_t offset, std::uint8_t* out, std::size_t n) const {
  std::size_t held = 0;
  if (offset < image_.size()) {
    held = std::min<std::size_t>(n, image_.size() - static_cast<std::size_t>(offset));
    std::memcpy(out, image_.data() + offset, held);
  }
  if (held < n) std::memset(out + held, 0xFF, n - held);
  const std::uint64_t end = offset + n;
  for (const auto& [at, bytes] : image_pieces_) {
    const std::uint64_t piece_end = at + bytes.size();
    if (piece_end <= offset || at >= end) continue;
    const std::uint64_t from = std::max<std::uint64_t>(at, offset);
    const std::uint64_t to = std::min(piece_end, end);
    std::memcpy(out + (from - offset), bytes.data() + (from - at), static_cast<std::size_t>(to - from));
  }
}

void SimHost::AddImagePiece(std::uint64_t offset, std::vector<std::uint8_t> bytes) {
  image_pieces_.emplace_back(offset, std::move(bytes));
}

// ---------------------------------------------------------------- event log, exceptions

void SimHost::Post2EvtLog(const char* line) {
  if (line == nullptr) {
    violations_.Record(kViolationHost, "Post2EvtLog with a null text");
    return;
  }
  std::size_t n = std::strlen(line);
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
  dev_op_ = op_word;
  try {
    r.result = op();
  } catch (const HostError& e) {
    r.exception = true;
    r.error = e;
    char text[512];
    std::snprintf(text, sizeof text, "Error %u at %s line %u: %s", e.code, e.file ? e.file : "",
                  static_cast<unsigned>(e.line), e.message);
    job_record_.emplace_back(text);
    // Every socket still in the job fails with the operation; where is not known.
    FailSockets(static_cast<std::uint8_t>(job_mask_ & ~failed_mask_ & 0x0F),
                SocketFailure{op_word, 0, 0, false, true});
  }
  DropFailedFromActiveMask();
  return r;
}

// ---------------------------------------------------------------- the rest

std::uint32_t* SimHost::DevOpGet() { return &dev_op_; }

void SimHost::SetWorkSpaceSize(std::uint32_t bytes) {
  work_space_size_ = bytes;
  work_space_.reset();
}

std::uint32_t SimHost::WorkSpaceGet(void** space) {
  if (!work_space_ && work_space_size_ != 0) {
    work_space_ = std::make_unique<std::uint8_t[]>(work_space_size_);
    std::memset(work_space_.get(), 0xA5, work_space_size_);
  }
  if (space == nullptr) {
    violations_.Record(kViolationHost, "WorkSpaceGet with a null pointer");
  } else {
    *space = work_space_.get();
  }
  return work_space_size_;
}

void SimHost::SktModeSet(int mode) {
  socket_modes_.push_back(mode);
  if (mode == 2) {
    int dut = read_dut_;
    if (dut < 0 || dut >= MAX_SOCKET_NUM) {
      dut = 0;
      for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
        if (job_mask_ & (1u << d)) {
          dut = d;
          break;
        }
      }
    }
    hw_.SetSingleSocketRead(true, dut);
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

void SimHost::StopAtPoll(std::uint32_t n) { stop_at_poll_ = n == 0 ? 0 : polls_ + n; }

// The image stream the mass-storage controller reads: open at an image
// byte offset, position, state, close. Positions past the image, a seek
// on a closed stream and unknown commands are refused.
int SimHost::SB_StreamCtrl(int cmd, std::uint64_t* state, std::uint64_t* position, std::uint64_t*) {
  switch (cmd) {
    case sb_stream::kOpen:
    case sb_stream::kSeek:
      if (position == nullptr || (cmd == sb_stream::kSeek && !stream_open_)) return sb_stream::kRefused;
      if (*position > image_served_) return sb_stream::kRefused;
      stream_open_ = true;
      stream_at_ = *position;
      return 0;
    case sb_stream::kState:
      if (state != nullptr) *state = stream_open_ ? 1 : 0;
      if (position != nullptr) *position = stream_at_;
      return 0;
    case sb_stream::kClose:
      stream_open_ = false;
      return 0;
    default:
      return sb_stream::kRefused;
  }
}

void SimHost::StreamFill(std::uint8_t* bytes, std::size_t n) {
  // What ImageBufGet serves from the stream's position on, 0xFF past the
  // served size or with the stream closed.
  const std::uint64_t served = stream_open_ && stream_at_ < image_served_ ? image_served_ - stream_at_ : 0;
  const std::size_t from_image = static_cast<std::size_t>(std::min<std::uint64_t>(n, served));
  CopyServed(stream_at_, bytes, from_image);
  if (from_image < n) std::memset(bytes + from_image, 0xFF, n - from_image);
  stream_at_ += n;
}

}  // namespace sim
