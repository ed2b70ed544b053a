// simprog job on the file-system map scheme (0xB) and the BFFI map block
// scheme (0x10), run as a user runs them: the map pages byte for byte, the
// image blocks moved into the reserved area, the image shifted one page
// around the BFFI block's first page, and the sockets and settings that
// fail, checked on the device page stores.
#include <gtest/gtest.h>

#include "SimprogRba.h"
#include "ecc_ref/HammingRef.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace simprog_test;

using Replaced = std::map<std::pair<std::uint32_t, std::uint32_t>, std::string>;
const std::string kErased(2112, static_cast<char>(0xFF));

void Le16(std::string& p, std::size_t at, std::uint32_t v) {
  p[at] = static_cast<char>(v & 0xFF);
  p[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// ---- File-system map (0xB) ----

std::string FsMapPage(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs) {
  std::string p = kErased;
  const std::string image = PatternPage(0, 0);
  p.replace(0, 8, image.substr(0, 8));
  std::size_t at = 8;
  for (const auto& [bad, repl] : pairs) {
    Le16(p, at, bad);
    Le16(p, at + 2, repl);
    at += 4;
  }
  return p;
}

TEST(FsMapJob, MapInBlock0AndTheMovedBlock) {
  RbaJob job;
  const ToolResult r = job.Program("0xB", {"--bad", "2:10,20"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  for (const char* line : {"Bad blocking scheme = File System style", "No image page get.",
                           "m_usRBAStartNo=4016, m_usRBABlkAmount=80", "m_usUBAStartNo=0",
                           "Max user data size = 542834688 bytes"}) {
    EXPECT_TRUE(job.Logged(line)) << line;
  }
  const std::string map2 = FsMapPage({{10, 4016}, {20, 4017}});
  EXPECT_TRUE(SameBytes(job.Dump(2, 0, 0), map2));
  ExpectLayoutWith(job.Store(2), Img12Layout({{10, 4016}}), {10, 20}, {{{0, 0}, map2}}, 2);
  for (int socket : {1, 3, 4}) ExpectLayoutWith(job.Store(socket), Img12Layout(), {}, {{{0, 0}, FsMapPage({})}}, socket);
}

TEST(FsMapJob, Block0BadFailsThatSocket) {
  RbaJob job;
  const ToolResult r = job.Program("0xB", {"--bad", "1:0"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  ExpectSocketResults(r, {1});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(job.LoggedInOrder("Block 0 is bad on Skt1", "Block 0 for map table is bad on DUT4."));
  EXPECT_EQ(StoredBlocks(job.Store(1)), std::set<std::uint32_t>{0});
  ExpectLayoutWith(job.Store(4), Img12Layout(), {}, {{{0, 0}, FsMapPage({})}}, 4);
}

TEST(FsMapJob, ImageBeyondTheUserAreaAndTooLargeAnAllowanceEndTheJob) {
  const struct {
    const char* name;
    std::vector<std::string> extra;
    unsigned code;
    const char* file;
    std::string text;
  } cases[] = {
      {"one byte at 4016",
       {"--image-at", "4016:ONE"},
       41,
       "..\\BadBlockMgr",
       "User data image size exceeds maximum available size (542834689 bytes provided, 542834688 bytes max)"},
      {"BB: max allowed=527", {"--set", "BB: max allowed=527"}, 553, "..\\BBMgr_FS",
       "the value of 'BB: max allowed' is over range!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RbaJob job;
    job.Write("one.bin", "A");
    std::vector<std::string> extra = c.extra;
    for (auto& a : extra) {
      if (a == "4016:ONE") a = "4016:" + job.Path("one.bin");
    }
    extra.insert(extra.end(), {"--bad", "3:5"});
    const ToolResult r = job.Program("0xB", extra);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_TRUE(ExceptionIs(r.out, c.code, c.file, c.text)) << r.out;
    EXPECT_TRUE(simprog_test::Untouched(job, {{}, {}, {5}, {}}));
  }
}

// ---- BFFI map block (0x10) ----

// Map page q of a socket whose listed blocks got `entries` and whose count
// is `count`; full pages carry image page 0's spare with the code of their
// first 512 bytes at spare 8 to 10.
std::string BffiMapPage(std::uint32_t q, std::uint32_t count, const std::map<std::uint32_t, std::uint32_t>& entries) {
  std::string p = kErased;
  for (std::uint32_t e = 0; e < 1024; ++e) {
    const std::uint32_t index = q * 1024 + e;
    if (index == 0) {
      Le16(p, 0, count);
    } else if (entries.count(index - 1)) {
      Le16(p, 2 * e, entries.at(index - 1));
    }
  }
  if ((q + 1) * 1024 <= 4097) {
    p.replace(2048, 64, PatternPage(0, 0).substr(2048, 64));
    const auto code = ecc_ref::make_ecc_512(ecc_ref::Bytes(p.begin(), p.begin() + 512));
    for (int i = 0; i < 3; ++i) p[2048 + 8 + i] = static_cast<char>(code[i]);
  }
  return p;
}

// The whole layout: physical page p of logical block b holds image page
// 64b + p + 1 (erased past the image), the BFFI block the image's first
// page and the map.
Replaced BffiPages(const std::map<std::uint32_t, std::uint32_t>& data, std::uint32_t bffi, std::uint32_t count,
                   const std::map<std::uint32_t, std::uint32_t>& entries) {
  Replaced r;
  for (const auto& [phys, img] : data) {
    if (phys == bffi) continue;
    for (std::uint32_t p = 0; p < 64; ++p) {
      const std::uint32_t k = 64 * img + p + 1;
      r[{phys, p}] = k / 64 < 12 ? PatternPage(k / 64, k % 64) : kErased;
    }
  }
  r[{bffi, 0}] = PatternPage(0, 0);
  for (std::uint32_t q = 0; q < 63; ++q) r[{bffi, q + 1}] = BffiMapPage(q, count, entries);
  return r;
}

TEST(BffiJob, MapBlockAtTheTopAndTheImageOnePageEarlier) {
  RbaJob job;
  const ToolResult r = job.Program("0x10", {"--bad", "3:7,4093"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(job.Logged("Bad blocking scheme = Samsung Windows CE style"));
  // The host's ranges end with the map block, which the scheme selected.
  const std::string ranges = "StdNand::Program() blk 4015 to 4015\n";
  ASSERT_TRUE(Has(r.err, ranges)) << r.err;
  EXPECT_EQ(r.err.find("StdNand::Program() blk", r.err.find(ranges) + 1), std::string::npos) << r.err;

  // Literal places: block 7's entry 4094 at bytes 16 and 17 of map page 0,
  // block 4093's entry 4092 at bytes 2044 and 2045 of map page 3.
  const std::string page0 = job.Dump(3, 4095, 1);
  ASSERT_EQ(page0.size(), 2112u);
  EXPECT_EQ(page0.substr(0, 2), std::string("\x03\x00", 2));
  EXPECT_EQ(page0.substr(16, 2), std::string("\xFE\x0F", 2));
  EXPECT_EQ(job.Dump(3, 4095, 4).substr(2044, 2), std::string("\xFC\x0F", 2));
  EXPECT_EQ(job.Dump(3, 4095, 5).substr(2048), std::string(64, static_cast<char>(0xFF)));

  auto data = Img12Layout({{7, 4094}});
  data[4095] = 4015;
  const std::map<std::uint32_t, std::uint32_t> entries = {{7, 4094}, {4093, 4092}};
  ExpectLayoutWith(job.Store(3), data, {7, 4093}, BffiPages(data, 4095, 3, entries), 3);
  for (int socket : {1, 2, 4}) {
    auto plain = Img12Layout();
    plain[4095] = 4015;
    ExpectLayoutWith(job.Store(socket), plain, {}, BffiPages(plain, 4095, 0, {}), socket);
  }
}

TEST(BffiJob, TheWholeAllowanceFailsThatSocket) {
  RbaJob job;
  const ToolResult r = job.Program("0x10", {"--bad", "4:100-179"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  ExpectSocketResults(r, {4});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(job.Logged("Number of bad blocks exceeds maximum on dut4"));
  EXPECT_EQ(StoredBlocks(job.Store(4)), Blocks(100, 179));
  auto plain = Img12Layout();
  plain[4095] = 4015;
  ExpectLayoutWith(job.Store(1), plain, {}, BffiPages(plain, 4095, 0, {}), 1);
}

}  // namespace
