// The load module's start-up handshake against the kernel: the module
// process, signals 3 and 4 and what it writes on the debug channel.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "frame/LoadModule.h"
#include "include/FlashAlg.h"
#include "sim/SimProgrammer.h"
#include "sim/ViolationLog.h"
#include "sim/ose/Kernel.h"
#include "platform/ose/ose.h"

namespace {

// Fails the test on any violation the platform recorded while it ran.
struct NoViolations {
  ~NoViolations() {
    EXPECT_EQ(sim::Violations().Count(), 0u) << sim::Violations().Describe();
    sim::Violations().Clear();
  }
};

constexpr const char* kReceived = "LmAlgInit():  Received ptr to ProgAPI";
constexpr const char* kSent = "LmAlgInit():  Sent ptr to MoxAlgorithm.";
constexpr const char* kUnable = "LmAlgInit():  Unable to create algorithm.";
constexpr const char* kUnknown = "LmAlgInit(): Received unknown signal";

enum class Send { kApiPtr, kNullApiPtr, kShortApiPtr, kDestruct, kOther };

struct Step {
  Send send;
  bool answered;
};

struct HandshakeCase {
  const char* name;
  bool fill_pool;  // the pool is full before the module starts
  std::vector<Step> steps;
  std::vector<std::string> lines;  // the module's LmAlgInit lines, in order
  int blocks_after;                // live pool blocks at the end
};

std::vector<std::string> LmAlgInitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("LmAlgInit()", 0) == 0) lines.push_back(line);
  }
  return lines;
}

TEST(LoadModuleHandshake, SignalTable) {
  const HandshakeCase cases[] = {
      {"signals 3 then 4", false,
       {{Send::kApiPtr, true}, {Send::kDestruct, true}},
       {kReceived, kSent}, 0},
      {"a second signal 4 is still answered", false,
       {{Send::kApiPtr, true}, {Send::kDestruct, true}, {Send::kDestruct, true}},
       {kReceived, kSent}, 0},
      {"an unknown signal and a second signal 3 are dropped", false,
       {{Send::kApiPtr, true}, {Send::kOther, false}, {Send::kApiPtr, false}, {Send::kDestruct, true}},
       {kReceived, kSent, kUnknown, kUnknown}, 0},
      {"creation failed on a full pool", true,
       {{Send::kApiPtr, false}, {Send::kDestruct, true}},
       {kUnable, kUnknown}, LM_Phapi::kPoolMaxBlocks},
      {"a null host pointer is stored and answered", false,
       {{Send::kNullApiPtr, true}, {Send::kDestruct, true}},
       {kReceived, kSent}, 0},
      {"a signal 3 too short for a pointer reads as a null host", false,
       {{Send::kShortApiPtr, true}, {Send::kDestruct, true}},
       {kReceived, kSent}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case in a process of its own: the module's statics start fresh.
    auto run_case = [&c]() {
      sim::SimProgrammerConfig config;
      config.reply_timeout = std::chrono::milliseconds(1000);
      sim::SimProgrammer prog(config);
      if (c.fill_pool) {
        for (int i = 0; i < LM_Phapi::kPoolMaxBlocks; ++i) LM_Phapi::AlignedBufGet(4);
      }
      ose::DebugCapture capture;
      prog.StartModule();
      bool ok = true;
      for (const Step& s : c.steps) {
        sim::SimProgrammer::Reply r;
        switch (s.send) {
          case Send::kApiPtr:
            r = prog.SendApiPtr();
            if (r.answered) {
              ok = ok && r.size == sizeof(StartupSignalOut) && r.alg != nullptr &&
                   r.alg->AlgoTypeGet() == ALGO_TYPE_NAND;
            }
            break;
          case Send::kNullApiPtr:
            r = prog.SendApiPtr(nullptr);
            ok = ok && LM_Phapi::m_flashapi_p == nullptr;
            break;
          case Send::kShortApiPtr: {
            SIGNAL* sig = alloc(sizeof(SIGSELECT), kSigApiPtr);
            send(&sig, prog.ModuleProcess());
            const SIGSELECT only3[] = {1, kSigApiPtr};
            SIGNAL* got = receive_w_tmo(1000, only3);
            r.answered = got != nullptr;
            if (got != nullptr) free_buf(&got);
            ok = ok && LM_Phapi::m_flashapi_p == nullptr;
            break;
          }
          case Send::kDestruct:
            r = prog.SendDestruct();
            if (r.answered) ok = ok && r.size == sizeof(SIGSELECT);
            break;
          case Send::kOther: {
            prog.SendSignal(7);
            const SIGSELECT any[] = {0};
            SIGNAL* got = receive_w_tmo(200, any);
            r.answered = got != nullptr;
            if (got != nullptr) free_buf(&got);
            break;
          }
        }
        if (r.answered != s.answered) {
          std::fprintf(stderr, "step answered %d, expected %d\n", r.answered, s.answered);
          ok = false;
        }
      }
      ok = prog.EndModule() && ok;
      if (LmAlgInitLines(capture.Text()) != c.lines) {
        std::fprintf(stderr, "debug channel:\n%s", capture.Text().c_str());
        ok = false;
      }
      if (LM_Phapi::PoolBlocksHeld() != c.blocks_after) {
        std::fprintf(stderr, "pool blocks %d\n", LM_Phapi::PoolBlocksHeld());
        ok = false;
      }
      if (sim::Violations().Count() != 0) {
        std::fprintf(stderr, "%s", sim::Violations().Describe().c_str());
        ok = false;
      }
      std::exit(ok ? 0 : 1);
    };
    EXPECT_EXIT(run_case(), ::testing::ExitedWithCode(0), "");
  }
}

TEST(LoadModuleHandshake, DebugLinesByteForByte) {
  NoViolations check;
  sim::SimProgrammer prog;
  ose::DebugCapture capture;
  ASSERT_NE(prog.Load(), nullptr);
  EXPECT_TRUE(prog.Unload());
  const std::string& t = capture.Text();
  EXPECT_NE(t.find("LmAlgInit():  Received ptr to ProgAPI\n"), std::string::npos);
  EXPECT_NE(t.find("LmAlgInit():  Sent ptr to MoxAlgorithm.\n"), std::string::npos);
  EXPECT_LT(t.find("MoxAlgorithm Constructed\nStdNand CtorInit\n"), t.find("LmAlgInit():  Received"));
  EXPECT_LT(t.find("LmAlgInit():  Sent"), t.find("MoxAlg Destruct: manual delete from LM_Phapi buffer\n"));
  EXPECT_NE(t.find("StdNand dtor\n"), std::string::npos);
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
}

TEST(LoadModuleHandshake, TheModuleRunsUnderItsIdentity) {
  NoViolations check;
  sim::SimProgrammer prog;
  PROCESS pid = prog.StartModule();
  EXPECT_EQ(ose::ProcessName(pid), "NF4G08AB");
  EXPECT_EQ(ose::ProcessName(pid), std::string(kLmIdentity));
  EXPECT_TRUE(prog.EndModule());
}

TEST(LoadModuleHandshake, ABoardThatCannotBeDetectedStopsTheModuleWithoutAReply) {
  sim::SimProgrammerConfig config;
  config.registers.board = sim::BoardPreset::kUnknown;
  config.reply_timeout = std::chrono::milliseconds(1000);
  NoViolations check;
  sim::SimProgrammer prog(config);
  ose::DebugCapture capture;
  EXPECT_EQ(prog.Load(), nullptr);
  EXPECT_TRUE(ose::WaitEnded(prog.ModuleProcess(), std::chrono::milliseconds(1000)));
  auto errors = prog.ModuleErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, 37u);
  EXPECT_EQ(errors[0].line, 240);
  EXPECT_STREQ(errors[0].file, "..\\LM_Phapi");
  EXPECT_STREQ(errors[0].message, "unable to determine Controller Board type");
  EXPECT_NE(capture.Text().find("unable to determine Controller Board type"), std::string::npos);
  ASSERT_EQ(prog.Host().JobRecord().size(), 1u);
  EXPECT_EQ(prog.Host().JobRecord()[0], "Error 37 at ..\\LM_Phapi line 240: unable to determine Controller Board type");
  EXPECT_FALSE(prog.Unload());  // nobody to answer signal 4
}

}  // namespace
