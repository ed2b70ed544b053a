// The program jobs of the reserved-area schemes, as the tests of tests/tools
// run them: img12.bin (twelve pattern blocks) at block 0, verify after
// programming, one program per page between erases (--nop 1), a device set
// and an output directory of the test's own; the event log, the page stores
// and the device model's on-chip ECC bytes worked out from its description.
#pragma once

#include <gtest/gtest.h>

#include "SimprogPages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace simprog_test {

class RbaJob {
 public:
  RbaJob() : ws_("simprog-rba") { WriteFile(ws_.Path("img12.bin"), PatternImage(0, 12)); }

  // The options every job of these schemes takes, for scheme `id`.
  std::vector<std::string> Common(const std::string& id) const {
    return {"--set",      "Bad block handling type=" + id,
            "--image-at", "0:" + ws_.Path("img12.bin"),
            "--set",      "Verify After Programming=1",
            "--nop",      "1",
            "--out",      ws_.Path("job-out")};
  }

  // simprog job program of scheme `id` on the device set `dev` (repeat
  // `devices` for more sets), with further options.
  ToolResult Program(const std::string& id, const std::vector<std::string>& extra,
                     const std::vector<std::string>& devices = {"dev"}) const {
    std::vector<std::string> args = {"job", "program"};
    const auto common = Common(id);
    args.insert(args.end(), common.begin(), common.end());
    for (const auto& d : devices) {
      args.push_back("--devices");
      args.push_back(ws_.Path(d));
    }
    args.insert(args.end(), extra.begin(), extra.end());
    return ws_.Run(args);
  }

  ToolResult Run(const std::vector<std::string>& args) const { return ws_.Run(args); }
  std::string Path(const std::string& name) const { return ws_.Path(name); }
  void Write(const std::string& name, const std::string& bytes) const { WriteFile(ws_.Path(name), bytes); }

  // The event log's lines.
  std::vector<std::string> EventLog() const {
    std::vector<std::string> lines;
    std::istringstream in(Slurp(ws_.Path("job-out/eventlog.txt")));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  bool Logged(const std::string& line) const {
    const auto log = EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  // True when `first` is logged before `second`.
  bool LoggedInOrder(const std::string& first, const std::string& second) const {
    const auto log = EventLog();
    const auto a = std::find(log.begin(), log.end(), first);
    const auto b = std::find(log.begin(), log.end(), second);
    return a != log.end() && b != log.end() && a < b;
  }

  PageStore Store(int socket, const std::string& devices = "dev") const {
    return SocketStore(ws_.Path(devices), socket);
  }

  // simprog dump of one page of a stored device.
  std::string Dump(int socket, std::uint32_t block, std::uint32_t page, const std::string& devices = "dev") const {
    const ToolResult r = ws_.Run({"dump", "--devices", ws_.Path(devices), "--socket", std::to_string(socket),
                                  "--block", std::to_string(block), "--page", std::to_string(page)});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    return r.out;
  }

 private:
  ToolWorkspace ws_;
};

// The eight check bytes the device model's on-chip ECC writes for sector k
// of a page: byte i is the complement of the XOR of every eighth main byte
// of the sector from i, XOR 0x11 * (k + 1).
inline void PutOnDieBytes(std::string& page) {
  for (std::size_t k = 0; k < 4; ++k) {
    for (std::size_t i = 0; i < 8; ++i) {
      unsigned x = 0;
      for (std::size_t j = i; j < 512; j += 8) x ^= static_cast<unsigned char>(page[512 * k + j]);
      page[2048 + 16 * k + 8 + i] = static_cast<char>(~(x ^ (0x11u * (k + 1))) & 0xFF);
    }
  }
}

inline std::string WithOnDie(std::string page) {
  PutOnDieBytes(page);
  return page;
}

// Image blocks 0 to 11 of img12.bin in place (physical -> image block),
// those in `moved` (image -> physical) at their replacements.
inline std::map<std::uint32_t, std::uint32_t> Img12Layout(const std::map<std::uint32_t, std::uint32_t>& moved = {}) {
  std::map<std::uint32_t, std::uint32_t> data;
  for (std::uint32_t b = 0; b < 12; ++b) {
    const auto it = moved.find(b);
    data[it == moved.end() ? b : it->second] = b;
  }
  return data;
}

inline std::set<std::uint32_t> Blocks(std::uint32_t first, std::uint32_t last) {
  std::set<std::uint32_t> s;
  for (std::uint32_t b = first; b <= last; ++b) s.insert(b);
  return s;
}

// A job that the scheme's set-up ends: its options, the raise (code, file,
// text) and the event-log lines posted before it.
struct SetUpRefusal {
  const char* name;
  const char* id;
  std::vector<std::string> extra;
  unsigned code;
  const char* file;
  const char* text;
  std::vector<const char*> log;
};

// True when no socket's device holds anything but its factory bad blocks.
inline bool Untouched(const RbaJob& job, const std::vector<std::set<std::uint32_t>>& bad = {{}, {}, {}, {}}) {
  for (int socket = 1; socket <= 4; ++socket) {
    if (StoredBlocks(job.Store(socket)) != bad[socket - 1]) return false;
  }
  return true;
}

}  // namespace simprog_test
