// The OSE kernel calls the module uses: processes, signals and the debug
// channel. On this build processes are threads with mailboxes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class FlashProgAPI;
class MoxAlgorithm;

using SIGSELECT = std::uint32_t;
using PROCESS = std::uint32_t;
using OSTIME = std::uint32_t;

// Every signal buffer starts with its number; the user defines the rest.
union SIGNAL;

struct StartupSignalIn {  // signal 3, host to module
  SIGSELECT sig_no;
  FlashProgAPI* api;
};
struct StartupSignalOut {  // signal 3, module to host
  SIGSELECT sig_no;
  MoxAlgorithm* alg;
};

union SIGNAL {
  SIGSELECT sig_no;
  StartupSignalIn startup_in;
  StartupSignalOut startup_out;
};

inline constexpr SIGSELECT kSigApiPtr = 3;
inline constexpr SIGSELECT kSigDestruct = 4;

// A zeroed buffer of size bytes with its number set.
SIGNAL* alloc(std::size_t size, SIGSELECT signo);
// Queues *sig in the receiver's mailbox and nulls the sender's pointer.
void send(SIGNAL** sig, PROCESS to);
// The first queued signal whose number is in sel[1..sel[0]] (sel[0] == 0:
// any), leaving the others queued in order. Blocks.
SIGNAL* receive(const SIGSELECT* sel);
// The same with a time-out in milliseconds (host side); null on time-out.
SIGNAL* receive_w_tmo(OSTIME ms, const SIGSELECT* sel);
PROCESS sender(SIGNAL** sig);
void free_buf(SIGNAL** sig);
PROCESS current_process();
void stop(PROCESS pid);
void delay(OSTIME ms);

// Debug channel.
int dbgprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void dbgwrite(const char* text, std::size_t length);

namespace ose {
// Where debug-channel text goes: stderr unless a sink is set.
using DebugSink = std::function<void(std::string_view)>;
void SetDebugSink(DebugSink sink);
// Captures the debug channel into a string for as long as it lives.
class DebugCapture {
 public:
  DebugCapture();
  ~DebugCapture();
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;
  const std::string& Text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  std::string text_;
};
}  // namespace ose
