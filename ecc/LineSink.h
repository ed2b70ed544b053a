// A non-owning callable that takes the log lines of a codec, one finished line
// per call. The scheme connects it to the debug channel or the event log, a
// tool to its error stream, a test to a capture. An empty sink drops lines.
#pragma once

#include <memory>
#include <string_view>
#include <type_traits>

namespace ecc {

class LineSink {
 public:
  constexpr LineSink() = default;

  // Refers to fn, which must outlive the sink.
  template <class Fn>
    requires(!std::is_same_v<std::remove_cvref_t<Fn>, LineSink> && std::is_invocable_v<Fn&, std::string_view>)
  LineSink(Fn& fn)  // NOLINT(google-explicit-constructor): passed where a sink is expected
      : obj_(const_cast<void*>(static_cast<const void*>(std::addressof(fn)))), call_([](void* o, std::string_view line) {
          (*static_cast<Fn*>(o))(line);
        }) {}

  explicit operator bool() const { return call_ != nullptr; }

  void operator()(std::string_view line) const {
    if (call_ != nullptr) call_(obj_, line);
  }

 private:
  void* obj_ = nullptr;
  void (*call_)(void*, std::string_view) = nullptr;
};

}  // namespace ecc
