// simprog job with files placed at image blocks (--image-at), factory bad
// blocks given as ranges and marked at another spare byte (--bad-at), run
// as a user runs them on a multi-partition layout. The devices are checked
// through the page store simprog keeps and through simprog dump.
#include <gtest/gtest.h>

#include "SimprogPages.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPage = simprog_test::kPageBytes;
constexpr std::size_t kBlock = simprog_test::kBlockBytes;

using simprog_test::ExpectLayout;
using simprog_test::Has;
using simprog_test::PageStore;
using simprog_test::PatternBlock;
using simprog_test::PatternImage;
using simprog_test::Quote;
using simprog_test::Slurp;
using simprog_test::StoredBlocks;
using simprog_test::ToolResult;

struct Workspace {
  fs::path dir;
  Workspace() {
    std::string tmpl = (fs::temp_directory_path() / "simprog-imageat-XXXXXX").string();
    char* d = mkdtemp(tmpl.data());
    dir = d != nullptr ? fs::path(d) : fs::temp_directory_path() / "simprog-imageat";
    std::ofstream(Path("a.bin"), std::ios::binary) << PatternImage(0, 16);
    std::ofstream(Path("b.bin"), std::ios::binary) << PatternImage(32, 12);
    // Partition 1: blocks 0 to 19, 16 of data; partition 2: blocks 32 to
    // 47, 12 of data; the others unused.
    std::ofstream qmp(Path("qmp.txt"));
    qmp << "QMP Partition 1 Start=0\nQMP Partition 1 End=19\nQMP Partition 1 Length=16\n"
        << "QMP Partition 2 Start=32\nQMP Partition 2 End=47\nQMP Partition 2 Length=12\n";
    for (int n = 3; n <= 16; ++n) {
      qmp << "QMP Partition " << n << " Start=0xFFFFFFFF\nQMP Partition " << n << " End=0xFFFFFFFF\n"
          << "QMP Partition " << n << " Length=0\n";
    }
  }
  ~Workspace() { fs::remove_all(dir); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  // A job runs with the module's trace on stderr, which the tests read.
  ToolResult Run(const std::vector<std::string>& args) const {
    std::string cmd = Quote(SIMPROG_PATH);
    for (const auto& a : args) cmd += " " + Quote(a);
    if (!args.empty() && args.front() == "job") cmd += " --debug";
    cmd += " >" + Quote(Path("stdout")) + " 2>" + Quote(Path("stderr")) + " </dev/null";
    ToolResult r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Slurp(Path("stdout"));
    r.err = Slurp(Path("stderr"));
    return r;
  }

  // The QMP program job of the two files, with further options.
  std::vector<std::string> QmpJob(const std::string& devices, const std::vector<std::string>& extra) const {
    std::vector<std::string> args = {"job",        "program",
                                     "--set",      "Bad block handling type=0x1A",
                                     "--settings", Path("qmp.txt"),
                                     "--set",      "Verify After Programming=1",
                                     "--image-at", "0:" + Path("a.bin"),
                                     "--image-at", "32:" + Path("b.bin"),
                                     "--devices",  devices,
                                     "--out",      Path("out")};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  PageStore Store(const std::string& devices, int socket) const {
    return simprog_test::SocketStore(devices, socket);
  }
};

TEST(SimprogImageAt, BadPlacementsAndMalformedListsAreUsageErrors) {
  Workspace ws;
  std::ofstream(ws.Path("empty.bin"), std::ios::binary);
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      // a.bin covers blocks 0 to 15, b.bin 12 blocks from where it is placed.
      {{"--image-at", "0:" + ws.Path("a.bin"), "--image-at", "10:" + ws.Path("b.bin")}, "overlaps"},
      {{"--image-at", "32:" + ws.Path("b.bin"), "--image-at", "43:" + ws.Path("a.bin")}, "overlaps"},
      // An --image (at block 0) placed with --image-at files overlaps them as well.
      {{"--image", ws.Path("a.bin"), "--image-at", "15:" + ws.Path("b.bin")}, "overlaps"},
      {{"--image-at", "4081:" + ws.Path("a.bin")}, "runs past the device"},
      {{"--image-at", "4096:" + ws.Path("a.bin")}, "--image-at"},
      {{"--image-at", "x:" + ws.Path("a.bin")}, "--image-at"},
      {{"--image-at", "0:"}, "--image-at"},
      {{"--image-at", "0:" + ws.Path("missing.bin")}, "--image-at"},
      {{"--bad", "3:9-5"}, "ends before it starts"},
      {{"--bad", "3:5-4096"}, "--bad"},
      {{"--bad", "3:5-"}, "--bad"},
      {{"--bad-at", "2:64:9"}, "--bad-at"},
      {{"--bad-at", "2:4"}, "--bad-at"},
      {{"--bad-at", "5:4:9"}, "--bad-at"},
      {{"--bad-at", "2:4:9-3"}, "ends before it starts"},
  };
  for (const auto& c : cases) {
    std::string trace;
    for (const auto& a : c.args) trace += a + " ";
    SCOPED_TRACE(trace);
    const std::string devices = ws.Path("dev");
    std::vector<std::string> args = {"job", "program", "--set", "Bad block handling type=0x1A", "--settings",
                                     ws.Path("qmp.txt"), "--devices", devices};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolResult r = ws.Run(args);
    EXPECT_EQ(r.status, 64) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, c.message)) << r.err;
    EXPECT_FALSE(fs::exists(fs::path(devices) / "socket-1.nand"));
    EXPECT_FALSE(fs::exists(fs::path(devices) / "socket-3.nand"));
  }
}

TEST(SimprogImageAt, QmpJobLaysBothFilesOutAroundTheBadBlocks) {
  Workspace ws;
  const std::string devices = ws.Path("dev");
  const ToolResult r = ws.Run(ws.QmpJob(devices, {"--bad", "3:5,6"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* line : {"socket 1: PASS\n", "socket 2: PASS\n", "socket 3: PASS\n", "socket 4: PASS\n"}) {
    EXPECT_TRUE(Has(r.out, line)) << r.out;
  }
  const std::string log = Slurp(ws.Path("out/eventlog.txt"));
  EXPECT_TRUE(Has(log, "Bad blocking scheme = Qualcomm Multiple Partition style\n")) << log;
  EXPECT_TRUE(Has(log, "Skt3 bad blocks= < 2> 5, 6,\n")) << log;
  EXPECT_FALSE(Has(r.out, "violation [")) << r.out;
  // Program and verify send only the blocks the files touch, in ascending ranges.
  EXPECT_TRUE(Has(r.err, "StdNand::Program() blk 0 to 15\nStdNand::Program() blk 32 to 43\n")) << r.err;

  std::map<std::uint32_t, std::uint32_t> skipped, straight;
  for (std::uint32_t b = 0; b < 16; ++b) {
    skipped[b < 5 ? b : b + 2] = b;
    straight[b] = b;
  }
  for (std::uint32_t b = 32; b < 44; ++b) skipped[b] = straight[b] = b;
  ExpectLayout(ws.Store(devices, 3), skipped, {5, 6}, 3);
  for (int socket : {1, 2, 4}) ExpectLayout(ws.Store(devices, socket), straight, {}, socket);

  // The same seen through dump: image block 5 at physical block 7 of socket
  // 3, and block 5 with its factory mark.
  ToolResult d = ws.Run({"dump", "--devices", devices, "--socket", "3", "--block", "7"});
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_TRUE(d.out == PatternBlock(5));
  d = ws.Run({"dump", "--devices", devices, "--socket", "3", "--block", "5", "--page", "0"});
  ASSERT_EQ(d.status, 0) << d.err;
  ASSERT_EQ(d.out.size(), kPage);
  EXPECT_EQ(static_cast<unsigned char>(d.out[2048]), 0x00);
  d = ws.Run({"dump", "--devices", devices, "--socket", "1", "--block", "18-31"});
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_TRUE(d.out == std::string(14 * kBlock, static_cast<char>(0xFF)));
}

TEST(SimprogImageAt, BadRangeBeyondTheReserveFailsOnlyThatSocket) {
  Workspace ws;
  const std::string devices = ws.Path("dev");
  const ToolResult r = ws.Run(ws.QmpJob(devices, {"--bad", "3:5-9"}));
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  const std::string log = Slurp(ws.Path("out/eventlog.txt"));
  EXPECT_TRUE(Has(log, "Skt3 bad blocks= < 5> 5, 6, 7, 8, 9,")) << log;
  EXPECT_TRUE(Has(log, "Not enough blocks in partition 0 on SKT 3 ")) << log;
  EXPECT_TRUE(Has(r.out, "socket 3: FAIL")) << r.out;
  for (const char* line : {"socket 1: PASS\n", "socket 2: PASS\n", "socket 4: PASS\n"}) {
    EXPECT_TRUE(Has(r.out, line)) << r.out;
  }
  // Socket 3 holds its factory bad blocks and nothing else.
  EXPECT_EQ(StoredBlocks(ws.Store(devices, 3)), (std::set<std::uint32_t>{5, 6, 7, 8, 9}));
  EXPECT_EQ(Slurp(fs::path(devices) / "socket-3.bad"), "5\n6\n7\n8\n9\n");
  std::map<std::uint32_t, std::uint32_t> straight;
  for (std::uint32_t b = 0; b < 16; ++b) straight[b] = b;
  for (std::uint32_t b = 32; b < 44; ++b) straight[b] = b;
  ExpectLayout(ws.Store(devices, 1), straight, {}, 1);
}

TEST(SimprogImageAt, MarkAtAnotherSpareByteIsFoundAndKeptWithTheDevice) {
  Workspace ws;
  const std::string devices = ws.Path("dev");
  const std::vector<std::string> marks = {"--set", "Special BB Mark Valid=1", "--set", "Bad Block Marker Offset=4"};
  std::vector<std::string> extra = marks;
  extra.insert(extra.end(), {"--bad-at", "2:4:9"});
  ToolResult r = ws.Run(ws.QmpJob(devices, extra));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string log = Slurp(ws.Path("out/eventlog.txt"));
  EXPECT_TRUE(Has(log, "Skt2 bad blocks= < 1> 9,\n")) << log;
  EXPECT_TRUE(Has(log, "Skt3 bad blocks= < 0>\n")) << log;

  std::map<std::uint32_t, std::uint32_t> data;
  for (std::uint32_t b = 0; b < 16; ++b) data[b < 9 ? b : b + 1] = b;
  for (std::uint32_t b = 32; b < 44; ++b) data[b] = b;
  const PageStore pages = ws.Store(devices, 2);
  ExpectLayout(pages, data, {9}, 2);
  // The mark is 0x00 at spare byte 4 of the mark pages; byte 0 is erased.
  const std::string& mark_page = pages.at({9, 0});
  EXPECT_EQ(static_cast<unsigned char>(mark_page[2048 + 4]), 0x00);
  EXPECT_EQ(static_cast<unsigned char>(mark_page[2048]), 0xFF);
  EXPECT_EQ(Slurp(fs::path(devices) / "socket-2.bad"), "9:4\n");

  // A second job on the stored devices finds the same bad block there.
  std::vector<std::string> verify = {"job", "verify", "--set", "Bad block handling type=0x1A", "--settings",
                                     ws.Path("qmp.txt"), "--image-at", "0:" + ws.Path("a.bin"), "--image-at",
                                     "32:" + ws.Path("b.bin"), "--devices", devices, "--out", ws.Path("out2")};
  verify.insert(verify.end(), marks.begin(), marks.end());
  r = ws.Run(verify);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Has(Slurp(ws.Path("out2/eventlog.txt")), "Skt2 bad blocks= < 1> 9,\n"));
  EXPECT_EQ(Slurp(fs::path(devices) / "socket-2.bad"), "9:4\n");

  // Marked at another byte than the scheme looks at, the block is not seen.
  const std::string other = ws.Path("dev-other");
  r = ws.Run(ws.QmpJob(other, {"--bad-at", "2:4:9"}));
  EXPECT_TRUE(Has(Slurp(ws.Path("out/eventlog.txt")), "Skt2 bad blocks= < 0>\n"));
}

TEST(SimprogImageAt, BadPartitionSettingsEndTheJobBeforeAnyDeviceIsTouched) {
  Workspace ws;
  const struct {
    std::string name;
    std::vector<std::string> extra;
    std::string cls;
    std::string text;
  } cases[] = {
      {"End at the device size", {"--set", "QMP Partition 2 End=4096"}, "BBMgr_QualcommMPF",
       "Partition End Address exceeds device size."},
      {"Start inside partition 1", {"--set", "QMP Partition 2 Start=10"}, "BBMgr_QualcommMPF",
       "the value of 'QMP Partition 2 Start' is over range!"},
      {"Length above the size", {"--set", "QMP Partition 1 Length=21"}, "BBMgr_QualcommMPF",
       "the value of 'QMP Partition 1 Length' is over range!"},
      {"mark offset at the table end",
       {"--set", "Special BB Mark Valid=1", "--set", "Bad Block Marker Offset=63"},
       "BBMgr_QualcommMPF",
       "the value of 'Bad Block Marker Offset' is over range!"},
      {"0x74 length past the device",
       {"--set", "Bad block handling type=0x74", "--set", "QMP Partition 1 Start=4000", "--set",
        "QMP Partition 1 End=4095", "--set", "QMP Partition 1 Length=97", "--set", "QMP Partition 2 Start=0xFFFFFFFF",
        "--set", "QMP Partition 2 End=0xFFFFFFFF", "--set", "QMP Partition 2 Length=0"},
       "BBMgr_GenericMPF",
       "Partition Length is invalid value."},
      {"0x42 with 29 partitions",
       {"--set", "Bad block handling type=0x42", "--set", "SMP Partition Number=29"},
       "BBMgr_SkipMPF",
       "the value of 'SMP Partition Number' is over range!"},
      {"0x78 with 17 partitions",
       {"--set", "Bad block handling type=0x78", "--set", "SMP Partition Number=17"},
       "BBMgr_SkipMPF_OMAP",
       "the value of 'SMP Partition Number' is over range!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string devices = ws.Path("dev-" + std::to_string(&c - cases));
    const ToolResult r = ws.Run(ws.QmpJob(devices, c.extra));
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    const std::string head = "exception 553 at ..\\" + c.cls + " line ";
    const auto at = r.out.find(head);
    ASSERT_NE(at, std::string::npos) << r.out;
    const auto eol = r.out.find('\n', at);
    const std::string line = r.out.substr(at, eol - at);
    EXPECT_EQ(line.substr(line.find(": ") + 2), c.text) << line;
    for (int socket = 1; socket <= 4; ++socket) EXPECT_TRUE(ws.Store(devices, socket).empty()) << socket;
  }
}

TEST(SimprogImageAt, BlocksASchemeSelectsItselfAreSentToo) {
  Workspace ws;
  const std::string devices = ws.Path("dev");
  // 0x74 selects partition 2's data although no file covers it: the host
  // sends those blocks as well, and they read 0xFF, so nothing lands there.
  const ToolResult r = ws.Run({"job", "program", "--set", "Bad block handling type=0x74", "--settings",
                               ws.Path("qmp.txt"), "--image-at", "0:" + ws.Path("a.bin"), "--devices", devices});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.err, "StdNand::Program() blk 0 to 15\nStdNand::Program() blk 32 to 43\n")) << r.err;
  std::map<std::uint32_t, std::uint32_t> data;
  for (std::uint32_t b = 0; b < 16; ++b) data[b] = b;
  for (int socket = 1; socket <= 4; ++socket) ExpectLayout(ws.Store(devices, socket), data, {}, socket);
}

TEST(SimprogImageAt, BlocksASchemeSelectsPastAWholeImageAreSentToo) {
  Workspace ws;
  const std::string devices = ws.Path("dev");
  // The same with a.bin as the whole image: its 16 blocks are sent as they
  // are, and past its end the blocks 0x74 selects for partition 2.
  const ToolResult r = ws.Run({"job", "program", "--set", "Bad block handling type=0x74", "--settings",
                               ws.Path("qmp.txt"), "--image", ws.Path("a.bin"), "--devices", devices});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.err, "StdNand::Program() blk 0 to 15\nStdNand::Program() blk 32 to 43\n")) << r.err;
  std::map<std::uint32_t, std::uint32_t> data;
  for (std::uint32_t b = 0; b < 16; ++b) data[b] = b;
  for (int socket = 1; socket <= 4; ++socket) ExpectLayout(ws.Store(devices, socket), data, {}, socket);
}

// "Skip Bad Blocks" programs 4096 - 80 = 4016 blocks: a file placed past
// them would be left out while every socket passed. With data in it the
// job ends with 553 before anything is erased; an erased file passes.
TEST(SimprogImageAt, AFilePastTheSchemesBlocksEndsTheJobBeforeAnyErase) {
  Workspace ws;
  std::ofstream(ws.Path("erased.bin"), std::ios::binary) << std::string(2 * kBlock, '\xFF');
  std::ofstream(ws.Path("data.bin"), std::ios::binary) << PatternImage(4084, 2);
  const struct {
    const char* file;
    bool refused;
  } cases[] = {{"data.bin", true}, {"erased.bin", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string devices = ws.Path(std::string("dev-") + c.file);
    // The devices already hold a.bin: a job that ended before its erase
    // leaves it there.
    ASSERT_EQ(ws.Run({"job", "program", "--set", "Bad block handling type=1", "--image", ws.Path("a.bin"),
                      "--devices", devices})
                  .status,
              0);
    const ToolResult r = ws.Run({"job", "program", "--set", "Bad block handling type=1", "--set",
                                 "Verify After Programming=1", "--image-at", "4084:" + ws.Path(c.file), "--devices",
                                 devices, "--out", ws.Path("out")});
    std::map<std::uint32_t, std::uint32_t> a_bin;
    for (std::uint32_t b = 0; b < 16; ++b) a_bin[b] = b;
    if (c.refused) {
      EXPECT_EQ(r.status, 2) << r.out << r.err;
      const std::string text = "Image block 4084 holds data past the 4016 blocks the scheme programs";
      EXPECT_TRUE(simprog_test::ExceptionIs(r.out, 553, "..\\stdnand.cpp", text)) << r.out;
      EXPECT_TRUE(Has(Slurp(ws.Path("out/eventlog.txt")), "\n" + text + "\n"));
      for (int socket = 1; socket <= 4; ++socket) ExpectLayout(ws.Store(devices, socket), a_bin, {}, socket);
    } else {
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      for (int socket = 1; socket <= 4; ++socket) {
        EXPECT_TRUE(Has(r.out, "socket " + std::to_string(socket) + ": PASS\n")) << r.out;
        EXPECT_TRUE(ws.Store(devices, socket).empty()) << socket;
      }
    }
  }
}

TEST(SimprogImageAt, MissingOrAllUnusedPartitionsEndTheJob) {
  Workspace ws;
  // Only the used partitions' lines.
  std::ofstream(ws.Path("short.txt")) << "QMP Partition 1 Start=0\nQMP Partition 1 End=19\nQMP Partition 1 Length=16\n"
                                      << "QMP Partition 2 Start=32\nQMP Partition 2 End=47\nQMP Partition 2 Length=12\n";
  std::ofstream none(ws.Path("none.txt"));
  for (int n = 1; n <= 16; ++n) {
    none << "QMP Partition " << n << " Start=0xFFFFFFFF\nQMP Partition " << n << " End=0xFFFFFFFF\n"
         << "QMP Partition " << n << " Length=0\n";
  }
  none.close();
  const struct {
    std::string file;
    std::string text;
  } cases[] = {
      {"short.txt", "Missing parameter: QMP Partition 3 Start"},
      {"none.txt", "No used partition: every 'QMP Partition N Start' is -1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ToolResult r = ws.Run({"job", "program", "--set", "Bad block handling type=0x1A", "--settings",
                                 ws.Path(c.file), "--image-at", "0:" + ws.Path("a.bin")});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "exception 553 at ..\\")) << r.out;
    EXPECT_TRUE(Has(r.out, ": " + c.text + "\n")) << r.out;
  }
}

}  // namespace
