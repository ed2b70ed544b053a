/*
 * Loads and saves the per-socket device files, checks that output paths can be written, and locks
 * the store directory. Opening reads the bad-block list first, then picks the raw form or the
 * older record form by whether a .pages file stands beside the .nand file. A job runs on a
 * SocketStore, which is either a stored file written in place or a new .tmp file. SaveSocketStores
 * takes them back at the end, writes the replacements as .tmp files and renames them only when no
 * error was met. Bad input is thrown as UsageError, while the save collects error texts and
 * returns them.
 */
#include "tools/simprog/DeviceStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "include/ByteOrder.h"
#include "tools/simprog/Command.h"
#include "tools/simprog/Options.h"

namespace simprog {

namespace fs = std::filesystem;

namespace {

constexpr char kOldMagic[8] = {'S', 'I', 'M', 'N', 'A', 'N', 'D', '1'};
constexpr char kProgramsMagic[8] = {'S', 'I', 'M', 'P', 'A', 'G', 'E', '1'};
constexpr std::size_t kPageBytes = nanddev::kPageBytes;
// Four bytes of block, four of page, then the page itself: 8 + 2112 = 2120 bytes a record.
constexpr std::size_t kRecordBytes = 8 + kPageBytes;

[[noreturn]] void Malformed(const fs::path& p, const std::string& why) {
  throw UsageError("stored device '" + p.string() + "' is malformed: " + why);
}

// Uses errno as it stands at the call, so build the text before another system call, such as
// close, can change it.
std::string Errno(const std::string& what, const fs::path& p) {
  return what + " '" + p.string() + "': " + std::strerror(errno);
}

// Works on its own copy, so the caller's path keeps its name: socket-2.nand gives
// socket-2.nand.tmp.
fs::path WithSuffix(fs::path p, const char* suffix) {
  p += suffix;
  return p;
}

// A regular file, or a clear error naming it.
void RequireRegular(const fs::path& p) {
  // status follows links: a link to a regular file passes, and a link that leads nowhere counts as
  // missing.
  std::error_code ec;
  const auto st = fs::status(p, ec);
  if (ec || !fs::exists(st)) throw UsageError("stored device '" + p.string() + "' is missing");
  if (!fs::is_regular_file(st)) throw UsageError("stored device '" + p.string() + "' is not a regular file");
}

// socket-N.nand of the older form, read whole into memory.
void LoadOldPages(const fs::path& pages_path, const fs::path& programs_path, sim::PageArray& array) {
  std::ifstream in(pages_path, std::ios::binary);
  if (!in) throw UsageError(Errno("cannot read", pages_path));
  char magic[8] = {};
  in.read(magic, sizeof magic);
  // This loader runs when there is no .pages file, so a raw device file that lost its page states
  // ends here too. Its missing header is why the message names both files.
  if (in.gcount() != static_cast<std::streamsize>(sizeof magic) || std::memcmp(magic, kOldMagic, sizeof magic) != 0) {
    Malformed(pages_path, "no page store header, and no '" + programs_path.filename().string() + "' beside it");
  }
  std::vector<std::uint8_t> record(kRecordBytes);
  std::set<std::uint32_t> seen;
  for (;;) {
    in.read(reinterpret_cast<char*>(record.data()), static_cast<std::streamsize>(record.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    // No bytes at all means the file ended on a record boundary; any other short count is a cut
    // record.
    if (got == 0) break;
    if (got != record.size()) Malformed(pages_path, "a short page record");
    const std::uint32_t block = bo::LoadBE32(record.data());
    const std::uint32_t page = bo::LoadBE32(record.data() + 4);
    // Must come before the row is computed: page 64 of block 0 would otherwise give row 64, which
    // is page 0 of block 1.
    if (block >= kDeviceBlocks || page >= kPagesPerBlock) {
      Malformed(pages_path, "block " + std::to_string(block) + " page " + std::to_string(page) +
                                " is outside the device");
    }
    // The row is block * 64 + page, so block 3 page 5 is row 197. insert reports false when that
    // row was already read.
    if (!seen.insert(block * kPagesPerBlock + page).second) {
      Malformed(pages_path, "block " + std::to_string(block) + " page " + std::to_string(page) + " stored twice");
    }
    array.Write(block * kPagesPerBlock + page, record.data() + 8);
  }
}

std::vector<std::uint8_t> LoadPrograms(const fs::path& p) {
  RequireRegular(p);
  std::ifstream in(p, std::ios::binary);
  if (!in) throw UsageError(Errno("cannot read", p));
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The size is tested first, so memcmp never looks past the end of a short file.
  if (bytes.size() != sizeof kProgramsMagic + sim::PageArray::kRows ||
      std::memcmp(bytes.data(), kProgramsMagic, sizeof kProgramsMagic) != 0) {
    Malformed(p, "not a page-state file of " + std::to_string(sizeof kProgramsMagic + sim::PageArray::kRows) +
                     " bytes");
  }
  return std::vector<std::uint8_t>(bytes.begin() + sizeof kProgramsMagic, bytes.end());
}

void LoadBad(const fs::path& bad_path, StoredDevice& dev) {
  RequireRegular(bad_path);
  std::ifstream bad(bad_path);
  if (!bad) Malformed(bad_path, "the bad-block list cannot be read");
  std::string line;
  while (std::getline(bad, line)) {
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    std::uint32_t block = 0;
    try {
      // Without a colon, substr(0, npos) takes the whole line. "17:5" gives block 17 here and mark
      // byte 5 below.
      block = static_cast<std::uint32_t>(
          ParseNumber(std::string_view(line).substr(0, colon), "bad-block list", kDeviceBlocks - 1));
    } catch (const UsageError&) {
      Malformed(bad_path, "'" + line + "' is no block of the device");
    }
    dev.factory_bad.insert(block);
    if (colon != std::string::npos) {
      try {
        const auto byte = ParseNumber(std::string_view(line).substr(colon + 1), "bad-block list", kSpareBytes - 1);
        // A mark at byte 0 is the default and is not stored, so ":0" loads the same as no suffix.
        if (byte != 0) dev.mark_byte[block] = static_cast<std::uint8_t>(byte);
      } catch (const UsageError&) {
        Malformed(bad_path, "'" + line + "' has no mark byte of the spare area (0 to 63)");
      }
    }
  }
}

// Writes a small file in full; false with the error when it cannot.
bool WriteFile(const fs::path& p, const std::string& bytes, std::vector<std::string>& errors) {
  // O_TRUNC lets a .tmp file left by an earlier job be reused. Empty text still makes the file,
  // which is how a device without bad blocks gets its empty list.
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    errors.push_back(Errno("cannot write", p));
    return false;
  }
  std::size_t put = 0;
  while (put < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + put, bytes.size() - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so one is supplied for the message.
      if (n == 0) errno = EIO;
      errors.push_back(Errno("cannot write", p));
      ::close(fd);
      return false;
    }
    put += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close, so the file counts as written only
  // after this succeeds.
  if (::close(fd) != 0) {
    errors.push_back(Errno("cannot write", p));
    return false;
  }
  return true;
}

// The inverse of LoadBad: lines in ascending block order, "17" for a mark at byte 0 and "17:5" for
// one at spare byte 5. The cast prints the byte as a number, not as a character.
std::string BadText(const StoredDevice& d) {
  std::ostringstream out;
  for (std::uint32_t b : d.factory_bad) {
    out << b;
    if (auto at = d.mark_byte.find(b); at != d.mark_byte.end() && at->second != 0) {
      out << ":" << static_cast<unsigned>(at->second);
    }
    out << "\n";
  }
  return out.str();
}

std::string ProgramsText(const sim::PageArray& a) {
  std::string s(kProgramsMagic, sizeof kProgramsMagic);
  s.append(reinterpret_cast<const char*>(a.AllPrograms().data()), a.AllPrograms().size());
  return s;
}

}  // namespace

fs::path StoredPagesPath(const fs::path& dir, int socket) {
  return dir / ("socket-" + std::to_string(socket) + ".nand");
}

fs::path StoredProgramsPath(const fs::path& dir, int socket) {
  return dir / ("socket-" + std::to_string(socket) + ".pages");
}

fs::path StoredBadPath(const fs::path& dir, int socket) {
  return dir / ("socket-" + std::to_string(socket) + ".bad");
}

// symlink_status does not follow links, so even a link that leads nowhere counts as a stored
// device. OpenStoredDevice then refuses it with a message naming the file.
bool StoredDeviceExists(const fs::path& dir, int socket) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(StoredPagesPath(dir, socket), ec));
}

StoredDevice OpenStoredDevice(const fs::path& dir, int socket, bool read_only) {
  StoredDevice dev;
  const fs::path pages_path = StoredPagesPath(dir, socket);
  const fs::path programs_path = StoredProgramsPath(dir, socket);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(pages_path, ec))) {
    throw UsageError("no stored device for socket " + std::to_string(socket) + " in '" + dir.string() + "'");
  }
  RequireRegular(pages_path);
  LoadBad(StoredBadPath(dir, socket), dev);
  const auto length = fs::file_size(pages_path, ec);
  // The .pages file alone decides the form. With it, the .nand length must divide by 2112: 6336
  // bytes are three pages, while 6000 leave 1776 over and are refused.
  if (fs::exists(fs::symlink_status(programs_path, ec))) {
    // The raw file holds whole pages; one cut short was damaged.
    if (!ec && length % kPageBytes != 0) {
      Malformed(pages_path, "a short page record (" + std::to_string(length) + " bytes, not a whole number of " +
                                std::to_string(kPageBytes) + "-byte pages)");
    }
    const std::vector<std::uint8_t> programs = LoadPrograms(programs_path);
    try {
      dev.array = std::make_shared<sim::FilePageArray>(
          pages_path.string(), read_only ? sim::FilePageArray::Mode::kReadOnly : sim::FilePageArray::Mode::kExisting);
    } catch (const std::runtime_error& e) {
      throw UsageError(std::string("stored device ") + e.what());
    }
    dev.array->LoadPrograms(programs);
    dev.array->Settle();
    dev.raw = true;
  } else {
    // The older form is copied into memory, so read_only needs no handling here: changes to the
    // array do not reach the file until a save rewrites it.
    auto memory = std::make_shared<sim::MemoryPageArray>();
    LoadOldPages(pages_path, programs_path, *memory);
    memory->Settle();
    dev.array = std::move(memory);
  }
  return dev;
}

// The directory must already exist, as open makes the lock file but not its parent. LOCK_NB makes
// a second job fail at once instead of waiting. The file itself stays behind; the lock on it is
// what counts.
StoreLock::StoreLock(const fs::path& dir) {
  const fs::path p = dir / ".lock";
  fd_ = ::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) throw UsageError("--devices: " + Errno("cannot lock", dir));
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    // The text is made before close, which may change errno. Closing here is needed because the
    // destructor does not run when the constructor throws.
    const std::string text = busy ? "--devices: '" + dir.string() + "' is in use by another job"
                                  : "--devices: " + Errno("cannot lock", dir);
    ::close(fd_);
    fd_ = -1;
    throw UsageError(text);
  }
}

StoreLock::~StoreLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

void CheckWritableDirectory(const fs::path& dir, const std::string& option) {
  std::error_code ec;
  // The result is not looked at here; the is_directory test below decides, which also covers a
  // directory that was already there.
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) {
    throw UsageError(option + ": cannot make the directory '" + dir.string() + "'");
  }
  // mkstemp fills in the XXXXXX in this buffer and creates a file of a name not yet in use, so the
  // test cannot overwrite anything. Unlink then uses the filled-in name.
  std::string probe = (dir / ".simprog-probe-XXXXXX").string();
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) throw UsageError(option + ": " + Errno("cannot write in", dir));
  ::close(fd);
  ::unlink(probe.c_str());
}

void CheckWritableFile(const fs::path& file, const std::string& option) {
  std::error_code ec;
  // A missing file passes, as it can still be created. A link that leads nowhere exists for
  // symlink_status but fails the regular-file test.
  const auto st = fs::symlink_status(file, ec);
  if (!fs::exists(st)) return;
  if (!fs::is_regular_file(fs::status(file, ec))) {
    throw UsageError(option + ": '" + file.string() + "' is not a regular file");
  }
  if (::access(file.c_str(), W_OK) != 0) throw UsageError(option + ": " + Errno("cannot write", file));
}

SocketStore NewSocketStore(const fs::path& dir, int socket, const std::set<std::uint32_t>& factory_bad,
                           const std::map<std::uint32_t, std::uint8_t>& mark_byte) {
  SocketStore st;
  st.socket = socket;
  st.dir = dir;
  st.fresh = true;
  st.device.factory_bad = factory_bad;
  st.device.mark_byte = mark_byte;
  // Marks the array as already in the raw form, so the save does not copy it again; fresh is what
  // makes all three files be written.
  st.device.raw = true;
  st.new_pages = WithSuffix(StoredPagesPath(dir, socket), ".tmp");
  try {
    st.device.array = std::make_shared<sim::FilePageArray>(st.new_pages.string(), sim::FilePageArray::Mode::kNew);
  } catch (const std::runtime_error& e) {
    throw UsageError(std::string("--devices: ") + e.what());
  }
  return st;
}

// Leaves new_pages empty and fresh false: the array is the stored file itself, and the cleanup
// after a failed save must not remove it.
SocketStore StoredSocketStore(const fs::path& dir, int socket) {
  SocketStore st;
  st.socket = socket;
  st.dir = dir;
  st.device = OpenStoredDevice(dir, socket, false);
  return st;
}

// First writes everything, going on past errors so that the caller sees them together, then either
// removes the new files or renames them. A fresh device, or an older store that changed, replaces
// its three files; a raw store in place replaces its .pages file when the program counts changed.
std::vector<std::string> SaveSocketStores(std::vector<SocketStore>& stores) {
  std::vector<std::string> errors;
  struct Rename {
    fs::path from, to;
    bool first = false;  // a socket's new device file: its old page states go first
  };
  std::vector<Rename> renames;
  for (SocketStore& st : stores) {
    sim::PageArray& array = *st.device.array;
    if (!array.Flush()) errors.push_back(array.Error());
    const fs::path pages = StoredPagesPath(st.dir, st.socket);
    bool whole = st.fresh;  // every file of the socket written anew
    if (!st.device.raw && array.Changed()) {
      // An older store the job changed: rewritten in the raw form.
      st.new_pages = WithSuffix(pages, ".tmp");
      try {
        sim::FilePageArray out(st.new_pages.string(), sim::FilePageArray::Mode::kNew);
        // Rows with no page data are skipped, so erased pages take no write in the new file.
        for (std::uint32_t row = 0; row < sim::PageArray::kRows; ++row) {
          if (const std::uint8_t* p = array.Page(row)) out.Write(row, p);
        }
        if (!out.Flush()) errors.push_back(out.Error());
      } catch (const std::runtime_error& e) {
        errors.push_back(e.what());
      }
      whole = true;
    }
    if (whole) {
      // The order of the list is the order of the renames: device file, bad-block list, page
      // states.
      renames.push_back({st.new_pages, pages, true});
      const fs::path bad = WithSuffix(StoredBadPath(st.dir, st.socket), ".tmp");
      if (WriteFile(bad, BadText(st.device), errors)) renames.push_back({bad, StoredBadPath(st.dir, st.socket)});
    }
    if (whole || array.ProgramsChanged()) {
      const fs::path programs = WithSuffix(StoredProgramsPath(st.dir, st.socket), ".tmp");
      // The counts come from the array the job ran on, not from the raw copy made above.
      if (WriteFile(programs, ProgramsText(array), errors)) {
        renames.push_back({programs, StoredProgramsPath(st.dir, st.socket)});
      }
    }
  }
  if (!errors.empty()) {
    // Nothing replaces the stored set.
    std::error_code ec;
    for (const SocketStore& st : stores) {
      if (!st.new_pages.empty()) fs::remove(st.new_pages, ec);
    }
    for (const Rename& r : renames) fs::remove(r.from, ec);
    return errors;
  }
  // A socket's new device file goes in after its old page states went and
  // before its new ones: a set cut short between the renames shows a raw
  // device file without page states, which is refused, never read wrong.
  for (const Rename& r : renames) {
    std::error_code ec;
    // For socket-2.nand this removes socket-2.pages. WithSuffix with an empty suffix yields a
    // copy, so replace_extension leaves r.to alone for the rename.
    if (r.first) fs::remove(WithSuffix(r.to, "").replace_extension(".pages"), ec);
    fs::rename(r.from, r.to, ec);
    if (ec) errors.push_back("cannot replace '" + r.to.string() + "': " + ec.message());
  }
  return errors;
}

}  // namespace simprog
