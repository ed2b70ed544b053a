// simprog job --stream: on the Nand-SB FPGA program and verify take the
// image through the host's stream, and the devices end up as on the
// standard FPGA, around the same bad blocks.
#include <gtest/gtest.h>

#include "SimprogPages.h"
#include "include/DeviceGeometry.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kPage = nanddev::kPageBytes;
constexpr std::size_t kBlock = nanddev::kBlockBytes;
constexpr int kImageBlocks = 6;
constexpr int kBadBlock = 3;  // socket 2's factory bad block

using simprog_test::ToolResult;

// An image whose pages name their place; spare byte 0 (the bad-block mark)
// stays erased.
std::string Image(std::size_t blocks) {
  std::string img(blocks * kBlock, '\0');
  for (std::size_t i = 0; i < img.size(); ++i) img[i] = static_cast<char>(((i / kPage) * 31 + i % kPage) & 0xFF);
  for (std::size_t at = 2048; at < img.size(); at += kPage) img[at] = static_cast<char>(0xFF);
  return img;
}

struct Variant {
  const char* name;
  std::vector<std::string> args;
};

TEST(SimprogStream, SkipJobGivesTheStandardFpgasResultsAndContents) {
  const std::vector<Variant> variants = {
      {"standard FPGA", {}},
      {"Nand-SB streamed", {"--fpga", "0xF112:2", "--stream"}},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    simprog_test::ToolWorkspace ws("simprog-stream");
    const std::string img = Image(kImageBlocks);
    std::ofstream(ws.Path("img.bin"), std::ios::binary) << img;
    const std::string devices = ws.Path("devices");
    std::vector<std::string> args = {"job",   "program", "--image", ws.Path("img.bin"), "--devices", devices,
                                     "--bad", "2:" + std::to_string(kBadBlock), "--set", "Bad block handling type=1",
                                     "--set", "Verify After Programming=1"};
    args.insert(args.end(), v.args.begin(), v.args.end());
    const ToolResult r = ws.Run(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (int n = 1; n <= 4; ++n) {
      EXPECT_NE(r.out.find("socket " + std::to_string(n) + ": PASS"), std::string::npos) << r.out;
    }
    auto block = [&](int socket, int b) {
      const ToolResult d =
          ws.Run({"dump", "--devices", devices, "--socket", std::to_string(socket), "--block", std::to_string(b)});
      return d.status == 0 ? d.out : "dump failed: " + d.err;
    };
    for (int b = 0; b < kImageBlocks; ++b) {
      const std::string want = img.substr(static_cast<std::size_t>(b) * kBlock, kBlock);
      // Socket 2 holds the blocks from the bad one on one block further.
      EXPECT_TRUE(block(2, b < kBadBlock ? b : b + 1) == want) << "socket 2 block " << b;
      EXPECT_TRUE(block(4, b) == want) << "socket 4 block " << b;
    }
  }
}

// Files placed at image blocks are streamed as the host serves them to
// ImageBufGet: the placed bytes, 0xFF elsewhere up to the served size.
TEST(SimprogStream, PlacedFilesAreStreamedAsTheyArePlaced) {
  simprog_test::ToolWorkspace ws("simprog-stream-at");
  simprog_test::WriteFile(ws.Path("a.bin"), simprog_test::PatternImage(3, 4));
  auto job = [&](const std::string& devices, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"job",   "program", "--image-at", "3:" + ws.Path("a.bin"), "--devices", devices,
                                     "--bad", "2:4",     "--set",      "Bad block handling type=1",
                                     "--set", "Verify After Programming=1", "--out", ws.Path("job")};
    args.insert(args.end(), extra.begin(), extra.end());
    return ws.Run(args);
  };
  ToolResult r = job(ws.Path("streamed"), {"--fpga", "0xF112:2", "--stream"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(simprog_test::NoViolation(r)) << r.out;
  // Program and verify took every page of the four blocks from the stream.
  EXPECT_TRUE(simprog_test::Has(simprog_test::Slurp(ws.Path("job/result.json")), "\"ms_pages_loaded\": 512"));
  r = job(ws.Path("plain"), {});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (int socket = 1; socket <= 4; ++socket) {
    SCOPED_TRACE("socket " + std::to_string(socket));
    const auto streamed = simprog_test::SocketStore(ws.Path("streamed"), socket);
    std::map<std::uint32_t, std::uint32_t> data;
    for (std::uint32_t b = 3; b < 7; ++b) data[socket == 2 && b >= 4 ? b + 1 : b] = b;
    simprog_test::ExpectLayout(streamed, data, socket == 2 ? std::set<std::uint32_t>{4} : std::set<std::uint32_t>{},
                               socket);
    EXPECT_TRUE(streamed == simprog_test::SocketStore(ws.Path("plain"), socket));
  }
}

}  // namespace
