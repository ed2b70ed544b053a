// The OSE kernel of the simulated programmer: processes are threads with a
// mailbox each, signals are heap buffers handed from mailbox to mailbox.
// This is the host and test side of it; the module uses only ose.h.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "include/FlashProgAPI.h"
#include "platform/ose/ose.h"

namespace ose {

// Registers the calling thread as a process (the host's thread), so that
// signals can be sent to it and sender() names it. A thread that is already
// a process keeps its id.
PROCESS RegisterCurrentThread(const std::string& name);

// Starts a process running entry on a thread of its own. The process ends
// when entry returns, when it is stopped, or when it is killed while it
// waits in receive.
PROCESS StartProcess(const std::string& name, std::function<void()> entry);

// Test hook: the process's next (or current) receive ends it, without the
// code running in it knowing.
void kill(PROCESS pid);

// Waits until the process has ended; false on time-out.
bool WaitEnded(PROCESS pid, std::chrono::milliseconds timeout);
bool Ended(PROCESS pid);
// The name a process was started or registered under ("" for none).
std::string ProcessName(PROCESS pid);

// Called at the root of every process with a host error that no host call
// caught (a raise during the handshake or the destruction). The kernel has
// already written it to the debug channel; the handler records it with the
// host. The process is stopped afterwards.
using HostErrorHandler = std::function<void(PROCESS, const HostError&)>;
void SetHostErrorHandler(HostErrorHandler handler);

// The size a signal buffer was allocated with (0 for a pointer that is not
// a live signal).
std::size_t SignalSize(const SIGNAL* sig);
// Signals still allocated, in mailboxes or held.
std::size_t LiveSignals();
// Signals queued for a process.
std::size_t Queued(PROCESS pid);

// Starts the load module's main process under its identity.
PROCESS StartModule(const char* identity, void (*main_entry)());

}  // namespace ose
