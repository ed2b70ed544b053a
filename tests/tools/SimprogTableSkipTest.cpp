// simprog job on the Techsonic table-block skips (Mode5 0x48, Mode4 0x35),
// run as a user runs them: the table page in every page of each socket's
// first good block, the image from the second good block, the block offset,
// the tables and layouts that do not fit, each checked byte for byte on the
// device page store. The job runner's record of the selection is checked
// on the simulated programmer itself.
#include <gtest/gtest.h>

#include "SimprogTableSkip.h"
#include "sim/JobRunner.h"
#include "sim/SimProgrammer.h"
#include "sim/ViolationLog.h"

#include <cstdint>
#include <cstring>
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
using simprog_test::kPageBytes;
using simprog_test::NoViolation;
using simprog_test::PageStore;
using simprog_test::PatternImage;
using simprog_test::SameBytes;
using simprog_test::StoredBlocks;
using simprog_test::StoredPage;
using simprog_test::ToolResult;
using simprog_test::ToolWorkspace;
using simprog_test::TableSkipJob;

struct ModeFormat {
  const char* name;
  const char* id;       // "Bad block handling type"
  const char* display;  // as the event log names the scheme
  const char* text;     // bytes 0 to 12 of the table page
  bool wide_count;      // count at 16-17 (else one byte at 16)
  std::size_t list_at;  // first byte of the list
  const char* file;
};

void PrintTo(const ModeFormat& f, std::ostream* os) { *os << f.name; }

const ModeFormat kMode5{"Mode5", "0x48", "Techsonic Mode5 style", "NAND002GMODE5", true, 20, "..\\BBMgr_MODE5"};
const ModeFormat kMode4{"Mode4", "0x35", "Techsonic Mode4 style", "NAND128MMODE4", false, 19, "..\\BBMgr_MODE4"};

// The table page of a socket whose list is `listed`: the name, a zero, two
// 0xFF, the listed count + 1, zeros up to the list, the list as 16-bit
// little-endian numbers, and 0xFF to the end of the spare area.
std::string ModeTablePage(const ModeFormat& f, const std::vector<std::uint32_t>& listed) {
  std::string p(kPageBytes, static_cast<char>(0xFF));
  std::memcpy(p.data(), f.text, 13);
  p[13] = 0x00;
  const std::uint32_t count = static_cast<std::uint32_t>(listed.size()) + 1;
  p[16] = static_cast<char>(count & 0xFF);
  if (f.wide_count) {
    p[17] = static_cast<char>(count >> 8);
    p[18] = p[19] = 0x00;
  } else {
    p[17] = p[18] = 0x00;
  }
  std::size_t at = f.list_at;
  for (std::uint32_t b : listed) {
    p[at++] = static_cast<char>(b & 0xFF);
    p[at++] = static_cast<char>(b >> 8);
  }
  return p;
}

std::vector<std::uint32_t> Range(std::uint32_t first, std::uint32_t last) {
  std::vector<std::uint32_t> v;
  for (std::uint32_t b = first; b <= last; ++b) v.push_back(b);
  return v;
}

std::set<std::uint32_t> AsSet(const std::vector<std::uint32_t>& v) { return {v.begin(), v.end()}; }

// Every page of the block holds the same table page.
void ExpectTableBlock(const PageStore& pages, std::uint32_t block, const std::string& table, int socket) {
  SCOPED_TRACE("socket " + std::to_string(socket) + " block " + std::to_string(block));
  for (std::uint32_t p = 0; p < 64; ++p) EXPECT_TRUE(SameBytes(StoredPage(pages, block, p), table)) << "page " << p;
}

class ModeJobTest : public ::testing::TestWithParam<ModeFormat> {};

TEST_P(ModeJobTest, TableFillsTheFirstGoodBlockAndTheImageFollows) {
  const ModeFormat& f = GetParam();
  TableSkipJob job;
  const ToolResult r = job.Program(f.id, {"--bad", "2:1,7"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const std::string log = job.EventLog();
  EXPECT_TRUE(Has(log, std::string("Bad blocking scheme = ") + f.display + "\n")) << log;
  EXPECT_TRUE(Has(log, "Skt2 bad blocks= < 2> 1, 7,\n")) << log;
  // The device-long image ends at 4096 blocks: 4016 image blocks fit, and
  // the table block is logical 4016, selected for data by the scheme.
  EXPECT_TRUE(Has(r.err, "StdNand::Program() blk 0 to 3\nStdNand::Program() blk 4016 to 4016\n")) << r.err;
  EXPECT_TRUE(Has(r.err, "StdNand::Verify() blk 0 to 3\nStdNand::Verify() blk 4016 to 4016\n")) << r.err;

  const PageStore s2 = job.Store(2);
  ExpectTableBlock(s2, 0, ModeTablePage(f, {1, 7}), 2);
  ExpectLayout(s2, {{2, 0}, {3, 1}, {4, 2}, {5, 3}}, {0, 1, 7}, 2);
  for (int socket : {1, 3, 4}) {
    const PageStore s = job.Store(socket);
    ExpectTableBlock(s, 0, ModeTablePage(f, {}), socket);
    ExpectLayout(s, {{1, 0}, {2, 1}, {3, 2}, {4, 3}}, {0}, socket);
  }
}

TEST_P(ModeJobTest, BlockOffsetWritesNoTableAndStartsTheImageHigher) {
  const ModeFormat& f = GetParam();
  TableSkipJob job;
  const ToolResult r = job.Program(f.id, {"--set", "device blocks offset=3", "--bad", "2:1,7"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  // Image block 0 in the fifth good block; nothing in the blocks below it.
  ExpectLayout(job.Store(2), {{5, 0}, {6, 1}, {8, 2}, {9, 3}}, {1, 7}, 2);
  for (int socket : {1, 3, 4}) ExpectLayout(job.Store(socket), {{4, 0}, {5, 1}, {6, 2}, {7, 3}}, {}, socket);
}

TEST_P(ModeJobTest, ListOfTheWholeAllowanceLeavesNoRoomForTheLayout) {
  const ModeFormat& f = GetParam();
  TableSkipJob job;
  // 80 listed blocks ("BB: max allowed" preset): 4016 good blocks for 4016
  // image blocks and the table.
  const ToolResult r = job.Program(f.id, {"--bad", "2:100-179"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(simprog_test::ExceptionLine(r.out, 40), "") << r.out;
  EXPECT_FALSE(Has(r.out, "exception ")) << r.out;
  EXPECT_TRUE(Has(job.EventLog(), "Not enough good blocks for the layout on Skt2\n")) << job.EventLog();
  ExpectSocketResults(r, {2});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  // Socket 2 keeps its factory bad blocks and nothing else.
  EXPECT_EQ(StoredBlocks(job.Store(2)), AsSet(Range(100, 179)));
  for (int socket : {1, 3, 4}) {
    const PageStore s = job.Store(socket);
    ExpectTableBlock(s, 0, ModeTablePage(f, {}), socket);
    ExpectLayout(s, {{1, 0}, {2, 1}, {3, 2}, {4, 3}}, {0}, socket);
  }
}

TEST_P(ModeJobTest, OffsetLeavingNoRoomForTheImageEndsTheJob) {
  const ModeFormat& f = GetParam();
  TableSkipJob job;
  const ToolResult r = job.Program(f.id, {"--set", "device blocks offset=4016"});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_TRUE(ExceptionIs(r.out, 553, f.file, "the value of 'device blocks offset' is over range!")) << r.out;
  for (int socket = 1; socket <= 4; ++socket) EXPECT_TRUE(job.Store(socket).empty()) << socket;
}

INSTANTIATE_TEST_SUITE_P(Both, ModeJobTest, ::testing::Values(kMode5, kMode4),
                         [](const ::testing::TestParamInfo<ModeFormat>& i) { return std::string(i.param.name); });

TEST(ModeJob, ThreeHundredListedBlocksFitMode5ButNotMode4) {
  const std::vector<std::string> extra = {"--set", "BB: max allowed=400", "--bad", "2:100-399"};
  const std::vector<std::uint32_t> listed = Range(100, 399);
  {
    SCOPED_TRACE("Mode5");
    TableSkipJob job;
    const ToolResult r = job.Program(kMode5.id, extra);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ExpectSocketResults(r, {});
    EXPECT_TRUE(NoViolation(r)) << r.out;
    const PageStore s2 = job.Store(2);
    const std::string table = ModeTablePage(kMode5, listed);
    // The count 301 as 2D 01.
    EXPECT_EQ(static_cast<unsigned char>(table[16]), 0x2D);
    EXPECT_EQ(static_cast<unsigned char>(table[17]), 0x01);
    ExpectTableBlock(s2, 0, table, 2);
    std::set<std::uint32_t> others = AsSet(listed);
    others.insert(0);
    ExpectLayout(s2, {{1, 0}, {2, 1}, {3, 2}, {4, 3}}, others, 2);
    ExpectTableBlock(job.Store(1), 0, ModeTablePage(kMode5, {}), 1);
  }
  {
    SCOPED_TRACE("Mode4");
    TableSkipJob job;
    const ToolResult r = job.Program(kMode4.id, extra);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_FALSE(Has(r.out, "exception ")) << r.out;
    EXPECT_TRUE(Has(job.EventLog(), "Bad block table does not fit on Skt2\n")) << job.EventLog();
    ExpectSocketResults(r, {2});
    EXPECT_TRUE(NoViolation(r)) << r.out;
    EXPECT_EQ(StoredBlocks(job.Store(2)), AsSet(listed));
    for (int socket : {1, 3, 4}) {
      const PageStore s = job.Store(socket);
      ExpectTableBlock(s, 0, ModeTablePage(kMode4, {}), socket);
      ExpectLayout(s, {{1, 0}, {2, 1}, {3, 2}, {4, 3}}, {0}, socket);
    }
  }
}

// No bad block allowed: the layout still fits a perfect device. The table
// block (or, for SG BBT, the two copies) stays inside the device, and the
// host is never asked to select a block past it.
TEST(TableSkipJobs, NoAllowanceStillFitsAPerfectDevice) {
  const struct {
    const char* id;
    const char* allowed;
    const char* ranges;  // the program ranges the host sent
    std::set<std::uint32_t> tables;
  } cases[] = {
      {"0x48", "0", "StdNand::Program() blk 0 to 3\nStdNand::Program() blk 4095 to 4095\n", {0}},
      {"0x35", "0", "StdNand::Program() blk 0 to 3\nStdNand::Program() blk 4095 to 4095\n", {0}},
      {"0xE3", "0", "StdNand::Program() blk 0 to 3\nStdNand::Program() blk 4094 to 4095\n", {4094, 4095}},
      {"0xE3", "1", "StdNand::Program() blk 0 to 3\nStdNand::Program() blk 4094 to 4095\n", {4094, 4095}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " allowing " + c.allowed);
    TableSkipJob job;
    const ToolResult r = job.Program(c.id, {"--set", std::string("BB: max allowed=") + c.allowed});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ExpectSocketResults(r, {});
    EXPECT_TRUE(NoViolation(r)) << r.out;
    EXPECT_TRUE(Has(r.err, c.ranges)) << r.err;
    const bool table_first = c.tables.count(0) != 0;
    std::map<std::uint32_t, std::uint32_t> image;
    for (std::uint32_t b = 0; b < 4; ++b) image[table_first ? b + 1 : b] = b;
    for (int socket = 1; socket <= 4; ++socket) ExpectLayout(job.Store(socket), image, c.tables, socket);
    if (table_first) {
      const ModeFormat& f = std::string(c.id) == "0x48" ? kMode5 : kMode4;
      ExpectTableBlock(job.Store(1), 0, ModeTablePage(f, {}), 1);
    }
  }
}

// A socket failed on one device set takes part again on the next: the
// layout of each set comes from its own bad-block lists.
TEST(TableSkipJobs, SocketFailedOnOneDeviceSetIsProgrammedOnTheNext) {
  const struct {
    const char* id;
    std::vector<std::string> bad;  // fails socket 2
    const char* line;
  } cases[] = {
      {"0x48", {"--bad", "2:100-179"}, "Not enough good blocks for the layout on Skt2\n"},
      {"0x35", {"--bad", "2:100-179"}, "Not enough good blocks for the layout on Skt2\n"},
      {"0xE3", {"--bad-at", "2:48:100-178"}, "Not enough good blocks for the layout on Skt2\n"},
      // Socket 2 is DUT index 2, as this line numbers it.
      {"0x27", {"--bad", "2:1-3"}, "Too many early bad blocks on Skt2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    TableSkipJob job;
    const std::string scheme = std::string("Bad block handling type=") + c.id;
    const std::string img = "0:" + job.Path("img4.bin");
    // Set A keeps socket 2's bad blocks from a first job; set B is fresh.
    std::vector<std::string> first = {"job", "program", "--set", scheme, "--image-at", img, "--devices", job.Path("a")};
    first.insert(first.end(), c.bad.begin(), c.bad.end());
    ToolResult r = job.Run(first);
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    r = job.Run({"job", "program", "--set", scheme, "--image-at", img, "--set", "Verify After Programming=1",
                 "--devices", job.Path("a"), "--devices", job.Path("b")});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_FALSE(Has(r.out, "exception ")) << r.out;
    EXPECT_TRUE(NoViolation(r)) << r.out;
    const auto set_b = r.out.find("device set 2: ");
    ASSERT_NE(set_b, std::string::npos) << r.out;
    const std::string a = r.out.substr(0, set_b), b = r.out.substr(set_b);
    EXPECT_TRUE(Has(a, c.line)) << a;
    EXPECT_TRUE(Has(a, "socket 2: FAIL")) << a;
    for (const char* line : {"socket 1: PASS\n", "socket 2: PASS\n", "socket 3: PASS\n", "socket 4: PASS\n"}) {
      EXPECT_TRUE(Has(b, line)) << b;
    }
    EXPECT_FALSE(Has(b, c.line)) << b;
    // Socket 2 of set B holds what the other fresh devices of the set hold.
    const PageStore b2 = simprog_test::ReadStore(job.Path("b") + "/socket-2.nand");
    EXPECT_FALSE(b2.empty());
    EXPECT_TRUE(b2 == simprog_test::ReadStore(job.Path("b") + "/socket-1.nand"));
  }
}

// A verify job on the stored devices compares the pages the scheme wrote
// itself: the same scheme finds them, a scheme that writes other pages there
// fails every socket at the first of them.
TEST(TableSkipJobs, VerifyJobComparesTheSchemesOwnPages) {
  const struct {
    const char* program;
    const char* verify;
    const char* result;  // every socket's line
  } cases[] = {
      {"0x48", "0x48", "PASS"},
      {"0x48", "0x35", "FAIL verify block 4016 page 0"},
      {"0x27", "0x27", "PASS"},
      {"0x27", "0x1", "FAIL verify block 0 page 15"},
      {"0xA6", "0x1", "FAIL verify block 0 page 63"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " verified as " + c.verify);
    TableSkipJob job;
    ToolResult r = job.Program(c.program, {"--bad", "3:2,291"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    r = job.Run({"job", "verify", "--set", std::string("Bad block handling type=") + c.verify, "--image-at",
                 "0:" + job.Path("img4.bin"), "--devices", job.Path("dev")});
    EXPECT_EQ(r.status, std::string(c.result) == "PASS" ? 0 : 1) << r.out << r.err;
    EXPECT_TRUE(NoViolation(r)) << r.out;
    for (int socket = 1; socket <= 4; ++socket) {
      EXPECT_TRUE(Has(r.out, "socket " + std::to_string(socket) + ": " + c.result + "\n")) << r.out;
    }
  }
}

// The host's own record: Initialize selects the table block (logical 4016)
// for data and for erase, in one update, in both schemes.
TEST(ModeJob, HostRecordsTheTableBlockSelectedForDataAndErase) {
  for (const ModeFormat& f : {kMode5, kMode4}) {
    SCOPED_TRACE(f.name);
    sim::SimProgrammer prog;
    sim::JobSpec job_spec;
    job_spec.ops = {sim::JobSpec::Op::kProgramJob};
    job_spec.settings = {{"Bad block handling type", f.id}, {"Verify After Programming", "1"}};
    const std::string img = PatternImage(0, 4);
    job_spec.image_at.emplace_back(0, std::vector<std::uint8_t>(img.begin(), img.end()));
    const sim::JobResult result = sim::JobRunner(prog).Run(job_spec);
    ASSERT_FALSE(result.exception) << result.exception->message;
    EXPECT_TRUE(result.AllPassed());
    bool data = false, erase = false;
    for (const auto& batch : prog.Host().UpdateBatches()) {
      bool batch_data = false, batch_erase = false;
      for (const auto& c : batch) {
        if (c.block != 4016 || !c.selected) continue;
        (c.kind == 1 ? batch_data : batch_erase) = true;
      }
      data = data || batch_data;
      erase = erase || batch_erase;
      EXPECT_EQ(batch_data, batch_erase) << "data and erase selected in different updates";
    }
    EXPECT_TRUE(data);
    EXPECT_TRUE(erase);
    EXPECT_TRUE(prog.Host().Selected(1, 4016));
    EXPECT_TRUE(prog.Host().Selected(0, 4016));
    EXPECT_FALSE(prog.Host().Selected(1, 4015));
    EXPECT_EQ(sim::Violations().Count(true), 0u) << sim::Violations().Describe();
    sim::Violations().Clear();
  }
}

TEST(ModeJob, SchemesAreListedAsProvided) {
  ToolWorkspace ws("simprog-tableskip-list");
  const ToolResult r = ws.Run({"schemes"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line : {"0x35 \"Techsonic Mode4 style\" provided\n", "0x48 \"Techsonic Mode5 style\" provided\n",
                           "0x27 \"Skip PalmOne\" provided\n", "0xA6 \"Skip HCC EFFS\" provided\n",
                           "0xE3 \"Skip_SG_BBT\" provided\n", "0x54 \"Skip with DPS\" provided\n"}) {
    EXPECT_TRUE(Has(r.out, line)) << line;
  }
}

}  // namespace
