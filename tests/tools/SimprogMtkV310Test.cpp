// simprog program jobs on the WCT V310 scheme (0xE8) with an IM image:
// fresh devices with bad blocks on one socket, the same devices found again
// by the scheme's own indicator checks, its own re-mark settings, a fresh
// device beside programmed ones, two device sets in one job, and the images
// and settings that end the job before any device is touched. Every
// socket's page store is held against pages built in the test from the
// formats (parity from the independent reference).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "MtkImImage.h"
#include "SimprogMtkJob.h"
#include "SimprogPages.h"

namespace {

using namespace imtest;
using simprog_test::ExceptionIs;
using simprog_test::ExpectSocketResults;
using simprog_test::Has;
using simprog_test::NoViolation;
using simprog_test::PageStore;
using simprog_test::ToolResult;

constexpr const char* kFile = "..\\BBMgr_MTK_WCT_V310";

std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

class V310 : public simprog_test::MtkWorkspace {
 public:
  explicit V310(const ImSpec& s = JobFixture()) : MtkWorkspace("simprog-v310"), image(Build(s)) {
    simprog_test::WriteFile(Path("im.bin"), Text(image));
  }
  ToolResult Program(const std::vector<std::string>& extra = {}) const {
    std::vector<std::string> args = {"--image", Path("im.bin")};
    args.insert(args.end(), extra.begin(), extra.end());
    return Job("0xE8", args);
  }
  Bytes image;
};

// A socket's whole store: every page of the reference byte for byte, and
// no written block but the reference's and the factory bad ones.
void ExpectStore(const PageStore& store, const Bytes& image, const SocketRef& ref, const std::set<std::uint32_t>& bad,
                 int socket) {
  SCOPED_TRACE("socket " + std::to_string(socket));
  std::set<std::uint32_t> blocks = bad;
  for (const auto& [where, bytes] : ExpectedPages(image, ref)) {
    blocks.insert(where.first);
    ASSERT_TRUE(simprog_test::SameBytes(simprog_test::StoredPage(store, where.first, where.second), Text(bytes)))
        << "block " << where.first << " page " << where.second;
  }
  EXPECT_EQ(simprog_test::StoredBlocks(store), blocks);
}

// The fixture's layout on a fresh socket, and on socket 3 (DUT 1) with
// blocks 4095 and 5 bad.
SocketRef Clean(const Bytes& image, const std::string& remark = "REMARKED BLOCK", std::uint16_t bi = 0x1234) {
  SocketRef ref;
  ControlPages(image, ref, {});
  ref.remark = remark;
  ref.bi = bi;
  return ref;
}
SocketRef Socket3(const Bytes& image) {
  SocketRef ref = Clean(image);
  ref.map[0] = 4094;
  ref.map[6] = 6;  // boot image 1 passes over block 5
  return ref;
}

void ExpectJob1(const V310& ws) {
  for (int socket = 1; socket <= 4; ++socket) {
    if (socket == 3) {
      ExpectStore(ws.Store(socket), ws.image, Socket3(ws.image), {4095, 5}, socket);
    } else {
      ExpectStore(ws.Store(socket), ws.image, Clean(ws.image), {}, socket);
    }
  }
}

TEST(SimprogMtkV310, SchemeIsProvided) {
  simprog_test::ToolWorkspace ws("simprog-v310-schemes");
  const ToolResult r = ws.Run({"schemes"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "0xE8 \"MTK WCT/SE2/CS5 Style V310\" provided\n")) << r.out;
}

TEST(SimprogMtkV310, FreshDevicesThenTheSameDevicesFoundByTheirIndicators) {
  V310 ws;
  ToolResult r = ws.Program({"--bad", "3:4095,5"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  ExpectJob1(ws);

  // Again on the same devices, found by the scheme's checks: each socket's
  // re-marked block counts as good, socket 3 keeps its two bad blocks.
  r = ws.Program({"--set", "bad block detection=1"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  const std::string log = ws.Log();
  EXPECT_TRUE(Has(log, "BBM Use BBMARK_PAGECHECK BB mark style")) << log;
  EXPECT_TRUE(Has(log, "Skt3 bad blocks= < 2> 5, 4095,")) << log;
  for (const char* other : {"Skt1 bad blocks= < 1>", "Skt2 bad blocks= < 1>", "Skt4 bad blocks= < 1>"}) {
    EXPECT_FALSE(Has(log, other)) << log;
  }
  EXPECT_FALSE(Has(log, "BB_GetBadBlockInfo")) << log;
  ExpectJob1(ws);

  // A fresh device on socket 2 beside the three programmed ones.
  r = ws.Program({"--set", "bad block detection=1", "--fresh", "2"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  ExpectJob1(ws);
}

TEST(SimprogMtkV310, OwnRemarkTextAndIndicator) {
  V310 ws;
  const std::vector<std::string> remark = {"--set", "MTK: Rmark pattern=FACTORY REMARK", "--set",
                                           "MTK: Rmark pattern BI=0x5678"};
  ToolResult r = ws.Program(remark);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  for (int socket = 1; socket <= 4; ++socket) {
    ExpectStore(ws.Store(socket), ws.image, Clean(ws.image, "FACTORY REMARK", 0x5678), {}, socket);
  }
  std::vector<std::string> again = remark;
  again.insert(again.end(), {"--set", "bad block detection=1"});
  r = ws.Program(again);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_FALSE(Has(ws.Log(), "BB_GetBadBlockInfo")) << ws.Log();
  for (int socket = 1; socket <= 4; ++socket) {
    ExpectStore(ws.Store(socket), ws.image, Clean(ws.image, "FACTORY REMARK", 0x5678), {}, socket);
  }
}

// The first set holds a factory bad block on a file-system data block
// (region A's data block 1, group 1): its socket's table page is rebuilt;
// the second set, fresh, gets the image's table pages.
TEST(SimprogMtkV310, TwoDeviceSetsInOneJob) {
  V310 ws;
  const std::string a = ws.Path("set-a");
  const std::string b = ws.Path("set-b");
  ToolResult r = ws.Run({"job", "id", "--set", "Bad block handling type=1", "--bad", "3:101", "--devices", a});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = ws.Run({"job", "program", "--set", "Bad block handling type=0xE8", "--image", ws.Path("im.bin"), "--set",
              "Verify After Programming=1", "--devices", a, "--devices", b, "--out", ws.Path("job")});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(NoViolation(r)) << r.out;
  for (int socket = 1; socket <= 4; ++socket) {
    EXPECT_TRUE(Has(r.out, "socket " + std::to_string(socket) + ": PASS")) << r.out;
  }
  SocketRef moved = Clean(ws.image);
  moved.map[18] = 111;
  Bytes table = ImagePage(ws.image, 16, 0);
  table[2] = 2, table[3] = 0, table[50] = 3, table[51] = 0;
  moved.pages[{16, 0}] = WithParity(Convert(table));
  for (int socket = 1; socket <= 4; ++socket) {
    if (socket == 3) {
      ExpectStore(simprog_test::SocketStore(a, socket), ws.image, moved, {101}, socket);
    } else {
      ExpectStore(simprog_test::SocketStore(a, socket), ws.image, Clean(ws.image), {}, socket);
    }
    ExpectStore(simprog_test::SocketStore(b, socket), ws.image, Clean(ws.image), {}, socket);
  }
}

TEST(SimprogMtkV310, BadImagesAndSettingsTouchNoDevice) {
  const struct {
    const char* name;
    std::function<void(ImSpec&)> change;
    std::vector<std::string> settings;
    const char* text;
    const char* line;  // the event-log line, if any
  } cases[] = {
      {"ECC version 2", [](ImSpec& s) { s.ecc = 2; }, {}, "IM File is not supported", nullptr},
      {"page size 4096", [](ImSpec& s) { s.page_size = 4096; }, {}, "IM File is unmatch with device", nullptr},
      {"image at logical block 0", [](ImSpec& s) { s.boot[0].first = 0; }, {}, "DummyBlk shouldn't be programmed!",
       nullptr},
      {"region past its image", [](ImSpec& s) { s.images[3].count = 8; }, {}, "IM File Error.",
       "IM File Error: region end 24"},
      {"GroupNum 0", [](ImSpec& s) { s.regions[0][0].h.groups = 0; }, {}, "IM File Error.",
       "IM File Error: region GroupNum 0"},
      {"GroupNum 9", [](ImSpec& s) { s.regions[0][0].h.groups = 9; }, {}, "IM File Error.",
       "IM File Error: region GroupNum 9"},
      {"table entry past the device", [](ImSpec& s) { s.regions[0][1].table[4] = Entry(5000, 0); }, {},
       "IM File Error.", "IM File Error: region table block 5000"},
      {"control information of 10^6", [](ImSpec& s) { s.ctrl_size = 1000000; }, {}, "IM File Error.",
       "IM File Error: ctrlInfo size 1000000"},
      {"200 boot images", [](ImSpec& s) { s.boot_count = 200; }, {}, "IM File Error.",
       "IM File Error: IM header boot images 200"},
      {"B-Image not last", [](ImSpec& s) { s.images[1].flags = kBImage; }, {}, "B-Image is not the last code image",
       nullptr},
      {"U-Image without a last B-Image",
       [](ImSpec& s) {
         s.images[1].flags = kUImage;
         s.images[2].flags = 0;
       },
       {}, "U-Image is not the last code image", nullptr},
      {"re-mark text of 513 characters", [](ImSpec&) {}, {"--set", "MTK: Rmark pattern=" + std::string(513, 'R')},
       "the value of 'MTK: Rmark pattern' is over range!", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImSpec s = JobFixture();
    c.change(s);
    V310 ws(s);
    const ToolResult r = ws.Program(c.settings);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_TRUE(ExceptionIs(r.out, 553, kFile, c.text)) << r.out;
    if (c.line) {
      EXPECT_TRUE(Has(ws.Log(), c.line)) << ws.Log();
    }
    EXPECT_TRUE(ws.Untouched());
  }
}

}  // namespace
