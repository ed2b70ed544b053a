// simprog probe as a user runs it: the FPGA variants, socket IDs, the page
// test with its faults, and usage errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace {

struct ProbeRun {
  int status = -1;
  std::vector<std::string> lines;
  bool Has(const std::string& line) const {
    for (const auto& l : lines) {
      if (l == line) return true;
    }
    return false;
  }
  std::string Text() const {
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    return t;
  }
};

ProbeRun Probe(const std::string& args) {
  const std::string cmd = std::string("'") + SIMPROG_PATH + "' probe " + args + " </dev/null 2>/dev/null";
  ProbeRun r;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return r;
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) r.lines.push_back(line);
  return r;
}

TEST(SimprogProbe, FpgaVariants) {
  struct Case {
    const char* args;
    int status;
    std::vector<std::string> lines;  // the whole output
  };
  const std::vector<Case> cases = {
      {"", 0, {"FPGA version (0xC; revision 0)", "Using standard FPGA (0xC)"}},
      {"--fpga 0x0007",
       2,
       {"FPGA version (0x7; revision 0)",
        "I expect to see a standard FPGA version 8 or higher, but this is version 0x7",
        "exception 553 at NANDAPI line 215: wrong FPGA version"}},
      {"--fpga 0xF110:2",
       2,
       {"FPGA version (0xF110; revision 2)", "Using Nand accelerated FPGA (0xF110; revision 2)",
        "exception 32 at NANDAPI line 244: obsolete FPGA revision 0x2"}},
      {"--fpga 0x8001", 0, {"FPGA version (0x8001; revision 0)"}},
  };
  for (const Case& k : cases) {
    const ProbeRun r = Probe(k.args);
    EXPECT_EQ(r.status, k.status) << k.args << "\n" << r.Text();
    EXPECT_EQ(r.lines, k.lines) << k.args;
  }
}

TEST(SimprogProbe, SocketIds) {
  const ProbeRun r = Probe("--id --empty 2");
  EXPECT_EQ(r.status, 1) << r.Text();
  for (const char* line : {"socket 1: ID 2C DC 90 95 56", "socket 2: ID FF FF FF FF FF",
                           "socket 3: ID 2C DC 90 95 56", "socket 4: ID 2C DC 90 95 56",
                           "socket 1: PASS", "socket 2: FAIL id", "socket 3: PASS", "socket 4: PASS"}) {
    EXPECT_TRUE(r.Has(line)) << line << "\n" << r.Text();
  }
  const ProbeRun some = Probe("--id --sockets 1,3");
  EXPECT_EQ(some.status, 0) << some.Text();
  EXPECT_TRUE(some.Has("socket 3: PASS"));
  EXPECT_FALSE(some.Has("socket 2: PASS"));
}

TEST(SimprogProbe, PageTestWithFaults) {
  struct Case {
    const char* args;
    int status;
    const char* failing;  // the one failing socket's line, or null
  };
  const std::vector<Case> cases = {
      {"--page 7:3", 0, nullptr},
      {"--page 7:3 --fail program:2:7:3", 1, "socket 2: FAIL program block 7 page 3"},
      {"--page 7:3 --fail erase:1:7", 1, "socket 1: FAIL erase block 7 page 3"},
      {"--page 7:3 --bad 1:7", 1, "socket 1: FAIL erase block 7 page 3"},
      {"--page 7:3 --fail flip:3:7:3", 1, "socket 3: FAIL compare block 7 page 3: 1 bit error, first at byte 0"},
      {"--page 7:3 --fail flip:3:7:3 --allow 0", 1,
       "socket 3: FAIL compare block 7 page 3: 1 bit error, first at byte 0"},
      {"--page 7:3 --fail flip:3:7:3 --allow 1", 0, nullptr},
      {"--page 7:3 --fail busy:4:7:3", 1, "socket 4: FAIL program block 7 page 3"},
      {"--page 7:3 --fail flip:3:8:3", 0, nullptr},  // another block
  };
  for (const Case& k : cases) {
    const ProbeRun r = Probe(k.args);
    EXPECT_EQ(r.status, k.status) << k.args << "\n" << r.Text();
    int passes = 0;
    for (const auto& l : r.lines) passes += l.ends_with(": PASS") ? 1 : 0;
    EXPECT_EQ(passes, k.failing ? 3 : 4) << k.args << "\n" << r.Text();
    if (k.failing) {
      EXPECT_TRUE(r.Has(k.failing)) << k.args << "\n" << r.Text();
    }
    ASSERT_FALSE(r.lines.empty());
    EXPECT_TRUE(r.lines.back().starts_with("datasheet time: ")) << k.args << "\n" << r.Text();
    for (const auto& l : r.lines) EXPECT_FALSE(l.starts_with("violation")) << k.args << ": " << l;
  }
}

TEST(SimprogProbe, UsageErrorsTouchNoDevice) {
  for (const char* args : {"--fpga 0xZZ", "--fpga 12:300", "--page 4096:0", "--page 7:64", "--page 7",
                           "--sockets 5", "--fail melt:1:7:3", "--fail program:5:7:3", "--empty 5",
                           "--allow 1", "--page 7:3 --allow x"}) {
    const ProbeRun r = Probe(args);
    EXPECT_EQ(r.status, 64) << args;
    EXPECT_TRUE(r.lines.empty()) << args << "\n" << r.Text();  // nothing ran
  }
}

}  // namespace
