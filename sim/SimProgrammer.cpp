/*
 * Ties a simulated host to one of two hardware models and trades signals with the module's process
 * for it. The constructor builds the hardware, then the host on top of it, then publishes the
 * register bus and the error handler; the process itself starts with the first signal sent or an
 * explicit StartModule. Signals that expect an answer block in Await until the reply, the end of
 * the process or the timeout.
 */
#include "sim/SimProgrammer.h"

#include "frame/LoadModule.h"
#include "sim/AddressMap.h"
#include "platform/hw/Cpu.h"
#include "sim/ose/Kernel.h"

namespace sim {

SimProgrammer::SimProgrammer(const SimProgrammerConfig& config) : config_(config) {
  if (config.hardware == SimProgrammerConfig::Hardware::kPlainRegisters) {
    registers_ = std::make_unique<PlainRegisters>(config.registers);
    hardware_ = registers_.get();
  } else {
    FpgaConfig fpga = config.fpga;
    fpga.board = config.registers.board;
    fpga.wait_states = config.registers.wait_states;
    fpga.or3_patch_bit = config.registers.or3_patch_bit;
    // The mass-storage controller reads the host's image stream unless the
    // caller gives a stream of its own.
    if (!fpga.accel.stream) {
      // host_ is built after the FPGA model that holds this callback, so it is tested; without a
      // host the bytes stay as they were.
      fpga.accel.stream = [this](std::uint8_t* bytes, std::size_t n) {
        if (host_) host_->StreamFill(bytes, n);
      };
    }
    fpga_ = std::make_unique<FpgaModel>(fpga);
    hardware_ = fpga_.get();
  }
  host_ = std::make_unique<SimHost>(*hardware_);
  // The module's register handles reach this hardware; set before the
  // module's thread starts.
  hw::SetCurrentBus(&hardware_->RegisterBus());
  hw::SetSpr638(addr::kImmrSpr);
  host_process_ = ose::RegisterCurrentThread("host");
  ose::SetHostErrorHandler([this](PROCESS, const HostError& e) {
    // The lock pairs with the one in ModuleErrors, which may copy the list from another thread.
    std::lock_guard<std::mutex> lock(errors_mutex_);
    module_errors_.push_back(e);
    host_->RecordModuleError(e);
  });
}

SimProgrammer::~SimProgrammer() {
  // The module goes first, because its code may still use the bus and the error handler cleared
  // below.
  EndModule();
  ose::SetHostErrorHandler(nullptr);
  hw::SetCurrentBus(nullptr);
}

PROCESS SimProgrammer::StartModule() {
  if (module_ == 0) module_ = ose::StartModule(kLmIdentity, &lm_alg_main);
  return module_;
}

SimProgrammer::Reply SimProgrammer::Await(SIGSELECT no) {
  const SIGSELECT sel[] = {1, no};
  Reply r;
  // Waits in short slices, so that a module process that ended without
  // replying (a raise outside a host call) is seen at once.
  const auto deadline = std::chrono::steady_clock::now() + config_.reply_timeout;
  SIGNAL* reply = nullptr;
  for (;;) {
    reply = receive_w_tmo(20, sel);
    if (reply != nullptr) break;
    if (ose::Ended(module_)) {
      // A reply may have arrived between the last slice and the end of the process, so the queue
      // is looked at once more without waiting.
      reply = receive_w_tmo(0, sel);
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
  }
  if (reply == nullptr) return r;
  r.answered = true;
  r.size = ose::SignalSize(reply);
  // The pointer is taken only from a reply long enough to hold it, and before free_buf gives the
  // buffer back.
  if (no == kSigApiPtr && r.size >= sizeof(StartupSignalOut)) r.alg = reply->startup_out.alg;
  free_buf(&reply);
  return r;
}

SimProgrammer::Reply SimProgrammer::SendApiPtr() { return SendApiPtr(host_.get()); }

SimProgrammer::Reply SimProgrammer::SendApiPtr(FlashProgAPI* api) {
  SIGNAL* sig = alloc(sizeof(StartupSignalIn), kSigApiPtr);
  sig->startup_in.api = api;
  send(&sig, StartModule());
  return Await(kSigApiPtr);
}

SimProgrammer::Reply SimProgrammer::SendDestruct() {
  SIGNAL* sig = alloc(sizeof(SIGSELECT), kSigDestruct);
  send(&sig, StartModule());
  return Await(kSigDestruct);
}

void SimProgrammer::SendSignal(SIGSELECT no) {
  SIGNAL* sig = alloc(sizeof(SIGSELECT), no);
  send(&sig, StartModule());
}

bool SimProgrammer::EndModule() {
  // A module never started counts as ended. module_ keeps its value after the end, so StartModule
  // does not start a second process.
  if (module_ == 0) return true;
  if (!ose::Ended(module_)) ose::kill(module_);
  return ose::WaitEnded(module_, config_.reply_timeout);
}

MoxAlgorithm* SimProgrammer::Load() {
  StartModule();
  return SendApiPtr().alg;
}

bool SimProgrammer::Unload() {
  bool answered = false;
  // Without this test SendDestruct would start a module just to end it.
  if (module_ != 0 && !ose::Ended(module_)) answered = SendDestruct().answered;
  EndModule();
  return answered;
}

std::vector<HostError> SimProgrammer::ModuleErrors() const {
  std::lock_guard<std::mutex> lock(errors_mutex_);
  return module_errors_;
}

}  // namespace sim
