// simprog job OP[,OP...] [options]: runs a job on the simulated programmer.
#include <cstdio>
#include <memory>

#include "tools/simprog/Command.h"
#include "tools/simprog/Options.h"

namespace {

SIMPROG_COMMAND(simprog::Command{
    "job", "run a job: OP is erase, blank, program, verify or read",
    [](CLI::App& sub) -> std::function<int()> {
      auto args = std::make_shared<simprog::JobArgs>();
      simprog::AddJobOptions(sub, *args);
      return [args]() {
        simprog::JobSetup setup = simprog::CheckJobArgs(*args);
        (void)setup;
        std::fprintf(stderr, "simprog: job: the job runner is not built yet\n");
        return simprog::kExitUsage;
      };
    }});

}  // namespace
