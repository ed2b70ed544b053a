// The README's demonstration job (a 12-block image, the Skip scheme with
// verify after programming, factory bad blocks 5 and 9 on socket 2) on the
// accelerated FPGAs: the same socket results and, socket by socket, the
// same device contents as on the standard FPGA, and the FPGA model's counts
// in result.json showing which way the pages went.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "SimprogPages.h"
#include "include/DeviceGeometry.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using simprog_test::Has;
using simprog_test::PageStore;
using simprog_test::Slurp;
using simprog_test::SocketStore;
using simprog_test::StoredBlocks;
using simprog_test::ToolResult;
using simprog_test::ToolWorkspace;

constexpr std::size_t kPage = simprog_test::kPageBytes;
constexpr std::size_t kBlock = simprog_test::kBlockBytes;
constexpr std::uint64_t kImageBlocks = 12;
constexpr std::uint64_t kImagePages = kImageBlocks * nanddev::kPagesPerBlock;

// The demonstration image: every main word is block (high, low), page,
// 0xA5; spare bytes 1 to 3 are block (high, low) and page, the rest of the
// spare area (the bad-block mark byte 0 among it) erased.
std::string DemoImage() {
  std::string img;
  for (std::uint32_t b = 0; b < kImageBlocks; ++b) {
    for (std::uint32_t p = 0; p < 64; ++p) {
      std::string page(kPage, static_cast<char>(0xFF));
      for (std::size_t i = 0; i < 2048; i += 4) {
        page[i] = static_cast<char>(b >> 8);
        page[i + 1] = static_cast<char>(b);
        page[i + 2] = static_cast<char>(p);
        page[i + 3] = static_cast<char>(0xA5);
      }
      page[2049] = static_cast<char>(b >> 8);
      page[2050] = static_cast<char>(b);
      page[2051] = static_cast<char>(p);
      img += page;
    }
  }
  return img;
}

struct Job {
  ToolResult result;
  std::string devices;
  nlohmann::json doc;
  nlohmann::json fpga;
};

class AccelDemo : public ::testing::Test {
 protected:
  ToolWorkspace ws{"simprog-acceldemo"};
  std::string image = DemoImage();

  void SetUp() override { simprog_test::WriteFile(ws.Path("image.bin"), image); }

  Job Run(const std::string& name, const std::vector<std::string>& extra) {
    Job j;
    j.devices = ws.Path("devices-" + name);
    const std::string out = ws.Path("out-" + name);
    std::vector<std::string> args = {"job",   "program", "--image", ws.Path("image.bin"),
                                     "--set", "Bad block handling type=1",
                                     "--set", "Verify After Programming=1",
                                     "--bad", "2:5,9",   "--devices", j.devices,
                                     "--out", out};
    args.insert(args.end(), extra.begin(), extra.end());
    j.result = ws.Run(args);
    j.doc = nlohmann::json::parse(Slurp(out + "/result.json"), nullptr, false);
    if (j.doc.is_object() && j.doc.contains("fpga")) j.fpga = j.doc["fpga"];
    return j;
  }

  std::string Dump(const Job& j, int socket, std::uint32_t first, std::uint32_t last) {
    const ToolResult d = ws.Run({"dump", "--devices", j.devices, "--socket", std::to_string(socket), "--block",
                                 std::to_string(first) + "-" + std::to_string(last)});
    return d.status == 0 ? d.out : "dump failed: " + d.err;
  }

  // Four passes, no violation, the exception null.
  static void ExpectClean(const Job& j) {
    EXPECT_EQ(j.result.status, 0) << j.result.out << j.result.err;
    for (int n = 1; n <= 4; ++n) EXPECT_TRUE(Has(j.result.out, "socket " + std::to_string(n) + ": PASS")) << n;
    EXPECT_TRUE(simprog_test::NoViolation(j.result)) << j.result.out;
    ASSERT_TRUE(j.doc.is_object());
    EXPECT_TRUE(j.doc["exception"].is_null());
    ASSERT_TRUE(j.fpga.is_object()) << j.doc.dump();
  }

  static std::uint64_t Count(const Job& j, const char* key) {
    if (!j.fpga.contains(key) || !j.fpga[key].is_number_unsigned()) {
      ADD_FAILURE() << "no count " << key << " in " << j.fpga.dump();
      return 0;
    }
    return j.fpga[key].get<std::uint64_t>();
  }

  // The standard FPGA's run, checked against the image itself: socket 2
  // holds image blocks 5 to 7 at 6 to 8 and 8 to 11 at 10 to 13.
  Job Reference() {
    Job ref = Run("standard", {});
    ExpectClean(ref);
    for (int n = 1; n <= 4; ++n) {
      const std::string dump = Dump(ref, n, 0, n == 2 ? 13 : 11);
      for (std::uint32_t b = 0; b < kImageBlocks; ++b) {
        const std::uint32_t phys = n != 2 ? b : b < 5 ? b : b < 8 ? b + 1 : b + 2;
        EXPECT_TRUE(dump.substr(phys * kBlock, kBlock) == image.substr(b * kBlock, kBlock))
            << "socket " << n << " block " << phys << " does not hold image block " << b;
      }
    }
    // Every image page's data went from the CPU to four devices once.
    EXPECT_EQ(Count(ref, "cpu_data_in_strobes"), 4 * kImagePages * kPage);
    EXPECT_EQ(Count(ref, "sm_starts_block_ram") + Count(ref, "sm_starts_page_ram"), 0u);
    EXPECT_EQ(Count(ref, "ms_loads"), 0u);
    return ref;
  }

  // The same four results and, socket by socket, the same page store and
  // the same dump of every block either run wrote.
  void ExpectSameDevices(const Job& ref, const Job& j) {
    for (int n = 1; n <= 4; ++n) {
      SCOPED_TRACE("socket " + std::to_string(n));
      const PageStore a = SocketStore(ref.devices, n);
      const PageStore b = SocketStore(j.devices, n);
      std::set<std::uint32_t> touched = StoredBlocks(a);
      for (std::uint32_t blk : StoredBlocks(b)) touched.insert(blk);
      ASSERT_FALSE(touched.empty());
      EXPECT_EQ(StoredBlocks(a), StoredBlocks(b));
      EXPECT_TRUE(a == b);
      const std::uint32_t first = *touched.begin();
      const std::uint32_t last = *touched.rbegin();
      EXPECT_TRUE(Dump(ref, n, first, last) == Dump(j, n, first, last)) << "blocks " << first << " to " << last;
    }
  }
};

// The state-machine variants: every page from block RAM, none of the
// blank check's, program's or verify's page data through the CPU.
TEST_F(AccelDemo, StateMachineVariantsGiveTheStandardContents) {
  const Job ref = Reference();
  for (const char* fpga : {"0xF110:6", "0xF111:3"}) {
    SCOPED_TRACE(fpga);
    const Job j = Run(fpga, {"--fpga", fpga});
    ExpectClean(j);
    ExpectSameDevices(ref, j);
    // One start per page of the blank check, the program and the verify.
    EXPECT_EQ(Count(j, "sm_starts_block_ram"), 3 * kImagePages);
    EXPECT_EQ(Count(j, "sm_starts_page_ram"), 0u);
    EXPECT_EQ(Count(j, "ms_loads"), 0u);
    EXPECT_EQ(Count(j, "contentions"), 0u);
    // No page data written by the CPU; of the CPU's page-data reads only
    // those outside the three data phases (the bad-block scan) remain.
    EXPECT_EQ(Count(j, "cpu_data_in_strobes"), 0u);
    EXPECT_EQ(Count(j, "cpu_page_data_strobes") + 3 * 4 * kImagePages * kPage, Count(ref, "cpu_page_data_strobes"));
  }
}

// The Nand-SB with the stream: every image page loaded by the mass-storage
// controller for the program and again for the verify, the machine started
// from the page RAM. With Dodur-Udiro disabled by its setting the host
// sends plain ranges and nothing is loaded; the contents are the same.
TEST_F(AccelDemo, StreamedAndDisabledStreamGiveTheStandardContents) {
  const Job ref = Reference();

  const Job sb = Run("streamed", {"--fpga", "0xF112:2", "--stream"});
  ExpectClean(sb);
  ExpectSameDevices(ref, sb);
  EXPECT_EQ(Count(sb, "ms_pages_loaded"), 2 * kImagePages);
  EXPECT_EQ(Count(sb, "ms_loads"), 2 * kImagePages / 8);  // eight pages fit the page RAM
  EXPECT_EQ(Count(sb, "sm_starts_page_ram"), 3 * kImagePages);
  EXPECT_EQ(Count(sb, "sm_starts_block_ram"), 0u);
  EXPECT_EQ(Count(sb, "cpu_data_in_strobes"), 0u);
  EXPECT_EQ(Count(sb, "contentions"), 0u);
  EXPECT_FALSE(Has(sb.result.out, "Disable SB as special feature disabled it"));

  const Job off = Run("disabled", {"--fpga", "0xF112:2", "--stream", "--set", "Disable Dodur-Udiro=1"});
  ExpectClean(off);
  EXPECT_TRUE(Has(off.result.out, "Disable SB as special feature disabled it")) << off.result.out;
  ExpectSameDevices(ref, off);
  EXPECT_EQ(Count(off, "ms_loads"), 0u);
  EXPECT_EQ(Count(off, "ms_pages_loaded"), 0u);
  EXPECT_EQ(Count(off, "sm_starts_page_ram"), 3 * kImagePages);
  EXPECT_EQ(Count(off, "cpu_data_in_strobes"), 0u);
}

// An injected mass-storage error 0x1000 ends the streamed job with 553 at
// its line, and no socket is reported passed; a malformed fault is a usage
// error before anything runs.
TEST_F(AccelDemo, MassStorageErrorFailsEverySocket) {
  const Job j = Run("ms-error", {"--fpga", "0xF112:2", "--stream", "--fault", "ms-error:0x1000"});
  EXPECT_EQ(j.result.status, 2) << j.result.out << j.result.err;
  for (int n = 1; n <= 4; ++n) {
    EXPECT_TRUE(Has(j.result.out, "socket " + std::to_string(n) + ": FAIL")) << j.result.out;
    EXPECT_FALSE(Has(j.result.out, "socket " + std::to_string(n) + ": PASS")) << j.result.out;
  }
  EXPECT_TRUE(Has(j.result.out, "exception 553 at NANDAPI line 2555: ")) << j.result.out;
  ASSERT_TRUE(j.doc.is_object());
  EXPECT_EQ(j.doc["exception"]["code"], 553);
  EXPECT_EQ(j.doc["exception"]["line"], 2555);
  ASSERT_EQ(j.doc["sockets"].size(), 4u);
  for (const auto& s : j.doc["sockets"]) EXPECT_EQ(s["result"], "fail") << s.dump();
  // The first load ended the job.
  EXPECT_EQ(Count(j, "ms_loads"), 1u);

  const ToolResult bad = ws.Run({"job", "program", "--image", ws.Path("image.bin"), "--fpga", "0xF112:2",
                                 "--stream", "--fault", "ms-error:0x400", "--devices", ws.Path("devices-bad")});
  EXPECT_EQ(bad.status, 64) << bad.out << bad.err;
  EXPECT_TRUE(Has(bad.err, "--fault: 'ms-error:0x400'")) << bad.err;
  EXPECT_FALSE(std::filesystem::exists(ws.Path("devices-bad") + "/socket-1.nand"));
}

}  // namespace
