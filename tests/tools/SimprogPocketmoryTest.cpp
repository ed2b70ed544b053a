// simprog job on the PocketMory scheme (0x6F), run as a user runs it: four
// files placed in the partitions, the TOC block, partition 3's pairs and
// the replacements from the reserved area on a socket with bad blocks, the
// VFL context record and its spare codes, no program command for a blank
// page, two banks, and the settings that end the job; each checked byte for
// byte on the device page store and against the scheme driver.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../bbm/xsr/PocketmoryRef.h"
#include "SimprogDriverDevices.h"
#include "SimprogPages.h"

namespace {

using pm_ref::PmLayout;
using simprog_test::ExceptionIs;
using simprog_test::ExpectLayoutWith;
using simprog_test::ExpectSocketResults;
using simprog_test::Has;
using simprog_test::NoViolation;
using simprog_test::PageStore;
using simprog_test::SameBytes;
using simprog_test::Slurp;
using simprog_test::StoredBlocks;
using simprog_test::StoredPage;
using simprog_test::ToolResult;
using simprog_test::ToolWorkspace;

using Bytes = std::vector<std::uint8_t>;
Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The four files of the job, at their image blocks.
const std::vector<std::pair<std::uint32_t, const char*>> kFiles = {
    {8, "p1.bin"}, {14, "p3.bin"}, {118, "p4.bin"}, {2298, "p7.bin"}};

std::string SettingsText(const PmLayout& l, const std::string& without = "") {
  std::string text;
  for (const auto& [key, value] : pm_ref::Settings(l)) {
    if (key == without) continue;
    text += key + "=" + std::to_string(value) + "\n";
  }
  return text;
}

class PocketmoryJobs {
 public:
  PocketmoryJobs() : ws_("simprog-pocketmory") {
    for (const auto& [block, name] : kFiles) simprog_test::WriteFile(ws_.Path(name), simprog_test::PatternImage(block, 4));
    simprog_test::WriteFile(ws_.Path("last.bin"), simprog_test::PatternImage(4095, 1));
  }

  ToolResult Program(const std::string& settings, const std::vector<std::string>& extra) {
    simprog_test::WriteFile(ws_.Path("pm.txt"), settings);
    std::vector<std::string> args = {"job",        "program", "--set", "Bad block handling type=0x6F",
                                     "--settings", ws_.Path("pm.txt")};
    for (const auto& [block, name] : kFiles) {
      args.push_back("--image-at");
      args.push_back(std::to_string(block) + ":" + ws_.Path(name));
    }
    for (const char* a : {"--set", "Verify After Programming=1", "--devices"}) args.push_back(a);
    args.push_back(ws_.Path("dev"));
    args.push_back("--out");
    args.push_back(ws_.Path("job-out"));
    args.insert(args.end(), extra.begin(), extra.end());
    return ws_.Run(args);
  }
  std::string Path(const std::string& name) const { return ws_.Path(name); }
  std::string Log() const { return Slurp(ws_.Path("job-out/eventlog.txt")); }
  PageStore Store(int socket) const { return simprog_test::SocketStore(ws_.Path("dev"), socket); }

 private:
  ToolWorkspace ws_;
};

// Physical block -> image block of the four files on a socket; the moved
// ones as given.
std::map<std::uint32_t, std::uint32_t> Layout(const std::map<std::uint32_t, std::uint32_t>& moved) {
  std::map<std::uint32_t, std::uint32_t> data;
  for (const auto& [first, name] : kFiles) {
    for (std::uint32_t b = first; b < first + 4; ++b) {
      if (b == 11) continue;  // the TOC area behind its one block
      const auto it = moved.find(b);
      data[it != moved.end() ? it->second : b] = b;
    }
  }
  return data;
}

TEST(SimprogPocketmory, PartitionsTocPairsReplacementsAndTheContextRecord) {
  PocketmoryJobs jobs;
  std::vector<std::string> extra = {"--bad", "2:10,16,120,2116,2300"};
  // A program command on a blank page fails its socket: block 0 (selected by
  // the scheme) and the context block's page 5.
  for (int socket = 1; socket <= 4; ++socket) {
    for (const std::string f : {":0", ":2114:5"}) {
      extra.push_back("--fail");
      extra.push_back("program:" + std::to_string(socket) + f);
    }
  }
  const ToolResult r = jobs.Program(SettingsText(pm_ref::kJob), extra);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const std::string log = jobs.Log();
  EXPECT_TRUE(Has(log, "Bad blocking scheme = Samsung PocketMory Filesystem\n")) << log;
  EXPECT_TRUE(Has(log, "Skt2 bad blocks= < 5> 10, 16, 120, 2116, 2300,\n")) << log;

  const std::vector<std::uint32_t> bad = {10, 16, 120, 2116, 2300};
  for (int socket = 1; socket <= 4; ++socket) {
    SCOPED_TRACE("socket " + std::to_string(socket));
    const bool two = socket == 2;
    const PageStore pages = jobs.Store(socket);
    // Socket 2: the TOC in 11, the pair 16-17 passed over, 120 and 2300 in
    // the first two reserved blocks.
    const auto data = two ? Layout({{10, 11}, {16, 18}, {17, 19}, {120, 2122}, {2300, 2123}}) : Layout({});
    std::set<std::uint32_t> others = {2114};
    if (two) others.insert(bad.begin(), bad.end());
    ExpectLayoutWith(pages, data, others, {}, socket);
    // Page 0 of the context block holds the record, the rest is erased.
    const std::set<std::uint32_t> listed = two ? std::set<std::uint32_t>(bad.begin(), bad.end()) : std::set<std::uint32_t>{};
    const Bytes rec = pm_ref::Record(pm_ref::kJob, 0, listed, 4096);
    EXPECT_TRUE(SameBytes(StoredPage(pages, 2114, 0), AsString(pm_ref::ContextPage(rec, 2048, 64))));
    for (std::uint32_t p = 1; p < 64; ++p) {
      ASSERT_EQ(StoredPage(pages, 2114, p), std::string(simprog_test::kPageBytes, static_cast<char>(0xFF))) << p;
    }
    const std::string page = StoredPage(pages, 2114, 0);
    auto u16 = [&](std::size_t at) { return static_cast<unsigned char>(page[at]) | static_cast<unsigned char>(page[at + 1]) << 8; };
    EXPECT_EQ(u16(144), two ? 3 : 0);
    EXPECT_EQ(u16(150), two ? 3 : 0);
    EXPECT_EQ(u16(152), two ? 120 : 0);
    EXPECT_EQ(u16(154), two ? 2300 : 0);
    EXPECT_EQ(u16(4), 2222);
    EXPECT_EQ(u16(22), 2231);
    EXPECT_EQ(static_cast<unsigned char>(page[140]), 3);
    EXPECT_EQ(page.substr(2012, 36), std::string(36, '\0'));
  }

  // The scheme driver's devices for the same files and bad blocks.
  bbmtest::SchemeDriver driver;
  driver.Opts().scheme_id = 0x6F;
  for (const auto& [key, value] : pm_ref::Settings(pm_ref::kJob)) driver.Host().SetSettingValue(key, value);
  driver.Host().SetImageServedSize(4096u * 64 * 2112);
  for (const auto& [block, name] : kFiles) {
    driver.Host().AddImagePiece(static_cast<std::uint64_t>(block) * 64 * 2112, AsBytes(simprog_test::PatternImage(block, 4)));
    driver.Host().SelectBlocks(0, block, 4, true);
    driver.Host().SelectBlocks(1, block, 4, true);
  }
  driver.SetFactoryBad(2, bad);
  EXPECT_TRUE(simprog_test::DevicesMatchDriver(driver, jobs.Path("dev")));
}

TEST(SimprogPocketmory, TwoBanksEachWithItsRecordAndABadSystemBlockFailsItsSocket) {
  PocketmoryJobs jobs;
  const ToolResult r = jobs.Program(SettingsText(pm_ref::kTwoBanks),
                                    {"--image-at", "4095:" + jobs.Path("last.bin"), "--bad", "3:2048"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  ExpectSocketResults(r, {3});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(Has(jobs.Log(), "System block is bad, 2048 bad block in socket 3 \n")) << jobs.Log();
  EXPECT_EQ(StoredBlocks(jobs.Store(3)), (std::set<std::uint32_t>{2048}));
  for (int socket : {1, 2, 4}) {
    SCOPED_TRACE("socket " + std::to_string(socket));
    const PageStore pages = jobs.Store(socket);
    for (std::uint32_t b = 0; b < 2; ++b) {
      const Bytes rec = pm_ref::Record(pm_ref::kTwoBanks, b, {}, 2048);
      EXPECT_TRUE(SameBytes(StoredPage(pages, 1014 + 2048 * b, 0), AsString(pm_ref::ContextPage(rec, 2048, 64))))
          << "bank " << b;
    }
    // Image block 4095 lies in bank 1's tail: nobody programs it. The
    // files in bank 0 and bank 1 keep their places.
    EXPECT_EQ(StoredBlocks(pages).count(4095), 0u);
    ExpectLayoutWith(pages, Layout({}), {1014, 3062}, {}, socket);
  }
}

TEST(SimprogPocketmory, SettingsThatCannotBeLaidOutEndTheJobUntouched) {
  PmLayout end_past = pm_ref::kJob;
  end_past.end[6] = 4097;
  PmLayout end_at = pm_ref::kJob;
  end_at.end[6] = 4096;
  PmLayout start = pm_ref::kJob;
  start.start[3] = 100;
  const struct {
    const char* what;
    std::string settings;
    const char* text;
  } cases[] = {
      {"End 4097", SettingsText(end_past), "Partition End Address exceeds device size."},
      {"End 4096", SettingsText(end_at), "Partition End Address exceeds device size."},
      {"Start inside partition 3", SettingsText(start), "the value of 'PocketMory 4 Start' is over range!"},
      {"no Option of partition 5", SettingsText(pm_ref::kJob, "PocketMory 5 Option"),
       "Missing parameter: PocketMory 5 Option"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PocketmoryJobs jobs;
    const ToolResult r = jobs.Program(c.settings, {"--bad", "2:16"});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_TRUE(ExceptionIs(r.out, 553, "..\\BBMgr_SAM_PocketMory", c.text)) << r.out;
    EXPECT_TRUE(NoViolation(r)) << r.out;
    for (int socket = 1; socket <= 4; ++socket) {
      EXPECT_EQ(StoredBlocks(jobs.Store(socket)), socket == 2 ? std::set<std::uint32_t>{16} : std::set<std::uint32_t>{})
          << socket;
    }
  }
}

}  // namespace
