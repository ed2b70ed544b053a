// The program jobs of the skip schemes that write bad-block tables, as the
// tests of tests/tools run them: img4.bin (four pattern blocks) at block 0,
// verify after programming, a device set and an output directory of the
// test's own; and byte comparisons that name the first difference.
#pragma once

#include <gtest/gtest.h>

#include "SimprogPages.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace simprog_test {

inline ::testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << "size " << got.size() << " != " << want.size();
  }
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      return ::testing::AssertionFailure() << "byte " << i << ": " << int(static_cast<unsigned char>(got[i]))
                                           << " != " << int(static_cast<unsigned char>(want[i]));
    }
  }
  return ::testing::AssertionSuccess();
}

// "socket N: PASS" for every socket but the failed ones, "socket N: FAIL"
// for those.
inline void ExpectSocketResults(const ToolResult& r, const std::set<int>& failed) {
  for (int socket = 1; socket <= 4; ++socket) {
    const std::string head = "socket " + std::to_string(socket) + ": ";
    if (failed.count(socket) != 0) {
      EXPECT_TRUE(Has(r.out, head + "FAIL")) << r.out;
    } else {
      EXPECT_TRUE(Has(r.out, head + "PASS\n")) << r.out;
    }
  }
}

// Like ExpectLayout, with some pages of the image blocks replaced by the
// scheme: (physical block, page) -> the page the device must hold there.
inline void ExpectLayoutWith(const PageStore& pages, const std::map<std::uint32_t, std::uint32_t>& data,
                             const std::set<std::uint32_t>& others,
                             const std::map<std::pair<std::uint32_t, std::uint32_t>, std::string>& replaced,
                             int socket) {
  SCOPED_TRACE("socket " + std::to_string(socket));
  std::set<std::uint32_t> expected = others;
  for (const auto& [phys, img] : data) expected.insert(phys);
  EXPECT_EQ(StoredBlocks(pages), expected);
  for (const auto& [phys, img] : data) {
    for (std::uint32_t p = 0; p < 64; ++p) {
      const auto r = replaced.find({phys, p});
      const std::string& want = r != replaced.end() ? r->second : PatternPage(img, p);
      EXPECT_TRUE(SameBytes(StoredPage(pages, phys, p), want)) << "block " << phys << " page " << p;
    }
  }
}

class TableSkipJob {
 public:
  TableSkipJob() : ws_("simprog-tableskip") { WriteFile(ws_.Path("img4.bin"), PatternImage(0, 4)); }

  // The program job of scheme `id` with img4.bin at block 0, on a fresh
  // device set, with further options.
  ToolResult Program(const std::string& id, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"job",        "program",
                                     "--set",      "Bad block handling type=" + id,
                                     "--image-at", "0:" + ws_.Path("img4.bin"),
                                     "--set",      "Verify After Programming=1",
                                     "--devices",  ws_.Path("dev"),
                                     "--out",      ws_.Path("job-out")};
    args.insert(args.end(), extra.begin(), extra.end());
    return ws_.Run(args);
  }
  ToolResult Run(const std::vector<std::string>& args) const { return ws_.Run(args); }
  std::string Path(const std::string& name) const { return ws_.Path(name); }
  std::string EventLog() const { return Slurp(ws_.Path("job-out/eventlog.txt")); }
  PageStore Store(int socket) const { return SocketStore(ws_.Path("dev"), socket); }

 private:
  ToolWorkspace ws_;
};

}  // namespace simprog_test
