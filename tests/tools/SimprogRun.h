// Running the built simprog from a test, as a user runs it from a shell:
// its exit status, stdout and stderr, in a temporary directory of its own.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace simprog_test {

namespace fs = std::filesystem;

struct ToolResult {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A shell word that stands for s whatever it holds.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A temporary directory, removed with everything in it when the test ends.
class ToolWorkspace {
 public:
  explicit ToolWorkspace(const std::string& prefix) {
    std::string tmpl = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    char* d = mkdtemp(tmpl.data());
    dir = d != nullptr ? fs::path(d) : fs::temp_directory_path() / prefix;
  }
  ~ToolWorkspace() { fs::remove_all(dir); }
  ToolWorkspace(const ToolWorkspace&) = delete;
  ToolWorkspace& operator=(const ToolWorkspace&) = delete;

  std::string Path(const std::string& name) const { return (dir / name).string(); }

  // simprog with these arguments, no standard input. A job runs with the
  // module's debug trace on stderr (--debug), which tests read to see what
  // the module did.
  ToolResult Run(const std::vector<std::string>& args) const {
    std::vector<std::string> traced = args;
    if (!traced.empty() && traced.front() == "job") traced.insert(traced.begin() + 1, "--debug");
    return RunQuiet(traced);
  }

  // simprog with exactly these arguments.
  ToolResult RunQuiet(const std::vector<std::string>& args) const {
    std::string cmd = Quote(SIMPROG_PATH);
    for (const auto& a : args) cmd += " " + Quote(a);
    cmd += " >" + Quote(Path("out")) + " 2>" + Quote(Path("err")) + " </dev/null";
    ToolResult r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = Slurp(Path("out"));
    r.err = Slurp(Path("err"));
    return r;
  }

  fs::path dir;
};

}  // namespace simprog_test
