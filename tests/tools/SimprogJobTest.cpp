// simprog job id: power-up with the ID check and the scan, the host's ID
// check and power-down, as a user runs it; its output, result.json and
// exit status; and the operations still refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The status stays -1 until a run has ended normally. The lines are the standard output split up
// without newlines; the error text is kept whole only.
struct ToolResult {
  int status = -1;
  std::string out;
  std::string err;
  std::vector<std::string> lines;
};

// A file that cannot be opened gives an empty string and no error, so a caller sees no difference
// between a missing and an empty file.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

fs::path NewDir() {
  std::string tmpl = (fs::temp_directory_path() / "simprog-job-XXXXXX").string();
  // mkdtemp overwrites the six X at the end of the template in place, which is why the path is
  // held in a writable string.
  char* d = mkdtemp(tmpl.data());
  return d != nullptr ? fs::path(d) : fs::temp_directory_path();
}

std::string Quote(const std::string& s) {
  std::string q = "'";
  // Nothing can be escaped inside single quotes in the shell, so a quote in the text closes the
  // string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. Settings such as
  // "Bad block handling type=1" stay one argument despite their spaces.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the tool through the shell and collects its results from two files in a temporary
// directory, which must be read before the directory is removed.
ToolResult Simprog(const std::vector<std::string>& args) {
  fs::path dir = NewDir();
  std::string cmd = Quote(SIMPROG_PATH);
  for (const auto& a : args) cmd += " " + Quote(a);
  // Separate files keep the two streams apart, and input from /dev/null gives the tool an
  // immediate end of file where it might otherwise wait on a terminal.
  cmd += " >" + Quote((dir / "out").string()) + " 2>" + Quote((dir / "err").string()) + " </dev/null";
  ToolResult r;
  int raw = std::system(cmd.c_str());
  // system returns a wait status, not the exit code: on Linux an exit with 64 comes back as 16384.
  // Anything but a normal exit becomes -1, which no test expects.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = Slurp(dir / "out");
  r.err = Slurp(dir / "err");
  fs::remove_all(dir);
  std::istringstream in(r.out);
  // getline drops the newline, and a newline at the end of the output adds no empty entry, so the
  // last element is the last line printed.
  for (std::string l; std::getline(in, l);) r.lines.push_back(l);
  return r;
}

// The position of each wanted line among the output lines, in order; -1
// when one is missing or out of order.
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& want) {
  // The result is only whether all wanted lines were found. The search never goes back, and other
  // lines may stand between: a, x, b satisfies a, b, while b, a does not.
  std::size_t at = 0;
  for (const auto& w : want) {
    while (at < lines.size() && lines[at] != w) ++at;
    if (at == lines.size()) return false;
    // Stepping past the match means a line wanted twice must also be printed twice.
    ++at;
  }
  return true;
}

// Compares whole lines, so a trailing space counts, and the order does not matter.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  for (const auto& l : lines) {
    if (l == line) return true;
  }
  return false;
}

TEST(SimprogJobId, AJobWithBadBlocksOnOneSocketPasses) {
  fs::path out = NewDir();
  ToolResult r = Simprog({"job", "id", "--bad", "2:5,9", "--set", "Bad block handling type=1", "--out", out.string()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The order is part of the check: the scan lists the sockets from 4 down to 1, while the results
  // run from 1 to 4.
  EXPECT_TRUE(InOrder(r.lines, {"FPGA version (0xC; revision 0)", "Using standard FPGA (0xC)",
                                "Bad blocking scheme = Skip Bad Blocks",
                                "While an addressed error report, The address is formatted as:",
                                "BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block",
                                "Skt4 bad blocks= < 0>", "Skt3 bad blocks= < 0>", "Skt2 bad blocks= < 2> 5, 9,",
                                "Skt1 bad blocks= < 0>", "socket 1: PASS", "socket 2: PASS", "socket 3: PASS",
                                "socket 4: PASS"}))
      << r.out;
  // back() on an empty vector is undefined, so the test has to stop here if nothing was printed.
  ASSERT_FALSE(r.lines.empty());
  // rfind with position 0 looks at the start only, which makes it a prefix test; the time itself
  // is left open.
  EXPECT_EQ(r.lines.back().rfind("device time: ", 0), 0u) << r.lines.back();
  EXPECT_EQ(r.out.find("violation"), std::string::npos) << r.out;

  const auto doc = nlohmann::json::parse(Slurp(out / "result.json"));
  EXPECT_TRUE(doc["exception"].is_null());
  ASSERT_EQ(doc["sockets"].size(), 4u);
  for (const auto& s : doc["sockets"]) EXPECT_EQ(s["result"], "pass");
  EXPECT_GT(doc["device_time_ns"].get<std::uint64_t>(), 0u);
  const std::string log = Slurp(out / "eventlog.txt");
  // The newline in the searched text ends the list after block 9, so a further bad block would not
  // pass.
  EXPECT_NE(log.find("Skt2 bad blocks= < 2> 5, 9,\n"), std::string::npos) << log;
  fs::remove_all(out);
}

TEST(SimprogJobId, SocketFailures) {
  // Each case breaks one socket. In busy:4:7:1 the numbers come back in the expected result as
  // socket 4, block 7, page 1.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string log_line;
    std::string socket_line;
  } cases[] = {
      {"block 0 bad", {"--bad", "1:0"}, "Block 0 is bad on Skt1", "socket 1: FAIL read block 0 page 0"},
      {"too many bad blocks", {"--bad", "3:100-180"}, "To many bad blocks on Skt3, need:82 blocks",
       "socket 3: FAIL read block 0 page 0"},
      {"stuck busy in the scan", {"--fail", "busy:4:7:1"}, "Skt4 bad blocks= <disabled> ",
       "socket 4: FAIL read block 7 page 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"job", "id", "--set", "Bad block handling type=1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ToolResult r = Simprog(args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(InOrder(r.lines, {c.log_line, c.socket_line})) << r.out;
    int passes = 0;
    // The comparison adds 1 or 0 for each line. Exactly three passes show that the failure stays
    // with its own socket.
    for (const auto& l : r.lines) passes += l.find(": PASS") != std::string::npos;
    EXPECT_EQ(passes, 3) << r.out;
  }
}

TEST(SimprogJobId, OptionsTakeEffect) {
  fs::path dir = NewDir();
  std::ofstream(dir / "settings.txt") << "# the scheme\nBad block handling type=0\n";
  std::ofstream(dir / "image.bin") << std::string(4224, '\x5A');
  // The scheme comes from the file, whose # line is a comment, and the verify setting from the
  // command line; both must show up in the log. Socket 1 is given a bad block although it is not
  // selected, which is no error.
  ToolResult r = Simprog({"job", "id", "--settings", (dir / "settings.txt").string(), "--set", "Verify After Programming=1",
                   "--sockets", "2,3", "--bad", "3:44", "--bad", "1:45", "--image", (dir / "image.bin").string()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.lines, "Bad blocking scheme = None"));
  EXPECT_TRUE(Has(r.lines, "Verify After Programming=1"));
  EXPECT_TRUE(Has(r.lines, "Skt3 bad blocks= < 1> 44,"));
  EXPECT_TRUE(Has(r.lines, "Skt1 bad blocks= <disabled> ") || Has(r.lines, "Skt1 bad blocks= <disabled>")) << r.out;
  EXPECT_TRUE(Has(r.lines, "socket 2: PASS"));
  EXPECT_TRUE(Has(r.lines, "socket 3: PASS"));
  // Sockets left out by --sockets get no PASS line, and the job's status is still 0.
  EXPECT_FALSE(Has(r.lines, "socket 1: PASS"));
  EXPECT_FALSE(Has(r.lines, "socket 4: PASS"));
  fs::remove_all(dir);
}

TEST(SimprogJobId, AnExceptionEndsTheJobWithStatus2) {
  ToolResult r = Simprog({"job", "id", "--set", "Bad block handling type=1", "--set", "Verify Level=75"});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  bool found = false;
  // The source line number between head and tail is left open, so the test does not depend on its
  // value.
  const std::string head = "exception 553 at ..\\stdnand.cpp line ";
  const std::string tail = ": Unexpected setting for Verify Level";
  for (const auto& l : r.lines) {
    // The size test must come before the subtraction: for a line shorter than the tail, the
    // unsigned difference would wrap and compare would throw out_of_range.
    found = found || (l.rfind(head, 0) == 0 && l.size() > tail.size() &&
                      l.compare(l.size() - tail.size(), tail.size(), tail) == 0);
  }
  EXPECT_TRUE(found) << r.out;
  // Unlike the device failures above, this result names no block or page.
  EXPECT_TRUE(Has(r.lines, "socket 1: FAIL power-up")) << r.out;
}

TEST(SimprogJobId, TheEventLogKeepsWhatASetUpThatEndedTheJobPosted) {
  const fs::path dir = NewDir();
  // The table-block skip refuses its offset after the core's set-up has
  // logged the spare-area setting.
  std::ofstream(dir / "image.bin", std::ios::binary) << std::string(2112, 'x');
  // The offset is what ends this job. The spare-area line was posted before that, so finding it in
  // eventlog.txt shows that the log is written even when set-up fails.
  ToolResult r = Simprog({"job", "program", "--image", (dir / "image.bin").string(), "--set",
                          "Bad block handling type=0x48", "--set", "Spare area=2", "--set",
                          "device blocks offset=4016", "--out", (dir / "job").string()});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  std::istringstream log(Slurp(dir / "job" / "eventlog.txt"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(log, l);) lines.push_back(l);
  // The stream holds its own copy of the log, so the directory can go before the check.
  fs::remove_all(dir);
  EXPECT_TRUE(Has(lines, "Spare Area settings = ecc"));
}

TEST(SimprogJobId, RefusedAndBadInputExit64) {
  // Besides unknown names and values out of range, giving --devices twice is refused even with the
  // same path, whereas --bad and --set may be repeated.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"job", "melt"}, "'melt' is not an operation"},
      {{"job", "id", "--sockets", "0"}, "is not a socket (1 to 4)"},
      {{"job", "id", "--bad", "2:4096"}, "--bad: '4096' is out of range"},
      {{"job", "id", "--settings", "/nonexistent/settings.txt"}, "cannot read"},
      {{"job", "id", "--devices", "/tmp", "--devices", "/tmp"}, "--devices: '/tmp' is given more than once"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    ToolResult r = Simprog(c.args);
    EXPECT_EQ(r.status, 64) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Bad input is turned down before any socket line is printed, so status 64 is not mixed with
    // partial results.
    EXPECT_EQ(r.out.find("socket"), std::string::npos) << r.out;
  }
}

}  // namespace
