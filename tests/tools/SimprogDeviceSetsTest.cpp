// simprog job with --devices repeated: several device sets programmed and
// verified one after the other in one job, each set starting from its own
// stored devices and written back to its own directory, each reported on
// its own.
#include <gtest/gtest.h>

#include "SimprogRun.h"
#include "include/DeviceGeometry.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
  Workspace() : ToolWorkspace("simprog-sets") {}

  // The bytes of one block of a stored device, as simprog dump gives them.
  std::string Block(const std::string& devices, int socket, int block) const {
    const ToolResult r = Run({"dump", "--devices", devices, "--socket", std::to_string(socket), "--block",
                              std::to_string(block)});
    return r.status == 0 ? r.out : "dump failed: " + r.err;
  }
};

// An image whose pages name their place; spare byte 0 (the bad-block mark)
// stays erased.
std::string Image(std::size_t blocks) {
  std::string img(blocks * kBlock, '\0');
  for (std::size_t i = 0; i < img.size(); ++i) img[i] = static_cast<char>(((i / kPage) * 29 + i % kPage) & 0xFF);
  for (std::size_t at = 2048; at < img.size(); at += kPage) img[at] = static_cast<char>(0xFF);
  return img;
}

// The output lines under each "device set N: DIR" heading, by directory.
std::map<std::string, std::vector<std::string>> BySet(const std::string& out) {
  std::map<std::string, std::vector<std::string>> sets;
  std::vector<std::string>* cur = nullptr;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const std::string head = "device set ";
    const auto colon = line.find(": ");
    if (line.rfind(head, 0) == 0 && colon != std::string::npos) {
      cur = &sets[line.substr(colon + 2)];
    } else if (cur != nullptr) {
      cur->push_back(line);
    }
  }
  return sets;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  for (const auto& l : lines) {
    if (l == line) return true;
  }
  return false;
}

const std::vector<std::string> kSkip = {"--set", "Bad block handling type=1", "--set", "Verify After Programming=1"};

std::vector<std::string> Args(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(SimprogDeviceSets, TwoSetsAreProgrammedInOneJobEachAroundItsOwnBadBlocks) {
  Workspace ws;
  const std::string img = Image(8);
  std::ofstream(ws.Path("img.bin"), std::ios::binary) << img;
  const std::string first = ws.Path("set-1");
  const std::string second = ws.Path("set-2");
  // The first set's socket 1 is kept with a factory bad block 5.
  ToolResult r = ws.Run(Args({"job", "erase", "--bad", "1:5", "--devices", first}, kSkip));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_EQ(Slurp(fs::path(first) / "socket-1.bad"), "5\n");

  r = ws.Run(Args({"job", "program", "--image", ws.Path("img.bin"), "--devices", first, "--devices", second, "--out",
                   ws.Path("out-dir")},
                  kSkip));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto sets = BySet(r.out);
  ASSERT_EQ(sets.size(), 2u) << r.out;
  ASSERT_LT(r.out.find("device set 1: " + first), r.out.find("device set 2: " + second)) << r.out;
  for (const auto& dir : {first, second}) {
    ASSERT_TRUE(sets.count(dir)) << r.out;
    for (int n = 1; n <= 4; ++n) {
      EXPECT_TRUE(Has(sets.at(dir), "socket " + std::to_string(n) + ": PASS")) << dir << "\n" << r.out;
    }
  }

  // Each set's devices hold the image, written back to the set's own
  // directory: on the first set's socket 1 around block 5, elsewhere in
  // place.
  EXPECT_EQ(Slurp(fs::path(first) / "socket-1.bad"), "5\n");
  EXPECT_EQ(Slurp(fs::path(second) / "socket-1.bad"), "");
  for (int b = 0; b < 8; ++b) {
    EXPECT_TRUE(ws.Block(first, 1, b < 5 ? b : b + 1) == img.substr(b * kBlock, kBlock)) << "set 1 block " << b;
    EXPECT_TRUE(ws.Block(second, 1, b) == img.substr(b * kBlock, kBlock)) << "set 2 block " << b;
    EXPECT_TRUE(ws.Block(first, 4, b) == img.substr(b * kBlock, kBlock)) << "set 1 socket 4 block " << b;
  }
  const std::string marked = ws.Block(first, 1, 5);
  ASSERT_EQ(marked.size(), kBlock);
  EXPECT_EQ(static_cast<unsigned char>(marked[2048]), 0x00) << "the factory mark stays";

  const std::string doc = Slurp(ws.Path("out-dir/result.json"));
  EXPECT_NE(doc.find("\"device_sets\""), std::string::npos) << doc;
  EXPECT_NE(doc.find(second), std::string::npos) << doc;
}

TEST(SimprogDeviceSets, ASetWhoseSocketsFailLeavesTheOtherSetsSocketsPassing) {
  Workspace ws;
  const std::string img = Image(4);
  std::ofstream(ws.Path("img.bin"), std::ios::binary) << img;
  const std::string programmed = ws.Path("programmed");
  ToolResult r = ws.Run(Args({"job", "program", "--image", ws.Path("img.bin"), "--devices", programmed}, kSkip));
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  // A set of blank devices fails verify, before or after the programmed set.
  struct Case {
    const char* name;
    bool blank_first;
  };
  for (const Case& c : {Case{"blank set first", true}, Case{"blank set last", false}}) {
    SCOPED_TRACE(c.name);
    const std::string blank = ws.Path(std::string("blank-") + (c.blank_first ? "1" : "2"));
    const std::string one = c.blank_first ? blank : programmed;
    const std::string two = c.blank_first ? programmed : blank;
    r = ws.Run(Args({"job", "verify", "--image", ws.Path("img.bin"), "--devices", one, "--devices", two}, kSkip));
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const auto sets = BySet(r.out);
    ASSERT_TRUE(sets.count(blank) && sets.count(programmed)) << r.out;
    for (int n = 1; n <= 4; ++n) {
      const std::string socket = "socket " + std::to_string(n) + ": ";
      EXPECT_TRUE(Has(sets.at(programmed), socket + "PASS")) << r.out;
      bool failed = false;
      for (const auto& l : sets.at(blank)) failed = failed || l.rfind(socket + "FAIL verify", 0) == 0;
      EXPECT_TRUE(failed) << r.out;
    }
  }
}

}  // namespace
