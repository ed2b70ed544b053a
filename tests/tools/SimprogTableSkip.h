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
