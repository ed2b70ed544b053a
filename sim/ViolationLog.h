// Protocol and bus violations seen by the simulated programmer: an access to
// an unmapped register, a write to a read-only one, a host call with an
// argument the host would refuse, a device command out of sequence. The
// host, the register file, the FPGA model, the devices and the kernel all
// record here; the test fixture fails a test on any violation it did not
// expect, and the command-line host reports them with the job.
//
// Header-only so that every part of the platform (the kernel library
// included) can record without a link dependency.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

// Usual kinds; any short text will do.
inline constexpr const char* kViolationBus = "bus";        // register accesses
inline constexpr const char* kViolationHost = "host";      // host API calls
inline constexpr const char* kViolationDevice = "nand";    // device protocol
inline constexpr const char* kViolationKernel = "ose";     // signals, processes
inline constexpr const char* kViolationFpga = "fpga";      // FPGA model beyond plain registers

struct Violation {
  std::string kind;      // which part of the platform saw it
  std::string text;      // what happened, with the address or value
  bool warning = false;  // noted only: a fixture does not fail on it
};

class ViolationLog {
 public:
  void Record(std::string_view kind, std::string_view text, bool warning = false) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(Violation{std::string(kind), std::string(text), warning});
  }

  // printf-style form of Record (violation, not warning).
  void Recordf(const char* kind, const char* format, ...) __attribute__((format(printf, 3, 4))) {
    va_list ap;
    va_start(ap, format);
    std::string text = Format(format, ap);
    va_end(ap);
    Record(kind, text);
  }
  void Warnf(const char* kind, const char* format, ...) __attribute__((format(printf, 3, 4))) {
    va_list ap;
    va_start(ap, format);
    std::string text = Format(format, ap);
    va_end(ap);
    Record(kind, text, true);
  }

  // Everything recorded so far, oldest first; the log is left empty.
  std::vector<Violation> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(entries_, {});
  }
  // A copy of everything recorded so far.
  std::vector<Violation> Snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
  }

  // Number of entries; warnings are counted only when asked for.
  std::size_t Count(bool with_warnings = false) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t n = 0;
    for (const auto& v : entries_) n += (with_warnings || !v.warning) ? 1 : 0;
    return n;
  }
  // Entries (violations and warnings) of a kind whose text contains part.
  std::size_t CountMatching(std::string_view kind, std::string_view part = {}) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t n = 0;
    for (const auto& v : entries_) n += Matches(v, kind, part) ? 1 : 0;
    return n;
  }

  // Removes the first entry of that kind whose text contains part (an empty
  // part matches any text); false when there is none. This is how a test
  // says "this violation was meant".
  bool Expect(std::string_view kind, std::string_view part = {}) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (Matches(*it, kind, part)) {
        entries_.erase(it);
        return true;
      }
    }
    return false;
  }
  // Removes every entry of that kind whose text contains part; returns how
  // many went.
  std::size_t ExpectAll(std::string_view kind, std::string_view part = {}) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t n = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (Matches(*it, kind, part)) {
        it = entries_.erase(it);
        ++n;
      } else {
        ++it;
      }
    }
    return n;
  }

  // One line per entry: "[kind] text" ("[kind] warning: text").
  std::string Describe() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    for (const auto& v : entries_) {
      out += "[" + v.kind + "] ";
      if (v.warning) out += "warning: ";
      out += v.text;
      out += '\n';
    }
    return out;
  }

 private:
  static bool Matches(const Violation& v, std::string_view kind, std::string_view part) {
    return v.kind == kind && (part.empty() || v.text.find(part) != std::string::npos);
  }
  static std::string Format(const char* format, va_list ap) {
    char buf[512];
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(buf, sizeof buf, format, copy);
    va_end(copy);
    if (n < 0) return std::string(format);
    if (static_cast<std::size_t>(n) < sizeof buf) return std::string(buf, static_cast<std::size_t>(n));
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, ap);
    big.resize(static_cast<std::size_t>(n));
    return big;
  }

  mutable std::mutex mutex_;
  std::vector<Violation> entries_;
};

// The process-wide log that every part of the simulated programmer records
// into unless it was given another one.
inline ViolationLog& Violations() {
  static ViolationLog log;
  return log;
}

}  // namespace sim
