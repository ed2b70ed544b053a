// simprog: runs the programming module on the simulated programmer, the way
// the programmer's firmware would, for a person at a terminal and for
// scripts. Each command is a source file of its own that registers here;
// a command of the interface that no source provides yet says so and exits
// 64.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "tools/simprog/Command.h"

namespace simprog {

namespace {
std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

struct InterfaceCommand {
  const char* name;
  const char* help;
};
// The whole interface, in the order the help lists it.
constexpr InterfaceCommand kInterface[] = {
    {"handshake", "load the module, trade signals 3 and 4, print the algorithm object"},
    {"probe", "initialise the bus object on the chosen FPGA variant and print the event log"},
    {"job", "run a job: OP is erase, blank, program, verify, read or id"},
    {"dump", "write the raw contents of a stored device to stdout"},
    {"schemes", "list the registered bad-block schemes"},
    {"ecc", "compute one codec's check bytes"},
};
}  // namespace

bool RegisterCommand(const Command& command) {
  for (const Command& c : Registry()) {
    if (std::strcmp(c.name, command.name) == 0) return false;
  }
  Registry().push_back(command);
  return true;
}

}  // namespace simprog

int main(int argc, char** argv) {
  using namespace simprog;
  // A write past the file-size limit fails with an error the job reports,
  // instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  CLI::App app{"simprog: runs the NAND programming module on the simulated programmer"};
  app.require_subcommand(1, 1);

  std::map<CLI::App*, std::function<int()>> actions;
  std::vector<std::string> names;
  auto add = [&](const char* name, const char* help) -> CLI::App* {
    names.emplace_back(name);
    return app.add_subcommand(name, help);
  };
  for (const InterfaceCommand& ic : kInterface) {
    const Command* provided = nullptr;
    for (const Command& c : Registry()) {
      if (std::strcmp(c.name, ic.name) == 0) provided = &c;
    }
    if (provided != nullptr) {
      CLI::App* sub = add(provided->name, provided->help);
      actions[sub] = provided->setup(*sub);
    } else {
      CLI::App* sub = add(ic.name, ic.help);
      sub->allow_extras();
      std::string name = ic.name;
      actions[sub] = [name]() {
        std::fprintf(stderr, "simprog: %s is not built yet\n", name.c_str());
        return kExitUsage;
      };
    }
  }
  // Commands beyond the interface (a later issue's own).
  for (const Command& c : Registry()) {
    bool known = false;
    for (const std::string& n : names) known = known || n == c.name;
    if (known) continue;
    CLI::App* sub = add(c.name, c.help);
    actions[sub] = c.setup(*sub);
  }

  if (argc >= 2 && argv[1][0] != '-') {
    bool known = false;
    for (const std::string& n : names) known = known || n == argv[1];
    if (!known) {
      std::fprintf(stderr, "simprog: unknown command '%s' (see simprog --help)\n", argv[1]);
      return kExitUsage;
    }
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int rc = app.exit(e);
    return rc == 0 ? kExitPass : kExitUsage;
  }

  for (auto& [sub, action] : actions) {
    if (!sub->parsed()) continue;
    try {
      return action();
    } catch (const UsageError& e) {
      std::fprintf(stderr, "simprog: %s\n", e.what());
      return kExitUsage;
    }
  }
  std::fprintf(stderr, "simprog: no command given (see simprog --help)\n");
  return kExitUsage;
}
