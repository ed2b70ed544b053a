// simprog program jobs on the SMP partition skip schemes: partitions given
// in pages, each partition's data in its good blocks, the paired special
// range of the V21 scheme, the boot copies of the OMAP scheme and the tail
// the No_OMAP scheme keeps selected. The devices are checked through the
// page store simprog keeps.
#include <gtest/gtest.h>

#include "SimprogPages.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using simprog_test::ExceptionIs;
using simprog_test::ExpectLayout;
using simprog_test::ExpectSocketResults;
using simprog_test::Has;
using simprog_test::NoViolation;
using simprog_test::PatternImage;
using simprog_test::Slurp;
using simprog_test::SocketStore;
using simprog_test::StoredBlocks;
using simprog_test::ToolResult;
using simprog_test::ToolWorkspace;
using simprog_test::WriteFile;

using simprog_test::Layout;
using simprog_test::Place;

struct Pages {
  std::uint32_t start, end, length;
};

std::string SmpKeys(const std::vector<Pages>& parts) {
  std::string s = "SMP Partition Number=" + std::to_string(parts.size()) + "\n";
  for (std::size_t n = 0; n < parts.size(); ++n) {
    const std::string key = "SMP Partition " + std::to_string(n + 1) + " ";
    s += key + "Start=" + std::to_string(parts[n].start) + "\n";
    s += key + "End=" + std::to_string(parts[n].end) + "\n";
    s += key + "Length=" + std::to_string(parts[n].length) + "\n";
  }
  return s;
}

class Workspace : public ToolWorkspace {
 public:
  Workspace() : ToolWorkspace("simprog-smp") {
    // Partition 1: pages 0 to 1279 (blocks 0 to 19), 1024 pages (16 blocks)
    // of data; partition 2: pages 2048 to 3071 (blocks 32 to 47), 700 pages,
    // which take 11 blocks. c.bin covers one block more than that.
    WriteFile(Path("smp.txt"), SmpKeys({{0, 1279, 1024}, {2048, 3071, 700}}));
    WriteFile(Path("a.bin"), PatternImage(0, 16));
    WriteFile(Path("c.bin"), PatternImage(32, 12));
  }

  std::vector<std::string> Job(const std::string& type, const std::string& keys, const std::vector<std::string>& files,
                               const std::vector<std::string>& extra) const {
    std::vector<std::string> args = {"job",        "program",   "--set", "Bad block handling type=" + type,
                                     "--settings", Path(keys),  "--set", "Verify After Programming=1",
                                     "--devices",  Path("dev"), "--out", Path("job")};
    for (const auto& f : files) args.insert(args.end(), {"--image-at", f});
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  // The two files of smp.txt.
  std::vector<std::string> SmpJob(const std::string& type, const std::vector<std::string>& extra) const {
    return Job(type, "smp.txt", {"0:" + Path("a.bin"), "32:" + Path("c.bin")}, extra);
  }

  std::string Log() const { return Slurp(Path("job/eventlog.txt")); }
  simprog_test::PageStore Store(int socket) const { return SocketStore(Path("dev"), socket); }
};

// Image blocks 0 to 15 and 32 to 42 in place.
Layout Straight() {
  Layout l;
  Place(l, 0, 15, 0);
  Place(l, 32, 42, 32);
  return l;
}

// 0x42, and 0xD7 whose default special range (blocks 509 to 3708) lies in
// no partition here, so it lays the image out the same way.
struct SkipCase {
  const char* name;
  const char* type;
  const char* display;
  const char* cls;  // the class, as its destructor names it
};

const SkipCase kSkip[] = {
    {"SkipMpf", "0x42", "Skip with Partition style", "BBMgr_SkipMPF"},
    {"SkipMpfV21", "0xD7", "Skip with Partition V21 style", "BBMgr_SkipMPF_V21"},
};

void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.type; }

class SmpSkipJob : public ::testing::TestWithParam<SkipCase> {};

TEST_P(SmpSkipJob, LaysBothPartitionsOutAroundTheBadBlocks) {
  const SkipCase& c = GetParam();
  Workspace ws;
  const ToolResult r = ws.Run(ws.SmpJob(c.type, {"--bad", "3:5,6", "--set", "Special BB Mark Valid=1", "--set",
                                                 "Bad Block Marker Offset=4", "--bad-at", "2:4:9"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const std::string log = ws.Log();
  EXPECT_TRUE(Has(log, std::string("Bad blocking scheme = ") + c.display + "\n")) << log;
  EXPECT_TRUE(Has(log, "Skt3 bad blocks= < 2> 5, 6,\n")) << log;
  EXPECT_TRUE(Has(log, "Skt2 bad blocks= < 1> 9,\n")) << log;
  EXPECT_TRUE(Has(r.err, std::string(c.cls) + ": dtor\nBBMgr_Skip: dtor\n")) << r.err;
  // Block 43, which c.bin covers, is partition 2's tail: never sent.
  EXPECT_TRUE(Has(r.err, "StdNand::Program() blk 0 to 15\nStdNand::Program() blk 32 to 42\n")) << r.err;

  Layout skipped;
  Place(skipped, 0, 4, 0);
  Place(skipped, 5, 15, 7);
  Place(skipped, 32, 42, 32);
  ExpectLayout(ws.Store(3), skipped, {5, 6}, 3);
  Layout around9;
  Place(around9, 0, 8, 0);
  Place(around9, 9, 15, 10);
  Place(around9, 32, 42, 32);
  ExpectLayout(ws.Store(2), around9, {9}, 2);
  for (int socket : {1, 4}) ExpectLayout(ws.Store(socket), Straight(), {}, socket);
}

TEST_P(SmpSkipJob, APartitionOutOfReserveFailsOnlyThatSocket) {
  const SkipCase& c = GetParam();
  Workspace ws;
  const ToolResult r = ws.Run(ws.SmpJob(c.type, {"--bad", "3:5-9"}));
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  ExpectSocketResults(r, {3});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(Has(ws.Log(), "Not enough blocks in partition 0 on DUT3 \n")) << ws.Log();
  EXPECT_EQ(StoredBlocks(ws.Store(3)), (std::set<std::uint32_t>{5, 6, 7, 8, 9}));
  for (int socket : {1, 2, 4}) ExpectLayout(ws.Store(socket), Straight(), {}, socket);
}

INSTANTIATE_TEST_SUITE_P(Smp, SmpSkipJob, ::testing::ValuesIn(kSkip),
                         [](const ::testing::TestParamInfo<SkipCase>& info) { return info.param.name; });

TEST(SimprogSmp, V21PassesOverAPairWithABadBlockWhole) {
  Workspace ws;
  const ToolResult r = ws.Run(ws.SmpJob("0xD7", {"--set", "SWP: Special Range Start Block=2", "--set",
                                                 "SWP: Special Range End Block=11", "--bad", "3:6"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  // Pair 6-7 holds the bad block: image blocks 6 and 7 go to 8 and 9, and
  // good block 7 stays erased; the blocks after the range move up by two.
  Layout paired;
  Place(paired, 0, 5, 0);
  Place(paired, 6, 15, 8);
  Place(paired, 32, 42, 32);
  ExpectLayout(ws.Store(3), paired, {6}, 3);
  for (int socket : {1, 2, 4}) ExpectLayout(ws.Store(socket), Straight(), {}, socket);
}

TEST(SimprogSmp, V21PairsThatRunPastThePartitionFailTheSocket) {
  Workspace ws;
  // Three bad blocks against a reserve of four, but each costs a pair inside
  // a range that covers the whole partition: the last pair would land in
  // blocks 20 and 21, past partition 1.
  const ToolResult r = ws.Run(ws.SmpJob("0xD7", {"--set", "SWP: Special Range Start Block=0", "--set",
                                                 "SWP: Special Range End Block=19", "--bad", "3:1,5,9"}));
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  ExpectSocketResults(r, {3});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(Has(ws.Log(), "Not enough blocks in partition 0 on DUT3 \n")) << ws.Log();
  EXPECT_EQ(StoredBlocks(ws.Store(3)), (std::set<std::uint32_t>{1, 5, 9}));
  for (int socket : {1, 2, 4}) ExpectLayout(ws.Store(socket), Straight(), {}, socket);
}

TEST(SimprogSmp, OmapCopiesTheImagesFirstBlockThroughPartition1) {
  Workspace ws;
  // Partition 1: blocks 0 to 3; partition 2: blocks 8 to 15, 8 of data.
  WriteFile(ws.Path("omap.txt"), SmpKeys({{0, 255, 256}, {512, 1023, 512}}));
  WriteFile(ws.Path("img.bin"), PatternImage(0, 16));
  const ToolResult r =
      ws.Run(ws.Job("0x78", "omap.txt", {"0:" + ws.Path("img.bin")}, {"--bad", "3:1", "--nop", "1"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(Has(ws.Log(), "Bad blocking scheme = Skip with Partition style\n")) << ws.Log();
  for (int socket = 1; socket <= 4; ++socket) {
    SCOPED_TRACE("socket " + std::to_string(socket));
    // Blocks 4 to 7 lie between the partitions: selected, but no block maps
    // there, so they stay erased as block 3 (partition 1's last) does.
    const std::set<std::uint32_t> copies =
        socket == 3 ? std::set<std::uint32_t>{0, 2, 3} : std::set<std::uint32_t>{0, 1, 2};
    Layout data;
    Place(data, 8, 15, 8);
    for (std::uint32_t b : copies) data[b] = 0;
    std::set<std::uint32_t> others;
    if (socket == 3) others.insert(1);
    ExpectLayout(ws.Store(socket), data, others, socket);
  }
}

TEST(SimprogSmp, NoOmapTailGivesNoDataPastPartition1) {
  // Partition 1: blocks 0 to 3 with 2 of data, its tail kept selected;
  // partition 2: blocks 4 to 7, all data.
  const struct {
    const char* bad;
    std::set<std::uint32_t> bad_blocks;
    Layout socket3;
  } cases[] = {
      // Logical block 3 maps to block 4 on socket 3 and gets no data there.
      {"3:1", {1}, {{0, 0}, {2, 1}, {3, 2}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}},
      // Logical blocks 2 and 3 map to 4 and 5 and get no data there.
      {"3:1,2", {1, 2}, {{0, 0}, {3, 1}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bad);
    Workspace ws;
    WriteFile(ws.Path("noomap.txt"), SmpKeys({{0, 255, 128}, {256, 511, 256}}));
    WriteFile(ws.Path("img.bin"), PatternImage(0, 8));
    // One program per page between erases: a second one is a violation.
    const ToolResult r =
        ws.Run(ws.Job("0x95", "noomap.txt", {"0:" + ws.Path("img.bin")}, {"--bad", c.bad, "--nop", "1"}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ExpectSocketResults(r, {});
    EXPECT_TRUE(NoViolation(r)) << r.out;
    ExpectLayout(ws.Store(3), c.socket3, c.bad_blocks, 3);
    Layout straight;
    Place(straight, 0, 7, 0);
    for (int socket : {1, 2, 4}) ExpectLayout(ws.Store(socket), straight, {}, socket);
  }
}

TEST(SimprogSmp, EverySocketOutOfReserveEndsTheJob) {
  Workspace ws;
  const ToolResult r =
      ws.Run(ws.SmpJob("0x42", {"--bad", "1:5-9", "--bad", "2:5-9", "--bad", "3:5-9", "--bad", "4:5-9"}));
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_TRUE(ExceptionIs(r.out, 553, "..\\stdnand.cpp", "unexpected number or position of bad blocks see eventlog"))
      << r.out;
  ExpectSocketResults(r, {1, 2, 3, 4});
  for (int socket = 1; socket <= 4; ++socket) {
    EXPECT_TRUE(Has(ws.Log(), "Not enough blocks in partition 0 on DUT" + std::to_string(socket) + " \n"));
    EXPECT_EQ(StoredBlocks(ws.Store(socket)), (std::set<std::uint32_t>{5, 6, 7, 8, 9})) << socket;
  }
}

TEST(SimprogSmp, BadSettingsEndTheJobBeforeAnyDeviceIsTouched) {
  const struct {
    const char* name;
    const char* type;
    std::vector<std::string> extra;
    const char* file;
    const char* text;
  } cases[] = {
      {"odd special range",
       "0xD7",
       {"--set", "SWP: Special Range Start Block=2", "--set", "SWP: Special Range End Block=10"},
       "..\\BBMgr_SkipMPF_V21",
       "The special Range must have even number of blocks!"},
      // Page 262144 is in block 4096, one past the device.
      {"end past the device",
       "0x42",
       {"--set", "SMP Partition 2 End=262144"},
       "..\\BBMgr_SkipMPF",
       "Partition End Address exceeds device size."},
      // Page 1000 is in block 15, inside partition 1.
      {"start inside partition 1",
       "0x42",
       {"--set", "SMP Partition 2 Start=1000"},
       "..\\BBMgr_SkipMPF",
       "the value of 'SMP Partition 2 Start' is over range!"},
      // 1281 pages take 21 blocks of a 20-block partition.
      {"length above the size",
       "0x95",
       {"--set", "SMP Partition 1 Length=1281"},
       "..\\BBMgr_SkipMPF_No_OMAP",
       "the value of 'SMP Partition 1 Length' is over range!"},
      {"mark offset at the table end",
       "0x42",
       {"--set", "Special BB Mark Valid=1", "--set", "Bad Block Marker Offset=63"},
       "..\\BBMgr_SkipMPF",
       "the value of 'Bad Block Marker Offset' is over range!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Workspace ws;
    const ToolResult r = ws.Run(ws.SmpJob(c.type, c.extra));
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_TRUE(ExceptionIs(r.out, 553, c.file, c.text)) << r.out;
    for (int socket = 1; socket <= 4; ++socket) EXPECT_TRUE(ws.Store(socket).empty()) << socket;
  }
}

}  // namespace
