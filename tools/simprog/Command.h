// simprog's subcommands. Each command lives in a source file of its own and
// registers itself with SIMPROG_COMMAND; the dispatcher knows the names of the
// whole interface and answers "not built" (exit 64) for those that no source
// provides yet.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <stdexcept>
#include <string>

namespace simprog {

// Exit statuses.
inline constexpr int kExitPass = 0;       // every socket passed
inline constexpr int kExitFail = 1;       // a socket failed
inline constexpr int kExitException = 2;  // an exception ended the job
inline constexpr int kExitUnsaved = 3;    // the job ran; its results could not all be saved
inline constexpr int kExitUsage = 64;     // usage or input error; nothing was started

// Thrown for a usage or input error; the dispatcher prints the message and
// exits 64.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Command {
  const char* name;
  const char* help;
  // Adds the command's options to sub and returns the action run when the
  // command is chosen; the action returns the exit status.
  std::function<std::function<int()>(CLI::App& sub)> setup;
};

// Registers a command (from a static initialiser); the first registration of
// a name wins.
bool RegisterCommand(const Command& command);

}  // namespace simprog

#define SIMPROG_CONCAT2(a, b) a##b
#define SIMPROG_CONCAT(a, b) SIMPROG_CONCAT2(a, b)
#define SIMPROG_COMMAND(...) \
  static const bool SIMPROG_CONCAT(simprog_command_, __LINE__) = ::simprog::RegisterCommand(__VA_ARGS__)
