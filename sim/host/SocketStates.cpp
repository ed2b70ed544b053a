/*
 * Tracks the sockets of a job as bit masks: those in the job, those failed and those switched off.
 * A failure marks failed_mask_ and pending_drop_ at once, but the hardware's active DUT mask
 * follows only when DropFailedFromActiveMask runs after the operation. Switching a socket on or
 * off writes that mask immediately.
 */
#include "sim/host/SocketStates.h"

#include "sim/AddressMap.h"

namespace sim {

void SocketStates::FailSockets(std::uint8_t duts, const Failure& failure) {
  for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
    if (!(duts & (1u << d))) continue;
    // The first failure stays; a later one does not overwrite it.
    if (!failures_[d]) failures_[d] = failure;
  }
  failed_mask_ |= duts;
  pending_drop_ |= duts;
}

// Sockets already failed or outside the job are filtered out. With job 0x0F, failed 0x01 and
// dut_mask 0x13, taken is 0x02, which leaves 0x0C unfailed and gives the answer 1. The answer
// becomes 0 once no job socket is left unfailed.
int SocketStates::MisCompareReport(DEV_OP_E op, std::uint8_t dut_mask, std::uint32_t address,
                                   std::uint16_t expected) {
  ++report_calls_;
  // Bits 4-7 are the state machine's time-out bits; only bits 0-3 name sockets.
  auto taken = static_cast<std::uint8_t>(dut_mask & 0x0F & job_mask_ & ~failed_mask_);
  FailSockets(taken, Failure{op, address, expected, true, false});
  int answer = (job_mask_ & ~failed_mask_ & 0x0F) != 0 ? 1 : 0;
  if (answer_zero_at_ != 0 && report_calls_ == answer_zero_at_) answer = 0;
  reports_.push_back({op, dut_mask, taken, address, expected, answer});
  return answer;
}

void SocketStates::FailStillInJob(const Failure& failure) {
  FailSockets(static_cast<std::uint8_t>(job_mask_ & ~failed_mask_ & 0x0F), failure);
}

bool SocketStates::ValidDut(int dut, const char* what) {
  if (dut >= 0 && dut < MAX_SOCKET_NUM) return true;
  violations_.Recordf(kViolationHost, "%s with DUT index %d (0 to 3)", what, dut);
  return false;
}

std::uint8_t SocketStates::ActiveMask() {
  return static_cast<std::uint8_t>((hw_.RegisterBus().Read16(addr::kDutStatus) >> 12) & 0x0F);
}

void SocketStates::WriteActiveMask(std::uint8_t mask) {
  hw_.SetActiveDutMask(static_cast<std::uint8_t>(mask & 0x0F));
}

void SocketStates::DropFailedFromActiveMask() {
  if (pending_drop_ == 0) return;
  // Starts from the register and not from job_mask_, so that sockets switched off stay off.
  WriteActiveMask(static_cast<std::uint8_t>(ActiveMask() & ~failed_mask_));
  pending_drop_ = 0;
}

void SocketStates::DutStateSet(int state, int dut) {
  if (!ValidDut(dut, "DutStateSet")) return;
  auto bit = static_cast<std::uint8_t>(1u << dut);
  if (state == 4) {
    off_mask_ |= bit;
    WriteActiveMask(static_cast<std::uint8_t>(ActiveMask() & ~bit));
  } else if (state == 1) {
    // A socket outside the job, or failed, cannot be switched back on.
    if (!(job_mask_ & bit) || (failed_mask_ & bit)) return;
    off_mask_ &= static_cast<std::uint8_t>(~bit);
    WriteActiveMask(static_cast<std::uint8_t>(ActiveMask() | bit));
  } else {
    violations_.Recordf(kViolationHost, "DutStateSet with state %d (1 on, 4 off)", state);
  }
}

int SocketStates::DutStateGet(int dut) {
  if (!ValidDut(dut, "DutStateGet")) return 0;
  return (TakingPartMask() >> dut) & 1;
}

int SocketStates::ReadDut() const {
  // A chosen DUT in range wins without a check against the job. Otherwise job mask 0x0C gives 2,
  // and an empty job gives 0.
  if (read_dut_ >= 0 && read_dut_ < MAX_SOCKET_NUM) return read_dut_;
  for (int d = 0; d < MAX_SOCKET_NUM; ++d) {
    if (job_mask_ & (1u << d)) return d;
  }
  return 0;
}

std::uint8_t SocketStates::TakingPartMask() const {
  return static_cast<std::uint8_t>(job_mask_ & ~failed_mask_ & ~off_mask_ & 0x0F);
}

void SocketStates::SetSocketsInJob(std::uint8_t dut_mask) {
  // Stored before Reset, which writes it to the hardware as the new active mask.
  job_mask_ = static_cast<std::uint8_t>(dut_mask & 0x0F);
  Reset();
}

void SocketStates::Reset() {
  off_mask_ = 0;
  failed_mask_ = 0;
  pending_drop_ = 0;
  failures_ = {};
  WriteActiveMask(job_mask_);
}

std::optional<SocketStates::Failure> SocketStates::FailureOf(int dut) const {
  if (dut < 0 || dut >= MAX_SOCKET_NUM) return std::nullopt;
  return failures_[dut];
}

void SocketStates::AnswerZeroAtReport(std::uint32_t n) {
  answer_zero_at_ = n == 0 ? 0 : report_calls_ + n;
}

}  // namespace sim
