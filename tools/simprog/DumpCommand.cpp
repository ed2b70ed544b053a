// simprog dump --devices DIR --socket N [--block A[-B]] [--page P]: the raw
// contents of a stored device.
#include <cstdio>
#include <memory>

#include "tools/simprog/Command.h"
#include "tools/simprog/Options.h"

namespace {

struct DumpArgs {
  std::string devices;
  std::string socket;
  std::string block;
  std::string page;
};

SIMPROG_COMMAND(simprog::Command{
    "dump", "write the raw contents of a stored device to stdout",
    [](CLI::App& sub) -> std::function<int()> {
      auto args = std::make_shared<DumpArgs>();
      sub.add_option("--devices", args->devices, "DIR, where the devices are kept")->required();
      sub.add_option("--socket", args->socket, "N, the socket (1 to 4)")->required();
      sub.add_option("--block", args->block, "A[-B], the blocks (default all)");
      sub.add_option("--page", args->page, "P, one page of each block");
      return [args]() {
        simprog::ParseSocket(args->socket, "--socket");
        if (!args->block.empty()) simprog::ParseBlockRange(args->block, "--block");
        if (!args->page.empty()) simprog::ParseNumber(args->page, "--page", simprog::kPagesPerBlock - 1);
        std::fprintf(stderr, "simprog: dump: reading stored devices is not built yet\n");
        return simprog::kExitUsage;
      };
    }});

}  // namespace
