// simprog job on the RBA table schemes (0x113, 0x118, 0x115, 0xDA), run as
// a user runs them: each socket's table page on its table blocks with its
// spare code, the filler pages, the image blocks on bad blocks moved into
// the reserved area, the sockets whose bad blocks do not fit, checked byte
// for byte on the device page stores.
#include <gtest/gtest.h>

#include "SimprogRba.h"
#include "bbm/rba/RbaTableRef.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace simprog_test;

using Replaced = std::map<std::pair<std::uint32_t, std::uint32_t>, std::string>;

std::string S(const rbatab::Bytes& b) { return std::string(b.begin(), b.end()); }

const std::string kBlank(kPageBytes, static_cast<char>(0xFF));

// A block the scheme writes itself: page 0 and the pages after it.
void SchemeBlock(std::map<std::uint32_t, std::uint32_t>& data, Replaced& replaced, std::uint32_t block,
                 const std::string& page0, const std::string& rest) {
  data[block] = 0;
  replaced[{block, 0}] = page0;
  for (std::uint32_t p = 1; p < 64; ++p) replaced[{block, p}] = rest;
}

// ---- RBALGE25 and RBALGE22 ----

TEST(RbaTableJob, Lge25TablesOnBothCopiesAndTheMovedBlocks) {
  RbaJob job;
  const ToolResult r = job.Program("0x113", {"--bad", "2:5,9"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(job.Logged("Bad blocking scheme = RBALGE25"));
  EXPECT_TRUE(job.Logged("Device Total Blocks=4096, Reserved Area Blocks = 2112"));
  EXPECT_TRUE(job.Logged("User Block Start=0"));

  const std::string filler = S(rbatab::Lge25Filler());
  const std::string table2 = S(rbatab::Lge25Page(2, 4093, {{5, 4095}, {9, 4094}}));
  // The literal header and entries.
  const std::string head = {static_cast<char>(0x81), static_cast<char>(0x92), static_cast<char>(0xA5),
                            static_cast<char>(0xA7), 0, 0, 0, 2, 0, 0, 0x0F, static_cast<char>(0xFD),
                            0, 0, 0, 5, 0, 0, 0x0F, static_cast<char>(0xFF), 0, 0, 0, 9, 0, 0, 0x0F,
                            static_cast<char>(0xFE), 0, 0, 0, 0};
  EXPECT_TRUE(SameBytes(job.Dump(2, 1983, 0).substr(0, head.size()), head));

  auto data = Img12Layout({{5, 4095}, {9, 4094}});
  Replaced replaced;
  SchemeBlock(data, replaced, 1976, table2, filler);
  SchemeBlock(data, replaced, 1983, table2, filler);
  ExpectLayoutWith(job.Store(2), data, {5, 9}, replaced, 2);

  const std::string table = S(rbatab::Lge25Page(0, 4095, {}));
  for (int socket : {1, 3, 4}) {
    auto in_place = Img12Layout();
    Replaced pages;
    SchemeBlock(in_place, pages, 1976, table, filler);
    SchemeBlock(in_place, pages, 1983, table, filler);
    ExpectLayoutWith(job.Store(socket), in_place, {}, pages, socket);
  }
}

TEST(RbaTableJob, Lge25CopiesMovePastBadCandidates) {
  const struct {
    std::string bad;
    std::uint32_t first, second, bad_block;
  } cases[] = {{"3:1976", 1977, 1983, 1976}, {"3:1983", 1976, 1982, 1983}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bad);
    RbaJob job;
    const ToolResult r = job.Program("0x113", {"--bad", c.bad});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ExpectSocketResults(r, {});
    EXPECT_TRUE(NoViolation(r)) << r.out;
    // The bad candidate is replaced and listed, though the table is not on it.
    const std::string table = S(rbatab::Lge25Page(0, 4094, {{c.bad_block, 4095}}));
    auto data = Img12Layout();
    Replaced replaced;
    SchemeBlock(data, replaced, c.first, table, S(rbatab::Lge25Filler()));
    SchemeBlock(data, replaced, c.second, table, S(rbatab::Lge25Filler()));
    ExpectLayoutWith(job.Store(3), data, {c.bad_block}, replaced, 3);
  }
}

TEST(RbaTableJob, Lge22PutsItsCopiesAtTheEndsOfItsLargerGap) {
  RbaJob job;
  const ToolResult r = job.Program("0x118", {"--bad", "2:5,9"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(job.Logged("Bad blocking scheme = RBALGE22"));
  EXPECT_TRUE(job.Logged("Device Total Blocks=4096, Reserved Area Blocks = 128"));
  const std::string filler = S(rbatab::Lge25Filler());
  for (int socket = 1; socket <= 4; ++socket) {
    const bool moved = socket == 2;
    auto data = moved ? Img12Layout({{5, 4095}, {9, 4094}}) : Img12Layout();
    const std::string table =
        S(moved ? rbatab::Lge25Page(2, 4093, {{5, 4095}, {9, 4094}}) : rbatab::Lge25Page(0, 4095, {}));
    Replaced replaced;
    SchemeBlock(data, replaced, 3952, table, filler);
    SchemeBlock(data, replaced, 3967, table, filler);
    ExpectLayoutWith(job.Store(socket), data, moved ? std::set<std::uint32_t>{5, 9} : std::set<std::uint32_t>{},
                     replaced, socket);
  }
}

// ---- RBALGE14 ----

std::vector<std::string> Lge14Args(const RbaJob& job, const std::string& image) {
  return {"job",   "program", "--set",   "Bad block handling type=0x115", "--image-at", image,
          "--set", "Verify After Programming=1", "--nop", "1", "--devices", job.Path("dev"), "--out",
          job.Path("job-out")};
}

TEST(RbaTableJob, Lge14TableOnBlock0AndTheImageOneBlockUp) {
  RbaJob job;
  job.Write("img1.bin", PatternImage(1, 12));
  auto args = Lge14Args(job, "1:" + job.Path("img1.bin"));
  args.insert(args.end(), {"--bad", "2:5"});
  const ToolResult r = job.Run(args);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(job.Logged("Device Total Blocks=4096, Reserved Area Blocks = 3136"));
  EXPECT_TRUE(job.Logged("User Block Start=1"));

  const std::string filler = S(rbatab::Lge14Page({}));
  const std::string table2 = S(rbatab::Lge14Page(rbatab::Lge14Content(1, 4094, {{5, 4095}}, 1)));
  const std::string head = {static_cast<char>(0xA6), static_cast<char>(0xA5), static_cast<char>(0x92),
                            static_cast<char>(0x81), 1, 0, 0, 0, static_cast<char>(0xFE), 0x0F, 0, 0,
                            5, 0, 0, 0, static_cast<char>(0xFF), 0x0F, 0, 0};
  EXPECT_TRUE(SameBytes(job.Dump(2, 0, 0).substr(0, head.size()), head));
  for (int socket = 1; socket <= 4; ++socket) {
    std::map<std::uint32_t, std::uint32_t> data;
    for (std::uint32_t l = 1; l <= 12; ++l) data[socket == 2 && l == 4 ? 4095 : l + 1] = l;
    Replaced replaced;
    SchemeBlock(data, replaced, 0,
                socket == 2 ? table2 : S(rbatab::Lge14Page(rbatab::Lge14Content(0, 4095, {}, 0))), filler);
    ExpectLayoutWith(job.Store(socket), data, socket == 2 ? std::set<std::uint32_t>{5} : std::set<std::uint32_t>{},
                     replaced, socket);
  }
}

TEST(RbaTableJob, Lge14RefusesAnImageBlock0) {
  RbaJob job;
  const ToolResult r = job.Run(Lge14Args(job, "0:" + job.Path("img12.bin")));
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_TRUE(ExceptionIs(r.out, 552, "..\\BBMgr_RBA_LGE14", "Logical block 0 overlaps the RBA table block")) << r.out;
  EXPECT_TRUE(job.Logged("Logical block 0 shares physical block 0 with the RBA table, deselect it"));
  EXPECT_TRUE(Untouched(job));
}

// ---- HYUNDAI ----

TEST(RbaTableJob, HyundaiTablesOnTheLastTwoBlocks) {
  RbaJob job;
  const ToolResult r = job.Program("0xDA", {"--bad", "2:7,4093"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(job.Logged("Bad blocking scheme = HYUNDAI"));
  EXPECT_TRUE(job.Logged("Device Total Blocks=4096, Reserved Area Blocks = 80"));
  const std::string head = {static_cast<char>(0x81), 0x7E, 2, 0, 7, 0, static_cast<char>(0xFC), 0x0F,
                            static_cast<char>(0xFD), 0x0F, 0, 0, static_cast<char>(0xFF)};
  EXPECT_TRUE(SameBytes(job.Dump(2, 4095, 0).substr(0, head.size()), head));
  for (int socket = 1; socket <= 4; ++socket) {
    const bool moved = socket == 2;
    auto data = moved ? Img12Layout({{7, 4092}}) : Img12Layout();
    const std::string table =
        S(moved ? rbatab::HyundaiPage(2, {{7, 4092}, {4093, 0}}) : rbatab::HyundaiPage(0, {}));
    Replaced replaced;
    // The table blocks' other pages are image pages: blank.
    SchemeBlock(data, replaced, 4094, table, kBlank);
    SchemeBlock(data, replaced, 4095, table, kBlank);
    ExpectLayoutWith(job.Store(socket), data, moved ? std::set<std::uint32_t>{7, 4093} : std::set<std::uint32_t>{},
                     replaced, socket);
  }
}

TEST(RbaTableJob, HyundaiSocketsThatCannotTakeTheLayoutFailAlone) {
  const struct {
    std::string bad;
    int socket;
    std::string line;
    std::set<std::uint32_t> factory;
  } cases[] = {
      {"3:4095", 3, "Not enough blocks for bad block table area 4095 on DUT3 ", {4095}},
      {"4:100-179", 4, "Not enough blocks in reserved area on DUT4 ", Blocks(100, 179)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bad);
    RbaJob job;
    const ToolResult r = job.Program("0xDA", {"--bad", c.bad});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_FALSE(Has(r.out, "exception ")) << r.out;
    EXPECT_TRUE(NoViolation(r)) << r.out;
    ExpectSocketResults(r, {c.socket});
    EXPECT_TRUE(job.Logged(c.line));
    // The failed socket keeps its factory marks and nothing else.
    EXPECT_EQ(StoredBlocks(job.Store(c.socket)), c.factory);
    const std::string table = S(rbatab::HyundaiPage(0, {}));
    for (int socket = 1; socket <= 4; ++socket) {
      if (socket == c.socket) continue;
      auto data = Img12Layout();
      Replaced replaced;
      SchemeBlock(data, replaced, 4094, table, kBlank);
      SchemeBlock(data, replaced, 4095, table, kBlank);
      ExpectLayoutWith(job.Store(socket), data, {}, replaced, socket);
    }
  }
}

TEST(RbaTableJob, HyundaiSocketFailedOnOneDeviceSetPassesOnTheNext) {
  for (bool bad_first : {true, false}) {
    SCOPED_TRACE(bad_first ? "bad set first" : "bad set second");
    RbaJob job;
    const std::string bad_set = bad_first ? "set-1" : "set-2";
    const std::string good_set = bad_first ? "set-2" : "set-1";
    ToolResult r = job.Run({"job", "erase", "--set", "Bad block handling type=1", "--bad", "1:4094", "--devices",
                            job.Path(bad_set)});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    r = job.Program("0xDA", {}, {"set-1", "set-2"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(NoViolation(r)) << r.out;
    EXPECT_TRUE(job.Logged("Not enough blocks for bad block table area 4094 on DUT1 "));
    EXPECT_EQ(StoredBlocks(job.Store(1, bad_set)), (std::set<std::uint32_t>{4094}));
    const std::string table = S(rbatab::HyundaiPage(0, {}));
    for (int socket = 1; socket <= 4; ++socket) {
      auto data = Img12Layout();
      Replaced replaced;
      SchemeBlock(data, replaced, 4094, table, kBlank);
      SchemeBlock(data, replaced, 4095, table, kBlank);
      ExpectLayoutWith(job.Store(socket, good_set), data, {}, replaced, socket);
      if (socket != 1) ExpectLayoutWith(job.Store(socket, bad_set), data, {}, replaced, socket);
    }
  }
}

}  // namespace
