// A workspace for simprog program jobs on the MediaTek schemes: the job
// with verify on stored devices and its results in job/, the event log,
// the sockets' page stores and whether any device was touched.
#pragma once

#include <string>
#include <vector>

#include "SimprogPages.h"
#include "SimprogRun.h"

namespace simprog_test {

class MtkWorkspace : public ToolWorkspace {
 public:
  explicit MtkWorkspace(const char* prefix) : ToolWorkspace(prefix) {}
  ToolResult Job(const std::string& type, const std::vector<std::string>& extra) const {
    std::vector<std::string> args = {"job",   "program", "--set", "Bad block handling type=" + type, "--set",
                                     "Verify After Programming=1", "--devices", Path("dev"), "--out", Path("job")};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
  std::string Log() const { return Slurp(Path("job/eventlog.txt")); }
  PageStore Store(int socket) const { return SocketStore(Path("dev"), socket); }
  bool Untouched() const {
    for (int socket = 1; socket <= 4; ++socket) {
      if (!Store(socket).empty()) return false;
    }
    return true;
  }
};

}  // namespace simprog_test
