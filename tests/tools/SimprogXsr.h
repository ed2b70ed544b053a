// What the XSR schemes' simprog jobs leave on a device, checked page by
// page: the image blocks where the layout puts them, the control blocks
// against pages built in the test, the factory bad blocks untouched; and
// the scheme driver's expected devices for the same job.
#pragma once

#include <gtest/gtest.h>

#include "SchemeDriver.h"
#include "SimprogPages.h"
#include "XsrReference.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace simprog_test {

using PageMap = std::map<std::uint32_t, xsrref::Bytes>;  // page -> bytes; pages not named are 0xFF
using ControlBlocks = std::map<std::uint32_t, PageMap>;    // physical block -> its pages

// The whole device of one socket: image blocks where `data` says, the
// control blocks page by page, the factory bad blocks as a never
// programmed bad block leaves them (all alike, marked), nothing else. A
// control block all of 0xFF is left out of `control`: it is not stored.
inline void ExpectXsrDevice(const PageStore& pages, const Layout& data, const ControlBlocks& control,
                            const std::set<std::uint32_t>& bad, int socket) {
  SCOPED_TRACE("socket " + std::to_string(socket));
  std::set<std::uint32_t> others = bad;
  for (const auto& [block, p] : control) others.insert(block);
  ExpectLayout(pages, data, others, socket);
  for (const auto& [block, want] : control) {
    for (std::uint32_t p = 0; p < 64; ++p) {
      const auto it = want.find(p);
      const xsrref::Bytes w = it != want.end() ? it->second : xsrref::FfBytes(kPageBytes);
      EXPECT_TRUE(SameBytes(StoredPage(pages, block, p), std::string(w.begin(), w.end())))
          << "block " << block << " page " << p;
    }
  }
  for (std::uint32_t b : bad) {
    EXPECT_NE(static_cast<unsigned char>(StoredPage(pages, b, 0)[2048]), 0xFFu) << b;
    for (std::uint32_t p = 0; p < 64; ++p) EXPECT_EQ(StoredPage(pages, b, p), StoredPage(pages, *bad.begin(), p)) << b;
  }
}

// A job's directory: simprog run there, the devices in "dev", the job's
// output in "job-out".
class XsrJobDir {
 public:
  explicit XsrJobDir(const std::string& prefix) : ws_(prefix) {}
  ToolResult Run(const std::vector<std::string>& args) const { return ws_.Run(args); }
  std::string Path(const std::string& name) const { return ws_.Path(name); }
  std::string EventLog() const { return Slurp(Path("job-out/eventlog.txt")); }
  PageStore Store(int socket) const { return SocketStore(Path("dev"), socket); }

 private:
  ToolWorkspace ws_;
};

// The scheme driver's devices for a job: the same settings (a settings
// file's text), pattern files at their blocks in a device-long image, the
// same bad blocks (DUT index -> blocks).
struct XsrDriverJob {
  bbmtest::SchemeDriver driver;
  XsrDriverJob(std::uint32_t id, const std::string& settings,
               const std::vector<std::pair<std::uint32_t, std::uint32_t>>& files,
               const std::map<int, std::vector<std::uint32_t>>& bad) {
    driver.Opts().scheme_id = id;
    driver.Opts().params = bbmtest::DeviceParams(4096);
    driver.Opts().blocks_per_range = 64;
    std::istringstream in(settings);
    for (std::string line; std::getline(in, line);) {
      const auto eq = line.find('=');
      if (eq != std::string::npos) driver.Host().SetSetting(line.substr(0, eq), line.substr(eq + 1));
    }
    auto& host = driver.Host();
    host.SetImageServedSize(static_cast<std::uint32_t>(4096 * kBlockBytes));
    for (auto [block, count] : files) {
      const std::string img = PatternImage(block, count);
      host.AddImagePiece(block * kBlockBytes, std::vector<std::uint8_t>(img.begin(), img.end()));
      for (int kind = 0; kind < 2; ++kind) host.SelectBlocks(kind, block, count, true);
    }
    for (const auto& [dut, blocks] : bad) driver.SetFactoryBad(dut, blocks);
    EXPECT_FALSE(driver.SetUp().exception);
    EXPECT_FALSE(driver.ReportBadBlocks().exception);
    EXPECT_FALSE(driver.Program().exception);
  }
  // Every page the driver expects on a socket is on that socket's device.
  ::testing::AssertionResult Matches(const std::function<PageStore(int socket)>& store) {
    std::array<PageStore, 4> stores;
    std::array<const bbmtest::ExpectedDevice*, 4> expected{};
    for (int d = 0; d < 4; ++d) {
      stores[d] = store(4 - d);
      expected[d] = &driver.Expected(d);
    }
    auto read = [&](int d, std::uint32_t block, std::uint32_t page) -> std::optional<std::vector<std::uint8_t>> {
      const auto it = stores[d].find({block, page});
      if (it == stores[d].end()) return std::nullopt;
      return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
    };
    return bbmtest::DevicesMatch(expected, 0x0F, read);
  }
};

}  // namespace simprog_test
