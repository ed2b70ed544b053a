// simprog job program, verify and read and simprog dump on stored devices,
// as a user runs them: the devices kept in --devices between jobs, the
// injected faults reported with the failing block and page, and bad input
// refused with nothing written.
#include <gtest/gtest.h>

#include "SimprogRun.h"
#include "include/DeviceGeometry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPage = nanddev::kPageBytes;
constexpr std::size_t kBlock = nanddev::kBlockBytes;

using simprog_test::Quote;
using simprog_test::Slurp;
using simprog_test::ToolResult;

struct Workspace : simprog_test::ToolWorkspace {
  Workspace() : ToolWorkspace("simprog-prog") {}
};

// An image whose pages name their place (spare byte 0 erased); the last block ends early when
// short is set (the host pads it with 0xFF).
std::string Image(std::size_t blocks, bool short_end = false) {
  std::string img(blocks * kBlock, '\0');
  for (std::size_t i = 0; i < img.size(); ++i) {
    const std::size_t page = i / kPage;
    img[i] = static_cast<char>((page * 13 + i % kPage) & 0xFF);
  }
  // Spare byte 0, the bad-block mark, stays erased.
  for (std::size_t at = 2048; at < img.size(); at += kPage) img[at] = static_cast<char>(0xFF);
  if (short_end) img.resize(img.size() - 3 * kPage - 100);
  return img;
}

bool Has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

TEST(SimprogProgram, StoredDevicesCarryTheImageFromJobToJob) {
  Workspace ws;
  const std::string img = Image(12);
  std::ofstream(ws.Path("img.bin"), std::ios::binary) << img;
  const std::string devices = ws.Path("dev");

  ToolResult r = ws.Run({"job", "program", "--image", ws.Path("img.bin"), "--set", "Bad block handling type=1", "--set",
                         "Verify After Programming=1", "--bad", "2:5,9", "--devices", devices});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* line : {"socket 1: PASS", "socket 2: PASS", "socket 3: PASS", "socket 4: PASS"}) {
    EXPECT_TRUE(Has(r.out, line)) << r.out;
  }
  EXPECT_NE(r.out.find("device time: "), std::string::npos);
  EXPECT_EQ(Slurp(fs::path(devices) / "socket-2.bad"), "5\n9\n");

  // A bit flipped on read at physical block 10 of socket 2 is logical block 8.
  r = ws.Run({"job", "verify", "--image", ws.Path("img.bin"), "--set", "Bad block handling type=1", "--devices", devices,
              "--fail", "flip:2:10:3"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "socket 2: FAIL verify block 8 page 3")) << r.out;
  for (const char* line : {"socket 1: PASS", "socket 3: PASS", "socket 4: PASS"}) EXPECT_TRUE(Has(r.out, line));

  r = ws.Run({"job", "read", "--devices", devices, "--read-socket", "2", "--blocks", "0-11", "--set",
              "Bad block handling type=1", "--out", ws.Path("out-dir")});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Slurp(ws.Path("out-dir/read.bin")) == img);

  // Logical block 5 sits at physical block 6 on socket 2; block 5 keeps its
  // factory mark and was never programmed.
  r = ws.Run({"dump", "--devices", devices, "--socket", "2", "--block", "6"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == img.substr(5 * kBlock, kBlock));
  r = ws.Run({"dump", "--devices", devices, "--socket", "2", "--block", "5", "--page", "0"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.out.size(), kPage);
  EXPECT_EQ(static_cast<unsigned char>(r.out[2048]), 0x00);
  EXPECT_EQ(r.out.substr(0, 2048), std::string(2048, '\0'));
}

TEST(SimprogProgram, InjectedFaultsNameTheFailingBlockAndPage) {
  Workspace ws;
  std::ofstream(ws.Path("img.bin"), std::ios::binary) << Image(6, true);
  const struct {
    std::vector<std::string> extra;
    std::string line;
  } cases[] = {
      {{"--fail", "program:3:4:7"}, "socket 3: FAIL program block 4 page 7"},
      {{"--fail", "program:1:5:60"}, "socket 1: FAIL program block 5 page 60"},
      {{"--fail", "erase:4:2"}, "socket 4: FAIL erase block 2 page 0"},
      // A bit that reads flipped on the erased device fails the blank check.
      {{"--fail", "flip:1:0:63"}, "socket 1: FAIL blank block 0 page 63"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> args = {"job", "program", "--image", ws.Path("img.bin"), "--set",
                                     "Bad block handling type=1"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ToolResult r = ws.Run(args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, c.line)) << r.out;
  }
}

TEST(SimprogProgram, BadInputExits64AndLeavesTheStoredDevicesAlone) {
  Workspace ws;
  std::ofstream(ws.Path("img.bin"), std::ios::binary) << Image(2);
  const std::string devices = ws.Path("dev");
  ASSERT_EQ(ws.Run({"job", "program", "--image", ws.Path("img.bin"), "--set", "Bad block handling type=1", "--bad",
                    "2:1", "--devices", devices})
                .status,
            0);
  const std::string before = Slurp(fs::path(devices) / "socket-2.nand");
  ASSERT_FALSE(before.empty());
  {
    std::ofstream big(ws.Path("big.bin"), std::ios::binary);
  }
  fs::resize_file(ws.Path("big.bin"), std::uintmax_t{nanddev::kBlocks} * kBlock + 1);
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"job", "program", "--image", ws.Path("img.bin"), "--bad", "2:3", "--devices", devices},
       "--bad: socket 2 has a stored device"},
      {{"job", "program", "--image", ws.Path("big.bin"), "--devices", devices}, "is larger than the device"},
      {{"job", "program", "--image", ws.Path("img.bin"), "--fail", "burn:2:3", "--devices", devices},
       "has no fault kind"},
      {{"dump", "--devices", devices, "--socket", "2", "--block", "4096"}, "out of range"},
      {{"dump", "--devices", ws.Path("nowhere"), "--socket", "2"}, "no stored device for socket 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const ToolResult r = ws.Run(c.args);
    EXPECT_EQ(r.status, 64) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("socket"), std::string::npos) << r.out;
  }
  EXPECT_TRUE(Slurp(fs::path(devices) / "socket-2.nand") == before);

  // A page store cut short is refused, not half loaded.
  fs::resize_file(fs::path(devices) / "socket-3.nand", 8 + 100);
  const ToolResult r = ws.Run({"dump", "--devices", devices, "--socket", "3"});
  EXPECT_EQ(r.status, 64);
  EXPECT_NE(r.err.find("a short page record"), std::string::npos) << r.err;
}

}  // namespace
