// simprog job options that shape the job before it starts, as a user runs
// them: the partial-program limit of the devices (--nop), sockets without a
// device (--empty), fresh devices in place of stored ones (--fresh) and the
// data selection changed from the command line (--select, --deselect).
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

// One page here is its data together with its spare bytes, so offsets inside a page run past 2048
// into the spare area.
constexpr std::size_t kPage = nanddev::kPageBytes;
constexpr std::size_t kBlock = nanddev::kBlockBytes;

using simprog_test::Quote;
using simprog_test::Slurp;
using simprog_test::ToolResult;

// Each test builds its own workspace, so a store that one test writes under Path("dev") is not
// picked up by another.
struct Workspace : simprog_test::ToolWorkspace {
  Workspace() : ToolWorkspace("simprog-opts") {}

  // The raw contents of one block of a stored device.
  std::string Dump(const std::string& devices, int socket, std::uint32_t block) const {
    // Starts the tool again on the store instead of reading the store file, so the bytes compared
    // are those a later run would see. The check is an EXPECT because an ASSERT cannot be used in
    // a function that returns a value; after a failed dump the caller still gets whatever was
    // printed.
    const ToolResult r =
        Run({"dump", "--devices", devices, "--socket", std::to_string(socket), "--block", std::to_string(block)});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
};

// An image whose pages name their place (spare byte 0, the bad-block mark, erased).
std::string Image(std::size_t blocks) {
  std::string img(blocks * kBlock, '\0');
  for (std::size_t i = 0; i < img.size(); ++i) {
    const std::size_t page = i / kPage;
    // The byte is page * 13 plus the offset in the page, modulo 256: page 1 starts with 13, and
    // offset 5 of page 2 holds 31. A page written to the wrong place therefore differs from the
    // one expected there; since 13 is odd, the pattern repeats only after 256 pages.
    img[i] = static_cast<char>((page * 13 + i % kPage) & 0xFF);
  }
  // Without this step the pattern would put 0 at offset 2048 of page 0 (2048 modulo 256 is 0),
  // which is not the erased value that a good block's mark needs.
  for (std::size_t at = 2048; at < img.size(); at += kPage) img[at] = static_cast<char>(0xFF);
  return img;
}

// The added newline pins the end of the line but not its start: "Skt3 bad blocks= < 1> 2," does
// not match a line that goes on to list a further block.
bool Has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

// An erased NAND block reads as all ones, spare bytes included.
const std::string kErased(kBlock, static_cast<char>(0xFF));

// The limit counts programs of a page since its last erase, and every case begins with an erase.
// Going over it is reported in the output but does not fail the job, so all four cases expect
// status 0.
TEST(SimprogJobNop, ProgramsOfAPageBeyondTheLimitAreReported) {
  Workspace ws;
  std::ofstream(ws.Path("img.bin"), std::ios::binary) << Image(2);
  const struct {
    const char* name;
    std::vector<std::string> extra;
    const char* ops;
    const char* reported;  // nullptr: no program-count violation
  } cases[] = {
      {"one program within --nop 1", {"--nop", "1"}, "erase,program", nullptr},
      {"two programs with --nop 1", {"--nop", "1"}, "erase,program,program",
       "violation [nand] DUT 3: block 0 page 0 programmed 2 times since its erase (limit 1)"},
      {"three programs with --nop 2", {"--nop", "2"}, "erase,program,program,program",
       "violation [nand] DUT 3: block 0 page 0 programmed 3 times since its erase (limit 2)"},
      {"two programs within the default of 4", {}, "erase,program,program", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The operations go in as one comma-separated argument and run in turn within one job. Only
    // socket 1 is selected, and the violation names that device as DUT 3.
    std::vector<std::string> args = {"job", c.ops, "--image", ws.Path("img.bin"), "--set",
                                     "Bad block handling type=1", "--sockets", "1"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ToolResult r = ws.Run(args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    if (c.reported != nullptr) {
      EXPECT_TRUE(Has(r.out, c.reported)) << r.out;
    } else {
      // The expected violations above share this wording, so its absence covers any block, page
      // and count.
      EXPECT_EQ(r.out.find("since its erase"), std::string::npos) << r.out;
    }
  }
}

TEST(SimprogJobNop, OutOfRangeLimitIsRefused) {
  Workspace ws;
  // Zero, text that is no number, and 65536, the first value that needs 17 bits.
  for (const char* nop : {"0", "x", "0x10000"}) {
    SCOPED_TRACE(nop);
    const ToolResult r = ws.Run({"job", "erase", "--nop", nop, "--set", "Bad block handling type=1"});
    EXPECT_EQ(r.status, 64) << r.out << r.err;
    EXPECT_NE(r.err.find("--nop: "), std::string::npos) << r.err;
    // No socket line on stdout means the tool stopped before reporting on any device.
    EXPECT_EQ(r.out.find("socket"), std::string::npos) << r.out;
  }
}

TEST(SimprogJobSockets, EmptyAndFreshSocketsAmongStoredDevices) {
  Workspace ws;
  const std::string img = Image(4);
  std::ofstream(ws.Path("img.bin"), std::ios::binary) << img;
  const std::string devices = ws.Path("dev");
  // The first run fills the store: the image on the four devices, with block 1 bad on socket 3.
  ToolResult r = ws.Run({"job", "program", "--image", ws.Path("img.bin"), "--set", "Bad block handling type=1",
                         "--bad", "3:1", "--devices", devices});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string stored2 = Slurp(fs::path(devices) / "socket-2.nand");
  // Two empty strings would compare equal further down, so the snapshot must hold something for
  // that check to mean anything.
  ASSERT_FALSE(stored2.empty());

  // Socket 2 holds no device: it fails its power-up and its stored device
  // is left as it was. Socket 3 starts fresh, with bad blocks of its own,
  // so the image is not there to verify.
  r = ws.Run({"job", "verify", "--image", ws.Path("img.bin"), "--set", "Bad block handling type=1", "--devices",
              devices, "--empty", "2", "--fresh", "3", "--bad", "3:2"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  // The space at the end belongs to the line, and Has would not match without it.
  EXPECT_TRUE(Has(r.out, "Skt2 bad blocks= <disabled> ")) << r.out;
  EXPECT_TRUE(Has(r.out, "Skt3 bad blocks= < 1> 2,")) << r.out;
  // Socket 3 fails at the very first page because its fresh device reads 0xFF where the image
  // starts with 0. Sockets 1 and 4 still hold the image from the first run and pass.
  for (const char* line : {"socket 1: PASS", "socket 2: FAIL power-up block 0 page 0", "socket 3: FAIL verify block 0 page 0",
                           "socket 4: PASS"}) {
    EXPECT_TRUE(Has(r.out, line)) << r.out;
  }
  EXPECT_EQ(Slurp(fs::path(devices) / "socket-2.nand"), stored2);
  // The fresh device went back into the store: its own bad block, nothing
  // programmed.
  EXPECT_EQ(Slurp(fs::path(devices) / "socket-3.bad"), "2\n");
  EXPECT_EQ(ws.Dump(devices, 3, 0), kErased);
  EXPECT_EQ(ws.Dump(devices, 1, 0), img.substr(0, kBlock));
}

TEST(SimprogJobSockets, EmptySocketWithoutStore) {
  Workspace ws;
  // The option may be repeated, in any socket order, and both uses count.
  const ToolResult r = ws.Run({"job", "id", "--set", "Bad block handling type=1", "--empty", "4", "--empty", "1"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  for (const char* line : {"socket 1: FAIL power-up block 0 page 0", "socket 2: PASS", "socket 3: PASS",
                           "socket 4: FAIL power-up block 0 page 0"}) {
    EXPECT_TRUE(Has(r.out, line)) << r.out;
  }
}

TEST(SimprogJobSelection, SelectAndDeselectChangeWhatIsProgrammed) {
  Workspace ws;
  const std::string img = Image(4);
  std::ofstream(ws.Path("img.bin"), std::ios::binary) << img;
  const std::string devices = ws.Path("dev");
  // The image covers blocks 0 to 3. Taking out 1-2 leaves 0 and 3, and adding 10 selects a block
  // beyond the image's data.
  const ToolResult r = ws.Run({"job", "program", "--image-at", "0:" + ws.Path("img.bin"), "--set",
                               "Bad block handling type=1", "--sockets", "1", "--devices", devices, "--deselect",
                               "1-2", "--select", "10", "--progress"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Progress names each unbroken run of blocks by its first and last block, so three separate
  // blocks give three runs of one.
  EXPECT_TRUE(Has(r.err, "simprog: Program blocks 0 to 0")) << r.err;
  EXPECT_TRUE(Has(r.err, "simprog: Program blocks 3 to 3")) << r.err;
  EXPECT_TRUE(Has(r.err, "simprog: Program blocks 10 to 10")) << r.err;
  // The space after the number matters: "blocks 1 to" does not match the "blocks 10 to" that is
  // expected above.
  EXPECT_EQ(r.err.find("blocks 1 to"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("blocks 2 to"), std::string::npos) << r.err;
  EXPECT_EQ(ws.Dump(devices, 1, 0), img.substr(0, kBlock));
  EXPECT_EQ(ws.Dump(devices, 1, 1), kErased);
  EXPECT_EQ(ws.Dump(devices, 1, 2), kErased);
  // Block 3 holds the image's own fourth block, so leaving out blocks 1 and 2 does not shift the
  // data that follows.
  EXPECT_EQ(ws.Dump(devices, 1, 3), img.substr(3 * kBlock, kBlock));
}

TEST(SimprogJobSelection, BadRangesAreRefused) {
  Workspace ws;
  const struct {
    const char* option;
    const char* value;
    const char* message;
  } cases[] = {
      {"--select", "4096", "--select: '4096' is out of range"},
      {"--deselect", "5-3", "ends before it starts"},
      {"--select", "x", "is not a number"},
  };
  // The message is matched as a part of stderr, so a case may give just the wording that tells its
  // error from the others.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const ToolResult r = ws.Run({"job", "erase", c.option, c.value, "--set", "Bad block handling type=1"});
    EXPECT_EQ(r.status, 64) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("socket"), std::string::npos) << r.out;
  }
}

}  // namespace
