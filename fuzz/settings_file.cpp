// simprog's settings file (--settings FILE, one NAME=VALUE a line, '#'
// starting a comment) as a user may hand it in, and each setting read back
// as the host keeps it (its text, and its value where the text is a
// number). A malformed line is refused with a message; nothing else may
// happen.
//
// Input: the file's bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "sim/host/HostSettings.h"
#include "tools/simprog/Command.h"
#include "tools/simprog/Options.h"

namespace {

const std::string& SettingsPath() {
  static const std::string path = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "settings-fuzz-XXXXXX").string();
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) std::abort();
    ::close(fd);
    std::atexit([] { ::unlink(SettingsPath().c_str()); });
    return tmpl;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = SettingsPath();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  try {
    sim::HostSettings host;
    for (const simprog::Setting& s : simprog::ReadSettingsFile(path)) {
      if (s.name.empty() || s.name.find('=') != std::string::npos) std::abort();
      host.Set(s.name, s.value);
      (void)host.Value(s.name);
      if (host.HandOutText(s.name) == nullptr) std::abort();
    }
    (void)host.Unread();
  } catch (const simprog::UsageError&) {
    // refused with a message naming the file and line
  }
  return 0;
}
