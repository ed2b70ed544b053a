// The simulated programmer: the host, the kernel with the module's process,
// and the programmer hardware behind the host's registers. The job runner's
// first and last steps live here: loading the module (signal 3) and
// unloading it (signal 4).
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "include/FlashProgAPI.h"
#include "sim/fpga/FpgaModel.h"
#include "sim/host/HostHardware.h"
#include "sim/host/PlainRegisters.h"
#include "sim/host/SimHost.h"
#include "platform/ose/ose.h"

class MoxAlgorithm;

namespace sim {

struct SimProgrammerConfig {
  // The programmer's hardware: the FPGA model with its devices, or the
  // plain register file (no devices) for tests of the services.
  enum class Hardware { kFpgaModel, kPlainRegisters };
  Hardware hardware = Hardware::kFpgaModel;
  // The controller board (board, wait states, patch bit) comes from here
  // with either hardware; the rest only with the plain register file.
  PlainRegistersConfig registers;
  // The FPGA variant, adapter wiring, devices, faults and busy times.
  FpgaConfig fpga;
  // How long the host waits for the module's reply to signals 3 and 4.
  std::chrono::milliseconds reply_timeout{5000};
};

class SimProgrammer {
 public:
  explicit SimProgrammer(const SimProgrammerConfig& config = {});
  ~SimProgrammer();
  SimProgrammer(const SimProgrammer&) = delete;
  SimProgrammer& operator=(const SimProgrammer&) = delete;

  SimHost& Host() { return *host_; }
  HostHardware& Hardware() { return *hardware_; }
  // The plain register file, while it is the programmer's hardware.
  PlainRegisters* Registers() { return registers_.get(); }
  // The FPGA model, while it is the programmer's hardware.
  FpgaModel* Fpga() { return fpga_.get(); }

  // Starts the module's main process under its identity (once).
  PROCESS StartModule();
  PROCESS ModuleProcess() const { return module_; }
  PROCESS HostProcess() const { return host_process_; }

  struct Reply {
    bool answered = false;
    std::size_t size = 0;           // the reply's signal size
    MoxAlgorithm* alg = nullptr;    // signal 3: the algorithm object
  };
  // Sends signal 3 with the host (or the given pointer) and waits for the
  // reply.
  Reply SendApiPtr();
  Reply SendApiPtr(FlashProgAPI* api);
  // Sends signal 4 and waits for the reply.
  Reply SendDestruct();
  // Sends a signal of another number (not answered by the module).
  void SendSignal(SIGSELECT no);
  // Ends the module's process and waits for its thread; true when it ended.
  bool EndModule();

  // The job runner's first step: start the module and trade signal 3. The
  // algorithm object, or null when signal 3 was not answered.
  MoxAlgorithm* Load();
  // Its last step: signal 4, its reply, and the end of the process. True
  // when signal 4 was answered.
  bool Unload();

  // Host errors that ended the module's process outside a host call.
  std::vector<HostError> ModuleErrors() const;

  std::chrono::milliseconds ReplyTimeout() const { return config_.reply_timeout; }

 private:
  Reply Await(SIGSELECT no);

  SimProgrammerConfig config_;
  std::unique_ptr<PlainRegisters> registers_;
  std::unique_ptr<FpgaModel> fpga_;
  HostHardware* hardware_ = nullptr;
  std::unique_ptr<SimHost> host_;
  PROCESS host_process_ = 0;
  PROCESS module_ = 0;
  mutable std::mutex errors_mutex_;
  std::vector<HostError> module_errors_;
};

}  // namespace sim
