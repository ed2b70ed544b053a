// simprog program jobs on the multi-partition schemes that share the
// Qualcomm partition layout: each class laying two files out around the bad
// blocks, a partition that runs out of reserve, Harman V2's last data block
// cut at its valid page count, the base checks of block 0 and the required
// good area, and an unused partition between two used ones. The devices are
// checked through the page store simprog keeps.
#include <gtest/gtest.h>

#include "SimprogPages.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using simprog_test::ExpectLayout;
using simprog_test::ExpectSocketResults;
using simprog_test::Has;
using simprog_test::NoViolation;
using simprog_test::PatternImage;
using simprog_test::PatternPage;
using simprog_test::Slurp;
using simprog_test::SocketStore;
using simprog_test::StoredBlocks;
using simprog_test::StoredPage;
using simprog_test::ToolResult;
using simprog_test::ToolWorkspace;
using simprog_test::WriteFile;

using simprog_test::Layout;
using simprog_test::Place;

using Part = simprog_test::PartitionKeyRange;
using simprog_test::PartitionKeys;

constexpr std::uint32_t kUnused = 0xFFFFFFFFu;

// Partition 1: blocks 0 to 19, 16 of data; partition 2: blocks 32 to 47,
// 12 of data. a.bin holds image blocks 0 to 15, b.bin 32 to 43.
const std::vector<Part> kTwoPartitions = {{0, 19, 16}, {32, 47, 12}};

class Workspace : public ToolWorkspace {
 public:
  Workspace() : ToolWorkspace("simprog-qmp") {
    WriteFile(Path("a.bin"), PatternImage(0, 16));
    WriteFile(Path("b.bin"), PatternImage(32, 12));
    WriteFile(Path("qmp.txt"), PartitionKeys("QMP", kTwoPartitions));
    WriteFile(Path("imp.txt"), PartitionKeys("IMP", kTwoPartitions));
  }

  // A program job with verify on the placed files, results in job/.
  std::vector<std::string> Job(const std::string& type, const std::string& keys,
                               const std::vector<std::string>& extra) const {
    std::vector<std::string> args = {"job",        "program",   "--set", "Bad block handling type=" + type,
                                     "--settings", Path(keys),  "--set", "Verify After Programming=1",
                                     "--devices",  Path("dev"), "--out", Path("job")};
    for (const auto& [block, file] : files) args.insert(args.end(), {"--image-at", block + ":" + Path(file)});
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  // Image block and file of each --image-at.
  std::vector<std::pair<std::string, std::string>> files = {{"0", "a.bin"}, {"32", "b.bin"}};

  std::string Log() const { return Slurp(Path("job/eventlog.txt")); }
  simprog_test::PageStore Store(int socket) const { return SocketStore(Path("dev"), socket); }
};

// Image blocks 0 to 15 and 32 to 43 in place.
Layout Straight() {
  Layout l;
  Place(l, 0, 15, 0);
  Place(l, 32, 43, 32);
  return l;
}

TEST(SimprogQmpFamily, TheThirteenMultiPartitionSchemesAreProvided) {
  ToolWorkspace ws("simprog-qmp-schemes");
  const ToolResult r = ws.Run({"schemes"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line : {
           "0x1A \"Qualcomm Multiple Partition style\" provided\n",
           "0x103 \"Skip with mixed ECC\" provided\n",
           "0xBE \"Harman Multiple Partition style\" provided\n",
           "0x99 \"Multiple Parition Skip for MLC\" provided\n",
           "0xDD \"Harman Multiple Partition V2 style\" provided\n",
           "0xD9 \"Qualcomm Multiple Partition style\" provided\n",
           "0x69 \"Marvell File System\" provided\n",
           "0x74 \"Generic Multiple Partition\" provided\n",
           "0x88 \"Infinion Multiple Partitions style\" provided\n",
           "0x42 \"Skip with Partition style\" provided\n",
           "0xD7 \"Skip with Partition V21 style\" provided\n",
           "0x78 \"Skip with Partition style\" provided\n",
           "0x95 \"Skip with Partition style\" provided\n",
       }) {
    EXPECT_TRUE(Has(r.out, line)) << line;
  }
}

// The classes that lay the image out as the Qualcomm scheme does.
struct FamilyCase {
  const char* name;
  const char* type;
  const char* display;
  const char* keys;       // the settings file: QMP or IMP keys
  const char* fail_line;  // partition 0 short on socket 3
  bool mark_settings;     // reads "Special BB Mark Valid" and the offset
  int mark_byte;          // another spare byte its mark table looks at, or -1
  const char* cls;        // the class, as its destructor names it
};

const FamilyCase kFamily[] = {
    {"SkipMixedEcc", "0x103", "Skip with mixed ECC", "qmp.txt", "Not enough blocks in partition 0 on SKT 3 \n", true, 4,
     "BBMgr_Skip_MixedECC"},
    {"SkipMpfOmap", "0xD9", "Qualcomm Multiple Partition style", "qmp.txt",
     "Not enough blocks in partition 0 on SKT 3 \n", true, 4, "BBMgr_Skip_MPF_OMAP"},
    {"Harman", "0xBE", "Harman Multiple Partition style", "qmp.txt", "Not enough blocks in partition 0 on DUT3 \n",
     true, 4, "BBMgr_HarmanMPF"},
    {"SkipMpfMlc", "0x99", "Multiple Parition Skip for MLC", "qmp.txt", "Not enough blocks in partition 0 on DUT3 \n",
     true, 4, "BBMgr_SkipMPF_MLC"},
    {"HarmanV2", "0xDD", "Harman Multiple Partition V2 style", "qmp.txt", "Not enough blocks in partition 0 on DUT3 \n",
     true, 4, "BBMgr_HarmanMPF_V2"},
    {"Marvell", "0x69", "Marvell File System", "qmp.txt", "Not enough blocks in partition 0 on DUT3 \n", false, 5,
     "BBMgr_Marvell"},
    // On this device's main area the generic scheme uses no mark table.
    {"Generic", "0x74", "Generic Multiple Partition", "qmp.txt", "Not enough blocks in partition 0 on DUT3 \n", false,
     -1, "BBMgr_GenericMPF"},
    {"Infinion", "0x88", "Infinion Multiple Partitions style", "imp.txt", "Not enough blocks in partition 0 on DUT3 \n",
     false, 52, "BBMgr_InfinionMPF"},
};

void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.type; }

class QmpFamilyJob : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(QmpFamilyJob, LaysBothFilesOutAroundTheBadBlocks) {
  const FamilyCase& c = GetParam();
  Workspace ws;
  std::vector<std::string> extra = {"--bad", "3:5,6"};
  if (c.mark_settings) {
    extra.insert(extra.end(), {"--set", "Special BB Mark Valid=1", "--set", "Bad Block Marker Offset=4"});
  }
  // Socket 2's bad block carries its mark at that byte only.
  if (c.mark_byte >= 0) extra.insert(extra.end(), {"--bad-at", "2:" + std::to_string(c.mark_byte) + ":9"});
  const ToolResult r = ws.Run(ws.Job(c.type, c.keys, extra));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const std::string log = ws.Log();
  EXPECT_TRUE(Has(log, std::string("Bad blocking scheme = ") + c.display + "\n")) << log;
  EXPECT_TRUE(Has(log, "Skt3 bad blocks= < 2> 5, 6,\n")) << log;
  // The scheme is taken down at the end of the job, its base after it.
  EXPECT_TRUE(Has(r.err, std::string(c.cls) + ": dtor\nBBMgr_Qualcomm: dtor\n")) << r.err;
  // Only the partitions' data goes to the devices, in ascending ranges.
  EXPECT_TRUE(Has(r.err, "StdNand::Program() blk 0 to 15\nStdNand::Program() blk 32 to 43\n")) << r.err;

  Layout skipped;
  Place(skipped, 0, 4, 0);
  Place(skipped, 5, 15, 7);
  Place(skipped, 32, 43, 32);
  ExpectLayout(ws.Store(3), skipped, {5, 6}, 3);
  // Factory marks kept at spare byte 0 of the bad blocks' mark page.
  EXPECT_EQ(static_cast<unsigned char>(StoredPage(ws.Store(3), 5, 0)[2048]), 0x00);
  EXPECT_EQ(static_cast<unsigned char>(StoredPage(ws.Store(3), 6, 0)[2048]), 0x00);
  for (int socket : {1, 4}) ExpectLayout(ws.Store(socket), Straight(), {}, socket);
  if (c.mark_byte >= 0) {
    EXPECT_TRUE(Has(log, "Skt2 bad blocks= < 1> 9,\n")) << log;
    Layout around9;
    Place(around9, 0, 8, 0);
    Place(around9, 9, 15, 10);
    Place(around9, 32, 43, 32);
    ExpectLayout(ws.Store(2), around9, {9}, 2);
  } else {
    EXPECT_TRUE(Has(log, "Skt2 bad blocks= < 0>\n")) << log;
    ExpectLayout(ws.Store(2), Straight(), {}, 2);
  }
}

TEST_P(QmpFamilyJob, APartitionOutOfReserveFailsOnlyThatSocket) {
  const FamilyCase& c = GetParam();
  Workspace ws;
  // Five bad blocks in partition 1 against a reserve of four.
  const ToolResult r = ws.Run(ws.Job(c.type, c.keys, {"--bad", "3:5-9"}));
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  ExpectSocketResults(r, {3});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const std::string log = ws.Log();
  EXPECT_TRUE(Has(log, "Skt3 bad blocks= < 5> 5, 6, 7, 8, 9,")) << log;
  EXPECT_TRUE(Has(log, c.fail_line)) << log;
  // Socket 3 is left as it was: its factory bad blocks and nothing else.
  EXPECT_EQ(StoredBlocks(ws.Store(3)), (std::set<std::uint32_t>{5, 6, 7, 8, 9}));
  for (int socket : {1, 2, 4}) ExpectLayout(ws.Store(socket), Straight(), {}, socket);
}

INSTANTIATE_TEST_SUITE_P(QmpFamily, QmpFamilyJob, ::testing::ValuesIn(kFamily),
                         [](const ::testing::TestParamInfo<FamilyCase>& info) { return info.param.name; });

TEST(SimprogQmpFamily, HarmanV2LeavesThePagesPastTheValidCountErased) {
  Workspace ws;
  // Five used partitions; the fifth, blocks 100 to 111 with 8 of data, has
  // 7 full blocks and 10 pages of its last data block valid.
  const std::vector<Part> five = {{0, 19, 16}, {32, 47, 12}, {60, 67, 6}, {80, 87, 6}, {100, 111, 8}};
  WriteFile(ws.Path("five.txt"),
            PartitionKeys("QMP", five) + "QMP Partition 5 validpagecnt=" + std::to_string(64 * 7 + 10) + "\n");
  WriteFile(ws.Path("d.bin"), PatternImage(60, 6));
  WriteFile(ws.Path("e.bin"), PatternImage(80, 6));
  WriteFile(ws.Path("f.bin"), PatternImage(100, 8));
  // On socket 3 the last data block moves to physical block 108.
  ws.files.insert(ws.files.end(), {{"60", "d.bin"}, {"80", "e.bin"}, {"100", "f.bin"}});
  const ToolResult r = ws.Run(ws.Job("0xDD", "five.txt", {"--bad", "3:102"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(Has(ws.Log(), "Bad blocking scheme = Harman Multiple Partition V2 style\n"));

  for (int socket = 1; socket <= 4; ++socket) {
    SCOPED_TRACE("socket " + std::to_string(socket));
    const std::uint32_t last = socket == 3 ? 108 : 107;
    Layout full = Straight();
    Place(full, 60, 65, 60);
    Place(full, 80, 85, 80);  // earlier partitions' last data blocks are whole
    if (socket == 3) {
      Place(full, 100, 101, 100);
      Place(full, 102, 106, 103);
    } else {
      Place(full, 100, 106, 100);
    }
    std::set<std::uint32_t> others = {last};
    if (socket == 3) others.insert(102);
    const simprog_test::PageStore pages = ws.Store(socket);
    ExpectLayout(pages, full, others, socket);
    for (std::uint32_t p = 0; p < 64; ++p) {
      if (p < 10) {
        EXPECT_TRUE(StoredPage(pages, last, p) == PatternPage(107, p)) << "page " << p;
      } else {
        EXPECT_EQ(pages.count({last, p}), 0u) << "page " << p << " programmed";
      }
    }
  }
}

TEST(SimprogQmpFamily, BadBlocksWhereTheBaseNeedsGoodOnesFailTheSocket) {
  const std::vector<std::string> area = {"--set", "Required good block area: Start block=0", "--set",
                                         "Required good block area: Number of blocks=4"};
  const struct {
    std::uint32_t bad;  // on socket 3
    const char* line;   // "" when the job passes
  } cases[] = {
      {2, "Bad block in Required good block area on Skt3\n"},
      {0, "Block 0 is bad on Skt3\n"},
      // The area is blocks 0 to 3: block 4 is the partition's to skip.
      {4, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bad);
    Workspace ws;
    std::vector<std::string> extra = area;
    extra.insert(extra.end(), {"--bad", "3:" + std::to_string(c.bad)});
    const ToolResult r = ws.Run(ws.Job("0x1A", "qmp.txt", extra));
    EXPECT_TRUE(NoViolation(r)) << r.out;
    for (int socket : {1, 2, 4}) ExpectLayout(ws.Store(socket), Straight(), {}, socket);
    if (*c.line) {
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      ExpectSocketResults(r, {3});
      EXPECT_TRUE(Has(ws.Log(), c.line)) << ws.Log();
      EXPECT_EQ(StoredBlocks(ws.Store(3)), (std::set<std::uint32_t>{c.bad}));
    } else {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      ExpectSocketResults(r, {});
      Layout skipped;
      Place(skipped, 0, 3, 0);
      Place(skipped, 4, 15, 5);
      Place(skipped, 32, 43, 32);
      ExpectLayout(ws.Store(3), skipped, {c.bad}, 3);
    }
  }
}

TEST(SimprogQmpFamily, AnUnusedPartitionBetweenUsedOnesLeavesTheLaterDataSelected) {
  Workspace ws;
  // Partitions 1 and 3 used, 2 unused: partition 3 holds b.bin.
  WriteFile(ws.Path("hole.txt"), PartitionKeys("QMP", {{0, 19, 16}, {kUnused, kUnused, 0}, {32, 47, 12}}));
  const ToolResult r = ws.Run(ws.Job("0x1A", "hole.txt", {"--bad", "3:33"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(Has(r.err, "StdNand::Program() blk 0 to 15\nStdNand::Program() blk 32 to 43\n")) << r.err;
  Layout skipped;
  Place(skipped, 0, 15, 0);
  Place(skipped, 32, 32, 32);
  Place(skipped, 33, 43, 34);
  ExpectLayout(ws.Store(3), skipped, {33}, 3);
  for (int socket : {1, 2, 4}) ExpectLayout(ws.Store(socket), Straight(), {}, socket);
}

TEST(SimprogQmpFamily, MarvellKeepsPartition16sTailButWritesNothingPastItsEnd) {
  // Partition 1 as before; partition 16: 12 blocks from `first`, 8 of data,
  // with g.bin over the whole partition. Socket 3 has two bad blocks there,
  // so its last two logical blocks map past the End: onto blocks of no
  // partition, or past the device when the partition ends with it.
  const struct {
    const char* type;
    std::uint32_t first;
    bool tail_kept;
  } cases[] = {{"0x69", 100, true}, {"0x1A", 100, false}, {"0x69", 4084, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " from " + std::to_string(c.first));
    Workspace ws;
    std::vector<Part> parts(16, Part{kUnused, kUnused, 0});
    parts[0] = {0, 19, 16};
    parts[15] = {c.first, c.first + 11, 8};
    WriteFile(ws.Path("p16.txt"), PartitionKeys("QMP", parts));
    WriteFile(ws.Path("g.bin"), PatternImage(c.first, 12));
    ws.files = {{"0", "a.bin"}, {std::to_string(c.first), "g.bin"}};
    const std::string bad = "3:" + std::to_string(c.first + 1) + "," + std::to_string(c.first + 2);
    const ToolResult r = ws.Run(ws.Job(c.type, "p16.txt", {"--bad", bad, "--nop", "1"}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ExpectSocketResults(r, {});
    EXPECT_TRUE(NoViolation(r)) << r.out;
    // The last image block written: the partition's last, or its last data block.
    const std::uint32_t last = c.first + (c.tail_kept ? 11 : 7);
    Layout straight;
    Place(straight, 0, 15, 0);
    Place(straight, c.first, last, c.first);
    for (int socket : {1, 2, 4}) ExpectLayout(ws.Store(socket), straight, {}, socket);
    Layout skipped;
    Place(skipped, 0, 15, 0);
    Place(skipped, c.first, c.first, c.first);
    Place(skipped, c.first + 1, c.tail_kept ? last - 2 : last, c.first + 3);
    ExpectLayout(ws.Store(3), skipped, {c.first + 1, c.first + 2}, 3);
  }
}

TEST(SimprogQmpFamily, TheJobsOwnDeselectionKeptOrOverridden) {
  // 0x1A only takes blocks out; 0x74 selects every partition's data itself.
  const struct {
    const char* type;
    bool overridden;
  } cases[] = {{"0x1A", false}, {"0x74", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Workspace ws;
    const ToolResult r = ws.Run(ws.Job(c.type, "qmp.txt", {"--deselect", "3-4"}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ExpectSocketResults(r, {});
    EXPECT_TRUE(NoViolation(r)) << r.out;
    Layout data = Straight();
    if (!c.overridden) data.erase(data.find(3), data.find(5));
    for (int socket = 1; socket <= 4; ++socket) ExpectLayout(ws.Store(socket), data, {}, socket);
  }
}

TEST(SimprogQmpFamily, EverySocketOutOfReserveEndsTheJob) {
  Workspace ws;
  // The host answers stop when the last socket fails: the job ends there,
  // before anything is erased or programmed.
  const ToolResult r =
      ws.Run(ws.Job("0x1A", "qmp.txt", {"--bad", "1:5-9", "--bad", "2:5-9", "--bad", "3:5-9", "--bad", "4:5-9"}));
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_TRUE(simprog_test::ExceptionIs(r.out, 553, "..\\stdnand.cpp",
                                        "unexpected number or position of bad blocks see eventlog"))
      << r.out;
  ExpectSocketResults(r, {1, 2, 3, 4});
  for (int socket = 1; socket <= 4; ++socket) {
    EXPECT_TRUE(Has(ws.Log(), "Not enough blocks in partition 0 on SKT " + std::to_string(socket) + " \n"));
    EXPECT_EQ(StoredBlocks(ws.Store(socket)), (std::set<std::uint32_t>{5, 6, 7, 8, 9})) << socket;
  }
}

TEST(SimprogQmpFamily, ABlockMarkedAtTwoSpareBytesIsAUsageError) {
  const struct {
    std::vector<std::string> marks;
    std::string message;  // "" when the job runs
  } cases[] = {
      {{"--bad", "3:5-9", "--bad-at", "3:4:7"}, "--bad-at: block 7 of socket 3 is marked at spare byte 0 and at 4"},
      {{"--bad-at", "2:4:9", "--bad-at", "2:5:8-10"},
       "--bad-at: block 9 of socket 2 is marked at spare byte 4 and at 5"},
      // One block on two sockets, or at the same byte twice, is no contradiction.
      {{"--bad", "3:5", "--bad-at", "2:4:5", "--bad-at", "3:0:5"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Workspace ws;
    std::vector<std::string> extra = {"--set", "Special BB Mark Valid=1", "--set", "Bad Block Marker Offset=4"};
    extra.insert(extra.end(), c.marks.begin(), c.marks.end());
    const ToolResult r = ws.Run(ws.Job("0x1A", "qmp.txt", extra));
    if (c.message.empty()) {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_TRUE(Has(ws.Log(), "Skt3 bad blocks= < 1> 5,\n")) << ws.Log();
      EXPECT_TRUE(Has(ws.Log(), "Skt2 bad blocks= < 1> 5,\n")) << ws.Log();
    } else {
      EXPECT_EQ(r.status, 64) << r.out << r.err;
      EXPECT_TRUE(Has(r.err, c.message)) << r.err;
      EXPECT_FALSE(fs::exists(fs::path(ws.Path("dev")) / "socket-3.nand"));
    }
  }
}

}  // namespace
