// The simulated host: the programmer firmware's host API object, as the
// module sees it, with the job's settings, image, block selections, memory,
// event log and socket states behind it. Settings, image, selections,
// memory and sockets each have their own part (HostSettings, HostImage,
// BlockSelection, HostMemory, SocketStates); the host holds them, answers
// the module's calls through them and keeps the event log, the raises and
// the stop requests itself. It reaches the programmer hardware only through
// a HostHardware (the plain register file or the FPGA model).
//
// The configuration side (everything below "Job configuration") is for the
// command-line host and the tests; the module uses only the FlashProgAPI
// operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "include/FlashProgAPI.h"
#include "sim/ViolationLog.h"
#include "sim/host/BlockSelection.h"
#include "sim/host/HostHardware.h"
#include "sim/host/HostImage.h"
#include "sim/host/HostMemory.h"
#include "sim/host/HostSettings.h"
#include "sim/host/SocketStates.h"

namespace sim {

class SimHost : public FlashProgAPI {
 public:
  static constexpr std::uint32_t kSelectionBlocks = BlockSelection::kBlocks;  // one bit per device block
  static constexpr std::uint32_t kDefaultWorkSpace = HostMemory::kDefaultWorkSpace;
  static constexpr std::size_t kEventLineMax = 85;
  static constexpr std::uint8_t kAllDuts = SocketStates::kAllDuts;

  // A change of one block's selection, as queued by SectorSelectSet.
  using SelectionChange = BlockSelection::Change;
  // One MisCompareReport call.
  using Report = SocketStates::Report;
  // A socket's first failure.
  using SocketFailure = SocketStates::Failure;
  struct SupplyCall {
    int supply;  // 1 to 3
    std::uint16_t level;
    bool apply;
  };
  struct PinCall {
    PIN_NAME_E pin;
    int level;
  };
  struct PinModeCall {
    PIN_NAME_E pin;
    int mode;
    int idle;
  };
  struct NotifyCall {
    const char* which;  // "InitPinsNotify" or "HWDefaultsNotify"
    int arg;
  };
  // What the call wrapper gives back.
  struct CallResult {
    bool exception = false;  // an ExceptionThrow ended the operation
    int result = 0;          // the operation's result when it returned
    HostError error;         // the raise, when exception is set
  };

  explicit SimHost(HostHardware& hardware, ViolationLog& violations = Violations());
  ~SimHost() override;
  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;

  // ---- FlashProgAPI, in the host's table order ----
  void PowerSupply1Set(std::uint16_t level, bool apply) override;
  void PowerSupply2Set(std::uint16_t level, bool apply) override;
  void PowerSupply3Set(std::uint16_t level, bool apply) override;
  void PinSet(PIN_NAME_E pin, int level, int a, int b) override;
  int SysEvtChk() override;
  void PinModeSet(PIN_NAME_E pin, int mode, int idle) override;
  void WaitLong(std::uint32_t count) override;
  void WaitShort(std::uint32_t count) override;
  hw::BusAddr SktBaseAddrGet() override;
  hw::BusAddr GangSktBaseAddrGet() override;
  hw::BusAddr CompareDataRegGet() override;
  hw::BusAddr CompareMaskRegGet() override;
  const char* SysInfoStrGet(int id) override;
  std::uint32_t SysInfoGet(int id) override;
  hw::BusAddr SingleSktBaseAddrGet() override;
  int InitPinsNotify(int arg) override;
  int HWDefaultsNotify(int arg) override;
  int MisCompareReport(DEV_OP_E op, std::uint8_t dut_mask, std::uint32_t address,
                       std::uint16_t expected) override;
  int SectorSelectGet(int kind, std::uint32_t block) override;
  void SectorSelectSet(int kind, std::uint32_t block, int selected) override;
  void SectorSelectUpdate() override;
  void* MemAlloc(std::uint32_t bytes) override;
  void MemFree(void* block) override;
  int SFValueGet(const char* name, std::uint32_t* value) override;
  int SFStringGet(const char* name, char** text) override;
  void Post2EvtLog(const char* line) override;
  bool PinExists(PIN_NAME_E pin) override;
  [[noreturn]] void ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file,
                                   const char* message) override;
  void DutStateSet(int state, int dut) override;
  int DutStateGet(int dut) override;
  std::uint32_t* DevOpGet() override;
  std::uint32_t WorkSpaceGet(void** space) override;
  std::uint32_t ImageBufGet(std::uint32_t offset, std::uint8_t** buffer,
                            std::uint32_t length) override;
  void SktModeSet(int mode) override;
  hw::BusAddr HWRegGet(int id) override;
  void ScanFailSet(bool failed) override;
  void SignalsEnable(bool on) override;
  int JobTypeGet() override;
  int SB_StreamCtrl(int cmd, std::uint64_t* state, std::uint64_t* position,
                    std::uint64_t* extra) override;

  // ---- The host's call site ----
  // Calls one operation of the module as the host does: sets the operation
  // word, catches the HostError that ends an operation (logging "Error %u at
  // %s line %u: %s" in the job record and failing every socket still taking
  // part), and afterwards takes the sockets reported failed out of the active
  // DUT mask.
  CallResult Call(std::uint32_t op_word, const std::function<int()>& op);

  // ---- Job configuration ----
  // Settings by exact name. The text form parses decimal or 0x hex into the
  // numeric value too; a text that is no number has no numeric value.
  void SetSetting(const std::string& name, const std::string& text) { settings_.Set(name, text); }
  void SetSettingValue(const std::string& name, std::uint32_t value) { settings_.SetValue(name, value); }
  void RemoveSetting(const std::string& name) { settings_.Remove(name); }
  void ClearSettings() { settings_.Clear(); }
  // The settings given that nothing read, and those read as numbers whose
  // text is none (name, text).
  std::vector<std::string> UnreadSettings() const { return settings_.Unread(); }
  const std::vector<std::pair<std::string, std::string>>& NotNumberSettings() const {
    return settings_.NotNumbers();
  }

  // The image served by ImageBufGet. Bytes at or past bytes.size() and below
  // the served size read 0xFF (an image as long as the device without
  // holding it). SysInfoStrGet(18) gives the image size: bytes.size()
  // unless set otherwise.
  void SetImage(std::vector<std::uint8_t> bytes) { image_.Set(std::move(bytes)); }
  void SetImageServedSize(std::uint32_t bytes) { image_.SetServedSize(bytes); }
  void SetImageSizeText(std::uint64_t bytes) { image_.SetSizeText(bytes); }
  const std::vector<std::uint8_t>& Image() const { return image_.Bytes(); }
  // The mass-storage controller's load: n bytes from the image stream's
  // position on, as ImageBufGet serves them (0xFF past the served size or
  // with the stream closed).
  void StreamFill(std::uint8_t* bytes, std::size_t n) { image_.StreamFill(bytes, n); }
  std::uint32_t ImageServedSize() const { return image_.ServedSize(); }
  void SetImageByteSwapped(bool swapped) { image_.SetByteSwapped(swapped); }
  // A sparse image: files placed at byte offsets, kept as they are and laid
  // over what the bytes above serve (0xFF past them, up to the served
  // size). Pieces do not overlap.
  void AddImagePiece(std::uint64_t offset, std::vector<std::uint8_t> bytes) {
    image_.AddPiece(offset, std::move(bytes));
  }
  void AddImageFile(std::uint64_t offset, const std::string& path, std::uint64_t size) {
    image_.AddFilePiece(offset, path, size);
  }

  // Block selections (kind 0 erase, 1 data). These set the current and the
  // published state at once, without a batch.
  void SelectBlocks(int kind, std::uint32_t first, std::uint32_t count, bool selected) {
    selection_.SelectBlocks(kind, first, count, selected);
  }
  // What SectorSelectGet answers.
  bool Selected(int kind, std::uint32_t block) const { return selection_.Selected(kind, block); }
  // What the host plans ranges with.
  bool Published(int kind, std::uint32_t block) const { return selection_.Published(kind, block); }
  const std::vector<std::vector<SelectionChange>>& UpdateBatches() const { return selection_.UpdateBatches(); }
  std::size_t PendingSelectionChanges() const { return selection_.PendingChanges(); }

  // Memory handed out by MemAlloc. Each new block is filled with 0xA5.
  // The n-th MemAlloc from now (1: the next) fails.
  void FailNthAllocation(std::uint32_t n) { memory_.FailNthAllocation(n); }
  void FailAllocationsAbove(std::uint32_t bytes) { memory_.FailAllocationsAbove(bytes); }  // 0: no limit
  std::size_t LiveAllocations() const { return memory_.LiveAllocations(); }
  std::uint64_t AllocationCalls() const { return memory_.AllocationCalls(); }
  // One line per live block; empty when none.
  std::string LeakReport() const { return memory_.LeakReport(); }

  // The operator's event log, one entry per posted line.
  const std::vector<std::string>& EventLog() const { return event_log_; }
  void ClearEventLog() { event_log_.clear(); }
  // What the host itself noted about the job ("Error ..." lines).
  const std::vector<std::string>& JobRecord() const { return job_record_; }
  // Notes a raise that ended the module's process outside a host call (the
  // handshake, the destruction), in the same "Error ..." form.
  void RecordModuleError(const HostError& e);

  // Sockets. The job's sockets start on and unfailed; this also writes the
  // active DUT mask (DUT status bits 12-15) to the hardware.
  void SetSocketsInJob(std::uint8_t dut_mask) { sockets_.SetSocketsInJob(dut_mask); }
  std::uint8_t SocketsInJob() const { return sockets_.SocketsInJob(); }
  // Fresh devices in the same sockets: failures forgotten, sockets on.
  void ResetSocketStates() { sockets_.Reset(); }
  std::uint8_t FailedMask() const { return sockets_.FailedMask(); }
  // Job sockets neither failed nor switched off.
  std::uint8_t TakingPartMask() const { return sockets_.TakingPartMask(); }
  std::optional<SocketFailure> FailureOf(int dut) const { return sockets_.FailureOf(dut); }
  const std::vector<Report>& Reports() const { return sockets_.Reports(); }
  // The n-th report from now answers 0.
  void AnswerZeroAtReport(std::uint32_t n) { sockets_.AnswerZeroAtReport(n); }
  // The DUT read in single-socket mode (SktModeSet(2)); default the lowest
  // DUT of the job.
  void SetReadDut(int dut) { sockets_.SetReadDut(dut); }

  // Operation word, job type, work space.
  void SetDevOp(std::uint32_t op) { dev_op_ = op; }
  std::uint32_t DevOp() const { return dev_op_; }
  void SetJobType(int type) { job_type_ = type; }
  void SetWorkSpaceSize(std::uint32_t bytes) { memory_.SetWorkSpaceSize(bytes); }

  // Stop request: SysEvtChk answers nonzero from the n-th poll from now on
  // (0: never), or at once with SetStop(true).
  void StopAtPoll(std::uint32_t n);
  void SetStop(bool stop) { stop_ = stop; }
  // Called at every SysEvtChk (the module polls once a block).
  void SetPollHook(std::function<void()> hook) { poll_hook_ = std::move(hook); }
  std::uint64_t Polls() const { return polls_; }

  // Records of the calls that only leave a trace.
  const std::vector<SupplyCall>& Supplies() const { return supplies_; }
  const std::vector<PinCall>& Pins() const { return pins_; }
  const std::vector<PinModeCall>& PinModes() const { return pin_modes_; }
  const std::vector<NotifyCall>& Notifies() const { return notifies_; }
  const std::vector<bool>& ScanFails() const { return scan_fails_; }
  const std::vector<bool>& SignalsCalls() const { return signals_; }
  const std::vector<int>& SocketModes() const { return socket_modes_; }

  HostHardware& Hardware() { return hw_; }
  ViolationLog& ViolationsLog() { return violations_; }

 private:
  void SupplySet(int supply, std::uint16_t level, bool apply);

  HostHardware& hw_;
  ViolationLog& violations_;

  HostSettings settings_;
  HostImage image_;
  BlockSelection selection_;
  HostMemory memory_;
  SocketStates sockets_;

  std::vector<std::string> event_log_;
  std::vector<std::string> job_record_;

  std::uint32_t dev_op_ = DEV_OP_NONE;
  int job_type_ = 1;

  bool stop_ = false;
  std::function<void()> poll_hook_;
  std::uint64_t polls_ = 0;
  std::uint64_t stop_at_poll_ = 0;  // absolute poll number; 0 none

  std::vector<SupplyCall> supplies_;
  std::vector<PinCall> pins_;
  std::vector<PinModeCall> pin_modes_;
  std::vector<NotifyCall> notifies_;
  std::vector<bool> scan_fails_;
  std::vector<bool> signals_;
  std::vector<int> socket_modes_;
};

}  // namespace sim
