// The debug channel: developer traces, to stderr unless a sink is set.
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ose/ose.h"

namespace {

std::mutex& SinkMutex() {
  // Built on first call, so tracing also works from static initialisers in other source files.
  static std::mutex m;
  return m;
}
ose::DebugSink& Sink() {
  static ose::DebugSink sink;
  return sink;
}

void Emit(std::string_view text) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  if (Sink()) {
    // The sink runs with the lock held, which keeps texts whole and in order; it must not trace or
    // change the sink itself, as the mutex is not recursive.
    Sink()(text);
  } else {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
}

}  // namespace

int dbgprintf(const char* format, ...) {
  if (format == nullptr) return 0;
  char small[512];
  va_list ap;
  va_start(ap, format);
  va_list copy;
  // The first pass consumes the copy, leaving ap unread for a second pass over longer text.
  va_copy(copy, ap);
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) {
    va_end(ap);
    return n;
  }
  // n leaves out the terminator: 511 characters fit in small, while 512 need a 513-byte heap
  // buffer.
  if (static_cast<std::size_t>(n) < sizeof small) {
    va_end(ap);
    Emit(std::string_view(small, static_cast<std::size_t>(n)));
    return n;
  }
  std::vector<char> big(static_cast<std::size_t>(n) + 1);
  std::vsnprintf(big.data(), big.size(), format, ap);
  va_end(ap);
  Emit(std::string_view(big.data(), static_cast<std::size_t>(n)));
  return n;
}

void dbgwrite(const char* text, std::size_t length) {
  if (text == nullptr || length == 0) return;
  Emit(std::string_view(text, length));
}

namespace ose {

void SetDebugSink(DebugSink sink) {
  std::lock_guard<std::mutex> lock(SinkMutex());
  Sink() = std::move(sink);
}

namespace {
// The sinks that captures replaced, innermost last.
std::vector<DebugSink>& SavedSinks() {
  static std::vector<DebugSink> saved;
  return saved;
}
}  // namespace

DebugCapture::DebugCapture() {
  std::lock_guard<std::mutex> lock(SinkMutex());
  SavedSinks().push_back(std::move(Sink()));
  // The lambda holds this, so the capture must stay at one address while installed.
  Sink() = [this](std::string_view t) { text_.append(t); };
}

DebugCapture::~DebugCapture() {
  std::lock_guard<std::mutex> lock(SinkMutex());
  // Restoring pops the newest saved sink, so nested captures must end in reverse order of
  // creation; a sink set during the capture is dropped here.
  Sink() = std::move(SavedSinks().back());
  SavedSinks().pop_back();
}

}  // namespace ose
