// simprog probe on the accelerated FPGAs: the set-up with its self tests,
// the fault knobs, and the page through the state machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ProbeRun {
  int status = -1;
  std::vector<std::string> out;  // stdout lines
  std::string err;               // stderr
  bool Has(const std::string& line) const {
    for (const auto& l : out) {
      if (l == line) return true;
    }
    return false;
  }
  std::string Text() const {
    std::string t;
    for (const auto& l : out) t += l + "\n";
    return t + "--- stderr:\n" + err;
  }
};

ProbeRun Probe(const std::string& args) {
  char err_path[] = "/tmp/probe-accel-XXXXXX";
  const int fd = mkstemp(err_path);
  if (fd >= 0) close(fd);
  const std::string cmd =
      std::string("'") + SIMPROG_PATH + "' probe " + args + " </dev/null 2>'" + err_path + "'";
  ProbeRun r;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return r;
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) r.out.push_back(line);
  if (FILE* f = std::fopen(err_path, "r")) {
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) r.err.append(buf, n);
    std::fclose(f);
  }
  std::remove(err_path);
  return r;
}

bool NoViolation(const ProbeRun& r) { return r.Text().find("violation") == std::string::npos; }

TEST(SimprogProbeAccel, SetUpWithTheSelfTests) {
  struct Case {
    const char* args;
    std::vector<std::string> out;
    bool busy_wait;
  };
  const std::vector<Case> cases = {
      {"--fpga 0xF112:2", {"FPGA version (0xF112; revision 2)", "Using Nand-SB FPGA (0xF112; revision 2)"}, false},
      {"--fpga 0xF110:5",
       {"FPGA version (0xF110; revision 5)", "Using Nand accelerated FPGA (0xF110; revision 5)"},
       false},
      {"--fpga 0xF111:6",
       {"FPGA version (0xF111; revision 6)", "Using Nand accelerated FPGA (0xF111; revision 6)"},
       true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args);
    const ProbeRun r = Probe(k.args);
    EXPECT_EQ(r.status, 0) << r.Text();
    EXPECT_EQ(r.out, k.out) << r.Text();
    for (const char* trace : {"FPGARegisterTest\n", "FPGATest_BRAM\n",
                              "NandAPI params: PageSize=2112 NumAddrBytes=5 TwoByteReadCmd=1 WaitStates=0\n"}) {
      EXPECT_NE(r.err.find(trace), std::string::npos) << trace << r.Text();
    }
    EXPECT_EQ(r.err.find("m_SM_BUSYWAIT_REG = #0(clks at 48Mhz)") != std::string::npos, k.busy_wait) << r.Text();
    EXPECT_TRUE(NoViolation(r)) << r.Text();
  }
}

TEST(SimprogProbeAccel, SelfTestFaultsEndTheJob) {
  struct Case {
    const char* args;
    const char* last;
  };
  for (const Case& k : {Case{"--fpga 0xF110:6 --fault reg:lane1=0",
                             "exception 32 at NANDAPI line 2186: FPGARegisterTest failed - code 3"},
                        Case{"--fpga 0xF110:6 --fault bram:first:5:3",
                             "exception 32 at NANDAPI line 2365: Reset to solve: BRAM failed - code 1"},
                        Case{"--fpga 0xF112:2 --fault bram:page:4000:0",
                             "exception 32 at NANDAPI line 2365: Reset to solve: BRAM failed - code 2"}}) {
    SCOPED_TRACE(k.args);
    const ProbeRun r = Probe(k.args);
    EXPECT_EQ(r.status, 2) << r.Text();
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), k.last) << r.Text();
    EXPECT_TRUE(NoViolation(r)) << r.Text();
  }
}

TEST(SimprogProbeAccel, PageThroughTheStateMachine) {
  struct Case {
    const char* args;
    int status;
    std::vector<std::string> sockets;
  };
  const std::vector<Case> cases = {
      {"--fpga 0xF110:6 --page 7:3", 0, {"socket 1: PASS", "socket 2: PASS", "socket 3: PASS", "socket 4: PASS"}},
      {"--fpga 0xF110:6 --page 7:3 --fail program:2:7:3",
       1,
       {"socket 1: PASS", "socket 2: FAIL program block 7 page 3", "socket 3: PASS", "socket 4: PASS"}},
      {"--fpga 0xF110:6 --page 7:3 --fail flip:3:7:3",
       1,
       {"socket 1: PASS", "socket 2: PASS", "socket 3: FAIL compare block 7 page 3: 1 bit error",
        "socket 4: PASS"}},
      {"--fpga 0xF111:3 --page 100:0 --sockets 1,4", 0, {"socket 1: PASS", "socket 4: PASS"}},
      {"--fpga 0xF112:2 --page 7:3", 0, {"socket 1: PASS", "socket 2: PASS", "socket 3: PASS", "socket 4: PASS"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args);
    const ProbeRun r = Probe(k.args);
    EXPECT_EQ(r.status, k.status) << r.Text();
    for (const auto& line : k.sockets) EXPECT_TRUE(r.Has(line)) << line << "\n" << r.Text();
    EXPECT_TRUE(NoViolation(r)) << r.Text();
  }
}

TEST(SimprogProbeAccel, MassStorageErrorEndsTheStreamedPage) {
  const ProbeRun r = Probe("--fpga 0xF112:2 --page 7:3 --fault ms-error:0x1000");
  EXPECT_EQ(r.status, 2) << r.Text();
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out.back().rfind("exception 553 at NANDAPI line 2555", 0), 0u) << r.Text();
}

TEST(SimprogProbeAccel, MalformedFaultsAreUsageErrors) {
  for (const char* bad : {"--fault bogus", "--fault reg:lane9=0", "--fault reg:lane1", "--fault bram:first:2048:0",
                          "--fault bram:fifth:0:0", "--fault bram:first:0:32", "--fault ms-error:0x400",
                          "--fault sm-busy:1", "--fault compq"}) {
    SCOPED_TRACE(bad);
    const ProbeRun r = Probe(std::string("--fpga 0xF110:6 ") + bad);
    EXPECT_EQ(r.status, 64) << r.Text();
    EXPECT_TRUE(r.out.empty()) << r.Text();  // nothing started
    EXPECT_NE(r.err.find("--fault"), std::string::npos) << r.Text();
  }
}

}  // namespace
