// What simprog jobs leave on the devices, read back for a test: pattern
// images whose pages name their image block and page, the page store of a
// device directory, and checks of a device's whole layout against it.
#pragma once

#include <gtest/gtest.h>

#include "SimprogRun.h"
#include "include/DeviceGeometry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace simprog_test {

constexpr std::size_t kPageBytes = nanddev::kPageBytes;
constexpr std::size_t kBlockBytes = nanddev::kBlockBytes;
constexpr std::uint32_t kDeviceBlocks = nanddev::kBlocks;

// A page that names its image block and page in every main word and in
// spare bytes 8 to 11; the rest of the spare area (the mark bytes among
// it) stays erased, and no page is all 0xFF.
inline std::string PatternPage(std::uint32_t block, std::uint32_t page) {
  std::string p(kPageBytes, static_cast<char>(0xFF));
  const char id[4] = {static_cast<char>(block >> 8), static_cast<char>(block), static_cast<char>(page), 0x5A};
  for (std::size_t i = 0; i < 2048; ++i) p[i] = id[i % 4];
  for (std::size_t i = 0; i < 4; ++i) p[2048 + 8 + i] = id[i];
  return p;
}

inline std::string PatternBlock(std::uint32_t block) {
  std::string b;
  for (std::uint32_t p = 0; p < 64; ++p) b += PatternPage(block, p);
  return b;
}

// Image blocks first to first + blocks - 1, as a file placed at block first.
inline std::string PatternImage(std::uint32_t first, std::uint32_t blocks) {
  std::string img;
  for (std::uint32_t b = first; b < first + blocks; ++b) img += PatternBlock(b);
  return img;
}

// One partition of a settings file: first and last block, blocks of data.
struct PartitionKeyRange {
  std::uint32_t start, end, length;
};

// The 48 keys of a family ("QMP" or "IMP"), one NAME=VALUE a line: the
// partitions given, the others (and those starting at 0xFFFFFFFF) unused.
inline std::string PartitionKeys(const std::string& family, const std::vector<PartitionKeyRange>& parts) {
  std::ostringstream s;
  for (std::size_t n = 1; n <= 16; ++n) {
    const std::string key = family + " Partition " + std::to_string(n) + " ";
    if (n <= parts.size() && parts[n - 1].start != 0xFFFFFFFFu) {
      const PartitionKeyRange& p = parts[n - 1];
      s << key << "Start=" << p.start << "\n" << key << "End=" << p.end << "\n" << key << "Length=" << p.length << "\n";
    } else {
      s << key << "Start=0xFFFFFFFF\n" << key << "End=0xFFFFFFFF\n" << key << "Length=0\n";
    }
  }
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Bytes from to from + n - 1 of s as two-digit hex, space-separated.
inline std::string Hex(const std::string& s, std::size_t from, std::size_t n) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (std::size_t i = from; i < from + n && i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (i != from) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 0xF];
  }
  return out;
}

// socket-N.nand: the device's raw contents (page (B, P) at byte
// (B * 64 + P) * 2112; erased blocks are holes, and the file ends after
// the last block that holds something), with socket-N.pages beside it; or,
// without socket-N.pages, a store of the older form: "SIMNAND1", then
// block, page (4 bytes each, most significant first) and 2112 bytes per
// page that is not erased. Either way, the pages that are not all 0xFF.
using PageStore = std::map<std::pair<std::uint32_t, std::uint32_t>, std::string>;

inline PageStore ReadStore(const std::filesystem::path& file) {
  PageStore pages;
  std::filesystem::path states = file;
  states.replace_extension(".pages");
  if (std::filesystem::exists(states)) {
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) {
      ADD_FAILURE() << "no device file " << file;
      return pages;
    }
    const off_t size = ::lseek(fd, 0, SEEK_END);
    std::string block(kBlockBytes, '\0');
    for (std::uint32_t b = 0; b < kDeviceBlocks && off_t(std::uint64_t{b} * kBlockBytes) < size; ++b) {
      const off_t at = static_cast<off_t>(std::uint64_t{b} * kBlockBytes);
      const off_t data = ::lseek(fd, at, SEEK_DATA);
      if (data < 0 || data >= at + static_cast<off_t>(kBlockBytes)) continue;  // a hole: erased
      block.assign(kBlockBytes, static_cast<char>(0xFF));
      const ssize_t got = ::pread(fd, block.data(), kBlockBytes, at);
      if (got < 0) break;
      for (std::uint32_t p = 0; p < 64; ++p) {
        const std::string page = block.substr(p * kPageBytes, kPageBytes);
        if (page != std::string(kPageBytes, static_cast<char>(0xFF))) pages[{b, p}] = page;
      }
    }
    ::close(fd);
    return pages;
  }
  const std::string s = Slurp(file);
  if (s.size() < 8 || s.substr(0, 8) != "SIMNAND1") {
    ADD_FAILURE() << "no page store in " << file;
    return pages;
  }
  auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
  };
  for (std::size_t at = 8; at + 8 + kPageBytes <= s.size(); at += 8 + kPageBytes) {
    pages[{be32(at), be32(at + 4)}] = s.substr(at + 8, kPageBytes);
  }
  return pages;
}

inline PageStore SocketStore(const std::string& devices, int socket) {
  return ReadStore(std::filesystem::path(devices) / ("socket-" + std::to_string(socket) + ".nand"));
}

inline std::set<std::uint32_t> StoredBlocks(const PageStore& pages) {
  std::set<std::uint32_t> blocks;
  for (const auto& [where, bytes] : pages) blocks.insert(where.first);
  return blocks;
}

// The page as the device holds it, 0xFF when erased.
inline std::string StoredPage(const PageStore& pages, std::uint32_t block, std::uint32_t page) {
  auto it = pages.find({block, page});
  return it != pages.end() ? it->second : std::string(kPageBytes, static_cast<char>(0xFF));
}

// Physical -> image block.
using Layout = std::map<std::uint32_t, std::uint32_t>;

// Image blocks first to last in physical blocks from phys on.
inline void Place(Layout& layout, std::uint32_t first, std::uint32_t last, std::uint32_t phys) {
  for (std::uint32_t b = first; b <= last; ++b) layout[phys + (b - first)] = b;
}

inline ::testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << "size " << got.size() << " != " << want.size();
  }
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      return ::testing::AssertionFailure() << "byte " << i << ": " << int(static_cast<unsigned char>(got[i]))
                                           << " != " << int(static_cast<unsigned char>(want[i]));
    }
  }
  return ::testing::AssertionSuccess();
}

// "socket N: PASS" for every socket but the failed ones, "socket N: FAIL"
// for those.
inline void ExpectSocketResults(const ToolResult& r, const std::set<int>& failed) {
  for (int socket = 1; socket <= 4; ++socket) {
    const std::string head = "socket " + std::to_string(socket) + ": ";
    if (failed.count(socket) != 0) {
      EXPECT_TRUE(Has(r.out, head + "FAIL")) << r.out;
    } else {
      EXPECT_TRUE(Has(r.out, head + "PASS\n")) << r.out;
    }
  }
}

// Like ExpectLayout, with some pages of the image blocks replaced by the
// scheme: (physical block, page) -> the page the device must hold there.
inline void ExpectLayoutWith(const PageStore& pages, const std::map<std::uint32_t, std::uint32_t>& data,
                             const std::set<std::uint32_t>& others,
                             const std::map<std::pair<std::uint32_t, std::uint32_t>, std::string>& replaced,
                             int socket) {
  SCOPED_TRACE("socket " + std::to_string(socket));
  std::set<std::uint32_t> expected = others;
  for (const auto& [phys, img] : data) expected.insert(phys);
  EXPECT_EQ(StoredBlocks(pages), expected);
  for (const auto& [phys, img] : data) {
    for (std::uint32_t p = 0; p < 64; ++p) {
      const auto r = replaced.find({phys, p});
      const std::string& want = r != replaced.end() ? r->second : PatternPage(img, p);
      EXPECT_TRUE(SameBytes(StoredPage(pages, phys, p), want)) << "block " << phys << " page " << p;
    }
  }
}

// Physical block -> image block for the blocks that must hold the pattern;
// every other block of the device must be erased except those in `others`
// (factory bad blocks, blocks a scheme writes itself).
inline void ExpectLayout(const PageStore& pages, const Layout& data, const std::set<std::uint32_t>& others,
                         int socket) {
  ExpectLayoutWith(pages, data, others, {}, socket);
}

// The text of the "exception CODE at FILE line N: TEXT" line simprog
// prints, from FILE on ("..\BBMgr_X line 123: TEXT"), or "" if none.
inline std::string ExceptionLine(const std::string& out, unsigned code) {
  const std::string head = "exception " + std::to_string(code) + " at ";
  const auto at = out.find(head);
  if (at == std::string::npos) return "";
  const auto eol = out.find('\n', at);
  return out.substr(at + head.size(), eol == std::string::npos ? std::string::npos : eol - at - head.size());
}

// True when the exception line names this file and carries this text.
inline bool ExceptionIs(const std::string& out, unsigned code, const std::string& file, const std::string& text) {
  const std::string line = ExceptionLine(out, code);
  const auto colon = line.find(": ");
  return line.rfind(file + " line ", 0) == 0 && colon != std::string::npos && line.substr(colon + 2) == text;
}

inline bool NoViolation(const ToolResult& r) { return !Has(r.out, "violation ["); }

// The "socket N: ..." line simprog printed for socket n, without its
// newline, or "" if there is none.
inline std::string SocketLine(const std::string& out, int socket) {
  const std::string head = "socket " + std::to_string(socket) + ": ";
  for (std::size_t at = 0; at < out.size();) {
    const auto eol = out.find('\n', at);
    const std::string line = out.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
    if (line.rfind(head, 0) == 0) return line;
    if (eol == std::string::npos) break;
    at = eol + 1;
  }
  return "";
}

// Physical -> image block for image blocks first to first + count - 1 in
// place, except that those from `moved` on sit `by` blocks further up.
inline std::map<std::uint32_t, std::uint32_t> ShiftedLayout(std::uint32_t first, std::uint32_t count,
                                                            std::uint32_t moved = 0xFFFFFFFF,
                                                            std::uint32_t by = 0) {
  std::map<std::uint32_t, std::uint32_t> data;
  for (std::uint32_t b = first; b < first + count; ++b) data[b < moved ? b : b + by] = b;
  return data;
}

}  // namespace simprog_test
