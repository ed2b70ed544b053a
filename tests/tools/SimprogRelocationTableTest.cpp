// simprog job on the six relocation-table schemes (0x6C, 0xC9, 0xE6, 0xE9,
// 0xF8, 0xE1), run as a user runs them: each socket's table in block 0's
// last page with its spare code, the image blocks on bad blocks moved into
// the reserved area, on-chip ECC where the scheme asks for it, the sockets
// that fail the count check and the settings that end the job, checked byte
// for byte on the device page stores.
#include <gtest/gtest.h>

#include "SimprogRba.h"
#include "ecc_ref/BchRef.h"
#include "ecc_ref/HammingRef.h"

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace simprog_test;

using Entries = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using Replaced = std::map<std::pair<std::uint32_t, std::uint32_t>, std::string>;
constexpr std::uint32_t kNone = 0xFFFF;

ecc_ref::Bytes Sector(const std::string& page, std::uint32_t k) {
  return ecc_ref::Bytes(page.begin() + 512 * k, page.begin() + 512 * (k + 1));
}

// Block 0, page 63 as the table makes it: 'N' 'R', the count, the entries,
// 0xFF through byte 3 + 4R, then the image's own bytes.
std::string TablePage(std::uint32_t reserved, const Entries& e) {
  std::string p = PatternPage(0, 63);
  for (std::uint32_t i = 0; i < 4 + 4 * reserved; ++i) p[i] = static_cast<char>(0xFF);
  auto le16 = [&](std::size_t at, std::uint32_t v) {
    p[at] = static_cast<char>(v & 0xFF);
    p[at + 1] = static_cast<char>(v >> 8);
  };
  p[0] = 'N';
  p[1] = 'R';
  le16(2, static_cast<std::uint32_t>(e.size()));
  for (std::size_t j = 0; j < e.size(); ++j) {
    le16(4 + 4 * j, e[j].first);
    le16(6 + 4 * j, e[j].second);
  }
  return p;
}

enum class Code { kNone, kHamming6, kAtmel, kBch };

std::string WithCode(std::string p, Code code) {
  if (code == Code::kHamming6 || code == Code::kAtmel) {
    for (std::uint32_t k = 0; k < 4; ++k) {
      const auto c = code == Code::kHamming6 ? ecc_ref::ECC_Monahans_6BYTE(Sector(p, k), 1)
                                             : ecc_ref::ECC_Monahans_2_3BByte(Sector(p, k));
      for (std::uint32_t i = 0; i < 6; ++i) p[2048 + 40 + 6 * k + i] = static_cast<char>(c[i]);
    }
  } else if (code == Code::kBch) {
    const ecc_ref::Bytes msg(p.begin(), p.begin() + 2080);
    const auto c = ecc_ref::BootRomRef(std::span<const std::uint8_t>(msg.data(), msg.size()));
    for (std::uint32_t m = 0; m < 30; ++m) p[2048 + 32 + m] = static_cast<char>(c[29 - m]);
  }
  return p;
}

// Every page of the layout with the device's on-chip ECC bytes, from block
// `from` on.
Replaced OnDiePages(const std::map<std::uint32_t, std::uint32_t>& data, std::uint32_t from, Replaced replaced) {
  for (const auto& [phys, img] : data) {
    if (img < from) continue;
    for (std::uint32_t p = 0; p < 64; ++p) {
      const auto it = replaced.find({phys, p});
      replaced[{phys, p}] = WithOnDie(it != replaced.end() ? it->second : PatternPage(img, p));
    }
  }
  return replaced;
}

const std::vector<std::string> kMon16 = {"--set", "MON: Number of Reserved blocks=16"};

std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---- Monahans (0x6C) ----

TEST(RelocationTableJob, MonahansTablePerSocketAndTheMovedBlock) {
  RbaJob job;
  const ToolResult r = job.Program("0x6C", Plus(kMon16, {"--set", "Spare area=1", "--bad", "2:10,20,4095"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(job.Logged("Bad blocking scheme = Monahans BBM"));

  const std::string table2 = WithCode(TablePage(16, {{10, 4094}, {20, 4093}, {4095, kNone}}), Code::kHamming6);
  // Literal bytes of the header and entries.
  const std::string dumped = job.Dump(2, 0, 63);
  ASSERT_EQ(dumped.size(), 2112u);
  const std::string head = {'N', 'R', 3, 0, 10, 0, static_cast<char>(0xFE), 0x0F, 20, 0, static_cast<char>(0xFD), 0x0F,
                            static_cast<char>(0xFF), 0x0F, static_cast<char>(0xFF), static_cast<char>(0xFF)};
  EXPECT_TRUE(SameBytes(dumped.substr(0, 16), head));
  EXPECT_TRUE(SameBytes(dumped, table2));

  ExpectLayoutWith(job.Store(2), Img12Layout({{10, 4094}}), {10, 20, 4095}, {{{0, 63}, table2}}, 2);
  // Block 10 keeps its factory mark.
  EXPECT_EQ(static_cast<unsigned char>(StoredPage(job.Store(2), 10, 0)[2048]), 0x00);
  const std::string table = WithCode(TablePage(16, {}), Code::kHamming6);
  for (int socket : {1, 3, 4}) {
    ExpectLayoutWith(job.Store(socket), Img12Layout(), {}, {{{0, 63}, table}}, socket);
  }
}

TEST(RelocationTableJob, ForceFillingAndTheSpareSwitch) {
  const struct {
    const char* name;
    std::vector<std::string> extra;
    bool erased;  // pages 40 to 62 of block 0
    Code code;
  } cases[] = {
      {"force 1", {"--set", "MON: Force filling FF to reserved bad block tables=1", "--set", "Spare area=1"}, true,
       Code::kHamming6},
      {"force 2", {"--set", "MON: Force filling FF to reserved bad block tables=2", "--set", "Spare area=1"}, false,
       Code::kHamming6},
      {"spare 0", {"--set", "Spare area=0"}, false, Code::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RbaJob job;
    const ToolResult r = job.Program("0x6C", Plus(kMon16, c.extra));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ExpectSocketResults(r, {});
    EXPECT_TRUE(NoViolation(r)) << r.out;
    Replaced replaced = {{{0, 63}, WithCode(TablePage(16, {}), c.code)}};
    if (c.erased) {
      for (std::uint32_t p = 40; p <= 62; ++p) replaced[{0, p}] = std::string(2112, static_cast<char>(0xFF));
    }
    for (int socket = 1; socket <= 4; ++socket) ExpectLayoutWith(job.Store(socket), Img12Layout(), {}, replaced, socket);
  }
}

TEST(RelocationTableJob, SeventeenBadBlocksFailOnlyThatSocketOnEitherDeviceSet) {
  const std::vector<std::string> kSkip = {"--set", "Bad block handling type=1"};
  for (bool bad_first : {true, false}) {
    SCOPED_TRACE(bad_first ? "bad set first" : "bad set second");
    RbaJob job;
    const std::string bad_set = bad_first ? "set-1" : "set-2";
    const std::string good_set = bad_first ? "set-2" : "set-1";
    // The bad set's socket 3 is kept with 17 factory bad blocks.
    ToolResult r = job.Run({"job", "erase", "--set", "Bad block handling type=1", "--bad", "3:100-116", "--devices",
                            job.Path(bad_set)});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    r = job.Program("0x6C", Plus(kMon16, {"--set", "Spare area=1"}), {"set-1", "set-2"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_FALSE(Has(r.out, "exception ")) << r.out;
    EXPECT_TRUE(NoViolation(r)) << r.out;
    EXPECT_TRUE(job.Logged("Found too many bad blocks: 17, on DUT3, max allowed is 16 "));
    // The failed socket keeps its factory marks and nothing else.
    EXPECT_EQ(StoredBlocks(job.Store(3, bad_set)), Blocks(100, 116));
    const std::string table = WithCode(TablePage(16, {}), Code::kHamming6);
    for (int socket : {1, 2, 4}) {
      ExpectLayoutWith(job.Store(socket, bad_set), Img12Layout(), {}, {{{0, 63}, table}}, socket);
    }
    for (int socket = 1; socket <= 4; ++socket) {
      ExpectLayoutWith(job.Store(socket, good_set), Img12Layout(), {}, {{{0, 63}, table}}, socket);
    }
  }
}

TEST(RelocationTableJob, AreaEndAt4000TakesReplacementsBelowIt) {
  RbaJob job;
  const ToolResult r =
      job.Program("0x6C", Plus(kMon16, {"--set", "MON: Next Block of Reserved Area=4000", "--bad", "2:10,20,4095"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const std::string table2 = TablePage(16, {{10, 3999}, {20, 3998}, {4095, kNone}});
  ExpectLayoutWith(job.Store(2), Img12Layout({{10, 3999}}), {10, 20, 4095}, {{{0, 63}, table2}}, 2);
  ExpectLayoutWith(job.Store(1), Img12Layout(), {}, {{{0, 63}, TablePage(16, {})}}, 1);
}

// ---- The variants ----

TEST(RelocationTableJob, AtmelAndBchVariantsWriteTheirCodes) {
  const struct {
    const char* id;
    Code code;
    const char* display;
  } cases[] = {{"0xC9", Code::kAtmel, "Monahans with AtmelECC"}, {"0xF8", Code::kBch, "Monahans with BCH ECC"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    RbaJob job;
    const ToolResult r = job.Program(c.id, Plus(kMon16, {"--set", "Spare area=1", "--bad", "2:10,20,4095"}));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ExpectSocketResults(r, {});
    EXPECT_TRUE(NoViolation(r)) << r.out;
    EXPECT_TRUE(job.Logged(std::string("Bad blocking scheme = ") + c.display));
    const std::string table2 = WithCode(TablePage(16, {{10, 4094}, {20, 4093}, {4095, kNone}}), c.code);
    ExpectLayoutWith(job.Store(2), Img12Layout({{10, 4094}}), {10, 20, 4095}, {{{0, 63}, table2}}, 2);
    for (int socket : {1, 3, 4}) {
      ExpectLayoutWith(job.Store(socket), Img12Layout(), {}, {{{0, 63}, WithCode(TablePage(16, {}), c.code)}}, socket);
    }
  }
}

TEST(RelocationTableJob, InternalEccVariantsProgramWithTheDevicesEcc) {
  const struct {
    const char* name;
    const char* id;
    std::vector<std::string> extra;
    std::uint32_t on_die_from;  // first block programmed with on-chip ECC
    Code table_code;
  } cases[] = {
      {"0xE6", "0xE6", {}, 0, Code::kNone},
      {"0xE9 without count", "0xE9", {}, 1, Code::kHamming6},
      {"0xE9 count 0", "0xE9", {"--set", "OMAP ECC Block Cnt=0"}, 0, Code::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RbaJob job;
    const ToolResult r = job.Program(c.id, Plus(Plus(kMon16, {"--set", "Spare area=1", "--bad", "2:10"}), c.extra));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ExpectSocketResults(r, {});
    EXPECT_TRUE(NoViolation(r)) << r.out;
    for (int socket = 1; socket <= 4; ++socket) {
      const bool moved = socket == 2;
      const auto data = Img12Layout(moved ? std::map<std::uint32_t, std::uint32_t>{{10, 4095}} : std::map<std::uint32_t, std::uint32_t>{});
      const std::string table = WithCode(TablePage(16, moved ? Entries{{10, 4095}} : Entries{}), c.table_code);
      const Replaced replaced = OnDiePages(data, c.on_die_from, {{{0, 63}, table}});
      ExpectLayoutWith(job.Store(socket), data, moved ? std::set<std::uint32_t>{10} : std::set<std::uint32_t>{},
                       replaced, socket);
    }
  }
}

// ---- Boot ROM (0xE1) ----

TEST(RelocationTableJob, BootRomTableWithItsBchCodeInEitherDirection) {
  const struct {
    const char* name;
    std::vector<std::string> extra;
    Entries entries;
    std::map<std::uint32_t, std::uint32_t> moved;
    std::set<std::uint32_t> bad;
  } cases[] = {
      {"downward", {"--set", "Spare area=1", "--bad", "2:10,4095"}, {{10, 4094}, {4095, kNone}}, {{10, 4094}}, {10, 4095}},
      {"spare 0", {"--set", "Spare area=0", "--bad", "2:10,4095"}, {{10, 4094}, {4095, kNone}}, {{10, 4094}}, {10, 4095}},
      {"upward", {"--set", "Reserved block direction=0", "--bad", "2:10,4015"}, {{10, 4016}, {4015, kNone}},
       {{10, 4016}}, {10, 4015}},
      {"start 3000", {"--set", "RBA area: Start block=3000", "--bad", "2:10"}, {{10, 3080}}, {{10, 3080}}, {10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RbaJob job;
    const ToolResult r = job.Program("0xE1", Plus({"--set", "RBA area: Number of blocks=81"}, c.extra));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ExpectSocketResults(r, {});
    EXPECT_TRUE(NoViolation(r)) << r.out;
    const std::string table2 = WithCode(TablePage(81, c.entries), Code::kBch);
    // Spare 0 to 31 and 62, 63 are the image's.
    const std::string image = PatternPage(0, 63);
    EXPECT_EQ(table2.substr(2048, 32), image.substr(2048, 32));
    EXPECT_EQ(table2.substr(2110, 2), image.substr(2110, 2));
    ExpectLayoutWith(job.Store(2), Img12Layout(c.moved), c.bad, {{{0, 63}, table2}}, 2);
    ExpectLayoutWith(job.Store(4), Img12Layout(), {}, {{{0, 63}, WithCode(TablePage(81, {}), Code::kBch)}}, 4);
  }
}

// ---- Settings that end the job at set-up ----

TEST(RelocationTableJob, BadSettingsEndTheJobBeforeAnyDeviceIsTouched) {
  const SetUpRefusal cases[] = {
      {"missing count", "0x6C", {}, 553, "..\\BBMgr_Monahans", "Missed Special Feature 'MON: Number of Reserved blocks'", {}},
      {"511", "0x6C", {"--set", "MON: Number of Reserved blocks=511"}, 553, "..\\BBMgr_Monahans",
       "No Enough space for the BB table\n", {}},
      {"4097", "0x6C", {"--set", "MON: Number of Reserved blocks=4097"}, 553, "..\\BBMgr_Monahans",
       "the value of 'MON: Number of Reserved blocks' is over range!", {}},
      {"end 4097", "0x6C", {"--set", "MON: Number of Reserved blocks=16", "--set", "MON: Next Block of Reserved Area=4097"},
       553, "..\\BBMgr_Monahans", "the value of 'MON: Next Block of Reserved Area' is over range!", {}},
      {"end 4000 over the image",
       "0x6C",
       {"--set", "MON: Number of Reserved blocks=16", "--set", "MON: Next Block of Reserved Area=4000", "--select",
        "3990-3990"},
       552,
       "..\\BBMgr_Monahans",
       "Reserved area overlaps the image",
       {"Reserved area starts at block #3984, but block #3990 is selected",
        "check 'MON: Number of Reserved blocks' and 'MON: Next Block of Reserved Area'"}},
      {"boot rom 600", "0xE1", {"--set", "RBA area: Number of blocks=600"}, 553, "..\\BBMgr_BootRom",
       "No Enough space for the BB table\n", {}},
      {"boot rom start 4050", "0xE1", {"--set", "RBA area: Number of blocks=81", "--set", "RBA area: Start block=4050"},
       553, "..\\BBMgr_BootRom", "the value of 'RBA area: Start block' is over range!", {}},
      {"boot rom start 3000 over the image",
       "0xE1",
       {"--set", "RBA area: Number of blocks=81", "--set", "RBA area: Start block=3000", "--select", "3050-3050"},
       552,
       "..\\BBMgr_BootRom",
       "Reserved area overlaps the image",
       {"Reserved area starts at block #3000, but block #3050 is selected",
        "check 'RBA area: Number of blocks' and 'RBA area: Start block'"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RbaJob job;
    const ToolResult r = job.Program(c.id, Plus(c.extra, {"--bad", "2:10"}));
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    // The exception line carries the text up to its first line feed.
    std::string text = c.text;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    EXPECT_TRUE(ExceptionIs(r.out, c.code, c.file, text) || ExceptionIs(r.out, c.code, c.file, c.text)) << r.out;
    for (const char* line : c.log) EXPECT_TRUE(job.Logged(line)) << line;
    EXPECT_TRUE(simprog_test::Untouched(job, {{}, {10}, {}, {}}));
  }
}

}  // namespace
