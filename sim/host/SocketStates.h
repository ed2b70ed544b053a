// The sockets of a job as the host keeps them: which take part, which the
// module switched off, which failed (out of the job for good) and each
// one's first failure, the module's mis-compare reports, and the active DUT
// mask (DUT status bits 12-15) the host writes to the hardware.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "include/FlashProgAPI.h"
#include "sim/ViolationLog.h"
#include "sim/host/HostHardware.h"

namespace sim {

class SocketStates {
 public:
  static constexpr std::uint8_t kAllDuts = 0x0F;

  // One MisCompareReport call.
  struct Report {
    DEV_OP_E op;
    std::uint8_t mask;        // as passed (time-out bits included)
    std::uint8_t taken;       // sockets of the job that the report failed
    std::uint32_t address;
    std::uint16_t expected;
    int answer;
  };
  // A socket's first failure.
  struct Failure {
    std::uint32_t op = DEV_OP_NONE;  // DEV_OP_E, or the operation word of a call that raised
    std::uint32_t address = 0;
    std::uint16_t expected = 0;
    bool address_known = false;      // false when an exception ended the call
    bool by_exception = false;
  };

  SocketStates(HostHardware& hardware, ViolationLog& violations) : hw_(hardware), violations_(violations) {}

  // The module's side.
  int MisCompareReport(DEV_OP_E op, std::uint8_t dut_mask, std::uint32_t address, std::uint16_t expected);
  void DutStateSet(int state, int dut);
  int DutStateGet(int dut);
  // The DUT single-socket mode reads: the one set, else the lowest of the job.
  int ReadDut() const;

  // The host's side of a call: every socket still in the job fails with it
  // (an exception ended it); afterwards the failed sockets leave the active
  // DUT mask.
  void FailStillInJob(const Failure& failure);
  void DropFailedFromActiveMask();

  // The job's side.
  void SetSocketsInJob(std::uint8_t dut_mask);
  std::uint8_t SocketsInJob() const { return job_mask_; }
  void Reset();
  std::uint8_t FailedMask() const { return failed_mask_; }
  std::uint8_t TakingPartMask() const;
  std::optional<Failure> FailureOf(int dut) const;
  const std::vector<Report>& Reports() const { return reports_; }
  void AnswerZeroAtReport(std::uint32_t n);
  void SetReadDut(int dut) { read_dut_ = dut; }

 private:
  bool ValidDut(int dut, const char* what);
  void FailSockets(std::uint8_t duts, const Failure& failure);
  std::uint8_t ActiveMask();
  void WriteActiveMask(std::uint8_t mask);

  HostHardware& hw_;
  ViolationLog& violations_;
  std::uint8_t job_mask_ = kAllDuts;
  std::uint8_t off_mask_ = 0;     // switched off by DutStateSet(4)
  std::uint8_t failed_mask_ = 0;  // failed: out of the job for good
  std::uint8_t pending_drop_ = 0; // failed during the current call
  std::array<std::optional<Failure>, MAX_SOCKET_NUM> failures_{};
  std::vector<Report> reports_;
  std::uint64_t report_calls_ = 0;
  std::uint64_t answer_zero_at_ = 0;  // absolute report number; 0 none
  int read_dut_ = -1;
};

}  // namespace sim
