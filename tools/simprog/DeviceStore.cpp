#include "tools/simprog/DeviceStore.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "include/ByteOrder.h"
#include "tools/simprog/Command.h"
#include "tools/simprog/Options.h"

namespace simprog {

namespace {

constexpr char kMagic[8] = {'S', 'I', 'M', 'N', 'A', 'N', 'D', '1'};
constexpr std::size_t kPageBytes = nanddev::kPageBytes;
constexpr std::size_t kRecordBytes = 8 + kPageBytes;

[[noreturn]] void Malformed(const std::filesystem::path& p, const std::string& why) {
  throw UsageError("stored device '" + p.string() + "' is malformed: " + why);
}

}  // namespace

std::filesystem::path StoredPagesPath(const std::filesystem::path& dir, int socket) {
  return dir / ("socket-" + std::to_string(socket) + ".nand");
}

std::filesystem::path StoredBadPath(const std::filesystem::path& dir, int socket) {
  return dir / ("socket-" + std::to_string(socket) + ".bad");
}

bool StoredDeviceExists(const std::filesystem::path& dir, int socket) {
  std::error_code ec;
  return std::filesystem::is_regular_file(StoredPagesPath(dir, socket), ec);
}

StoredDevice LoadStoredDevice(const std::filesystem::path& dir, int socket) {
  StoredDevice dev;
  const auto pages_path = StoredPagesPath(dir, socket);
  std::ifstream in(pages_path, std::ios::binary);
  if (!in) throw UsageError("no stored device for socket " + std::to_string(socket) + " in '" + dir.string() + "'");
  char magic[8] = {};
  in.read(magic, sizeof magic);
  if (in.gcount() != static_cast<std::streamsize>(sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0) {
    Malformed(pages_path, "no page store header");
  }
  std::vector<std::uint8_t> record(kRecordBytes);
  for (;;) {
    in.read(reinterpret_cast<char*>(record.data()), static_cast<std::streamsize>(record.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    if (got != record.size()) Malformed(pages_path, "a short page record");
    const std::uint32_t block = bo::LoadBE32(record.data());
    const std::uint32_t page = bo::LoadBE32(record.data() + 4);
    if (block >= kDeviceBlocks || page >= kPagesPerBlock) {
      Malformed(pages_path, "block " + std::to_string(block) + " page " + std::to_string(page) +
                                " is outside the device");
    }
    if (!dev.pages.emplace(std::make_pair(block, page), std::vector<std::uint8_t>(record.begin() + 8, record.end()))
             .second) {
      Malformed(pages_path, "block " + std::to_string(block) + " page " + std::to_string(page) + " stored twice");
    }
  }
  const auto bad_path = StoredBadPath(dir, socket);
  std::ifstream bad(bad_path);
  if (!bad) Malformed(bad_path, "the bad-block list is missing");
  std::string line;
  while (std::getline(bad, line)) {
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    std::uint32_t block = 0;
    try {
      block = static_cast<std::uint32_t>(
          ParseNumber(std::string_view(line).substr(0, colon), "bad-block list", kDeviceBlocks - 1));
    } catch (const UsageError&) {
      Malformed(bad_path, "'" + line + "' is no block of the device");
    }
    dev.factory_bad.insert(block);
    if (colon != std::string::npos) {
      try {
        const auto byte = ParseNumber(std::string_view(line).substr(colon + 1), "bad-block list", kSpareBytes - 1);
        if (byte != 0) dev.mark_byte[block] = static_cast<std::uint8_t>(byte);
      } catch (const UsageError&) {
        Malformed(bad_path, "'" + line + "' has no mark byte of the spare area (0 to 63)");
      }
    }
  }
  return dev;
}

void SaveStoredDevice(const std::filesystem::path& dir, int socket, const StoredDevice& device) {
  const auto pages_path = StoredPagesPath(dir, socket);
  const auto bad_path = StoredBadPath(dir, socket);
  auto tmp_pages = pages_path;
  tmp_pages += ".tmp";
  auto tmp_bad = bad_path;
  tmp_bad += ".tmp";
  {
    std::ofstream out(tmp_pages, std::ios::binary | std::ios::trunc);
    out.write(kMagic, sizeof kMagic);
    std::uint8_t head[8];
    for (const auto& [where, bytes] : device.pages) {
      bo::StoreBE32(head, where.first);
      bo::StoreBE32(head + 4, where.second);
      out.write(reinterpret_cast<const char*>(head), sizeof head);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    if (!out) throw UsageError("cannot write '" + tmp_pages.string() + "'");
  }
  {
    std::ofstream out(tmp_bad, std::ios::trunc);
    for (std::uint32_t b : device.factory_bad) {
      out << b;
      if (auto at = device.mark_byte.find(b); at != device.mark_byte.end() && at->second != 0) {
        out << ":" << static_cast<unsigned>(at->second);
      }
      out << "\n";
    }
    if (!out) throw UsageError("cannot write '" + tmp_bad.string() + "'");
  }
  std::filesystem::rename(tmp_pages, pages_path);
  std::filesystem::rename(tmp_bad, bad_path);
}

}  // namespace simprog
