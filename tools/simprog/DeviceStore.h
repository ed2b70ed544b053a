// The devices simprog keeps between jobs (--devices DIR), one pair of files
// per socket N (1 to 4, as the event log numbers them):
//
//   socket-N.nand  the page store: the 8 bytes "SIMNAND1", then one record
//                  per page that is not erased, in ascending (block, page)
//                  order: block (4 bytes, most significant first), page (4
//                  bytes, the same), then the page's 2112 bytes (2048 main,
//                  64 spare). A page that is not stored reads all 0xFF.
//   socket-N.bad   the device's factory bad blocks: one decimal block
//                  number a line, followed by ":S" when the block's mark
//                  sits at spare byte S (1 to 63) instead of byte 0.
//
// Factory bad blocks are in both: their pages as the device holds them, and
// the list, which the device model needs to behave as bad.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace simprog {

struct StoredDevice {
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::vector<std::uint8_t>> pages;
  std::set<std::uint32_t> factory_bad;
  std::map<std::uint32_t, std::uint8_t> mark_byte;  // bad blocks marked at another spare byte
};

std::filesystem::path StoredPagesPath(const std::filesystem::path& dir, int socket);
std::filesystem::path StoredBadPath(const std::filesystem::path& dir, int socket);
// True when the socket's page store exists in dir.
bool StoredDeviceExists(const std::filesystem::path& dir, int socket);
// Reads both files; throws UsageError naming the file when one is missing
// or malformed (wrong header, a short record, a block or page outside the
// device, a bad-block line that is no block of the device).
StoredDevice LoadStoredDevice(const std::filesystem::path& dir, int socket);
// Writes both files (through temporary files, renamed at the end).
void SaveStoredDevice(const std::filesystem::path& dir, int socket, const StoredDevice& device);

}  // namespace simprog
