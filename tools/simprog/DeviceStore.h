// The devices simprog keeps between jobs (--devices DIR), three files per
// socket N (1 to 4, as the event log numbers them):
//
//   socket-N.nand   the device's raw contents: the 2112 bytes (2048 main,
//                   64 spare) of page P of block B at byte
//                   (B * 64 + P) * 2112. Erased blocks are holes in the file
//                   (where the file system keeps holes) and the file ends
//                   after the last block that holds something, so a job
//                   reads and writes only the blocks it touches; bytes past
//                   the end read 0xFF, holes too (other tools see zeros
//                   there).
//   socket-N.pages  "SIMPAGE1", then one byte per page in device order:
//                   the programs the page has had since its block's erase.
//   socket-N.bad    the device's factory bad blocks: one decimal block
//                   number a line, followed by ":S" when the block's mark
//                   sits at spare byte S (1 to 63) instead of byte 0.
//
// A store written before the raw form has no socket-N.pages; its
// socket-N.nand is "SIMNAND1" and one record per page that is not erased,
// in ascending (block, page) order: block (4 bytes, most significant
// first), page (4 bytes, the same) and the page's 2112 bytes. It loads as
// it is and is rewritten in the raw form by the first job that changes it.
//
// Factory bad blocks are in both the pages and the list, which the device
// model needs to behave as bad.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sim/chip/PageArray.h"

namespace simprog {

std::filesystem::path StoredPagesPath(const std::filesystem::path& dir, int socket);
std::filesystem::path StoredProgramsPath(const std::filesystem::path& dir, int socket);
std::filesystem::path StoredBadPath(const std::filesystem::path& dir, int socket);
// True when the socket's page store exists in dir (whatever it is).
bool StoredDeviceExists(const std::filesystem::path& dir, int socket);

struct StoredDevice {
  std::set<std::uint32_t> factory_bad;
  std::map<std::uint32_t, std::uint8_t> mark_byte;  // bad blocks marked at another spare byte
  // The pages: the raw file itself, or an older store read into memory.
  std::shared_ptr<sim::PageArray> array;
  bool raw = false;
};

// Opens a stored device (read only: for a look, never written). Throws
// UsageError naming the file when one is missing, is no regular file or is
// malformed (a wrong header or length, a short record, a block or page
// outside the device, a bad-block line that is no block of the device).
StoredDevice OpenStoredDevice(const std::filesystem::path& dir, int socket, bool read_only);

// An exclusive lock on a device directory for as long as it lives (an
// advisory lock on its file ".lock"). Throws UsageError naming the
// directory when another job holds it or the lock cannot be taken.
class StoreLock {
 public:
  explicit StoreLock(const std::filesystem::path& dir);
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

 private:
  int fd_ = -1;
};

// Throws UsageError naming the directory (option: "--devices", "--out")
// when no file can be made in it.
void CheckWritableDirectory(const std::filesystem::path& dir, const std::string& option);
// Throws UsageError naming the file when it exists and is no regular file
// that can be written.
void CheckWritableFile(const std::filesystem::path& file, const std::string& option);

// One socket of a device set during a job: the device it runs on and how
// it goes back into the store.
struct SocketStore {
  int socket = 0;
  std::filesystem::path dir;
  StoredDevice device;
  // A new device file (a fresh device, or an older store rewritten),
  // renamed over socket-N.nand when the job's results are saved; empty
  // when the job writes the stored file itself.
  std::filesystem::path new_pages;
  bool fresh = false;
};

// A fresh device's store, made in a new file beside the stored one.
SocketStore NewSocketStore(const std::filesystem::path& dir, int socket, const std::set<std::uint32_t>& factory_bad,
                           const std::map<std::uint32_t, std::uint8_t>& mark_byte);
// A stored device, to be run on and written where it is.
SocketStore StoredSocketStore(const std::filesystem::path& dir, int socket);

// Writes what the job left on the devices: each device's pages written
// back, then every file that changed written beside its old one and, when
// all of them were written, renamed over the old ones; when one cannot be
// written, none is renamed, the new files are removed and the stored set
// stays as it was (less the pages written to stored files in place). A
// device whose pages did not change is not written. Returns the errors,
// each naming its file; empty when all was saved.
std::vector<std::string> SaveSocketStores(std::vector<SocketStore>& stores);

}  // namespace simprog
