// simprog job on the Lexmark RBA table (0xDE), the WSP tables (0x94), the
// PAN boot area (0x7F, 0xA9) and the Motorola table blocks (0xAE), run as a
// user runs them: every socket's page store checked page by page against
// the tables built here from their formats, with bad blocks on some
// sockets; the tables read back on a second job, the sockets the schemes
// fail and the settings that end the job.
#include <gtest/gtest.h>

#include "SimprogRba.h"
#include "bbm/rba/ReservedTablesRef.h"
#include "sim/JobRunner.h"
#include "sim/SimProgrammer.h"
#include "sim/ViolationLog.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace simprog_test;
using Bytes = rtref::Bytes;
using Replaced = std::map<std::pair<std::uint32_t, std::uint32_t>, std::string>;
using Entries = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// The reference builders work on Bytes, while the page store and the pattern images are strings. B
// and S copy byte for byte between the two, so 0x00 and 0xFF bytes come through unchanged.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }
// One whole page of 0xFF, spare bytes included, for comparing with StoredPage.
const std::string kErased(kPageBytes, static_cast<char>(0xFF));

// simprog job program of scheme `id` with the files placed at their blocks,
// verify after programming, one program per page between erases and the
// device sets given (the first one fresh unless it was used before).
ToolResult Program(const RbaJob& job, const std::string& id, const std::vector<std::string>& image_at,
                   const std::vector<std::string>& extra, const std::vector<std::string>& devices = {"dev"}) {
  std::vector<std::string> args = {"job", "program", "--set", "Bad block handling type=" + id, "--set",
                                   "Verify After Programming=1", "--nop", "1", "--out", job.Path("job-out")};
  for (const auto& at : image_at) {
    // Each entry is BLOCK:NAME and needs its colon: "96:img96.bin" keeps "96:" and only the name
    // after it becomes a path in the job's workspace. Without a colon, find gives npos, colon + 1
    // wraps to 0 and the argument loses its block.
    const auto colon = at.find(':');
    args.insert(args.end(), {"--image-at", at.substr(0, colon + 1) + job.Path(at.substr(colon + 1))});
  }
  for (const auto& d : devices) args.insert(args.end(), {"--devices", job.Path(d)});
  args.insert(args.end(), extra.begin(), extra.end());
  return job.Run(args);
}

// Image blocks first to first + count - 1 in place but for those moved
// (image -> physical).
std::map<std::uint32_t, std::uint32_t> InPlace(std::uint32_t first, std::uint32_t count,
                                               const std::map<std::uint32_t, std::uint32_t>& moved = {}) {
  // The result is keyed the other way round from `moved`: physical block to image block.
  // InPlace(0, 12, {{10, 4094}}) therefore has no key 10, and key 4094 holds 10. A move of an
  // image block outside the range has no effect.
  std::map<std::uint32_t, std::uint32_t> data;
  for (std::uint32_t b = first; b < first + count; ++b) {
    const auto it = moved.find(b);
    data[it == moved.end() ? b : it->second] = b;
  }
  return data;
}

// ---- Lexmark RBA table (0xDE) ----

class LexmarkJob : public ::testing::Test {
 protected:
  LexmarkJob() {
    std::string lex = PatternImage(0, 12);
    // The bad block table takes page 63 of block 0 from byte 1024 on, so the image is left erased
    // from there to the end of that page, spare included. Tables() builds its expected page 63
    // with the same erased tail; the two must change together.
    for (std::size_t i = 63 * kPageBytes + 1024; i < 64 * kPageBytes; ++i) lex[i] = static_cast<char>(0xFF);
    job.Write("lex.bin", lex);
    job.Write("lex.txt", "Lex: Manufactory ID=0x2C\nLex: Device ID=0xDC\nLex: Number of Reserved blocks=80\n");
  }
  ToolResult Run(const std::vector<std::string>& extra, const std::string& devices = "dev") {
    // The three Lex settings come from the file on every run; `extra` only adds to them.
    std::vector<std::string> args = {"--settings", job.Path("lex.txt")};
    args.insert(args.end(), extra.begin(), extra.end());
    return Program(job, "0xDE", {"0:lex.bin"}, args, {devices});
  }
  // Block 0's two table pages of a socket with these entries.
  static Replaced Tables(const Entries& e, std::uint32_t mode) {
    // 0xDC2C joins device ID 0xDC and maker 0x2C, so it is stored low byte first as 2C DC. 131072
    // is a block of 64 pages of 2048 data bytes, 536870912 is 4096 such blocks, and 130048 is 63 *
    // 2048 + 1024, the place of the table counted in data bytes without spares.
    const rtref::LexHeader h{0xDC2C, 131072, 536870912, 80, 130048, 2048};
    std::string page63 = PatternPage(0, 63);
    for (std::size_t i = 1024; i < kPageBytes; ++i) page63[i] = static_cast<char>(0xFF);
    // The keys are block and page. Both pages start from the image's own pattern, so the
    // comparison also shows that image bytes outside the table fields are kept.
    return {{{0, 0}, S(rtref::LexPage0(B(PatternPage(0, 0)), h, mode, 2048))},
            {{0, 63}, S(rtref::LexTablePage(B(page63), e, mode, 2048, 1024, 32))}};
  }
  void ExpectDevices(std::uint32_t mode, const std::string& devices = "dev") {
    // A pair is (replacement, bad block). Block 10 is given 4095, which is bad itself, so the
    // second pair sends 4095 on to 4094. Following the chain, image block 10 ends up in physical
    // block 4094.
    ExpectLayoutWith(job.Store(2, devices), InPlace(0, 12, {{10, 4094}}), {10, 4095},
                     Tables({{4095, 10}, {4094, 4095}}, mode), 2);
    // A socket without bad blocks still gets both table pages, with an empty list of pairs.
    for (int socket : {1, 3, 4}) ExpectLayoutWith(job.Store(socket, devices), InPlace(0, 12), {}, Tables({}, mode), socket);
  }

  RbaJob job;
};

TEST_F(LexmarkJob, TablesWrittenAndReadBack) {
  ToolResult r = Run({"--bad", "2:10,4095"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  // No limit is set in this job, and the log shows that as -1; a later test sets 6 and sees 6 in
  // the same line.
  EXPECT_TRUE(job.Logged("Only #-1 error-bits allowed at maximum per block"));
  EXPECT_TRUE(job.Logged("#0 Block(s) from #0 DO NOT allow error-bits"));
  // Mode 2 is what the job uses when no swap mode is set: low byte first.
  ExpectDevices(2);
  // Literally: 2C DC 00 00 and 131072 from 0x44; (4095, 10), (4094, 4095) from 1024.
  const std::string p0 = StoredPage(job.Store(1), 0, 0);
  EXPECT_TRUE(SameBytes(p0.substr(0x44, 8), std::string("\x2C\xDC\x00\x00\x00\x00\x02\x00", 8)));
  EXPECT_EQ(p0[2048], '\0');
  const std::string p63 = StoredPage(job.Store(2), 0, 63);
  // 4095 is 0x0FFF and 10 is 0x000A, so the first pair reads FF 0F 0A 00; the second, 4094 and
  // 4095, reads FE 0F FF 0F.
  EXPECT_TRUE(SameBytes(p63.substr(1024, 8), std::string("\xFF\x0F\x0A\x00\xFE\x0F\xFF\x0F", 8)));
  // Taken before the second job so that its result can be compared with the first job's page for
  // page. The array counts from 0, the sockets from 1.
  const PageStore before[4] = {job.Store(1), job.Store(2), job.Store(3), job.Store(4)};

  // No --bad here: the device set keeps its state from the first job, and this job has to find the
  // bad blocks in the stored table.
  r = Run({"--set", "bad block detection=1"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(job.Logged("BBM Use BBMARK_TABLE BB mark style"));
  // The list is the bad side of the two pairs, 10 and 4095; the replacement 4094 is not reported
  // as bad.
  EXPECT_TRUE(job.Logged("Skt2 bad blocks= < 2> 10, 4095,"));
  EXPECT_TRUE(job.Logged("Skt1 bad blocks= < 0>"));
  // The second job programs again, so equal stores mean that the list it read back led to the same
  // placement and the same tables.
  for (int socket = 1; socket <= 4; ++socket) EXPECT_EQ(job.Store(socket), before[socket - 1]) << "socket " << socket;
}

TEST_F(LexmarkJob, BigEndianTablesInBothJobs) {
  ToolResult r = Run({"--set", "Lex: Data Swap Mode=0", "--bad", "2:10,4095"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  ExpectDevices(0);
  const std::string p63 = StoredPage(job.Store(2), 0, 63);
  // The swap turns round all four bytes of a pair, not each half alone: FF 0F 0A 00 becomes 00 0A
  // 0F FF, which puts the bad block ahead of its replacement.
  EXPECT_TRUE(SameBytes(p63.substr(1024, 8), std::string("\x00\x0A\x0F\xFF\x0F\xFF\x0F\xFE", 8)));

  // The swap mode is given again so that the table is read in the byte order it was written in.
  r = Run({"--set", "Lex: Data Swap Mode=0", "--set", "bad block detection=1"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(job.Logged("Skt2 bad blocks= < 2> 10, 4095,"));
  ExpectDevices(0);
}

TEST_F(LexmarkJob, ADeviceWithoutATableFailsOnlyItsSocket) {
  // Socket 3 is left out of the first job, so it has no table when the second job runs on all four
  // sockets.
  ToolResult r = Run({"--sockets", "1,2,4"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = Run({"--set", "bad block detection=1"});
  // Status 1 means that a socket failed while the job ran to its end; a job ended by an exception
  // gives status 2.
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_FALSE(Has(r.out, "exception ")) << r.out;
  EXPECT_TRUE(NoViolation(r)) << r.out;
  ExpectSocketResults(r, {3});
  // This message numbers the device from 1, like the socket lines. The DUT2 of the WSP overflow
  // message below is socket 3, counted from 0.
  EXPECT_TRUE(job.Logged("No valid RBA table on DUT3"));
  // The failed socket stays empty: the job neither programs image data there nor writes a new
  // table.
  EXPECT_TRUE(StoredBlocks(job.Store(3)).empty());
  for (int socket : {1, 2, 4}) ExpectLayoutWith(job.Store(socket), InPlace(0, 12), {}, Tables({}, 2), socket);
}

// A finite allowance per block: the standard FPGA's plain verify has no
// count per block; the accelerated FPGA's state-machine verify holds it.
TEST_F(LexmarkJob, APerBlockAllowanceNeedsTheAcceleratedFpga) {
  ToolResult r = Run({"--set", "Max Error Bits Per Block=6"});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_TRUE(job.Logged("Only #6 error-bits allowed at maximum per block"));
  EXPECT_TRUE(ExceptionIs(r.out, 552, "stdnand", "TotallyErrorBitsAllowedInBlock not supported on VekI")) << r.out;
  EXPECT_TRUE(Has(ExceptionLine(r.out, 552), "line 8374: ")) << r.out;

  // A device set of its own, so that the accelerated run starts on fresh devices.
  r = Run({"--set", "Max Error Bits Per Block=6", "--fpga", "0xF110:6"}, "accel");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  for (int socket = 1; socket <= 4; ++socket) {
    ExpectLayoutWith(job.Store(socket, "accel"), InPlace(0, 12), {}, Tables({}, 2), socket);
  }
}

// ---- WSP tables (0x94) ----

class WspJob : public ::testing::Test {
 protected:
  WspJob() { job.Write("img96.bin", PatternImage(96, 12)); }
  ToolResult Run(const std::vector<std::string>& extra, const std::vector<std::string>& devices = {"dev"}) {
    // A size of 40 reserves the 40 blocks 4054 to 4093 for replacements, below the table blocks
    // 4094 and 4095. A mask of 512 bytes has 4096 bits, one for each block of the device.
    std::vector<std::string> args = {"--set", "Bad Block Table Size=40", "--set", "Bit Mask Table Size=512"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Program(job, "0x94", {"96:img96.bin"}, args, devices);
  }
  // Both table blocks of a socket: pages 0, 3 and 4, the others erased.
  void ExpectTables(int socket, const std::vector<std::uint32_t>& tables, std::uint32_t next,
                    const std::vector<std::uint32_t>& bad, const std::string& devices = "dev") {
    SCOPED_TRACE("socket " + std::to_string(socket));
    const PageStore pages = job.Store(socket, devices);
    const Bytes erased(kPageBytes, 0xFF);
    // Both table blocks must hold the same pages. `next` is the replacement block that would be
    // handed out next, and `bad` lists only replaced blocks. All 64 pages are compared, so a stray
    // write to another page of a table block fails too.
    for (std::uint32_t t : tables) {
      for (std::uint32_t p = 0; p < 64; ++p) {
        const std::string want = p == 0   ? S(rtref::WspNextReplPage(erased, next))
                                 : p == 3 ? S(rtref::WspBitMapPage(erased, bad, 512))
                                 : p == 4 ? S(rtref::WspTablePage(erased, bad, 0, 40))
                                          : kErased;
        EXPECT_TRUE(SameBytes(StoredPage(pages, t, p), want)) << "block " << t << " page " << p;
      }
    }
  }

  RbaJob job;
};

TEST_F(WspJob, ReplacementsUpwardAndBothTableBlocks) {
  const ToolResult r = Run({"--bad", "2:100,4054"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  // Replacements are handed out from 4054 upward. 4054 is bad and passed over, so image block 100
  // goes to 4055 and the next one would be 4056.
  ExpectLayout(job.Store(2), InPlace(96, 12, {{100, 4055}}), {100, 4054, 4094, 4095}, 2);
  // The bad replacement block 4054 is not in the list; the tables show it only through `next`
  // having moved past it.
  ExpectTables(2, {4095, 4094}, 4056, {100});
  for (int socket : {1, 3, 4}) {
    ExpectLayout(job.Store(socket), InPlace(96, 12), {4094, 4095}, socket);
    ExpectTables(socket, {4095, 4094}, 4054, {});
  }
  // Literally: 4056 at bytes 12 and 13, bit 4 of byte 12 cleared, 64 00 FF FF.
  const PageStore pages = job.Store(2);
  // 4056 is 0x0FD8, low byte first.
  EXPECT_TRUE(SameBytes(StoredPage(pages, 4095, 0).substr(12, 2), std::string("\xD8\x0F", 2)));
  // Block 100 is byte 100 / 8 = 12, bit 100 % 8 = 4; clearing that bit in 0xFF gives 0xEF.
  EXPECT_EQ(static_cast<unsigned char>(StoredPage(pages, 4094, 3)[12]), 0xEF);
  EXPECT_TRUE(SameBytes(StoredPage(pages, 4094, 4).substr(0, 4), std::string("\x64\x00\xFF\xFF", 4)));
}

TEST_F(WspJob, ABadLastBlockMovesTheTables) {
  const ToolResult r = Run({"--bad", "2:4095"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  ExpectLayout(job.Store(2), InPlace(96, 12), {4093, 4094, 4095}, 2);
  // The tables move down one block and take 4093, the top of the replacement area, but the area
  // still starts at 4054.
  ExpectTables(2, {4094, 4093}, 4054, {});
}

TEST_F(WspJob, ATableThatDoesNotFitFailsItsSocketOnThatDeviceSetOnly) {
  // Blocks 100 to 120 are 21 bad blocks. All of them count, though the image reaches only up to
  // block 107.
  ToolResult r = Run({"--bad", "3:100-120"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_FALSE(Has(r.out, "exception ")) << r.out;
  EXPECT_TRUE(NoViolation(r)) << r.out;
  ExpectSocketResults(r, {3});
  EXPECT_TRUE(job.Logged("Bad block Table overflow : 21 bad blocks on DUT2 "));
  // The store of a failed socket lists just the bad blocks, which carry their factory marks: no
  // image data and no table was written.
  EXPECT_EQ(StoredBlocks(job.Store(3)), Blocks(100, 120));
  for (int socket : {1, 2, 4}) ExpectTables(socket, {4095, 4094}, 4054, {});

  // The first device set still has its bad blocks and fails again; the second is fresh. The exit
  // status is 1 although every socket of the second set passes.
  r = Run({}, {"dev", "dev2"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const auto second = r.out.find("device set 2: ");
  // This has to stop the test, since substr throws when given npos.
  ASSERT_NE(second, std::string::npos) << r.out;
  // Text before the heading of the second set belongs to the first set. Splitting there keeps a
  // PASS or FAIL of one set from being taken for the other's.
  EXPECT_TRUE(Has(r.out.substr(0, second), "socket 3: FAIL")) << r.out;
  for (int socket = 1; socket <= 4; ++socket) {
    EXPECT_TRUE(Has(r.out.substr(second), "socket " + std::to_string(socket) + ": PASS\n")) << r.out;
    ExpectLayout(job.Store(socket, "dev2"), InPlace(96, 12), {4094, 4095}, socket);
    ExpectTables(socket, {4095, 4094}, 4054, {}, "dev2");
  }
}

// The host's own record: Initialize takes the replacement blocks out of the
// data selection and puts the table blocks in, in one update.
TEST(WspJobRunner, TheHostSeesTheReservedAreaLeaveTheSelection) {
  sim::SimProgrammer prog;
  sim::JobSpec request;
  request.ops = {sim::JobSpec::Op::kProgramJob};
  request.settings = {{"Bad block handling type", "0x94"},
                   {"Verify After Programming", "1"},
                   {"Bad Block Table Size", "40"},
                   {"Bit Mask Table Size", "512"}};
  const std::string img = PatternImage(96, 12);
  request.image_at.emplace_back(96, std::vector<std::uint8_t>(img.begin(), img.end()));
  // Block 4060 lies inside the replacement area 4054 to 4093. It is selected on purpose, so that
  // there is a selection for the scheme to take away.
  request.select = {{4060, 4060}};
  const sim::JobResult result = sim::JobRunner(prog).Run(request);
  ASSERT_FALSE(result.exception) << result.exception->message;
  EXPECT_TRUE(result.AllPassed());
  bool found = false;
  for (const auto& batch : prog.Host().UpdateBatches()) {
    // Built anew for each batch, so changes spread over several updates cannot add up to a match.
    // If a batch names a block twice, the later entry counts.
    std::map<std::uint32_t, bool> data;
    for (const auto& c : batch) {
      if (c.kind == 1) data[c.block] = c.selected;
    }
    // The update wanted is the one that names table block 4094. `found` keeps the test from
    // passing when no batch does.
    if (!data.count(4094)) continue;
    found = true;
    // at() throws for a block the batch does not name, so all 40 replacement blocks must be in
    // this same update, and not merely be unselected.
    for (std::uint32_t b = 4054; b < 4094; ++b) EXPECT_FALSE(data.at(b)) << b;
    EXPECT_TRUE(data.at(4094));
    EXPECT_TRUE(data.at(4095));
  }
  EXPECT_TRUE(found);
  // The batches show the change being made; these two lines check that it still holds when the job
  // is over.
  EXPECT_FALSE(prog.Host().Selected(1, 4060));
  EXPECT_TRUE(prog.Host().Selected(1, 4095));
  EXPECT_EQ(sim::Violations().Count(true), 0u) << sim::Violations().Describe();
  // The job ran inside the test process, so the log is emptied for the tests that follow.
  sim::Violations().Clear();
}

// ---- PAN boot area (0x7F, 0xA9) ----

class PanJob : public ::testing::Test {
 protected:
  // Blocks 0 to 20, so that bad blocks 10 and 20 both hold image data and need a replacement.
  PanJob() { job.Write("img21.bin", PatternImage(0, 21)); }
  ToolResult Run(const std::string& id, const std::vector<std::string>& extra) {
    return Program(job, id, {"0:img21.bin"}, extra);
  }
  RbaJob job;
};

TEST_F(PanJob, BadUserBlocksOnTheSpareBlocksAndNothingElseAbove480) {
  const ToolResult r = Run("0x7F", {"--bad", "2:10,20,511"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  // Spare blocks are taken from the top down. 511 is bad, so block 10 goes to 510 and block 20 to
  // 509. No table blocks are expected, unlike in the schemes above.
  ExpectLayout(job.Store(2), InPlace(0, 21, {{10, 510}, {20, 509}}), {10, 20, 511}, 2);
  for (int socket : {1, 3, 4}) ExpectLayout(job.Store(socket), InPlace(0, 21), {}, socket);
}

TEST_F(PanJob, ASocketOverItsLimitFailsAloneAndNoExceptionEndsTheJob) {
  // `bad` has to name the same blocks as the --bad argument in `extra`. It is what a failed
  // socket's store may list, and what a passing one may hold besides the image. In the last case
  // 41 bad blocks pass, because the limit set there counts only those in the boot area.
  const struct {
    const char* name;
    const char* id;
    std::vector<std::string> extra;
    int socket;
    std::set<std::uint32_t> bad;
    const char* line;  // null: every socket passes
  } cases[] = {
      {"33 bad user blocks", "0x7F", {"--bad", "3:100-132"}, 3, Blocks(100, 132), "Too many bad blocks in SKT3 (33 bad blks)"},
      {"3 in the area", "0xA9", {"--set", "# of Allowable Bad Blocks in Boot Area=2", "--bad", "2:5,6,7"}, 2, {5, 6, 7},
       "Too many bad blocks in Boot Storage Area of SKT2 (3 bad blks)"},
      {"41 past the area", "0xA9", {"--set", "# of Allowable Bad Blocks in Boot Area=2", "--bad", "2:1000-1040"}, 2,
       Blocks(1000, 1040), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs devices without the bad blocks of the case before, so it uses a workspace of
    // its own in place of the fixture's.
    RbaJob fresh;
    fresh.Write("img21.bin", PatternImage(0, 21));
    const ToolResult r = Program(fresh, c.id, {"0:img21.bin"}, c.extra);
    EXPECT_EQ(r.status, c.line ? 1 : 0) << r.out << r.err;
    EXPECT_FALSE(Has(r.out, "exception ")) << r.out;
    EXPECT_TRUE(NoViolation(r)) << r.out;
    if (c.line) {
      ExpectSocketResults(r, {c.socket});
      EXPECT_TRUE(fresh.Logged(c.line));
      EXPECT_EQ(StoredBlocks(fresh.Store(c.socket)), c.bad);
    } else {
      ExpectSocketResults(r, {});
      ExpectLayout(fresh.Store(c.socket), InPlace(0, 21), c.bad, c.socket);
    }
    // The sockets next to a failing one must be programmed in full, with nothing moved.
    for (int socket = 1; socket <= 4; ++socket) {
      if (socket != c.socket) ExpectLayout(fresh.Store(socket), InPlace(0, 21), {}, socket);
    }
  }
}

// ---- Motorola table blocks (0xAE) ----

class MotorolaJob : public ::testing::Test {
 protected:
  // The five table blocks of a socket (NFI first) with their pages.
  void ExpectTables(int socket, const std::vector<std::uint32_t>& blocks, const std::vector<std::uint32_t>& bad,
                    const std::vector<std::pair<std::uint32_t, std::uint16_t>>& map) {
    SCOPED_TRACE("socket " + std::to_string(socket));
    // In the order of `blocks`: the NFI block, two copies of the bad block table and two of the
    // replacement map. Each block has its own marker, so copies in the wrong order fail the
    // comparison.
    static const char* const kMarkers[5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};
    const PageStore pages = job.Store(socket);
    for (std::uint32_t j = 0; j < 5; ++j) {
      for (std::uint32_t p = 0; p < 64; ++p) {
        // Only page 0 of a table block has a marker; the map's pages 1 to 4 are built without one.
        const char* marker = p == 0 ? kMarkers[j] : nullptr;
        std::string want = kErased;
        // The first three blocks hold the same bad block table on page 0 alone, the last two hold
        // the map on pages 0 to 4. Every other page must be erased.
        if (j < 3 && p == 0) want = S(rtref::MotorolaPage(rtref::MotorolaBbt(bad), kPageBytes, false, marker));
        if (j >= 3 && p < 5) want = S(rtref::MotorolaPage(rtref::MotorolaBbm(p, map), kPageBytes, false, marker));
        EXPECT_TRUE(SameBytes(StoredPage(pages, blocks[j], p), want)) << "table " << j << " page " << p;
      }
    }
  }
  RbaJob job;
};

TEST_F(MotorolaJob, TablesAtTheTopAndTheReplacementFromTheRegionsBottom) {
  const ToolResult r = job.Program("0xAE", {"--bad", "3:10,4095"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  // 4095 is bad, so the five tables take 4094 down to 4090. The replacement still comes from 4011,
  // the bottom of the region, just as when the tables end at 4091.
  ExpectLayout(job.Store(3), InPlace(0, 12, {{10, 4011}}), {10, 4095, 4094, 4093, 4092, 4091, 4090}, 3);
  // The table lists both bad blocks, but the map has an entry only for block 10, which was
  // replaced. Its 0 counts from the bottom of the region and so stands for block 4011.
  ExpectTables(3, {4094, 4093, 4092, 4091, 4090}, {10, 4095}, {{10, 0}});
  for (int socket : {1, 2, 4}) {
    ExpectLayout(job.Store(socket), InPlace(0, 12), Blocks(4091, 4095), socket);
    ExpectTables(socket, {4095, 4094, 4093, 4092, 4091}, {}, {});
  }
  // Literally: byte 2 = 0xCF, byte 1023 = 0x3F, spare 1 = 0x00, the markers.
  const PageStore pages = job.Store(3);
  const std::string bbt = StoredPage(pages, 4094, 0);
  // Each block has two bits, cleared when it is bad. Block 10 is byte 10 / 4 = 2, bits 4 and 5,
  // which leaves 0xCF; block 4095 is byte 1023, bits 6 and 7, which leaves 0x3F.
  EXPECT_EQ(static_cast<unsigned char>(bbt[2]), 0xCF);
  EXPECT_EQ(static_cast<unsigned char>(bbt[1023]), 0x3F);
  EXPECT_EQ(bbt[2049], '\0');
  // The marker fills the last four bytes of the spare.
  EXPECT_EQ(bbt.substr(2108), "fN0i");
  EXPECT_EQ(StoredPage(pages, 4093, 0).substr(2108), "bB0t");
  EXPECT_EQ(StoredPage(pages, 4092, 0).substr(2108), "t1Bb");
  EXPECT_EQ(StoredPage(pages, 4091, 0).substr(2108), std::string("\x62\x42\x30\x6D", 4));
  // The map has two bytes for each block, so block 10 is at byte 20, and its 0 is the first
  // replacement block.
  EXPECT_EQ(StoredPage(pages, 4091, 0).substr(20, 2), std::string("\0\0", 2));
}

TEST_F(MotorolaJob, TheSpecialMarkFindsABlockMarkedAtItsOffset) {
  // The mark is put at spare byte 2 of block 7 on socket 2, the same offset as in the setting.
  const ToolResult r = job.Program("0xAE", {"--set", "Special BB Mark Valid=1", "--set", "Bad Block Marker Offset=2",
                                            "--bad-at", "2:2:7"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(job.Logged("Skt2 bad blocks= < 1> 7,"));
  ExpectLayout(job.Store(2), InPlace(0, 12, {{7, 4011}}), {7, 4095, 4094, 4093, 4092, 4091}, 2);
  // Once found, the block is treated like any other bad one: listed in the table and mapped to the
  // first replacement block.
  ExpectTables(2, {4095, 4094, 4093, 4092, 4091}, {7}, {{7, 0}});
}

// ---- Settings that end the job ----

TEST(ReservedTablesJob, BadSettingsEndTheJobBeforeAnyDeviceIsTouched) {
  // `lex` leaves out the number of reserved blocks so that a case can give its own; `lex80` has
  // all three settings.
  const std::vector<std::string> lex = {"--set", "Lex: Manufactory ID=0x2C", "--set", "Lex: Device ID=0xDC"};
  const std::vector<std::string> lex80 = {"--set", "Lex: Manufactory ID=0x2C", "--set", "Lex: Device ID=0xDC", "--set",
                                          "Lex: Number of Reserved blocks=80"};
  // Takes the first list by value, so the shared base lists stay as they are from case to case.
  auto plus = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  // Code 553 goes with a missing or out-of-range setting, 552 with settings that are valid alone
  // but clash with the image. In the overlap case the area ends before block 4000 and has 80
  // blocks, so it starts at 3920 and covers the selected block 3950.
  const SetUpRefusal cases[] = {
      {"lex without maker", "0xDE", {"--set", "Lex: Device ID=0xDC", "--set", "Lex: Number of Reserved blocks=80"}, 553,
       "..\\BBMgr_Lexmark_RBA", "Missed Special Feature 'Lex: Manufactory ID'", {}},
      {"lex 257", "0xDE", plus(lex, {"--set", "Lex: Number of Reserved blocks=257"}), 553, "..\\BBMgr_Lexmark_RBA",
       "the value of 'Lex: Number of Reserved blocks' is over range!", {}},
      {"lex end 4097", "0xDE", plus(lex80, {"--set", "Lex: Next Block of Reserved Area=4097"}), 553,
       "..\\BBMgr_Lexmark_RBA", "the value of 'Lex: Next Block of Reserved Area' is over range!", {}},
      {"lex end 4000 over the image",
       "0xDE",
       plus(lex80, {"--set", "Lex: Next Block of Reserved Area=4000", "--select", "3950-3950"}),
       552,
       "..\\BBMgr_Lexmark_RBA",
       "Reserved area overlaps the image",
       {"Reserved area starts at block #3920, but block #3950 is selected",
        "check 'Lex: Number of Reserved blocks' and 'Lex: Next Block of Reserved Area'"}},
      {"wsp without table size", "0x94", {"--set", "Bit Mask Table Size=512"}, 553, "..\\BBMgr_MTK_WSP",
       "Missing parameter: Bad Block Table Size", {}},
      {"wsp 4094", "0x94", {"--set", "Bad Block Table Size=4094", "--set", "Bit Mask Table Size=512"}, 553,
       "..\\BBMgr_MTK_WSP", "the value of 'Bad Block Table Size' is over range!", {}},
      {"wsp mask 2049", "0x94", {"--set", "Bad Block Table Size=40", "--set", "Bit Mask Table Size=2049"}, 553,
       "..\\BBMgr_MTK_WSP", "the value of 'Bit Mask Table Size' is over range!", {}},
      {"pan 33", "0xA9", {"--set", "# of Allowable Bad Blocks in Boot Area=33"}, 553, "..\\BBMgr_PAN_No_Map_Config",
       "the value of '# of Allowable Bad Blocks in Boot Area' is over range!", {}},
      {"motorola offset 63", "0xAE", {"--set", "Special BB Mark Valid=1", "--set", "Bad Block Marker Offset=63"}, 553,
       "..\\BBMgr_Motorola_NAND", "the value of 'Bad Block Marker Offset' is over range!", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RbaJob job;
    const ToolResult r = job.Program(c.id, c.extra);
    // Status 2 is for a job ended by an exception, so no socket results are checked here.
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_TRUE(ExceptionIs(r.out, c.code, c.file, c.text)) << r.out;
    // Empty for most cases; the overlap case also has to log the blocks and the settings involved.
    for (const char* line : c.log) EXPECT_TRUE(job.Logged(line)) << line;
    EXPECT_TRUE(Untouched(job));
  }
}

}  // namespace
