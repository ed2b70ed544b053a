// simprog as a production engineer relies on it: jobs that would pass on no
// work are refused, bad values are named, device stores are locked,
// checked before the job, written only where a job changed them and saved
// all or nothing, and a job's output tells what happened (progress with its
// phases, no module trace unless asked for, a device time that tells the
// FPGA variants apart).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "SimprogPages.h"
#include "SimprogRun.h"
#include "include/DeviceGeometry.h"

namespace {

namespace fs = std::filesystem;

using simprog_test::Has;
using simprog_test::Quote;
using simprog_test::Slurp;
using simprog_test::ToolResult;

constexpr std::size_t kPage = nanddev::kPageBytes;
constexpr std::size_t kBlock = nanddev::kBlockBytes;
const std::string kSkip = "Bad block handling type=1";

// Every file of a directory: its bytes and modification time.
struct FileState {
  std::string bytes;
  std::int64_t mtime_ns = 0;
  bool operator==(const FileState&) const = default;
};
using DirState = std::map<std::string, FileState>;

DirState Snapshot(const fs::path& dir) {
  DirState s;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name == ".lock") continue;
    struct stat st {};
    ::stat(e.path().c_str(), &st);
    s[name] = {e.is_regular_file() ? Slurp(e.path()) : "<dir>",
               std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
  }
  return s;
}

struct Workspace : simprog_test::ToolWorkspace {
  Workspace() : ToolWorkspace("simprog-trust") {}

  // simprog under a file-size limit of `blocks512` 512-byte blocks, as a
  // full disk would stop its writes.
  ToolResult RunLimited(std::uint64_t blocks512, const std::vector<std::string>& args) const {
    std::string cmd = "ulimit -f " + std::to_string(blocks512) + "; exec " + Quote(SIMPROG_PATH);
    for (const auto& a : args) cmd += " " + Quote(a);
    cmd += " >" + Quote(Path("out")) + " 2>" + Quote(Path("err")) + " </dev/null";
    ToolResult r;
    const int raw = std::system(("sh -c " + Quote(cmd)).c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Slurp(Path("out"));
    r.err = Slurp(Path("err"));
    return r;
  }

  std::string Dump(const std::string& devices, int socket, const std::string& blocks) const {
    const ToolResult r = Run({"dump", "--devices", devices, "--socket", std::to_string(socket), "--block", blocks});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
};

// stdout's "device time: X ms" as nanoseconds.
double DeviceTimeNs(const std::string& out) {
  const auto at = out.find("device time: ");
  if (at == std::string::npos) return -1;
  return std::stod(out.substr(at + 13)) * 1e6;
}

// The lines of stderr that are not simprog's own.
std::vector<std::string> ForeignLines(const std::string& err) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < err.size()) {
    const auto eol = err.find('\n', at);
    std::string line = err.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
    // A terminal's rewritten progress line starts with a carriage return.
    if (!line.empty() && line.front() == '\r') line.erase(0, 1);
    if (!line.empty() && line.rfind("simprog: ", 0) != 0) lines.push_back(line);
    if (eol == std::string::npos) break;
    at = eol + 1;
  }
  return lines;
}

// --- Cases that must not run, or must fail, leaving the store alone --------

TEST(SimprogTrust, RefusedAndFailingJobsLeaveTheStoredDevicesByteIdentical) {
  Workspace ws;
  simprog_test::WriteFile(ws.Path("img.bin"), simprog_test::PatternImage(0, 4));
  simprog_test::WriteFile(ws.Path("small.bin"), std::string(100, 'x'));
  simprog_test::WriteFile(ws.Path("plain-file"), "x");
  const std::string dev = ws.Path("dev");
  ToolResult r = ws.Run({"job", "program", "--image", ws.Path("img.bin"), "--set", kSkip, "--set",
                         "Verify After Programming=1", "--bad", "2:1", "--devices", dev});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // A copy of the store whose socket 3 file is a directory.
  const std::string broken = ws.Path("broken");
  fs::copy(dev, broken);
  fs::remove(fs::path(broken) / "socket-3.nand");
  fs::create_directory(fs::path(broken) / "socket-3.nand");
  fs::create_directory(ws.Path("out-with-dir"));
  fs::create_directory(ws.Path("out-with-dir") + "/result.json");

  const DirState before = Snapshot(dev);
  const DirState broken_before = Snapshot(broken);
  const std::vector<std::string> image = {"--image", ws.Path("img.bin")};
  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"job", "program", "--set", kSkip}, 64, "program needs an image"},
      {{"job", "erase,verify", "--set", kSkip}, 64, "verify needs an image"},
      {{"job", "program", "--image", ws.Path("img.bin"), "--set", kSkip, "--set", "Verify After Programming=yes"},
       64, "setting 'Verify After Programming' is read as a number, and 'yes' is not one"},
      {{"job", "erase", "--set", "Bad block handling type=skip"}, 64,
       "setting 'Bad block handling type' is read as a number, and 'skip' is not one"},
      {{"job", "--set", kSkip}, 64, "the operation comes first"},
      {{"job", "erase", "--set", kSkip, "--sockets", ""}, 64, "--sockets: '' is empty"},
      {{"job", "verify", "--image", ws.Path("img.bin"), "--set", kSkip, "--image-size", "100"}, 64,
       "--image-size: '100' is smaller than the image (540672 bytes)"},
      {{"job", "read", "--set", kSkip, "--blocks", "-5"}, 64, "--blocks: '-5' is not a number"},
      {{"job", "erase", "--set", kSkip, "--bad", "1:-5", "--fresh", "1"}, 64, "--bad: '-5' is not a number"},
      {{"job", "erase", "--set", kSkip, "--range-blocks", "-5"}, 64, "--range-blocks: '-5' is not a number"},
      {{"job", "verify", "--image", ws.Path("img.bin"), "--set", kSkip, "--out", ws.Path("plain-file")}, 64,
       "--out: cannot make the directory"},
      {{"job", "verify", "--image", ws.Path("img.bin"), "--set", kSkip, "--out", ws.Path("out-with-dir")}, 64,
       "result.json' is not a regular file"},
      {{"job", "verify", "--image", ws.Path("img.bin"), "--set", kSkip, "--devices", ws.Path("plain-file") + "/dev"},
       64, "--devices: cannot make the directory"},
      // Programmed devices are not blank.
      {{"job", "blank", "--set", kSkip}, 1, "socket 1: FAIL blank block 0 page 0"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    std::vector<std::string> args = c.args;
    const bool own_devices = std::find(args.begin(), args.end(), "--devices") != args.end();
    if (!own_devices) args.insert(args.end(), {"--devices", dev});
    r = ws.Run(args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_TRUE(Has(r.out + r.err, c.message)) << r.out << r.err;
    if (c.status == 64) {
      EXPECT_EQ(r.out.find("socket"), std::string::npos) << r.out;
    }
    EXPECT_TRUE(Snapshot(dev) == before);
  }

  // A socket file that is a directory is found before the job runs.
  r = ws.Run({"job", "verify", "--image", ws.Path("img.bin"), "--set", kSkip, "--devices", broken});
  EXPECT_EQ(r.status, 64) << r.out << r.err;
  EXPECT_TRUE(Has(r.err, "socket-3.nand' is not a regular file")) << r.err;
  EXPECT_EQ(r.out.find("socket"), std::string::npos) << r.out;
  EXPECT_TRUE(Snapshot(broken) == broken_before);
}

TEST(SimprogTrust, ASecondJobOnAStoreInUseIsRefusedAndTheFirstJobsResultStands) {
  Workspace ws;
  const std::string img = simprog_test::PatternImage(0, 24);
  simprog_test::WriteFile(ws.Path("a.bin"), img);
  simprog_test::WriteFile(ws.Path("b.bin"), simprog_test::PatternImage(100, 24));
  const std::string dev = ws.Path("dev");
  const std::string first = "exec " + Quote(SIMPROG_PATH) + " job program --image " + Quote(ws.Path("a.bin")) +
                            " --set " + Quote(kSkip) + " --set 'Verify After Programming=1' --devices " +
                            Quote(dev) + " >" + Quote(ws.Path("first.out")) + " 2>&1";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", first.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The first job has locked the directory once its new device files are there.
  for (int i = 0; i < 6000 && !fs::exists(fs::path(dev) / "socket-4.nand.tmp"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(fs::exists(fs::path(dev) / "socket-4.nand.tmp"));
  const ToolResult second =
      ws.Run({"job", "program", "--image", ws.Path("b.bin"), "--set", kSkip, "--devices", dev});
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_EQ(second.status, 64) << second.out << second.err;
  EXPECT_TRUE(Has(second.err, "--devices: '" + dev + "' is in use by another job")) << second.err;
  EXPECT_EQ(second.out.find("socket"), std::string::npos) << second.out;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << Slurp(ws.Path("first.out"));
  for (int socket = 1; socket <= 4; ++socket) {
    SCOPED_TRACE(socket);
    EXPECT_TRUE(ws.Dump(dev, socket, "0-23") == img);
    EXPECT_FALSE(fs::exists(fs::path(dev) / ("socket-" + std::to_string(socket) + ".nand.tmp")));
  }
}

TEST(SimprogTrust, AStoreThatCannotBeWrittenEndsWithStatus3AfterTheVerdictsAndKeepsTheOldSet) {
  Workspace ws;
  simprog_test::WriteFile(ws.Path("small.bin"), simprog_test::PatternImage(0, 2));
  simprog_test::WriteFile(ws.Path("big.bin"), simprog_test::PatternImage(0, 8));
  const std::string dev = ws.Path("dev");
  ToolResult r = ws.Run({"job", "program", "--image", ws.Path("small.bin"), "--set", kSkip, "--devices", dev});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const DirState before = Snapshot(dev);

  // Fresh devices replacing the stored ones, on a disk that takes 512 KiB
  // a file: their 8 blocks (1056 KiB) cannot all be written.
  r = ws.RunLimited(1024, {"job", "program", "--image", ws.Path("big.bin"), "--set", kSkip, "--set",
                           "Verify After Programming=1", "--devices", dev, "--fresh", "1", "--fresh", "2",
                           "--fresh", "3", "--fresh", "4"});
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  for (int socket = 1; socket <= 4; ++socket) {
    EXPECT_TRUE(Has(r.out, "socket " + std::to_string(socket) + ": FAIL store\n")) << r.out;
    EXPECT_TRUE(Has(r.err, "cannot write '" + dev + "/socket-" + std::to_string(socket) + ".nand.tmp': File too large"))
        << r.err;
  }
  EXPECT_LT(r.out.find("socket 1: FAIL store"), r.out.find("device time:")) << r.out;
  EXPECT_TRUE(Snapshot(dev) == before);

  // The stored devices themselves, written in place: the job goes on as a
  // real device would leave it, partly programmed, and says so.
  r = ws.RunLimited(1024, {"job", "program", "--image", ws.Path("big.bin"), "--set", kSkip, "--set",
                           "Verify After Programming=1", "--devices", dev});
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  EXPECT_TRUE(Has(r.err, "cannot write '" + dev + "/socket-1.nand': File too large")) << r.err;
  EXPECT_FALSE(Has(r.out, "socket 1: PASS")) << r.out;
  EXPECT_EQ(ws.Dump(dev, 1, "0-1"), simprog_test::PatternImage(0, 2));

  // An --out file that cannot be written is no success either.
  r = ws.RunLimited(1024, {"job", "read", "--set", kSkip, "--devices", dev, "--read-socket", "1", "--blocks",
                           "0-7", "--out", ws.Path("results")});
  EXPECT_EQ(r.status, 3) << r.out << r.err;
  EXPECT_TRUE(Has(r.err, "cannot write '" + ws.Path("results") + "/read.bin'")) << r.err;
}

TEST(SimprogTrust, JobsThatChangeNoPageWriteNothingAndAJobWritesOnlyTheSocketsItChanges) {
  Workspace ws;
  const std::string img = simprog_test::PatternImage(0, 3);
  simprog_test::WriteFile(ws.Path("img.bin"), img);
  const std::string dev = ws.Path("dev");
  ToolResult r = ws.Run({"job", "program", "--image", ws.Path("img.bin"), "--set", kSkip, "--bad", "3:1",
                         "--devices", dev});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const DirState before = Snapshot(dev);
  for (const auto& job : std::vector<std::vector<std::string>>{
           {"job", "verify", "--image", ws.Path("img.bin")},
           {"job", "read", "--read-socket", "2", "--blocks", "0-3", "--out", ws.Path("results")},
           {"job", "id"},
           {"job", "blank", "--select", "10-12"}}) {
    SCOPED_TRACE(job[1]);
    std::vector<std::string> args = job;
    args.insert(args.end(), {"--set", kSkip, "--devices", dev});
    r = ws.Run(args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Snapshot(dev) == before);
  }
  // Socket 2 alone erased: the other sockets' files stay as they were.
  r = ws.Run({"job", "erase", "--set", kSkip, "--sockets", "2", "--devices", dev});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  const DirState after = Snapshot(dev);
  for (const auto& [name, state] : before) {
    SCOPED_TRACE(name);
    if (name.rfind("socket-2.", 0) == 0 && name != "socket-2.bad") {
      EXPECT_FALSE(after.at(name) == state);
    } else {
      EXPECT_TRUE(after.at(name) == state);
    }
  }
  EXPECT_EQ(ws.Dump(dev, 2, "0-2"), std::string(3 * kBlock, static_cast<char>(0xFF)));
  EXPECT_TRUE(ws.Dump(dev, 1, "0-2") == img);
}

// --- Stores of the older form ----------------------------------------------

TEST(SimprogTrust, AStoreOfTheOlderFormLoadsAndIsRewrittenRawWhenAJobChangesIt) {
  Workspace ws;
  const std::string img = simprog_test::PatternImage(0, 2);
  simprog_test::WriteFile(ws.Path("img.bin"), img);
  const fs::path dev = ws.Path("dev");
  fs::create_directory(dev);
  // "SIMNAND1", then block and page (most significant byte first) and the
  // page's bytes, for every page that is not erased; factory bad block 5 on
  // socket 4 with its mark at spare byte 0 of pages 0 and 1.
  auto record = [](std::uint32_t block, std::uint32_t page, const std::string& bytes) {
    std::string r;
    for (std::uint32_t v : {block, page}) {
      for (int s = 24; s >= 0; s -= 8) r += static_cast<char>((v >> s) & 0xFF);
    }
    return r + bytes;
  };
  for (int socket = 1; socket <= 4; ++socket) {
    std::string store = "SIMNAND1";
    for (std::uint32_t b = 0; b < 2; ++b) {
      for (std::uint32_t p = 0; p < 64; ++p) store += record(b, p, simprog_test::PatternPage(b, p));
    }
    std::string bad;
    if (socket == 4) {
      for (std::uint32_t p = 0; p < 64; ++p) {
        std::string page(2048, '\0');
        page += std::string(64, static_cast<char>(0xFF));
        if (p < 2) page[2048] = '\0';
        store += record(5, p, page);
      }
      bad = "5\n";
    }
    simprog_test::WriteFile((dev / ("socket-" + std::to_string(socket) + ".nand")).string(), store);
    simprog_test::WriteFile((dev / ("socket-" + std::to_string(socket) + ".bad")).string(), bad);
  }
  const DirState before = Snapshot(dev);
  ToolResult r = ws.Run({"job", "verify", "--image", ws.Path("img.bin"), "--set", kSkip, "--devices", dev.string()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "Skt4 bad blocks= < 1> 5,")) << r.out;
  EXPECT_TRUE(Snapshot(dev) == before);

  // Socket 4 erased and programmed again: its store goes raw.
  r = ws.Run({"job", "program", "--image", ws.Path("img.bin"), "--set", kSkip, "--sockets", "4", "--devices",
              dev.string()});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(fs::exists(dev / "socket-4.pages"));
  EXPECT_FALSE(fs::exists(dev / "socket-1.pages"));
  EXPECT_TRUE(Slurp(dev / "socket-1.nand") == before.at("socket-1.nand").bytes);
  const simprog_test::PageStore pages = simprog_test::SocketStore(dev.string(), 4);
  EXPECT_EQ(simprog_test::StoredBlocks(pages), (std::set<std::uint32_t>{0, 1, 5}));
  EXPECT_TRUE(ws.Dump(dev.string(), 4, "0") == img.substr(0, kBlock));
  // The raw file holds the pages where the device holds them.
  const std::string raw = Slurp(dev / "socket-4.nand");
  ASSERT_GE(raw.size(), 6 * kBlock);
  EXPECT_TRUE(raw.substr(0, kBlock) == img.substr(0, kBlock));
  EXPECT_EQ(raw.substr(5 * kBlock + 2048, 2), std::string("\0\xFF", 2));
  EXPECT_EQ(raw.substr(5 * kBlock + kPage + 2048, 1), std::string(1, '\0'));
}

// --- What a job says -------------------------------------------------------

TEST(SimprogTrust, ProgressShowsEveryPhaseWithItsTotalAndTheModuleTraceNeedsDebug) {
  Workspace ws;
  simprog_test::WriteFile(ws.Path("img.bin"), std::string(512 * kBlock, static_cast<char>(0x3C)));
  ToolResult r = ws.RunQuiet({"job", "program", "--image", ws.Path("img.bin"), "--set", kSkip, "--set",
                              "Verify After Programming=1", "--progress"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Not a terminal: plain lines, each range and each tenth of a phase.
  for (const char* line : {"erase 0 of 512 blocks (0%)", "erase 256 of 512 blocks (50%)",
                           "erase 512 of 512 blocks (100%)", "blank check 0 of 512 blocks (0%)",
                           "blank check 512 of 512 blocks (100%)", "program 0 of 512 blocks (0%)",
                           "Program blocks 0 to 15", "program 256 of 512 blocks (50%)",
                           "Program blocks 496 to 511", "program 512 of 512 blocks (100%)",
                           "verify 0 of 512 blocks (0%)", "Verify blocks 496 to 511",
                           "verify 512 of 512 blocks (100%)"}) {
    EXPECT_TRUE(Has(r.err, std::string("simprog: ") + line + "\n")) << line << "\n" << r.err;
  }
  EXPECT_TRUE(ForeignLines(r.err).empty()) << r.err;

  r = ws.RunQuiet({"job", "erase", "--set", kSkip, "--select", "0-1"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  r = ws.RunQuiet({"job", "erase", "--set", kSkip, "--select", "0-1", "--debug"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.err, "MoxAlgorithm Constructed")) << r.err;
}

TEST(SimprogTrust, OnATerminalProgressIsOneLineRewrittenInPlaceAPhase) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) to give a terminal";
  Workspace ws;
  simprog_test::WriteFile(ws.Path("img.bin"), simprog_test::PatternImage(0, 32));
  std::string job = Quote(SIMPROG_PATH) + " job program --image " + Quote(ws.Path("img.bin")) + " --set " +
                    Quote(kSkip) + " --set 'Verify After Programming=1' --progress";
  const std::string cmd = "script -qec " + Quote(job) + " " + Quote(ws.Path("typescript")) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string screen = Slurp(ws.Path("typescript"));
  // Each phase ends its one line with its total; the updates before it
  // rewrite the line (a carriage return, then clear to its end).
  for (const char* end : {"\rsimprog: blank check 32 of 32 blocks (100%)\033[K\r\n",
                          "\rsimprog: Program blocks 16 to 31: program 32 of 32 blocks (100%)\033[K\r\n",
                          "\rsimprog: Verify blocks 16 to 31: verify 32 of 32 blocks (100%)\033[K\r\n"}) {
    EXPECT_TRUE(Has(screen, end)) << screen;
  }
  EXPECT_TRUE(Has(screen, "\rsimprog: verify 0 of 32 blocks (0%)\033[K\rsimprog: ")) << screen;
  EXPECT_FALSE(Has(screen, "simprog: Program blocks 0 to 15\r\n")) << screen;
}

TEST(SimprogTrust, MisspeltSettingsAreReportedAndImagesOfPartPagesArePadded) {
  Workspace ws;
  // 1.5 pages: the second page's last 1056 bytes are padding.
  const std::string img(kPage + kPage / 2, static_cast<char>(0x11));
  simprog_test::WriteFile(ws.Path("img.bin"), img);
  const std::string dev = ws.Path("dev");
  const ToolResult r = ws.Run({"job", "program", "--image", ws.Path("img.bin"), "--set", kSkip, "--set",
                               "Verify after programming=1", "--devices", dev});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.err, "simprog: setting 'Verify after programming' was not read by this job")) << r.err;
  EXPECT_FALSE(Has(r.err, "setting 'Bad block handling type'")) << r.err;
  EXPECT_TRUE(Has(r.err, "is 3168 bytes, not a whole number of 2112-byte pages: its last page is served padded "
                         "with 0xFF to 4224 bytes"))
      << r.err;
  const std::string block0 = ws.Dump(dev, 1, "0");
  EXPECT_TRUE(block0.substr(0, img.size()) == img);
  EXPECT_TRUE(block0.substr(img.size()) == std::string(kBlock - img.size(), static_cast<char>(0xFF)));
}

TEST(SimprogTrust, TheDeviceTimeCountsTheCpuBusCyclesSoThePlainPathTakesLonger) {
  Workspace ws;
  // Large enough that the plain path's bytes outweigh the accelerated
  // FPGA's register self tests at initialisation.
  simprog_test::WriteFile(ws.Path("img.bin"), simprog_test::PatternImage(0, 32));
  std::map<std::string, double> ns;
  for (const std::string fpga : {"0x000C", "0xF112"}) {
    // 0xF112 without a revision runs on the lowest the module takes.
    const ToolResult r = ws.Run({"job", "program", "--image", ws.Path("img.bin"), "--set", kSkip, "--set",
                                 "Verify After Programming=1", "--fpga", fpga, "--out", ws.Path("out-" + fpga)});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ns[fpga] = DeviceTimeNs(r.out);
    EXPECT_FALSE(Has(r.out, "obsolete FPGA revision")) << r.out;
  }
  EXPECT_GT(ns["0x000C"], ns["0xF112"]);
  // On the standard FPGA every byte of the 2048 pages goes over the CPU's
  // bus at 100 ns (two 20 ns clocks plus 3 wait states) where a device
  // cycle takes 20 ns: programming and verifying them adds at least
  // 2048 * 2112 * 2 * 80 ns to the devices' own time.
  const std::string doc = Slurp(ws.Path("out-0x000C") + "/result.json");
  const auto at = doc.find("\"datasheet_time_ns\": ");
  ASSERT_NE(at, std::string::npos) << doc;
  EXPECT_GE(ns["0x000C"], std::stod(doc.substr(at + 21)) + 2048.0 * 2112 * 2 * 80);
}

TEST(SimprogTrust, HelpNamesEveryOperationAndTheCodecDataSyntax) {
  Workspace ws;
  ToolResult r = ws.Run({"job", "--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(Has(r.out, "erase, blank, program, verify, read, id")) << r.out;
  EXPECT_TRUE(Has(r.out, "\"Bad block handling type\"")) << r.out;
  EXPECT_TRUE(Has(r.out, "which replaces the stored one")) << r.out;
  r = ws.Run({"ecc", "--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* part : {"--hex HEX", "--ascii TEXT", "--fill BYTE:COUNT", "--ramp MUL:ADD:COUNT", "--file PATH",
                           "--slice OFFSET:COUNT", "simprog ecc list"}) {
    EXPECT_TRUE(Has(r.out, part)) << part << "\n" << r.out;
  }
}

TEST(SimprogTrust, WithoutAnImageEraseAndBlankTakeTheWholeDevice) {
  Workspace ws;
  simprog_test::WriteFile(ws.Path("img.bin"), simprog_test::PatternImage(0, 1));
  const std::string dev = ws.Path("dev");
  // No scheme, so that the last block takes image data (the skip scheme keeps its reserve there).
  ToolResult r = ws.Run({"job", "program", "--image-at", "4095:" + ws.Path("img.bin"), "--set",
                         "Bad block handling type=0", "--devices", dev});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = ws.Run({"job", "erase", "--set", kSkip, "--devices", dev, "--progress"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.err, "erase 4096 of 4096 blocks (100%)")) << r.err;
  EXPECT_EQ(ws.Dump(dev, 1, "4095"), std::string(kBlock, static_cast<char>(0xFF)));
  // The blank check of programmed devices fails at their first block.
  r = ws.Run({"job", "program", "--image", ws.Path("img.bin"), "--set", kSkip, "--devices", dev});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = ws.Run({"job", "blank", "--set", kSkip, "--devices", dev, "--progress"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(Has(r.err, "blank check 0 of 4096 blocks (0%)")) << r.err;
  EXPECT_TRUE(Has(r.out, "socket 4: FAIL blank block 0 page 0")) << r.out;
}

}  // namespace
