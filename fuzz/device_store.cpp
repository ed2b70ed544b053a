// A stored device as simprog finds it in a --devices directory, which a
// user may have copied, cut short or edited: its bad-block list, its page
// states and its device file, in the raw form or the older record form.
// It is opened as a dump opens it and every page is read; anything
// malformed is refused with a message naming the file, nothing else may
// happen.
//
// Input: byte 0 chooses the form (bit 0: raw, with page states beside it;
// bit 1: page states of the right length, their bytes repeated from the
// input, else the input's bytes as they are); bytes 1 and 2 the length of
// the bad-block list that follows (big-endian); for the raw form two bytes
// more, the block at which the rest is written into an otherwise empty
// device file; the rest the device file's bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "include/DeviceGeometry.h"
#include "tools/simprog/Command.h"
#include "tools/simprog/DeviceStore.h"

namespace {

const std::filesystem::path& StoreDir() {
  static const std::filesystem::path dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "store-fuzz-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(StoreDir(), ec);
    });
    return std::filesystem::path(tmpl);
  }();
  return dir;
}

void Put(const std::filesystem::path& p, const std::uint8_t* data, std::size_t n, std::uint64_t at = 0) {
  std::filesystem::remove(p);
  std::ofstream out(p, std::ios::binary);
  if (at != 0) out.seekp(static_cast<std::streamoff>(at));
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
  if (!out) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::filesystem::path& dir = StoreDir();
  const bool raw = (data[0] & 1) != 0;
  const bool whole_states = (data[0] & 2) != 0;
  std::size_t bad_len = static_cast<std::size_t>(data[1]) << 8 | data[2];
  std::size_t at = 3;
  bad_len = std::min(bad_len, size - at);
  Put(simprog::StoredBadPath(dir, 1), data + at, bad_len);
  at += bad_len;
  std::error_code ec;
  std::filesystem::remove(simprog::StoredProgramsPath(dir, 1), ec);
  std::uint64_t offset = 0;
  if (raw) {
    if (size - at < 2) return 0;
    const std::uint32_t block = (static_cast<std::uint32_t>(data[at]) << 8 | data[at + 1]) % nanddev::kBlocks;
    offset = std::uint64_t{block} * nanddev::kBlockBytes;
    at += 2;
    std::string states;
    if (whole_states) {
      states = "SIMPAGE1";
      for (std::size_t i = 0; i < sim::PageArray::kRows; ++i) states += static_cast<char>(size > at ? data[at + i % (size - at)] : 0);
    } else {
      states.assign(reinterpret_cast<const char*>(data + at), size - at);
    }
    Put(simprog::StoredProgramsPath(dir, 1), reinterpret_cast<const std::uint8_t*>(states.data()), states.size());
  }
  Put(simprog::StoredPagesPath(dir, 1), data + at, size - at, offset);
  try {
    const simprog::StoredDevice dev = simprog::OpenStoredDevice(dir, 1, true);
    unsigned sum = 0;
    for (std::uint32_t row = 0; row < sim::PageArray::kRows; ++row) {
      if (const std::uint8_t* page = dev.array->Page(row)) {
        for (std::size_t i = 0; i < nanddev::kPageBytes; ++i) sum += page[i];
      }
      sum += dev.array->Programs(row);
    }
    static volatile unsigned sink;
    sink = sum;
    for (std::uint32_t b : dev.factory_bad) {
      if (b >= nanddev::kBlocks) std::abort();
    }
  } catch (const simprog::UsageError&) {
    // refused with a message naming the file
  }
  return 0;
}
