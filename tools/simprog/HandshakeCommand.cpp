// simprog handshake [--board 1|2|unknown]: loads the module, trades signals
// 3 and 4 with it and prints what it handed over.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "frame/LM_Phapi.h"
#include "frame/LoadModule.h"
#include "include/FlashAlg.h"
#include "sim/SimProgrammer.h"
#include "tools/simprog/Command.h"
#include "tools/simprog/Options.h"

namespace {

// The block holds a fixed-width title followed by text. strnlen bounds each part by its own width,
// so neither needs a terminating zero.
void PrintIdentity() {
  std::printf("module %s\n", kLmIdentity);
  const auto* b = alg_ident_block.bytes;
  std::string title(reinterpret_cast<const char*>(b), strnlen(reinterpret_cast<const char*>(b), kAlgIdentTitleBytes));
  std::printf("  %s\n", title.c_str());
  const char* text = reinterpret_cast<const char*>(b + kAlgIdentTitleBytes);
  std::string lines(text, strnlen(text, kAlgIdentBytes - kAlgIdentTitleBytes));
  std::size_t start = 0;
  // Splits at newlines: "a\nb\n" prints two lines, as start then equals the size and the loop
  // ends. An empty line in the middle still prints its indent.
  while (start < lines.size()) {
    std::size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    std::printf("  %s\n", lines.substr(start, end - start).c_str());
    start = end + 1;
  }
}

void PrintPool(const char* when) {
  int n = LM_Phapi::PoolBlocksHeld();
  std::printf("%s: %d live pool block%s\n", when, n, n == 1 ? "" : "s");
}

void PrintErrors(const sim::SimProgrammer& prog) {
  for (const HostError& e : prog.ModuleErrors()) {
    // Passing a null pointer to %s is undefined, so a missing file name prints as empty.
    std::printf("exception %u at %s line %u: %s\n", e.code, e.file != nullptr ? e.file : "",
                static_cast<unsigned>(e.line), e.message);
  }
}

int Run(simprog::Board board) {
  sim::SimProgrammerConfig config;
  switch (board) {
    case simprog::Board::kType1: config.registers.board = sim::BoardPreset::kType1; break;
    case simprog::Board::kType2: config.registers.board = sim::BoardPreset::kType2; break;
    case simprog::Board::kUnknown: config.registers.board = sim::BoardPreset::kUnknown; break;
  }
  sim::SimProgrammer prog(config);
  PrintIdentity();
  // Pushes the identity out before module code runs, so it isn't lost in the buffer if the process
  // dies there.
  std::fflush(stdout);

  prog.StartModule();
  sim::SimProgrammer::Reply r3 = prog.SendApiPtr();
  // An answer without an object counts as no answer, since everything below dereferences alg.
  if (!r3.answered || r3.alg == nullptr) {
    PrintErrors(prog);
    std::printf("signal 3 was not answered\n");
    prog.EndModule();
    return simprog::kExitException;
  }
  MoxAlgorithm* alg = r3.alg;
  // Gives null when the object is not a FlashAlg; the sector line is then skipped and the
  // handshake goes on.
  auto* flash = dynamic_cast<FlashAlg*>(alg);
  std::printf("signal 3 answered: algorithm type %u (API type %u)\n",
              static_cast<unsigned>(alg->AlgoTypeGet()), static_cast<unsigned>(alg->APITypeGet()));
  // The count must be above zero: n is unsigned, so n - 1 would wrap to 0xFFFFFFFF as an index.
  if (flash != nullptr && flash->GetDevSectors() != nullptr && flash->GetNumSectors() > 0) {
    const std::uint32_t n = flash->GetNumSectors();
    const DEVSECTORS& last = flash->GetDevSectors()[n - 1];
    std::printf("  %u sectors, the last 0x%08X to 0x%08X\n", n, last.StartAddr, last.EndAddr);
  }
  PrintPool("after signal 3");
  std::fflush(stdout);

  sim::SimProgrammer::Reply r4 = prog.SendDestruct();
  // Comes before the check of r4, so the module is ended whether or not signal 4 was answered.
  prog.EndModule();
  if (!r4.answered) {
    PrintErrors(prog);
    std::printf("signal 4 was not answered\n");
    return simprog::kExitException;
  }
  std::printf("signal 4 answered\n");
  PrintPool("after signal 4");
  PrintErrors(prog);
  // Two answered signals are not enough to pass: any recorded module error still gives the
  // exception exit code.
  return prog.ModuleErrors().empty() ? simprog::kExitPass : simprog::kExitException;
}

SIMPROG_COMMAND(simprog::Command{
    "handshake", "load the module, trade signals 3 and 4, print the algorithm object",
    [](CLI::App& sub) -> std::function<int()> {
      // Parsing writes to this string after the lambda has returned, so the returned callable
      // shares ownership to keep it alive.
      auto board = std::make_shared<std::string>("1");
      sub.add_option("--board", *board, "the controller board preset: 1, 2 or unknown");
      return [board]() { return Run(simprog::ParseBoard(*board)); };
    }});

}  // namespace
