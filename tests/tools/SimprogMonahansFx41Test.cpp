// simprog jobs on the Monahans and FlashFX Pro 4.1 scheme (0xEC), run as a
// user runs them: the boot area with its relocation table and the 6-byte
// code, the FlashFX area with its replacements and block-map copies, the
// device's on-chip ECC from the first FlashFX block on, verify and read
// jobs on the devices the program job left, the sockets that fail and the
// settings that end a job, checked page by page on the device page stores.
#include <gtest/gtest.h>

#include "SimprogRba.h"
#include "../bbm/flashfx/FfxFormats.h"
#include "MixLayoutCheck.h"
#include "SchemeDriver.h"
#include "bbm/flashfx/BBMgr_Monahans_FX41_MIX.h"
#include "bbm/rba/BBMgr_Monahans.h"
#include "ecc_ref/HammingRef.h"
#include "frame/LM_Phapi.h"
#include "nand/NANDAPI.h"
#include "nand/StdNand.h"
#include "sim/JobRunner.h"
#include "sim/SimProgrammer.h"
#include "sim/ViolationLog.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace simprog_test;
using Entries = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
using Replaced = std::map<std::pair<std::uint32_t, std::uint32_t>, std::string>;
using Data = std::map<std::uint32_t, std::uint32_t>;  // physical -> image block the pages name

constexpr std::uint32_t kFormA = 0x80000000u;
constexpr const char* kMixText =
    "Bad block handling type=0xEC\n"
    "MON: Number of Reserved blocks=5\n"
    "Spare area=1\n"
    "Verify After Programming=1\n";

// img8.bin names image blocks 6 to 13; placed at logical blocks 0 and 98,
// logical block L carries the pages of image block L + 6 or L - 92.
std::uint32_t TagOf(std::uint32_t logical) { return logical < 98 ? logical + 6 : logical - 92; }

std::set<std::uint32_t> JobBlocks() {
  std::set<std::uint32_t> s;
  for (std::uint32_t b = 0; b < 8; ++b) s.insert({b, 98 + b});
  return s;
}

class MixWorkspace {
 public:
  MixWorkspace() : ws_("simprog-mix") {
    WriteFile(ws_.Path("mix.txt"), kMixText);
    WriteFile(ws_.Path("img8.bin"), PatternImage(6, 8));
  }
  std::string Path(const std::string& n) const { return ws_.Path(n); }
  ToolResult Run(const std::vector<std::string>& args) const { return ws_.Run(args); }

  // The program job on fresh devices, with these options in place of the
  // common bad blocks.
  ToolResult Program(const std::vector<std::string>& extra, bool common_bad = true) const {
    std::vector<std::string> args = {"job", "program", "--settings", Path("mix.txt"), "--image-at", "0:" + Path("img8.bin"),
                                     "--image-at", "98:" + Path("img8.bin"), "--nop", "1", "--devices", Path("dev"),
                                     "--out", Path("job")};
    if (common_bad) args.insert(args.end(), {"--bad", "3:3,100,4093", "--bad", "2:6", "--bad", "1:100-105"});
    args.insert(args.end(), extra.begin(), extra.end());
    return ws_.Run(args);
  }
  std::vector<std::string> EventLog() const {
    std::vector<std::string> lines;
    std::istringstream in(Slurp(Path("job/eventlog.txt")));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool Logged(const std::string& line) const {
    const auto log = EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  bool LoggedPart(const std::string& part) const {
    for (const auto& l : EventLog()) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }
  PageStore Store(int socket) const { return SocketStore(Path("dev"), socket); }

 private:
  ToolWorkspace ws_;
};

// Block 0's last page: the image's page with the table over its first
// 4 + 4 x 5 bytes, then the 6-byte code of each composed sector at 40 on.
std::string TablePage(const Entries& e) {
  std::string p = PatternPage(6, 63);
  for (std::size_t i = 0; i < 24; ++i) p[i] = static_cast<char>(0xFF);
  p[0] = 'N';
  p[1] = 'R';
  auto le16 = [&](std::size_t at, std::uint32_t v) {
    p[at] = static_cast<char>(v & 0xFF);
    p[at + 1] = static_cast<char>(v >> 8);
  };
  le16(2, static_cast<std::uint32_t>(e.size()));
  for (std::size_t j = 0; j < e.size(); ++j) {
    le16(4 + 4 * j, e[j].first);
    le16(6 + 4 * j, e[j].second);
  }
  for (std::uint32_t k = 0; k < 4; ++k) {
    const ecc_ref::Bytes sector(p.begin() + 512 * k, p.begin() + 512 * (k + 1));
    const auto c = ecc_ref::ECC_Monahans_6BYTE(sector, 1);
    for (std::uint32_t i = 0; i < 6; ++i) p[2048 + 40 + 6 * k + i] = static_cast<char>(c[i]);
  }
  return p;
}

// A block-map copy as the device holds it: the page of the 4085-block
// FlashFX device (D = 3990, R = 95), the marker in spare 0 to 7, and the
// device's own ECC bytes over the rest of the scheme's spare fields.
std::string StoredCopy(int copy, const std::map<std::uint32_t, std::uint32_t>& extra) {
  ffxtest::BmpRef ref;
  ref.data_blocks = 3990;
  ref.reserve = 95;
  ref.copy = copy;
  ref.entries = {{0, ffxtest::kCopy}, {1, ffxtest::kCopy}};
  ref.entries.insert(extra.begin(), extra.end());
  const ffxtest::Bytes b = ffxtest::RefBmpPage(ref);
  std::string p(b.begin(), b.end());
  const char marker[8] = {'\xFF', '\xFF', '\x8A', '\x0C', '\x13', '\x0F', '\xBB', '\xBB'};
  std::copy(marker, marker + 8, p.begin() + 2048);
  return WithOnDie(p);
}

// What one socket of the program job must hold.
struct SocketLayout {
  int socket;
  std::set<std::uint32_t> bad;
  std::map<std::uint32_t, std::uint32_t> moved;  // logical -> physical
  Entries table;
  std::map<std::uint32_t, std::uint32_t> map_entries;  // k -> entry, from 2 on
};

std::uint32_t Where(const SocketLayout& s, std::uint32_t logical) {
  const auto it = s.moved.find(logical);
  return it != s.moved.end() ? it->second : logical;
}

const std::vector<SocketLayout>& CommonLayouts() {
  static const std::vector<SocketLayout> layouts = [] {
    std::map<std::uint32_t, std::uint32_t> run, run_entries;
    for (std::uint32_t i = 0; i < 6; ++i) {
      run[100 + i] = 4088 - i;
      run_entries[2 + i] = kFormA + 94 + i;
    }
    std::set<std::uint32_t> run_bad;
    for (std::uint32_t b = 100; b <= 105; ++b) run_bad.insert(b);
    return std::vector<SocketLayout>{
        {4, {}, {}, {}, {}},
        {3, {3, 100, 4093}, {{3, 4095}, {100, 4088}}, {{3, 4095}, {4093, 0xFFFF}}, {{2, kFormA + 94}}},
        {2, {6}, {{6, 4088}}, {}, {{2, kFormA + 0}}},
        {1, run_bad, run, {}, run_entries},
    };
  }();
  return layouts;
}

// The page store of a socket against its layout: the image's blocks where
// the tables put them, exactly in the boot area and with the device's ECC
// bytes from block 6 on, the table page, the two copies and nothing else.
void ExpectSocket(const PageStore& store, const SocketLayout& s) {
  Data data;
  Replaced replaced;
  for (const std::uint32_t logical : JobBlocks()) {
    const std::uint32_t phys = Where(s, logical);
    data[phys] = TagOf(logical);
    if (logical < 6) continue;
    for (std::uint32_t p = 0; p < 64; ++p) replaced[{phys, p}] = WithOnDie(PatternPage(TagOf(logical), p));
  }
  replaced[{0, 63}] = TablePage(s.table);
  std::set<std::uint32_t> others = s.bad;
  others.insert({3990, 3991, 4089, 4090});
  ExpectLayoutWith(store, data, others, replaced, s.socket);
  // The image does not reach the FlashFX scheme's own N and N + 1 (3990
  // and 3991 here) nor the copies' other pages: their erased bytes are
  // programmed with the device's ECC on, which adds its check bytes.
  const std::string blank = WithOnDie(std::string(kPageBytes, '\xFF'));
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE("copy " + std::to_string(c));
    EXPECT_TRUE(SameBytes(StoredPage(store, 4089 + c, 0), StoredCopy(c, s.map_entries)));
    for (std::uint32_t p = 0; p < 64; ++p) {
      if (p > 0) {
        EXPECT_TRUE(SameBytes(StoredPage(store, 4089 + c, p), blank)) << p;
      }
      EXPECT_TRUE(SameBytes(StoredPage(store, 3990 + c, p), blank)) << p;
    }
  }
  // A factory-marked block keeps its mark.
  for (const std::uint32_t b : s.bad) EXPECT_EQ(StoredPage(store, b, 0)[2048], 0) << b;
}

// The tables read back from a page store, held against each other and
// against the image blocks each physical block holds.
void ExpectConsistent(const PageStore& store, int socket) {
  SCOPED_TRACE("socket " + std::to_string(socket));
  const int dut = 4 - socket;
  const bbmtest::DevicePageReader read = [&](int d, std::uint32_t block,
                                             std::uint32_t page) -> std::optional<std::vector<std::uint8_t>> {
    EXPECT_EQ(d, dut);
    const auto it = store.find({block, page});
    if (it == store.end()) return std::nullopt;
    return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
  };
  // A block's second page names its image block, unless erased or marked.
  const mixcheck::TagAt tag_at = [&](std::uint32_t phys) -> std::optional<std::uint32_t> {
    const auto it = store.find({phys, 1});
    if (it == store.end()) return std::nullopt;
    const auto& p = it->second;
    if (static_cast<unsigned char>(p[3]) != 0x5A || p[2] != 1) return std::nullopt;
    return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0]) << 8 | static_cast<unsigned char>(p[1]));
  };
  mixcheck::SocketTables t;
  ASSERT_TRUE(mixcheck::ReadSocket(read, dut, mixcheck::Geometry{}, t));
  EXPECT_TRUE(mixcheck::CheckSocket(t, mixcheck::Geometry{}, JobBlocks(), tag_at, TagOf));
}

TEST(SimprogMonahansFx41, ProgramVerifyAndReadBack) {
  MixWorkspace ws;
  const ToolResult r = ws.Program({});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;

  for (const char* line :
       {"Bad blocking scheme = Monahans_FX41_MIX", "Bad blocking scheme = Monahans BBM",
        "Bad blocking scheme = Datalight FlashFX Pro 4.1", "Main Area bad blocks - Skt:1 Index:2",
        "Main Area bad blocks - Skt:2 Index:2", "Block Status is stored at #7th byte of spare area, 0 based. will be updated"}) {
    EXPECT_TRUE(ws.Logged(line)) << line;
  }
  for (int i = 2; i <= 7; ++i) EXPECT_TRUE(ws.Logged("Main Area bad blocks - Skt:3 Index:" + std::to_string(i))) << i;
  // The line is longer than one event-log line: it goes on in the next.
  const std::string managed =
      "Monahans Managed Area takes #6 blocks(in the front of the chip) and reserved #5 blocks for BB(at the end of "
      "the chip)";
  const auto log = ws.EventLog();
  const auto at = std::find(log.begin(), log.end(), managed.substr(0, 85));
  ASSERT_NE(at, log.end());
  ASSERT_NE(at + 1, log.end());
  EXPECT_EQ(*(at + 1), managed.substr(85));
  EXPECT_FALSE(ws.LoggedPart("Block 0 is bad"));
  EXPECT_FALSE(ws.LoggedPart("Found too many bad blocks"));

  // The header and entries of socket 3's table, byte for byte.
  const std::string head = {'N', 'R', 2, 0, 3, 0, static_cast<char>(0xFF), 0x0F, static_cast<char>(0xFD), 0x0F,
                            static_cast<char>(0xFF), static_cast<char>(0xFF)};
  EXPECT_TRUE(SameBytes(StoredPage(ws.Store(3), 0, 63).substr(0, 12), head));
  // The copies' entry 2 in FlashFX numbering.
  const std::string copy0 = StoredPage(ws.Store(2), 4089, 0);
  EXPECT_EQ(ffxtest::Get32(ffxtest::Bytes(copy0.begin(), copy0.end()), 32 + 8), kFormA + 0);
  for (const SocketLayout& s : CommonLayouts()) {
    const PageStore store = ws.Store(s.socket);
    ExpectSocket(store, s);
    ExpectConsistent(store, s.socket);
  }

  // Verify on the same devices.
  const ToolResult v = ws.Run({"job", "verify", "--settings", ws.Path("mix.txt"), "--image-at", "0:" + ws.Path("img8.bin"),
                               "--image-at", "98:" + ws.Path("img8.bin"), "--devices", ws.Path("dev"), "--out",
                               ws.Path("job")});
  ASSERT_EQ(v.status, 0) << v.out << v.err;
  ExpectSocketResults(v, {});
  EXPECT_TRUE(NoViolation(v)) << v.out;

  // Read back: socket 3's boot area with logical 3 from 4095 and the table
  // bytes, then socket 1's run from 4088 down.
  const struct {
    int socket;
    std::uint32_t first;
    const char* blocks;
  } reads[] = {{3, 0, "0-7"}, {1, 98, "98-105"}};
  for (const auto& c : reads) {
    SCOPED_TRACE(c.blocks);
    const ToolResult rd = ws.Run({"job", "read", "--settings", ws.Path("mix.txt"), "--devices", ws.Path("dev"),
                                  "--read-socket", std::to_string(c.socket), "--blocks", c.blocks, "--out", ws.Path("job")});
    ASSERT_EQ(rd.status, 0) << rd.out << rd.err;
    EXPECT_TRUE(NoViolation(rd)) << rd.out;
    const std::string got = Slurp(ws.Path("job/read.bin"));
    const std::string image = PatternImage(6, 8);
    ASSERT_EQ(got.size(), image.size());
    for (std::uint32_t i = 0; i < 8; ++i) {
      const std::uint32_t logical = c.first + i;
      for (std::uint32_t p = 0; p < 64; ++p) {
        const std::size_t off = (64 * i + p) * kPageBytes;
        const std::string page = got.substr(off, kPageBytes);
        std::string want = logical >= 6 ? WithOnDie(PatternPage(TagOf(logical), p)) : PatternPage(TagOf(logical), p);
        if (logical == 0 && p == 63) want = TablePage({{3, 4095}, {4093, 0xFFFF}});
        EXPECT_TRUE(SameBytes(page, want)) << "block " << logical << " page " << p;
        // The main area is the image's but for the table bytes.
        const std::size_t from = logical == 0 && p == 63 ? 24 : 0;
        EXPECT_EQ(page.substr(from, 2048 - from), image.substr(off + from, 2048 - from)) << logical << " " << p;
      }
    }
  }
}

TEST(SimprogMonahansFx41, FailingSocketsAreLeftAsTheyWere) {
  const struct {
    std::vector<std::string> extra;
    int socket;
    std::set<std::uint32_t> bad;
    const char* line;
  } cases[] = {
      {{"--bad", "4:1-5,4091"}, 4, {1, 2, 3, 4, 5, 4091}, "Found too many bad blocks: 6, on DUT4, max allowed is 5 "},
      {{"--set", "BB: max allowed=100", "--bad", "2:106-199"}, 2, Blocks(106, 199),
       "Reserved block array too small, need:94 blocks on DUT3 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    MixWorkspace ws;
    const ToolResult r = ws.Program(c.extra, false);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    ExpectSocketResults(r, {c.socket});
    EXPECT_FALSE(Has(r.out, "exception ")) << r.out;
    EXPECT_TRUE(NoViolation(r)) << r.out;
    EXPECT_TRUE(ws.Logged(c.line)) << c.line;
    EXPECT_EQ(StoredBlocks(ws.Store(c.socket)), c.bad);
    for (int socket = 1; socket <= 4; ++socket) {
      if (socket == c.socket) continue;
      const PageStore store = ws.Store(socket);
      ExpectSocket(store, SocketLayout{socket, {}, {}, {}, {}});
      ExpectConsistent(store, socket);
    }
  }
}

struct BadSetting {
  const char* name;
  std::vector<std::pair<std::string, std::string>> settings;  // over mix.txt's; empty value: left out
  const char* file;
  const char* text;
};

const std::vector<BadSetting>& BadSettings() {
  static const std::vector<BadSetting> cases = {
      {"no reserve count", {{"MON: Number of Reserved blocks", ""}}, "..\\BBMgr_Monahans",
       "Missed Special Feature 'MON: Number of Reserved blocks'"},
      {"B 0", {{"MONFX41_MIX: Monahans blocks", "0"}}, "..\\BBMgr_Monahans_FX41_MIX",
       "the value of 'MONFX41_MIX: Monahans blocks' is over range!"},
      {"B 4091", {{"MONFX41_MIX: Monahans blocks", "4091"}}, "..\\BBMgr_Monahans_FX41_MIX",
       "the value of 'MONFX41_MIX: Monahans blocks' is over range!"},
      {"end 4000", {{"MON: Next Block of Reserved Area", "4000"}}, "..\\BBMgr_Monahans_FX41_MIX",
       "the value of 'MON: Next Block of Reserved Area' is over range!"},
      {"511", {{"MON: Number of Reserved blocks", "511"}}, "..\\BBMgr_Monahans", "No Enough space for the BB table\n"},
  };
  return cases;
}

std::string SettingsText(const BadSetting& c) {
  std::map<std::string, std::string> s = {{"Bad block handling type", "0xEC"},
                                          {"MON: Number of Reserved blocks", "5"},
                                          {"Spare area", "1"},
                                          {"Verify After Programming", "1"}};
  for (const auto& [k, v] : c.settings) {
    if (v.empty()) {
      s.erase(k);
    } else {
      s[k] = v;
    }
  }
  std::string text;
  for (const auto& [k, v] : s) text += k + "=" + v + "\n";
  return text;
}

TEST(SimprogMonahansFx41, BadSettingsEndTheJobBeforeAnythingIsErased) {
  for (const BadSetting& c : BadSettings()) {
    SCOPED_TRACE(c.name);
    MixWorkspace ws;
    WriteFile(ws.Path("mix.txt"), SettingsText(c));
    const ToolResult r = ws.Program({});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    std::string text = c.text;
    if (text.back() == '\n') text.pop_back();
    EXPECT_TRUE(ExceptionIs(r.out, 553, c.file, text)) << r.out;
    if (std::string(c.file) == "..\\BBMgr_Monahans_FX41_MIX") {
      EXPECT_TRUE(ws.Logged(c.text)) << c.text;
    }
    // Only the factory marks.
    EXPECT_EQ(StoredBlocks(ws.Store(4)), std::set<std::uint32_t>{});
    EXPECT_EQ(StoredBlocks(ws.Store(3)), (std::set<std::uint32_t>{3, 100, 4093}));
    EXPECT_EQ(StoredBlocks(ws.Store(2)), std::set<std::uint32_t>{6});
    EXPECT_EQ(StoredBlocks(ws.Store(1)), Blocks(100, 105));
  }
}

sim::JobSpec InProcessJob(const std::string& settings_text) {
  sim::JobSpec request;
  request.ops = {sim::JobSpec::Op::kProgramJob};
  std::istringstream in(settings_text);
  for (std::string line; std::getline(in, line);) {
    const auto eq = line.find('=');
    request.settings.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  const std::string img = PatternImage(6, 8);
  request.image_at.emplace_back(0, std::vector<std::uint8_t>(img.begin(), img.end()));
  request.image_at.emplace_back(98, std::vector<std::uint8_t>(img.begin(), img.end()));
  return request;
}

TEST(SimprogMonahansFx41, BadSettingsInProcessLeaveNoHostMemoryAndNoPoolBlock) {
  for (const BadSetting& c : BadSettings()) {
    SCOPED_TRACE(c.name);
    const int blocks = LM_Phapi::PoolBlocksHeld();
    const std::uint32_t bytes = LM_Phapi::PoolBytesUsed();
    sim::SimProgrammer prog;
    const sim::JobResult result = sim::JobRunner(prog).Run(InProcessJob(SettingsText(c)));
    ASSERT_TRUE(result.exception);
    EXPECT_EQ(result.exception->code, 553u);
    EXPECT_EQ(std::string(result.exception->message), c.text);
    EXPECT_EQ(prog.Host().LeakReport(), "");
    EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), blocks);
    EXPECT_EQ(LM_Phapi::PoolBytesUsed(), bytes);
    EXPECT_EQ(sim::Violations().Count(true), 0u) << sim::Violations().Describe();
    sim::Violations().Clear();
  }
}

std::uint32_t PoolSize(std::size_t bytes) {
  const std::size_t a = alignof(std::max_align_t);
  return static_cast<std::uint32_t>((bytes + a - 1) / a * a);
}

// While a job runs the pool holds the algorithm, the bus object, the
// composite and its two inner schemes, within its 14336 bytes.
TEST(SimprogMonahansFx41, AJobKeepsFivePoolBlocks) {
  // The FlashFX scheme's block, measured on its own.
  std::uint32_t fx_bytes = 0;
  {
    bbmtest::SchemeDriver driver;
    BadBlockMgr::BB_SCHEME_PARAMS p = bbmtest::DeviceParams();
    p.flashapi_p = &driver.Host();
    const std::uint32_t before = LM_Phapi::PoolBytesUsed();
    const auto r = driver.Host().Call(DEV_OP_NONE, [&] {
      BadBlockMgr* fx = BBMgr_Monahans_FX41_MIX::Construct(&p, 0xD2);
      fx_bytes = LM_Phapi::PoolBytesUsed() - before;
      fx->DeleteObj();
      return 0;
    });
    ASSERT_FALSE(r.exception);
  }

  sim::SimProgrammer prog;
  sim::JobSpec request = InProcessJob(kMixText);
  int held = -1;
  std::uint32_t used = 0;
  request.after_set = [&](sim::FpgaModel&, std::size_t) {
    held = LM_Phapi::PoolBlocksHeld();
    used = LM_Phapi::PoolBytesUsed();
  };
  const sim::JobResult result = sim::JobRunner(prog).Run(request);
  ASSERT_FALSE(result.exception) << result.exception->message;
  EXPECT_TRUE(result.AllPassed());
  EXPECT_EQ(held, 5);
  EXPECT_EQ(used, PoolSize(sizeof(StdNand)) + PoolSize(sizeof(NANDHardwareAPI)) +
                      PoolSize(sizeof(BBMgr_Monahans_FX41_MIX)) + PoolSize(sizeof(BBMgr_Monahans)) + fx_bytes);
  EXPECT_LE(used, LM_Phapi::kPoolBytes);
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
  EXPECT_EQ(prog.Host().LeakReport(), "");
  sim::Violations().Clear();
}

TEST(SimprogMonahansFx41, ListedAsProvided) {
  MixWorkspace ws;
  const ToolResult r = ws.Run({"schemes"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "0xEC \"Monahans_FX41_MIX\" provided\n")) << r.out;
}

}  // namespace
