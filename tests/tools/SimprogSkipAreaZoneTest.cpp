// simprog program jobs of the skip schemes with an area rule (required-good
// blocks, a private area, block 0 kept in place) and of the zone skips of
// 1000 logical blocks per 1024, run as a user runs them. The devices are
// checked through the page store, the job through its event log, socket
// lines and exit status.
#include <gtest/gtest.h>

#include "SimprogPages.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using simprog_test::ExceptionIs;
using simprog_test::ExpectLayout;
using simprog_test::Has;
using simprog_test::NoViolation;
using simprog_test::PageStore;
using simprog_test::PatternImage;
using simprog_test::ShiftedLayout;
using simprog_test::Slurp;
using simprog_test::SocketLine;
using simprog_test::StoredBlocks;
using simprog_test::StoredPage;
using simprog_test::ToolResult;
using simprog_test::WriteFile;

using simprog_test::Layout;
using Blocks = std::set<std::uint32_t>;

constexpr std::uint32_t kImageBlocks = 12;

// A workspace with img12.bin (image blocks 0 to 11) and z.bin (image blocks
// 999 to 1002, placed at block 999); each job keeps its devices in NAME and
// writes its event log to NAME-out.
struct AreaJobs : simprog_test::ToolWorkspace {
  AreaJobs() : ToolWorkspace("simprog-skiparea") {
    WriteFile(Path("img12.bin"), PatternImage(0, kImageBlocks));
    WriteFile(Path("z.bin"), PatternImage(999, 4));
  }

  ToolResult Program(const std::string& devices, const std::string& type, const std::vector<std::string>& extra,
                     const std::string& image_at = "0:img12.bin") const {
    const auto colon = image_at.find(':');
    std::vector<std::string> args = {"job",
                                     "program",
                                     "--set",
                                     "Bad block handling type=" + type,
                                     "--set",
                                     "Verify After Programming=1",
                                     "--image-at",
                                     image_at.substr(0, colon + 1) + Path(image_at.substr(colon + 1)),
                                     "--devices",
                                     Path(devices),
                                     "--out",
                                     Path(devices + "-out")};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
  ToolResult Zone(const std::string& devices, const std::string& type, const std::vector<std::string>& extra) const {
    return Program(devices, type, extra, "999:z.bin");
  }
  std::string Log(const std::string& devices) const { return Slurp(Path(devices + "-out/eventlog.txt")); }
  PageStore Store(const std::string& devices, int socket) const {
    return simprog_test::SocketStore(Path(devices), socket);
  }
};

std::string Pass(int socket) { return "socket " + std::to_string(socket) + ": PASS"; }

// One socket's line is a failure with this block and page field; the others pass.
void ExpectOnlyFailure(const ToolResult& r, int failed, const std::string& where) {
  for (int n = 1; n <= 4; ++n) {
    const std::string line = SocketLine(r.out, n);
    if (n != failed) {
      EXPECT_EQ(line, Pass(n)) << r.out;
      continue;
    }
    EXPECT_EQ(line.rfind("socket " + std::to_string(n) + ": FAIL ", 0), 0u) << line;
    EXPECT_TRUE(line.ends_with(where)) << line;
  }
}

// Image blocks 999 to 1002 at these physical blocks.
Layout ZoneLayout(std::uint32_t b999, std::uint32_t b1000, std::uint32_t b1001, std::uint32_t b1002) {
  return {{b999, 999}, {b1000, 1000}, {b1001, 1001}, {b1002, 1002}};
}

TEST(SimprogSkipArea, InventecKeepsBlocks0To9Good) {
  const struct {
    std::string bad;
    int status;
    std::string report;
    std::string socket4;  // its line's end; "" when it passes
    Layout data4;
    Blocks others4;
  } cases[] = {
      // The last block of the area fails the socket; the block after it is
      // listed (and counted with the one kept out).
      {"4:9,10", 1, "Skt4 bad blocks= < 2> found(only  1 listed) 10,\n", " block 9 page 2048", {}, {9, 10}},
      {"4:10", 0, "Skt4 bad blocks= < 1> 10,\n", "", ShiftedLayout(0, kImageBlocks, 10, 1), {10}},
      // The first block of the area.
      {"4:0", 1, "Skt4 bad blocks= < 1> found(only  0 listed)\n", " block 0 page 2048", {}, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bad);
    AreaJobs ws;
    const ToolResult r = ws.Program("dev", "0x58", {"--bad", c.bad});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_TRUE(NoViolation(r)) << r.out;
    const std::string log = ws.Log("dev");
    EXPECT_TRUE(Has(log, "Bad blocking scheme = Skip_Inventec\n")) << log;
    EXPECT_TRUE(Has(log, c.report)) << log;
    if (c.socket4.empty()) {
      for (int n = 1; n <= 4; ++n) EXPECT_EQ(SocketLine(r.out, n), Pass(n));
    } else {
      ExpectOnlyFailure(r, 4, c.socket4);
    }
    // A failed socket holds its factory marks and no image data.
    const PageStore four = ws.Store("dev", 4);
    ExpectLayout(four, c.data4, c.others4, 4);
    if (c.status == 0) {
      // The listed block's mark pages also carry the scheme's own mark,
      // 0x00 at spare bytes 5, 21, 37 and 53, besides the factory mark.
      for (std::uint32_t p : {0u, 1u}) {
        const std::string spare = StoredPage(four, 10, p).substr(2048);
        for (std::uint32_t i = 0; i < 64; ++i) {
          const bool mark = i == 0 || i == 5 || i == 21 || i == 37 || i == 53;
          EXPECT_EQ(static_cast<unsigned char>(spare[i]), mark ? 0x00 : 0xFF) << "page " << p << " byte " << i;
        }
      }
    }
    for (int socket : {1, 2, 3}) ExpectLayout(ws.Store("dev", socket), ShiftedLayout(0, kImageBlocks), {}, socket);
  }
}

TEST(SimprogSkipArea, RequiredGoodAreaFromTheSettings) {
  const std::vector<std::string> area = {"--set", "Required good block area: Start block=0", "--set",
                                         "Required good block area: Number of blocks=4"};
  const struct {
    std::uint32_t bad;  // on socket 1
    bool fails;
  } cases[] = {{2, true}, {3, true}, {4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("bad block " + std::to_string(c.bad));
    AreaJobs ws;
    std::vector<std::string> extra = area;
    extra.insert(extra.end(), {"--bad", "1:" + std::to_string(c.bad)});
    const ToolResult r = ws.Program("dev", "0x5E", extra);
    EXPECT_EQ(r.status, c.fails ? 1 : 0) << r.out << r.err;
    EXPECT_TRUE(NoViolation(r)) << r.out;
    const std::string log = ws.Log("dev");
    EXPECT_TRUE(Has(log, "Bad blocking scheme = Skip with Required Good Blocks\n")) << log;
    if (c.fails) {
      EXPECT_TRUE(Has(log, "Skt1 bad blocks= < 1> found(only  0 listed)\n")) << log;
      ExpectOnlyFailure(r, 1, " block " + std::to_string(c.bad) + " page 2048");
      EXPECT_EQ(StoredBlocks(ws.Store("dev", 1)), Blocks{c.bad});
    } else {
      EXPECT_TRUE(Has(log, "Skt1 bad blocks= < 1> 4,\n")) << log;
      for (int n = 1; n <= 4; ++n) EXPECT_EQ(SocketLine(r.out, n), Pass(n));
      ExpectLayout(ws.Store("dev", 1), ShiftedLayout(0, kImageBlocks, 4, 1), {4}, 1);
    }
    for (int socket : {2, 3, 4}) ExpectLayout(ws.Store("dev", socket), ShiftedLayout(0, kImageBlocks), {}, socket);
  }
}

TEST(SimprogSkipArea, AreaSettingErrorsEndTheJobBeforeAnyDeviceIsTouched) {
  const struct {
    std::string name;
    std::string type;
    std::vector<std::string> extra;
    std::string file;
    std::string text;
  } cases[] = {
      {"0x5E without the start",
       "0x5E",
       {"--set", "Required good block area: Number of blocks=4"},
       "..\\BBMgr_Skip_RGB",
       "Missed Special Feature 'Required good block area: Start block'"},
      {"0x5E without the count",
       "0x5E",
       {"--set", "Required good block area: Start block=0"},
       "..\\BBMgr_Skip_RGB",
       "Missed Special Feature 'Required good block area: Number of blocks'"},
      {"0x6B without the area", "0x6B", {}, "..\\BBMgr_Skip_PRA", "Missed Special Feature 'Blocks of Private Area'"},
      // The device less its allowance of 80 bad blocks is 4016.
      {"0x6B area of 4017",
       "0x6B",
       {"--set", "Blocks of Private Area=4017"},
       "..\\BBMgr_Skip_PRA",
       "the value of 'Blocks of Private Area' is over range!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AreaJobs ws;
    const ToolResult r = ws.Program("dev", c.type, c.extra);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_TRUE(ExceptionIs(r.out, 553, c.file, c.text)) << r.out;
    EXPECT_TRUE(NoViolation(r)) << r.out;
    for (int socket = 1; socket <= 4; ++socket) EXPECT_TRUE(ws.Store("dev", socket).empty()) << socket;
  }
}

// The private area caps the blocks the image may use: blocks past it are
// never programmed, so they must hold no data. With data there the job
// ends before anything is erased, naming the first such block.
TEST(SimprogSkipArea, PrivateAreaCapsTheImageBlocks) {
  const struct {
    std::string blocks;
    std::string image;
    std::uint32_t programmed;
    bool refused;
  } cases[] = {
      {"3", "img3of12.bin", 3, false},
      {"3", "img12.bin", 0, true},
      {"4016", "img12.bin", kImageBlocks, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.blocks + " " + c.image);
    AreaJobs ws;
    // Image blocks 0 to 2, then nine erased blocks.
    WriteFile(ws.Path("img3of12.bin"), PatternImage(0, 3) + std::string((kImageBlocks - 3) * simprog_test::kBlockBytes,
                                                                       static_cast<char>(0xFF)));
    const ToolResult r = ws.Program("dev", "0x6B", {"--set", "Blocks of Private Area=" + c.blocks}, "0:" + c.image);
    EXPECT_TRUE(NoViolation(r)) << r.out;
    EXPECT_TRUE(Has(ws.Log("dev"), "Bad blocking scheme = Skip Bad Blocks within PrivateArea\n"));
    if (c.refused) {
      EXPECT_EQ(r.status, 2) << r.out << r.err;
      EXPECT_TRUE(ExceptionIs(r.out, 553, "..\\stdnand.cpp", "Image block 3 holds data past the 3 blocks the scheme programs"))
          << r.out;
      for (int socket = 1; socket <= 4; ++socket) EXPECT_TRUE(ws.Store("dev", socket).empty()) << socket;
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(SocketLine(r.out, n), Pass(n));
    for (int socket = 1; socket <= 4; ++socket) {
      ExpectLayout(ws.Store("dev", socket), ShiftedLayout(0, c.programmed), {}, socket);
    }
  }
}

TEST(SimprogSkipArea, CheckImageEccErasesOnlyItsOwnBlocksWhereItPutsThem) {
  AreaJobs ws;
  // An earlier classic skip job of 21 blocks whose pages name image blocks
  // 100 to 120; socket 3 has bad block 5.
  WriteFile(ws.Path("img21.bin"), PatternImage(100, 21));
  ToolResult r = ws.Program("dev", "0x1", {"--bad", "3:5"}, "0:img21.bin");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  Layout earlier, earlier3;
  for (std::uint32_t l = 0; l < 21; ++l) {
    earlier[l] = 100 + l;
    earlier3[l < 5 ? l : l + 1] = 100 + l;
  }
  ExpectLayout(ws.Store("dev", 3), earlier3, {5}, 3);
  ExpectLayout(ws.Store("dev", 1), earlier, {}, 1);

  // The devices keep their bad blocks; the 12-block job erases through the
  // scheme, only the blocks it programs, where it programs them.
  r = ws.Program("dev", "0xFE", {});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(NoViolation(r)) << r.out;
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(SocketLine(r.out, n), Pass(n));
  const std::string log = ws.Log("dev");
  EXPECT_TRUE(Has(log, "Bad blocking scheme = Skip with Check image ECC\n")) << log;
  EXPECT_TRUE(Has(log, "Skt3 bad blocks= < 1> 5,\n")) << log;
  EXPECT_TRUE(Has(r.err, "StdNand::EraseUsingBBM()\n")) << r.err;

  Layout now = earlier, now3 = earlier3;
  for (std::uint32_t l = 0; l < kImageBlocks; ++l) {
    now[l] = l;
    now3[l < 5 ? l : l + 1] = l;  // image block 5 in physical 6
  }
  ExpectLayout(ws.Store("dev", 3), now3, {5}, 3);
  for (int socket : {1, 2, 4}) ExpectLayout(ws.Store("dev", socket), now, {}, socket);
}

TEST(SimprogSkipArea, CheckImageEccKeepsBlock0InPlaceEvenWhenItIsBad) {
  AreaJobs ws;
  // Image block 0 goes to physical block 0 on socket 3 too, where the erase
  // of the factory-bad block fails the socket; no block-0 line is posted.
  const ToolResult r = ws.Program("dev", "0xFE", {"--bad", "3:0"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_EQ(SocketLine(r.out, 3), "socket 3: FAIL erase block 0 page 0");
  ExpectOnlyFailure(r, 3, " block 0 page 0");
  const std::string log = ws.Log("dev");
  EXPECT_TRUE(Has(log, "Skt3 bad blocks= < 1> 0,\n")) << log;
  EXPECT_FALSE(Has(log, "Block 0 is bad")) << log;
  EXPECT_EQ(StoredBlocks(ws.Store("dev", 3)), Blocks{0});
  for (int socket : {1, 2, 4}) ExpectLayout(ws.Store("dev", socket), ShiftedLayout(0, kImageBlocks), {}, socket);
}

TEST(SimprogSkipZone, EachZoneSkipsItsOwnBadBlocks) {
  const struct {
    std::string type;
    std::string scheme;
    Layout socket1;  // bad blocks 1024 and 1025
    Layout rest;
  } cases[] = {
      // Zone 0 holds image blocks 0 to 1000, zone 1 starts with 1001.
      {"0x15", "1000 Logical Block Skip", ZoneLayout(999, 1000, 1026, 1027), ZoneLayout(999, 1000, 1024, 1025)},
      // Zone 0 holds 0 to 999, zone 1 starts with 1000.
      {"0x36", "1000 Logical Block Skip 2.0", ZoneLayout(999, 1026, 1027, 1028), ZoneLayout(999, 1024, 1025, 1026)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    AreaJobs ws;
    const ToolResult r = ws.Zone("dev", c.type, {"--bad", "1:1024,1025"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(NoViolation(r)) << r.out;
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(SocketLine(r.out, n), Pass(n));
    const std::string log = ws.Log("dev");
    EXPECT_TRUE(Has(log, "Bad blocking scheme = " + c.scheme + "\n")) << log;
    EXPECT_TRUE(Has(log, "Skt1 bad blocks= < 2> 1024, 1025,\n")) << log;
    // Everything else, blocks 1001 to 1023 among it, stays erased.
    ExpectLayout(ws.Store("dev", 1), c.socket1, {1024, 1025}, 1);
    for (int socket : {2, 3, 4}) ExpectLayout(ws.Store("dev", socket), c.rest, {}, socket);
  }
}

TEST(SimprogSkipZone, MarkOffsetSwitchFindsTheMarkAtByte53) {
  AreaJobs ws;
  const ToolResult r =
      ws.Zone("dev", "0x15", {"--set", "Bad Block Marker Offset=1", "--bad-at", "1:53:1024"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(NoViolation(r)) << r.out;
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(SocketLine(r.out, n), Pass(n));
  EXPECT_TRUE(Has(ws.Log("dev"), "Skt1 bad blocks= < 1> 1024,\n"));
  const PageStore one = ws.Store("dev", 1);
  ExpectLayout(one, ZoneLayout(999, 1000, 1025, 1026), {1024}, 1);
  EXPECT_EQ(static_cast<unsigned char>(StoredPage(one, 1024, 0)[2048 + 53]), 0x00);
  EXPECT_EQ(static_cast<unsigned char>(StoredPage(one, 1024, 0)[2048]), 0xFF);
  for (int socket : {2, 3, 4}) ExpectLayout(ws.Store("dev", socket), ZoneLayout(999, 1000, 1024, 1025), {}, socket);
}

TEST(SimprogSkipZone, TooManyBadBlocksInAZoneFailTheSocket) {
  auto range = [](std::uint32_t first, std::uint32_t last) {
    Blocks b;
    for (std::uint32_t i = first; i <= last; ++i) b.insert(i);
    return b;
  };
  const struct {
    std::string type;
    std::uint32_t first, last;  // socket 3's bad blocks
    std::string zone_line;      // "" when the socket passes
    Layout socket3;
  } cases[] = {
      {"0x15", 2048, 2070, "Too many bad blocks in DUT2 (Zone 2: 23 blks)\n", {}},
      {"0x15", 2048, 2069, "", ZoneLayout(999, 1000, 1024, 1025)},
      // Unchecked, 25 bad blocks in zone 0 would put image block 999 in
      // physical 1024, where image block 1000 goes too.
      {"0x36", 100, 124, "Too many bad blocks in DUT2 (Zone 0: 25 blks)\n", {}},
      // 24 push image block 999 to the zone's last block.
      {"0x36", 100, 123, "", ZoneLayout(1023, 1024, 1025, 1026)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type + " " + std::to_string(c.last - c.first + 1));
    AreaJobs ws;
    const ToolResult r = ws.Zone("dev", c.type, {"--bad", "3:" + std::to_string(c.first) + "-" + std::to_string(c.last)});
    EXPECT_TRUE(NoViolation(r)) << r.out;
    const std::string log = ws.Log("dev");
    if (c.zone_line.empty()) {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      for (int n = 1; n <= 4; ++n) EXPECT_EQ(SocketLine(r.out, n), Pass(n));
      EXPECT_FALSE(Has(log, "Too many bad blocks")) << log;
    } else {
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_TRUE(Has(log, c.zone_line)) << log;
      ExpectOnlyFailure(r, 3, " block 0 page 0");
    }
    ExpectLayout(ws.Store("dev", 3), c.socket3, range(c.first, c.last), 3);
    const Layout rest = c.type == "0x15" ? ZoneLayout(999, 1000, 1024, 1025) : ZoneLayout(999, 1024, 1025, 1026);
    for (int socket : {1, 2, 4}) ExpectLayout(ws.Store("dev", socket), rest, {}, socket);
  }
}

}  // namespace
