// The OSE layer on threads: one mailbox per process, signals in arrival
// order, a selection that takes the first matching signal and leaves the
// others queued.
#include "sim/ose/Kernel.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "sim/ViolationLog.h"

namespace ose {
namespace {

// Unwinds a process's thread to its root; never seen outside the kernel.
struct ProcessEnd {};

// Kernel's record of one process, guarded by the kernel's mutex. Records stay in procs_ after the
// process has ended, so a Process pointer remains usable while the kernel exists.
struct Process {
  PROCESS pid = 0;
  std::string name;
  bool started = false;        // a thread of the kernel's, with a root
  bool end_requested = false;  // stop() or kill(): the next receive ends it
  bool ended = false;
  std::deque<SIGNAL*> mailbox;
  std::condition_variable cv;
  std::thread thread;
};

// Kept beside the buffer rather than in it, so an unknown pointer can be looked up without being
// read.
struct SignalInfo {
  std::size_t size = 0;
  PROCESS sender = 0;
  // True from send until the receiver takes the signal. A live signal that is not queued is held
  // by some process, which may send or free it.
  bool queued = false;
};

class Kernel {
 public:
  ~Kernel() {
    // The threads are moved out under the lock but joined without it: each needs the mutex once
    // more in Root to mark its end, so joining under the lock would deadlock.
    std::vector<std::thread> threads;
    {
      std::lock_guard<std::mutex> lock(m_);
      for (auto& [pid, p] : procs_) {
        p->end_requested = true;
        p->cv.notify_all();
        if (p->thread.joinable()) threads.push_back(std::move(p->thread));
      }
    }
    for (auto& t : threads) t.join();
    std::lock_guard<std::mutex> lock(m_);
    // What remains here was held rather than queued. It is freed after the joins, when no process
    // thread can still be reading it.
    for (auto& [sig, info] : live_) std::free(const_cast<SIGNAL*>(sig));
    live_.clear();
  }

  std::mutex m_;
  std::map<PROCESS, std::unique_ptr<Process>> procs_;
  std::unordered_map<const SIGNAL*, SignalInfo> live_;
  // Shared by all processes, so a waiter has to check its own process's flag after each wake-up.
  std::condition_variable ended_cv_;
  HostErrorHandler handler_;
  // Ids start at 1, which leaves 0 to mean "no process" in t_self and in the error return of
  // sender().
  PROCESS next_ = 1;

  Process* FindLocked(PROCESS pid) {
    auto it = procs_.find(pid);
    return it == procs_.end() ? nullptr : it->second.get();
  }
  Process* AddLocked(const std::string& name, bool started) {
    auto p = std::make_unique<Process>();
    p->pid = next_++;
    p->name = name;
    p->started = started;
    Process* raw = p.get();
    procs_[raw->pid] = std::move(p);
    return raw;
  }
};

Kernel& K() {
  static Kernel kernel;
  return kernel;
}

thread_local PROCESS t_self = 0;

// A thread the kernel did not start becomes a process at its first kernel call, under the name
// "thread"; RegisterCurrentThread can rename it later. The caller holds the mutex.
PROCESS SelfLocked(Kernel& k) {
  if (t_self == 0) t_self = k.AddLocked("thread", false)->pid;
  return t_self;
}

// Called with the kernel's mutex held. That mutex is not recursive, so recording must not call
// back into the kernel.
void Violation(const std::string& text) { sim::Violations().Record(sim::kViolationKernel, text); }

// Element 0 counts the numbers that follow: {2, 10, 11} selects signals 10 and 11. A null pointer
// or a count of 0 selects everything.
bool Selected(const SIGSELECT* sel, SIGSELECT no) {
  if (sel == nullptr || sel[0] == 0) return true;
  for (SIGSELECT i = 1; i <= sel[0]; ++i) {
    if (sel[i] == no) return true;
  }
  return false;
}

// Takes the first selected signal out of the mailbox; null when none.
SIGNAL* TakeLocked(Kernel& k, Process& p, const SIGSELECT* sel) {
  // Arrival order decides, not the order of the selection: with 5, 7, 9 queued, {2, 9, 7} takes 7.
  for (auto it = p.mailbox.begin(); it != p.mailbox.end(); ++it) {
    if (Selected(sel, (*it)->sig_no)) {
      SIGNAL* s = *it;
      p.mailbox.erase(it);
      k.live_[s].queued = false;
      return s;
    }
  }
  return nullptr;
}

SIGNAL* Receive(const SIGSELECT* sel, const std::chrono::steady_clock::time_point* deadline) {
  Kernel& k = K();
  std::unique_lock<std::mutex> lock(k.m_);
  Process* p = k.FindLocked(SelfLocked(k));
  for (;;) {
    // Checked before the mailbox, so a process told to end gets no further signal even if a
    // matching one is queued. The throw unwinds to Root and releases the lock on the way.
    if (p->started && p->end_requested) throw ProcessEnd{};
    if (SIGNAL* s = TakeLocked(k, *p, sel)) return s;
    if (deadline == nullptr) {
      // Wake-ups also come from unselected signals or from nothing at all; the loop then scans
      // again and goes back to waiting.
      p->cv.wait(lock);
    } else if (p->cv.wait_until(lock, *deadline) == std::cv_status::timeout) {
      if (p->started && p->end_requested) throw ProcessEnd{};
      return TakeLocked(k, *p, sel);
    }
  }
}

void FreeLocked(Kernel& k, SIGNAL* s) {
  k.live_.erase(s);
  std::free(s);
}

// Body of every started thread. Return, ProcessEnd and HostError all lead to the clean-up below;
// any other exception would leave the thread function and terminate the program.
void Root(Process* p, std::function<void()> entry) {
  t_self = p->pid;
  try {
    entry();
  } catch (const ProcessEnd&) {
  } catch (const HostError& e) {
    dbgprintf("Error %u at %s line %u: %s\n", e.code, e.file != nullptr ? e.file : "",
              static_cast<unsigned>(e.line), e.message);
    HostErrorHandler handler;
    {
      // The handler is copied under the lock and called without it, so it may use kernel calls.
      // The process is not yet marked ended, so WaitEnded succeeds only after the handler has
      // returned.
      std::lock_guard<std::mutex> lock(K().m_);
      handler = K().handler_;
    }
    if (handler) handler(p->pid, e);
  }
  Kernel& k = K();
  std::lock_guard<std::mutex> lock(k.m_);
  // Marking the end and emptying the mailbox share one lock: a concurrent send either queues
  // before this and is freed here, or sees the flag and discards its signal.
  p->ended = true;
  // Signals still queued for an ended process are discarded.
  for (SIGNAL* s : p->mailbox) FreeLocked(k, s);
  p->mailbox.clear();
  k.ended_cv_.notify_all();
}

}  // namespace

PROCESS RegisterCurrentThread(const std::string& name) {
  Kernel& k = K();
  std::lock_guard<std::mutex> lock(k.m_);
  if (t_self == 0) {
    t_self = k.AddLocked(name, false)->pid;
  } else if (Process* p = k.FindLocked(t_self)) {
    p->name = name;
  }
  return t_self;
}

PROCESS StartProcess(const std::string& name, std::function<void()> entry) {
  Kernel& k = K();
  std::lock_guard<std::mutex> lock(k.m_);
  Process* p = k.AddLocked(name, true);
  // Started with the mutex held, so p->thread is assigned before WaitEnded or the destructor can
  // move it out.
  p->thread = std::thread(Root, p, std::move(entry));
  return p->pid;
}

void kill(PROCESS pid) {
  Kernel& k = K();
  std::lock_guard<std::mutex> lock(k.m_);
  Process* p = k.FindLocked(pid);
  // Registered threads are refused because they have no Root to catch ProcessEnd.
  if (p == nullptr || !p->started) {
    Violation("kill of process " + std::to_string(pid) + ", which the kernel did not start");
    return;
  }
  p->end_requested = true;
  p->cv.notify_all();
}

bool WaitEnded(PROCESS pid, std::chrono::milliseconds timeout) {
  Kernel& k = K();
  std::thread t;
  {
    std::unique_lock<std::mutex> lock(k.m_);
    Process* p = k.FindLocked(pid);
    if (p == nullptr) return true;
    if (!k.ended_cv_.wait_for(lock, timeout, [p] { return p->ended; })) return false;
    // One caller takes the thread over and joins it outside the lock; a later call finds nothing
    // to join and still returns true.
    if (p->thread.joinable()) t = std::move(p->thread);
  }
  if (t.joinable()) t.join();
  return true;
}

bool Ended(PROCESS pid) {
  Kernel& k = K();
  std::lock_guard<std::mutex> lock(k.m_);
  Process* p = k.FindLocked(pid);
  return p == nullptr || p->ended;
}

std::string ProcessName(PROCESS pid) {
  Kernel& k = K();
  std::lock_guard<std::mutex> lock(k.m_);
  Process* p = k.FindLocked(pid);
  return p == nullptr ? std::string() : p->name;
}

void SetHostErrorHandler(HostErrorHandler handler) {
  Kernel& k = K();
  std::lock_guard<std::mutex> lock(k.m_);
  k.handler_ = std::move(handler);
}

std::size_t SignalSize(const SIGNAL* sig) {
  Kernel& k = K();
  std::lock_guard<std::mutex> lock(k.m_);
  auto it = k.live_.find(sig);
  return it == k.live_.end() ? 0 : it->second.size;
}

std::size_t LiveSignals() {
  Kernel& k = K();
  std::lock_guard<std::mutex> lock(k.m_);
  return k.live_.size();
}

std::size_t Queued(PROCESS pid) {
  Kernel& k = K();
  std::lock_guard<std::mutex> lock(k.m_);
  Process* p = k.FindLocked(pid);
  return p == nullptr ? 0 : p->mailbox.size();
}

PROCESS StartModule(const char* identity, void (*main_entry)()) {
  return StartProcess(identity != nullptr ? identity : "", [main_entry] {
    if (main_entry != nullptr) main_entry();
  });
}

}  // namespace ose

// ---------------------------------------------------------------------------
// The kernel calls of ose.h

SIGNAL* alloc(std::size_t size, SIGSELECT signo) {
  // Room for the whole union, so that every member reads inside the buffer;
  // the size asked for is what the receiver is told.
  void* mem = std::calloc(1, std::max(size, sizeof(SIGNAL)));
  // Callers therefore need no null check.
  if (mem == nullptr) std::abort();
  SIGNAL* s = static_cast<SIGNAL*>(mem);
  s->sig_no = signo;
  ose::Kernel& k = ose::K();
  std::lock_guard<std::mutex> lock(k.m_);
  ose::SignalInfo info;
  info.size = size;
  info.sender = ose::SelfLocked(k);
  k.live_[s] = info;
  return s;
}

void send(SIGNAL** sig, PROCESS to) {
  ose::Kernel& k = ose::K();
  std::lock_guard<std::mutex> lock(k.m_);
  if (sig == nullptr || *sig == nullptr) {
    ose::Violation("send of a null signal");
    return;
  }
  SIGNAL* s = *sig;
  auto it = k.live_.find(s);
  // A queued signal belongs to its mailbox, so sending it again through a copied pointer is
  // refused.
  if (it == k.live_.end() || it->second.queued) {
    ose::Violation("send of a signal that is not held");
    *sig = nullptr;
    return;
  }
  *sig = nullptr;
  // Rewritten at each send: a forwarded signal names the forwarder, not the process that allocated
  // it.
  it->second.sender = ose::SelfLocked(k);
  ose::Process* p = k.FindLocked(to);
  if (p == nullptr || p->ended) {
    // Nobody to receive it: discarded, as the kernel does for a dead process.
    ose::FreeLocked(k, s);
    return;
  }
  it->second.queued = true;
  p->mailbox.push_back(s);
  p->cv.notify_all();
}

SIGNAL* receive(const SIGSELECT* sel) { return ose::Receive(sel, nullptr); }

// A time of 0 polls: the mailbox is searched before any waiting.
SIGNAL* receive_w_tmo(OSTIME ms, const SIGSELECT* sel) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  return ose::Receive(sel, &deadline);
}

PROCESS sender(SIGNAL** sig) {
  ose::Kernel& k = ose::K();
  std::lock_guard<std::mutex> lock(k.m_);
  if (sig == nullptr || *sig == nullptr) {
    ose::Violation("sender of a null signal");
    return 0;
  }
  auto it = k.live_.find(*sig);
  if (it == k.live_.end()) {
    ose::Violation("sender of a signal that is not allocated");
    return 0;
  }
  return it->second.sender;
}

void free_buf(SIGNAL** sig) {
  ose::Kernel& k = ose::K();
  std::lock_guard<std::mutex> lock(k.m_);
  if (sig == nullptr || *sig == nullptr) {
    ose::Violation("free_buf of a null signal");
    return;
  }
  auto it = k.live_.find(*sig);
  if (it == k.live_.end()) {
    ose::Violation("free_buf of a signal that is not allocated (freed twice?)");
    *sig = nullptr;
    return;
  }
  // The buffer is left alone, since the mailbox still points to it; just the caller's pointer is
  // cleared.
  if (it->second.queued) {
    ose::Violation("free_buf of a signal queued in a mailbox");
    *sig = nullptr;
    return;
  }
  ose::FreeLocked(k, *sig);
  *sig = nullptr;
}

PROCESS current_process() {
  ose::Kernel& k = ose::K();
  std::lock_guard<std::mutex> lock(k.m_);
  return ose::SelfLocked(k);
}

void stop(PROCESS pid) {
  ose::Kernel& k = ose::K();
  bool self = false;
  {
    std::lock_guard<std::mutex> lock(k.m_);
    ose::Process* p = k.FindLocked(pid);
    if (p == nullptr || !p->started) {
      ose::Violation("stop of process " + std::to_string(pid) + ", which the kernel did not start");
      return;
    }
    p->end_requested = true;
    p->cv.notify_all();
    self = pid == ose::SelfLocked(k);
  }
  // Stopping oneself does not return: the stack unwinds to Root at once. Another process runs on
  // until its next receive.
  if (self) throw ose::ProcessEnd{};
}

// kill and stop do not cut the sleep short; they take effect at the next receive.
void delay(OSTIME ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
