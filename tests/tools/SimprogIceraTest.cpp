// simprog job on the two Icera schemes (0x98, 0xF0), run as a user runs
// them: the header copies with their boot positions, bitmaps and codes, the
// boot copies and the file-system partition, the tables read back on the
// devices a job left, the header-area allowance, the limits that fail a
// socket and the settings that end the job, each checked byte for byte on
// the device page store and against the scheme driver's expected devices.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../bbm/xsr/IceraRef.h"
#include "SimprogDriverDevices.h"
#include "SimprogPages.h"

namespace {

using simprog_test::ExceptionIs;
using simprog_test::ExpectLayoutWith;
using simprog_test::ExpectSocketResults;
using simprog_test::Has;
using simprog_test::NoViolation;
using simprog_test::PageStore;
using simprog_test::Slurp;
using simprog_test::StoredBlocks;
using simprog_test::StoredPage;
using simprog_test::ToolResult;
using simprog_test::ToolWorkspace;

struct IceraJob {
  const char* name;
  const char* id;       // "Bad block handling type"
  const char* display;  // as the event log names the scheme
  const char* file;     // of its raises
  bool bch;
};
void PrintTo(const IceraJob& j, std::ostream* os) { *os << j.name; }

const IceraJob kIcera{"ICERA", "0x98", "BBM ICERA", "..\\BBMgr_ICERA", false};
const IceraJob kIcera4bit{"ICERA_4bitECC", "0xF0", "BBM ICERA 4bit ECC", "..\\BBMgr_ICERA_4bitECC.cpp", true};

using Bytes = std::vector<std::uint8_t>;
Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string AsString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A workspace with ic.bin (20 pattern blocks) and one device set per name.
class IceraJobs {
 public:
  IceraJobs() : ws_("simprog-icera") { simprog_test::WriteFile(ws_.Path("ic.bin"), simprog_test::PatternImage(0, 20)); }

  ToolResult Program(const IceraJob& j, const std::string& devices, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"job",        "program",
                                     "--set",      std::string("Bad block handling type=") + j.id,
                                     "--image-at", "0:" + ws_.Path("ic.bin"),
                                     "--set",      "Verify After Programming=1",
                                     "--devices",  ws_.Path(devices),
                                     "--out",      ws_.Path(devices + "-out")};
    args.insert(args.end(), extra.begin(), extra.end());
    return ws_.Run(args);
  }
  std::string DevicesPath(const std::string& devices) const { return ws_.Path(devices); }
  std::string Log(const std::string& devices) const { return Slurp(ws_.Path(devices + "-out/eventlog.txt")); }
  PageStore Store(const std::string& devices, int socket) const {
    return simprog_test::SocketStore(ws_.Path(devices), socket);
  }

 private:
  ToolWorkspace ws_;
};

// The header page (page 0) and bitmap page (page 1) of each header block of
// a socket whose boot copies start at `boot` and whose listed bad blocks
// are `bad`, worked from the format.
std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> HeaderPages(const IceraJob& j,
                                                                          const std::vector<std::uint32_t>& boot,
                                                                          const std::vector<std::uint32_t>& bad) {
  const icera_ref::Geometry g;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> pages;
  // The last block of the fourth boot copy, on the 4-bit scheme.
  const std::optional<std::uint32_t> last = j.bch ? std::optional<std::uint32_t>(boot[3]) : std::nullopt;
  for (std::uint32_t k = 0; k < 4; ++k) {
    const Bytes image = AsBytes(simprog_test::PatternPage(k, 0));
    pages[{k, 0}] = AsString(icera_ref::WithCode(icera_ref::HeaderPage(image, g, k, boot, last), g, j.bch));
    pages[{k, 1}] = AsString(icera_ref::WithCode(icera_ref::BitmapPage(bad, g), g, j.bch));
  }
  return pages;
}

// Physical block -> image block of the 20-block image: header and boot
// blocks from 0 (the boot copies at `boot`), the partition's 16 to 19.
std::map<std::uint32_t, std::uint32_t> Layout(const std::vector<std::uint32_t>& boot) {
  std::map<std::uint32_t, std::uint32_t> data;
  for (std::uint32_t b = 0; b < 4; ++b) data[b] = b;
  for (std::uint32_t j = 0; j < 4; ++j) data[boot[j]] = 4 + j;
  for (std::uint32_t b = 16; b < 20; ++b) data[b] = b;
  return data;
}

const std::vector<std::uint32_t> kBoot = {4, 5, 6, 7};
const std::vector<std::uint32_t> kBootAround5 = {4, 6, 7, 8};

// The main job's devices: socket 3 with bad block 5, the others perfect.
void ExpectMainLayout(const IceraJob& j, const IceraJobs& jobs, const std::string& devices) {
  for (int socket = 1; socket <= 4; ++socket) {
    const bool three = socket == 3;
    const auto& boot = three ? kBootAround5 : kBoot;
    const std::vector<std::uint32_t> bad = three ? std::vector<std::uint32_t>{5} : std::vector<std::uint32_t>{};
    const PageStore pages = jobs.Store(devices, socket);
    ExpectLayoutWith(pages, Layout(boot), {bad.begin(), bad.end()}, HeaderPages(j, boot, bad), socket);
    // The fields as a user reads them.
    const std::string h = StoredPage(pages, 2, 0);
    auto le32 = [&](std::size_t at) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(h[at]) | static_cast<unsigned char>(h[at + 1]) << 8 |
                                        static_cast<unsigned char>(h[at + 2]) << 16 |
                                        static_cast<std::uint32_t>(static_cast<unsigned char>(h[at + 3])) << 24);
    };
    EXPECT_EQ(le32(0) >> 16, 0xFFFFu) << socket;
    EXPECT_EQ(le32(16), 4096u);
    EXPECT_EQ(le32(20), 2u);
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(le32(24 + 4 * i), boot[i]) << socket;
    if (j.bch) {
      EXPECT_EQ(le32(56), three ? 8u : 7u) << socket;
    }
    const std::string bitmap = StoredPage(pages, 1, 1);
    EXPECT_EQ(static_cast<unsigned char>(bitmap[0]), three ? 0x20 : 0x00) << socket;
    EXPECT_EQ(bitmap.substr(1, 2047), std::string(2047, '\0')) << socket;
  }
}

class SimprogIcera : public ::testing::TestWithParam<IceraJob> {};
INSTANTIATE_TEST_SUITE_P(Both, SimprogIcera, ::testing::Values(kIcera, kIcera4bit),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(SimprogIcera, HeaderCopiesBootCopiesAndPartitionOnEverySocket) {
  const IceraJob& j = GetParam();
  IceraJobs jobs;
  const ToolResult r = jobs.Program(j, "dev", {"--bad", "3:5"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const std::string log = jobs.Log("dev");
  EXPECT_TRUE(Has(log, std::string("Bad blocking scheme = ") + j.display + "\n")) << log;
  EXPECT_TRUE(Has(log, "Skt3 bad blocks= < 1> 5,\n")) << log;
  // Blocks 8 to 15 are not sent at all.
  EXPECT_TRUE(Has(r.err, "StdNand::Program() blk 0 to 7\nStdNand::Program() blk 16 to 19\n")) << r.err;
  ExpectMainLayout(j, jobs, "dev");

  // The scheme driver's devices for the same image and bad blocks.
  bbmtest::SchemeDriver driver;
  driver.Opts().scheme_id = j.bch ? 0xF0 : 0x98;
  driver.SetImage(AsBytes(simprog_test::PatternImage(0, 20)));
  driver.SetFactoryBad(1, {5});
  EXPECT_TRUE(simprog_test::DevicesMatchDriver(driver, jobs.DevicesPath("dev")));
}

TEST_P(SimprogIcera, TablesAreReadBackFromTheDevicesAJobLeft) {
  const IceraJob& j = GetParam();
  IceraJobs jobs;
  ASSERT_EQ(jobs.Program(j, "dev", {"--bad", "3:5"}).status, 0);
  // The devices keep their factory marks; the table style reads the bitmaps.
  const ToolResult again = jobs.Program(j, "dev", {"--set", "bad block detection=1"});
  ASSERT_EQ(again.status, 0) << again.out << again.err;
  ExpectSocketResults(again, {});
  EXPECT_TRUE(NoViolation(again)) << again.out;
  const std::string log = jobs.Log("dev");
  EXPECT_TRUE(Has(log, "BBM Use BBMARK_TABLE BB mark style\n")) << log;
  EXPECT_TRUE(Has(log, "Skt3 bad blocks= < 1> 5,\n")) << log;
  EXPECT_FALSE(Has(log, "BB_TableAnalyzeResult ECC mismatch!")) << log;
  ExpectMainLayout(j, jobs, "dev");

  // Fresh devices carry no tables: the first copy fails its code and the
  // factory marks decide.
  const ToolResult fresh = jobs.Program(j, "fresh", {"--set", "bad block detection=1", "--bad", "3:5"});
  ASSERT_EQ(fresh.status, 0) << fresh.out << fresh.err;
  ExpectSocketResults(fresh, {});
  const std::string fresh_log = jobs.Log("fresh");
  EXPECT_TRUE(Has(fresh_log, "BB_TableAnalyzeResult ECC mismatch!\n")) << fresh_log;
  EXPECT_TRUE(Has(fresh_log, "Skt3 bad blocks= < 1> 5,\n")) << fresh_log;
  ExpectMainLayout(j, jobs, "fresh");
}

TEST_P(SimprogIcera, HeaderBlockAllowedBadGetsNoProgramCycleOnItsSocket) {
  const IceraJob& j = GetParam();
  IceraJobs jobs;
  // A program command on any page of block 2 fails socket 3.
  const ToolResult r =
      jobs.Program(j, "dev", {"--set", "ICERA: Max BB in Header Area=1", "--bad", "3:2", "--fail", "program:3:2"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Socket 3 passes: the blank check left it out of block 2, whose factory
  // marks are not blank.
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  for (int socket = 1; socket <= 4; ++socket) {
    const bool three = socket == 3;
    const std::vector<std::uint32_t> bad = three ? std::vector<std::uint32_t>{2} : std::vector<std::uint32_t>{};
    auto data = Layout(kBoot);
    auto headers = HeaderPages(j, kBoot, bad);
    if (three) {
      data.erase(2);
      headers.erase({2, 0});
      headers.erase({2, 1});
    }
    const PageStore pages = jobs.Store("dev", socket);
    ExpectLayoutWith(pages, data, {bad.begin(), bad.end()}, headers, socket);
    if (!three) continue;
    // Block 2 holds its factory marks only.
    for (std::uint32_t p = 0; p < 64; ++p) {
      std::string marked(simprog_test::kPageBytes, static_cast<char>(0xFF));
      std::fill(marked.begin(), marked.begin() + 2048, '\0');
      if (p < 2) marked[2048] = '\0';
      EXPECT_TRUE(simprog_test::SameBytes(StoredPage(pages, 2, p), marked)) << "page " << p;
    }
  }
}

TEST_P(SimprogIcera, SocketBreakingALimitFailsWhileTheOthersPass) {
  const IceraJob& j = GetParam();
  const struct {
    const char* bad;
    int socket;
    std::set<std::uint32_t> marks;
    const char* line;
  } cases[] = {
      {"3:1", 3, {1}, "There are too many bad blocks(1) within header copy area on DUT3, only #0 BB allowed\n"},
      {"2:4-12", 2, {4, 5, 6, 7, 8, 9, 10, 11, 12},
       "There are too many bad blocks(9) within boot code copy area on DUT2,\n only #8 BB allowed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bad);
    IceraJobs jobs;
    const ToolResult r = jobs.Program(j, "dev", {"--bad", c.bad});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    ExpectSocketResults(r, {c.socket});
    EXPECT_TRUE(NoViolation(r)) << r.out;
    EXPECT_TRUE(Has(jobs.Log("dev"), c.line)) << jobs.Log("dev");
    // The failed socket keeps its factory marks and nothing else.
    EXPECT_EQ(StoredBlocks(jobs.Store("dev", c.socket)), c.marks);
    for (int socket = 1; socket <= 4; ++socket) {
      if (socket == c.socket) continue;
      ExpectLayoutWith(jobs.Store("dev", socket), Layout(kBoot), {}, HeaderPages(j, kBoot, {}), socket);
    }
  }
}

TEST_P(SimprogIcera, SettingsThatCannotBeLaidOutEndTheJobUntouched) {
  const IceraJob& j = GetParam();
  const struct {
    const char* setting;
    const char* text;
  } cases[] = {
      {"ICERA: Max BB in Header Area=3", "Too many BB allowed in header area!"},
      {"ICERA: Header Copies=0", "the value of 'ICERA: Header Copies' is over range!"},
      {"ICERA: Filesystem 2nd Partition Start Block=17", "FS partition settings overlapped!"},
      {"ICERA: Filesystem Start Block=7", "Filesystem start block error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    IceraJobs jobs;
    const ToolResult r = jobs.Program(j, "dev", {"--set", c.setting, "--bad", "3:5"});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_TRUE(ExceptionIs(r.out, 553, j.file, c.text)) << r.out;
    EXPECT_TRUE(NoViolation(r)) << r.out;
    for (int socket = 1; socket <= 4; ++socket) {
      const std::set<std::uint32_t> marks = socket == 3 ? std::set<std::uint32_t>{5} : std::set<std::uint32_t>{};
      EXPECT_EQ(StoredBlocks(jobs.Store("dev", socket)), marks) << socket;
    }
  }
}

}  // namespace
