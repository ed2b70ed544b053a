// simprog dump --devices DIR --socket N [--block A[-B]] [--page P]: the raw
// contents of a stored device.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/simprog/Command.h"
#include "tools/simprog/DeviceStore.h"
#include "tools/simprog/Options.h"

namespace {

// The option texts as typed; an empty one means not given and selects the default. They are parsed
// when the command runs.
struct DumpArgs {
  std::string devices;
  std::string socket;
  std::string block;
  std::string page;
};

SIMPROG_COMMAND(simprog::Command{
    "dump", "write the raw contents of a stored device to stdout",
    [](CLI::App& sub) -> std::function<int()> {
      // Shared because the parser fills these strings after this set-up function has returned, and
      // the returned job reads them later still.
      auto args = std::make_shared<DumpArgs>();
      sub.add_option("--devices", args->devices, "DIR, where the devices are kept")->required();
      sub.add_option("--socket", args->socket, "N, the socket (1 to 4)")->required();
      sub.add_option("--block", args->block, "A[-B], the blocks (default all)");
      sub.add_option("--page", args->page, "P, one page of each block");
      return [args]() {
        const int socket = simprog::ParseSocket(args->socket, "--socket");
        // Both ends are included, so the default covers the whole device.
        simprog::BlockRange range{0, simprog::kDeviceBlocks - 1};
        if (!args->block.empty()) range = simprog::ParseBlockRange(args->block, "--block");
        std::optional<std::uint32_t> page;
        if (!args->page.empty()) {
          page = static_cast<std::uint32_t>(
              simprog::ParseNumber(args->page, "--page", simprog::kPagesPerBlock - 1));
        }
        if (!simprog::StoredDeviceExists(args->devices, socket)) {
          throw simprog::UsageError("dump: no stored device for socket " + std::to_string(socket) + " in '" +
                                    args->devices + "'");
        }
        const simprog::StoredDevice dev = simprog::OpenStoredDevice(args->devices, socket, true);
        const std::vector<std::uint8_t> erased(nanddev::kPageBytes, 0xFF);
        for (std::uint32_t b = range.first; b <= range.last; ++b) {
          for (std::uint32_t p = 0; p < simprog::kPagesPerBlock; ++p) {
            if (page && *page != p) continue;
            // The row counts pages across the device: --block 2 --page 3 is row 2 * 64 + 3 = 131.
            // A null page is an erased one and is written as 2112 bytes of 0xFF, which keeps the
            // output's page positions regular.
            const std::uint8_t* bytes = dev.array->Page(b * simprog::kPagesPerBlock + p);
            if (bytes == nullptr) bytes = erased.data();
            if (std::fwrite(bytes, 1, nanddev::kPageBytes, stdout) != nanddev::kPageBytes) {
              std::fprintf(stderr, "simprog: dump: cannot write to the standard output\n");
              return simprog::kExitUnsaved;
            }
          }
        }
        // Page has no error result of its own, so a failure the array recorded is looked for after
        // the loop, when output may already have been written.
        if (!dev.array->Error().empty()) {
          std::fprintf(stderr, "simprog: dump: %s\n", dev.array->Error().c_str());
          return simprog::kExitUsage;
        }
        // fwrite may only have filled the buffer, so a full disk can first show up here.
        if (std::fflush(stdout) != 0) {
          std::fprintf(stderr, "simprog: dump: cannot write to the standard output\n");
          return simprog::kExitUnsaved;
        }
        return simprog::kExitPass;
      };
    }});

}  // namespace
