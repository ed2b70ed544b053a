// simprog program jobs of the skip variants that lay the image out like the
// classic skip: the special mark tables, the page rules of block 0 and of
// blank pages, the plain variants and the block-0-only scheme, run as a user
// runs them. The devices are checked through the page store and simprog
// dump, the job through its event log, socket lines and exit status.
#include <gtest/gtest.h>

#include "SimprogPages.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using simprog_test::ExceptionIs;
using simprog_test::ExpectLayout;
using simprog_test::Has;
using simprog_test::NoViolation;
using simprog_test::PageStore;
using simprog_test::PatternImage;
using simprog_test::PatternPage;
using simprog_test::ShiftedLayout;
using simprog_test::Slurp;
using simprog_test::SocketLine;
using simprog_test::StoredBlocks;
using simprog_test::StoredPage;
using simprog_test::ToolResult;
using simprog_test::WriteFile;

constexpr std::uint32_t kImageBlocks = 12;
const std::string kErased(simprog_test::kPageBytes, static_cast<char>(0xFF));

// A workspace with img12.bin (image blocks 0 to 11); each job keeps its
// devices in NAME and writes its event log to NAME-out.
struct SkipJobs : simprog_test::ToolWorkspace {
  SkipJobs() : ToolWorkspace("simprog-skipvar") { WriteFile(Path("img12.bin"), PatternImage(0, kImageBlocks)); }

  ToolResult Program(const std::string& devices, const std::string& type, const std::vector<std::string>& extra,
                     const std::string& image = "img12.bin") const {
    std::vector<std::string> args = {"job",      "program",    "--set",           "Bad block handling type=" + type,
                                     "--set",    "Verify After Programming=1", "--image-at", "0:" + Path(image),
                                     "--devices", Path(devices), "--out",       Path(devices + "-out")};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
  std::string Log(const std::string& devices) const { return Slurp(Path(devices + "-out/eventlog.txt")); }
  PageStore Store(const std::string& devices, int socket) const {
    return simprog_test::SocketStore(Path(devices), socket);
  }
};

void ExpectAllPass(const ToolResult& r) {
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(SocketLine(r.out, n), "socket " + std::to_string(n) + ": PASS") << r.out;
}

TEST(SimprogSkipVariants, SchemesListsEveryVariantAsProvided) {
  SkipJobs ws;
  const ToolResult r = ws.Run({"schemes"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line : {
           "0x3C \"Skip with Specail Bad Block Mark\" provided",
           "0xC0 \"Skip With Monahans ECC\" provided",
           "0x62 \"Skip Bad Blocks for MLC\" provided",
           "0x8A \"Skip bad blocks MLC2\" provided",
           "0xB0 \"Skip bad blocks MLC4\" provided",
           "0xBA \"Skip bad blocks MLC5\" provided",
           "0x8B \"Skip bad blocks MLC3\" provided",
           "0xFB \"Skip BCH24-EC\" provided",
           "0xB5 \"Skip with Atmel BBM Largepage\" provided",
           "0x116 \"Skip With 3 ByteECC\" provided",
           "0x17 \"Thales Navigation Skip\" provided",
           "0x96 \"Magellan Navigation large blocks\" provided",
           "0x92 \"EMP File System for SDKR2A\" provided",
           "0xD1 \"Block 0 Only\" provided",
           "0x58 \"Skip_Inventec\" provided",
           "0x5E \"Skip with Required Good Blocks\" provided",
           "0x6B \"Skip Bad Blocks within PrivateArea\" provided",
           "0xFE \"Skip with Check image ECC\" provided",
           "0x15 \"1000 Logical Block Skip\" provided",
           "0x36 \"1000 Logical Block Skip 2.0\" provided",
       }) {
    EXPECT_TRUE(Has("\n" + r.out, "\n" + std::string(line) + "\n")) << line;
  }
}

TEST(SimprogSkipVariants, MarkTablesFindTheMarkWhereTheyLook) {
  const struct {
    std::string name;
    std::string type;
    std::vector<std::string> extra;
    std::string scheme_line;
    std::uint32_t mark_byte;  // where socket 2's block 3 carries its mark
  } cases[] = {
      {"0x3C offset 4",
       "0x3C",
       {"--set", "Bad Block Marker Offset=4", "--bad-at", "2:4:3"},
       "Bad blocking scheme = Skip with Specail Bad Block Mark\n",
       4},
      // The last position before the table's end entry.
      {"0x3C offset 30",
       "0x3C",
       {"--set", "Bad Block Marker Offset=30", "--bad-at", "2:30:3"},
       "Bad blocking scheme = Skip with Specail Bad Block Mark\n",
       30},
      // The device's own factory mark at byte 0 is among the table's.
      {"0x96 factory mark", "0x96", {"--bad", "2:3"}, "Bad blocking scheme = Magellan Navigation large blocks\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SkipJobs ws;
    const ToolResult r = ws.Program("dev", c.type, c.extra);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    ExpectAllPass(r);
    EXPECT_TRUE(NoViolation(r)) << r.out;
    const std::string log = ws.Log("dev");
    EXPECT_TRUE(Has(log, c.scheme_line)) << log;
    EXPECT_TRUE(Has(log, "Skt2 bad blocks= < 1> 3,\n")) << log;
    EXPECT_TRUE(Has(log, "Skt1 bad blocks= < 0>\n")) << log;

    const PageStore two = ws.Store("dev", 2);
    ExpectLayout(two, ShiftedLayout(0, kImageBlocks, 3, 1), {3}, 2);
    EXPECT_EQ(static_cast<unsigned char>(StoredPage(two, 3, 0)[2048 + c.mark_byte]), 0x00);
    for (int socket : {1, 3, 4}) ExpectLayout(ws.Store("dev", socket), ShiftedLayout(0, kImageBlocks), {}, socket);
  }
}

TEST(SimprogSkipVariants, MarkOffsetSettingErrorsEndTheJobBeforeAnyDeviceIsTouched) {
  const struct {
    std::string name;
    std::vector<std::string> extra;
    std::string text;
  } cases[] = {
      {"no offset", {}, "Missing parameter: Bad Block Marker Offset"},
      // Position 31 holds the table's end entry.
      {"offset 31", {"--set", "Bad Block Marker Offset=31"}, "the value of 'Bad Block Marker Offset' is over range!"},
      {"offset 32", {"--set", "Bad Block Marker Offset=32"}, "the value of 'Bad Block Marker Offset' is over range!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SkipJobs ws;
    std::vector<std::string> extra = c.extra;
    extra.insert(extra.end(), {"--bad-at", "2:4:3"});
    const ToolResult r = ws.Program("dev", "0x3C", extra);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_TRUE(ExceptionIs(r.out, 553, "..\\BBMgr_Skip_BBMark", c.text)) << r.out;
    EXPECT_TRUE(NoViolation(r)) << r.out;
    // Socket 2 holds its factory mark and nothing else.
    EXPECT_EQ(StoredBlocks(ws.Store("dev", 2)), std::set<std::uint32_t>{3});
    for (int socket : {1, 3, 4}) EXPECT_TRUE(ws.Store("dev", socket).empty()) << socket;
  }
}

TEST(SimprogSkipVariants, EmpFailsASocketWhoseBlock0Or1IsBad) {
  const struct {
    std::uint32_t bad;
    std::vector<std::string> lines;  // in this order in the log
  } cases[] = {
      {1, {"Skt2 bad blocks= < 1> 1,\n", " IFBS block of DUT3 is bad\n"}},
      {0, {"Skt2 bad blocks= < 1> 0,\n", "Block 0 is bad on Skt2\n", " MBBS block of DUT3 is bad\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("bad block " + std::to_string(c.bad));
    SkipJobs ws;
    const ToolResult r = ws.Program("dev", "0x92", {"--bad", "2:" + std::to_string(c.bad)});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(NoViolation(r)) << r.out;
    const std::string log = ws.Log("dev");
    EXPECT_TRUE(Has(log, "Bad blocking scheme = EMP File System for SDKR2A\n")) << log;
    std::size_t at = 0;
    for (const auto& line : c.lines) {
      const auto found = log.find(line, at);
      ASSERT_NE(found, std::string::npos) << line << " in\n" << log;
      at = found + line.size();
    }
    const std::string two = SocketLine(r.out, 2);
    EXPECT_EQ(two.rfind("socket 2: FAIL ", 0), 0u) << two;
    EXPECT_TRUE(two.ends_with(" block 0 page 0")) << two;
    EXPECT_EQ(StoredBlocks(ws.Store("dev", 2)), std::set<std::uint32_t>{c.bad});
    for (int socket : {1, 3, 4}) {
      EXPECT_EQ(SocketLine(r.out, socket), "socket " + std::to_string(socket) + ": PASS");
      ExpectLayout(ws.Store("dev", socket), ShiftedLayout(0, kImageBlocks), {}, socket);
    }
  }
}

TEST(SimprogSkipVariants, PageRulesLeavePagesOfBlock0Erased) {
  const struct {
    std::string type;
    std::string scheme;
    std::set<std::uint32_t> blank;  // pages of physical block 0 left erased
  } cases[] = {
      {"0x62", "Skip Bad Blocks for MLC", {2, 3, 4, 5}},
      {"0x8A", "Skip bad blocks MLC2", {4, 5, 6, 7, 8, 9}},
      {"0xB0", "Skip bad blocks MLC4", {4, 5, 6, 7, 8, 9}},
      {"0xBA", "Skip bad blocks MLC5", {4, 5, 6, 7, 8, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    SkipJobs ws;
    const ToolResult r = ws.Program("dev", c.type, {"--bad", "2:2"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    ExpectAllPass(r);
    EXPECT_TRUE(NoViolation(r)) << r.out;
    const std::string log = ws.Log("dev");
    EXPECT_TRUE(Has(log, "Bad blocking scheme = " + c.scheme + "\n")) << log;
    EXPECT_TRUE(Has(log, "Skt2 bad blocks= < 1> 2,\n")) << log;
    for (int socket = 1; socket <= 4; ++socket) {
      SCOPED_TRACE("socket " + std::to_string(socket));
      const PageStore pages = ws.Store("dev", socket);
      for (std::uint32_t p = 0; p < 64; ++p) {
        EXPECT_TRUE(StoredPage(pages, 0, p) == (c.blank.count(p) ? kErased : PatternPage(0, p))) << "page " << p;
      }
      // Blocks 1 to 11 as the classic skip has them, block 0 checked above.
      auto data = socket == 2 ? ShiftedLayout(0, kImageBlocks, 2, 1) : ShiftedLayout(0, kImageBlocks);
      data.erase(0);
      std::set<std::uint32_t> others = {0};
      if (socket == 2) others.insert(2);
      ExpectLayout(pages, data, others, socket);
    }
  }
}

TEST(SimprogSkipVariants, Mlc3SendsNoProgramCommandToBlankPages) {
  SkipJobs ws;
  // Image block 1 has all-0xFF pages 10 to 20, main and spare.
  std::string image = PatternImage(0, kImageBlocks);
  for (std::uint32_t p = 10; p <= 20; ++p) {
    image.replace((64 + p) * simprog_test::kPageBytes, simprog_test::kPageBytes, kErased);
  }
  WriteFile(ws.Path("blank.bin"), image);
  // A program command on any of these pages fails its socket.
  const std::vector<std::string> faults = {"--fail", "program:1:1:10", "--fail", "program:2:1:15",
                                           "--fail", "program:3:1:20", "--fail", "program:4:1:10"};

  ToolResult r = ws.Program("mlc3", "0x8B", faults, "blank.bin");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  ExpectAllPass(r);
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(Has(ws.Log("mlc3"), "Bad blocking scheme = Skip bad blocks MLC3\n"));
  std::string skipped;
  for (std::uint32_t p = 10; p <= 20; ++p) skipped += "Page Skip on Blk = 1, Page = " + std::to_string(p) + "\n";
  EXPECT_TRUE(Has(r.err, skipped)) << r.err;
  EXPECT_FALSE(Has(r.err, "Page Skip on Blk = 1, Page = 21\n"));
  EXPECT_FALSE(Has(r.err, "Page Skip on Blk = 1, Page = 9\n"));
  for (int socket = 1; socket <= 4; ++socket) {
    SCOPED_TRACE("socket " + std::to_string(socket));
    const PageStore pages = ws.Store("mlc3", socket);
    EXPECT_EQ(StoredBlocks(pages), (std::set<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    for (std::uint32_t p = 0; p < 64; ++p) {
      EXPECT_TRUE(StoredPage(pages, 1, p) == (p >= 10 && p <= 20 ? kErased : PatternPage(1, p))) << "page " << p;
    }
    EXPECT_TRUE(StoredPage(pages, 2, 10) == PatternPage(2, 10));
  }

  // The classic skip programs those pages with 0xFF, and the faults catch it.
  r = ws.Program("skip", "0x1", faults, "blank.bin");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(SocketLine(r.out, 1), "socket 1: FAIL program block 1 page 10");
  EXPECT_EQ(SocketLine(r.out, 2), "socket 2: FAIL program block 1 page 15");
  EXPECT_EQ(SocketLine(r.out, 3), "socket 3: FAIL program block 1 page 20");
  EXPECT_EQ(SocketLine(r.out, 4), "socket 4: FAIL program block 1 page 10");
}

TEST(SimprogSkipVariants, PlainVariantsLeaveTheDevicesOfTheClassicSkip) {
  SkipJobs ws;
  const std::vector<std::string> bad = {"--bad", "2:3"};
  const ToolResult ref = ws.Program("skip", "0x1", bad);
  ASSERT_EQ(ref.status, 0) << ref.out << ref.err;
  ExpectLayout(ws.Store("skip", 2), ShiftedLayout(0, kImageBlocks, 3, 1), {3}, 2);
  ExpectLayout(ws.Store("skip", 1), ShiftedLayout(0, kImageBlocks), {}, 1);
  const std::string ref_log = ws.Log("skip");
  ASSERT_TRUE(Has(ref_log, "Bad blocking scheme = Skip Bad Blocks\n")) << ref_log;

  auto lines = [](const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  };
  auto dump = [&](const std::string& devices, int socket) {
    const ToolResult d = ws.Run({"dump", "--devices", ws.Path(devices), "--socket", std::to_string(socket), "--block",
                                 "0-15"});
    EXPECT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(d.out.size(), 16 * simprog_test::kBlockBytes);
    return d.out;
  };

  const struct {
    std::string type;
    std::string scheme;
  } cases[] = {
      {"0xC0", "Skip With Monahans ECC"},        {"0xFB", "Skip BCH24-EC"},
      {"0xB5", "Skip with Atmel BBM Largepage"}, {"0x116", "Skip With 3 ByteECC"},
      {"0x17", "Thales Navigation Skip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string devices = "dev-" + c.type;
    const ToolResult r = ws.Program(devices, c.type, bad);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    ExpectAllPass(r);
    EXPECT_TRUE(NoViolation(r)) << r.out;
    for (int socket = 1; socket <= 4; ++socket) {
      SCOPED_TRACE("socket " + std::to_string(socket));
      EXPECT_TRUE(dump(devices, socket) == dump("skip", socket));
      // The whole device, through the page store and the bad-block file.
      for (const char* ext : {".nand", ".bad"}) {
        const std::string file = "socket-" + std::to_string(socket) + ext;
        EXPECT_TRUE(Slurp(fs::path(ws.Path(devices)) / file) == Slurp(fs::path(ws.Path("skip")) / file)) << file;
      }
    }
    // The event logs differ in the scheme line only.
    const auto want = lines(ref_log);
    const auto got = lines(ws.Log(devices));
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      if (want[i] == "Bad blocking scheme = Skip Bad Blocks") {
        EXPECT_EQ(got[i], "Bad blocking scheme = " + c.scheme);
      } else {
        EXPECT_EQ(got[i], want[i]) << "line " << i;
      }
    }
  }
}

TEST(SimprogSkipVariants, Block0OnlyProgramsBlock0Alone) {
  const struct {
    std::string name;
    std::vector<std::string> extra;
  } cases[] = {
      {"image selection", {}},
      // The device's last block selected by the job leaves the selection too:
      // kept, it would be programmed, and on socket 2 it translates past
      // the device.
      {"last block selected", {"--select", "4095-4095"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SkipJobs ws;
    std::vector<std::string> extra = {"--bad", "2:3"};
    extra.insert(extra.end(), c.extra.begin(), c.extra.end());
    const ToolResult r = ws.Program("dev", "0xD1", extra);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    ExpectAllPass(r);
    EXPECT_TRUE(NoViolation(r)) << r.out;
    EXPECT_TRUE(Has(ws.Log("dev"), "Bad blocking scheme = Block 0 Only\n"));
    // The host sends block 0 alone.
    EXPECT_TRUE(Has(r.err, "StdNand::Program() blk 0 to 0\nStdNand::Verify() blk 0 to 0\n")) << r.err;
    EXPECT_EQ(r.err.find("StdNand::Program() blk "), r.err.rfind("StdNand::Program() blk "));
    for (int socket = 1; socket <= 4; ++socket) {
      ExpectLayout(ws.Store("dev", socket), {{0, 0}}, socket == 2 ? std::set<std::uint32_t>{3} : std::set<std::uint32_t>{},
                   socket);
    }
  }
}

}  // namespace
