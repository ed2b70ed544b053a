// Shared pieces of the FlashFX scheme tests: a job on the scheme driver, and
// the two on-device formats built here byte by byte from their description
// (the block-map page and the "dBBM5.00" header), apart from the scheme
// code, so that every page the schemes write can be held against them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "SchemeDriver.h"
#include "ecc_ref/CrcModel.h"

namespace ffxtest {

using Bytes = std::vector<std::uint8_t>;
using bbmtest::SchemeDriver;

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;
inline constexpr std::uint32_t kFree = 0xFFFFFFFFu;
inline constexpr std::uint32_t kBad = 0x7FFFFFFEu;
inline constexpr std::uint32_t kCopy = 0x7FFFFFFFu;

inline const char* FileOf(std::uint32_t id) {
  switch (id) {
    case 0x4C: return "..\\BBMgr_Datalight_v3";
    case 0xD2: return "..\\BBMgr_Datalight_v41";
    case 0xD4: return "..\\BBMgr_Datalight_v41_OMAP";
    case 0x8E: return "..\\BBMgr_Datalight_v3_MVECC";
    case 0x8D: return "..\\BBMgr_TI_XL_FFX3";
    case 0xCE: return "..\\BBMgr_Datalight_v33";
    case 0xD0: return "..\\BBMgr_Datalight_v33_BCM5892";
    case 0x107: return "..\\BBMgr_Datalight_FlashFX_Tera";
  }
  return "";
}

// ---- bytes ----

inline void Put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint32_t Get32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
inline Bytes Slice(const Bytes& b, std::size_t at, std::size_t n) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
}
// Exchanges the bytes of each pair in [from, from + n).
inline void SwapPairs(Bytes& b, std::size_t from, std::size_t n) {
  for (std::size_t i = from; i + 1 < from + n; i += 2) std::swap(b[i], b[i + 1]);
}

// The word with bit `bit` set or cleared so that the whole word holds an
// odd number of ones, counting bit by bit.
inline std::uint32_t OddParity(std::uint32_t v, unsigned bit) {
  v &= ~(1u << bit);
  unsigned ones = 0;
  for (unsigned i = 0; i < 32; ++i) ones += (v >> i) & 1u;
  return ones % 2 == 0 ? v | (1u << bit) : v;
}

// ---- the block-map page ----

struct BmpRef {
  std::uint32_t main_bytes = 2048;
  std::uint32_t spare_bytes = 64;
  std::uint32_t data_blocks = 4000;  // D
  std::uint64_t block_bytes = 128 * 1024;
  std::uint32_t reserve = 96;        // R
  int copy = 0;
  std::map<std::uint32_t, std::uint32_t> entries;  // k -> value; the others free
  bool wide = false;
};

inline Bytes RefBmpPage(const BmpRef& r) {
  Bytes p(r.main_bytes + r.spare_bytes, 0xFF);
  const std::uint8_t sig[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
  std::copy(sig, sig + 8, p.begin());
  std::uint32_t code = static_cast<std::uint32_t>(r.block_bytes);
  if (r.block_bytes >= 0x8000) {
    code = 0;
    while ((std::uint64_t{1} << code) < r.block_bytes) ++code;
  }
  const std::uint32_t d = OddParity(r.data_blocks, 31);
  const std::uint32_t c = OddParity(code, 15);
  const std::uint32_t res = OddParity(r.reserve, 15);
  Put32(p, 8, d);
  Put16(p, 12, c);
  Put16(p, 14, r.copy == 0 ? 0x0000 : 0xFFFF);
  Put32(p, 16, d);
  Put16(p, 20, c);
  Put16(p, 22, r.main_bytes <= 512 ? 512 : 2048);
  Put16(p, 26, res);
  Put16(p, 28, res);
  for (const auto& [k, v] : r.entries) Put32(p, 32 + 4 * k, v);
  if (r.wide) SwapPairs(p, 0, r.main_bytes);
  return p;
}

// ---- the dBBM5.00 header ----

struct HeaderRef {
  std::uint32_t serial = 0;
  std::uint32_t pages = 64;
  std::uint32_t main_bytes = 2048;
  std::uint32_t reserved = 98;  // Q + 2
  std::uint32_t dev_blocks = 4096;
  std::uint32_t next = 4095;
  std::map<std::uint32_t, std::uint32_t> entries;  // physical block -> word
};

inline Bytes RefHeader(const HeaderRef& h) {
  Bytes b(4 * h.reserved + 48, 0xFF);
  const std::string sig = "dBBM5.00";
  std::copy(sig.begin(), sig.end(), b.begin());
  Put32(b, 8, h.serial);
  Put32(b, 12, 12);
  Put16(b, 16, h.pages);
  unsigned shift = 1;
  while ((1u << shift) < h.main_bytes) ++shift;
  b[18] = static_cast<std::uint8_t>(shift);
  b[19] = 0;
  Put16(b, 20, h.reserved);
  Put16(b, 22, 0);
  Put32(b, 24, h.dev_blocks - h.reserved);
  Put32(b, 28, h.reserved);
  Put32(b, 32, 1);
  Put32(b, 36, h.next & 0xFFFFFF);
  Put32(b, 40, 0);
  Put32(b, 44, 0);
  for (const auto& [block, word] : h.entries) Put32(b, 48 + 4 * (h.dev_blocks - 1 - block), word);
  Put32(b, 44, ecc_ref::CrcModel(ecc_ref::kCrc32, b));
  return b;
}

// ---- a job on the scheme driver ----

struct Geometry {
  std::uint32_t dev_blocks = 4096;
  std::uint32_t img_blocks = 4096;
  std::uint32_t blk_pages = 4;
  std::uint32_t blk_bad_max = 80;
  std::uint32_t page_words = 2048;
  std::uint32_t spare_words = 64;
  std::uint8_t bus_bits = 8;
  std::uint32_t PageBytes() const { return (page_words + spare_words) * (bus_bits / 8u); }
  std::uint32_t MainBytes() const { return page_words * (bus_bits / 8u); }
};

// Runs fn as one host call.
inline SchemeDriver::Result Call(SchemeDriver& driver, const std::function<void()>& fn) {
  return driver.Host().Call(DEV_OP_NONE, [&] {
    fn();
    return 0;
  });
}

inline BadBlockMgr::BB_SCHEME_PARAMS ParamsOf(const Geometry& g) {
  BadBlockMgr::BB_SCHEME_PARAMS p = bbmtest::DeviceParams(g.img_blocks, g.blk_bad_max);
  p.dev_blocks = g.dev_blocks;
  p.blk_pages = g.blk_pages;
  p.page_size = g.page_words;
  p.spare_size = g.spare_words;
  p.bus_bits = g.bus_bits;
  return p;
}

class Job {
 public:
  Job(std::uint32_t id, const Geometry& g = {}, std::uint32_t image_blocks = 8) : geo_(g) {
    driver.Opts().scheme_id = id;
    driver.Opts().params = ParamsOf(g);
    driver.Opts().blocks_per_range = 64;
    driver.SetImage(bbmtest::PatternImage(image_blocks, g.blk_pages, g.PageBytes()));
  }
  sim::SimHost& host() { return driver.Host(); }
  const Geometry& geo() const { return geo_; }

  // Set-up, the scan with these bad blocks per DUT, and a program run.
  ::testing::AssertionResult Run(const std::vector<std::vector<std::uint32_t>>& bad = {}, bool program = true) {
    const auto r = driver.SetUp();
    if (r.exception) return ::testing::AssertionFailure() << "SetUp: " << r.error.message;
    for (std::size_t d = 0; d < bad.size(); ++d) driver.SetFactoryBad(static_cast<int>(d), bad[d]);
    const auto s = driver.ReportBadBlocks();
    if (s.exception) return ::testing::AssertionFailure() << "scan: " << s.error.message;
    if (program) {
      const auto p = driver.Program();
      if (p.exception) return ::testing::AssertionFailure() << "program: " << p.error.message;
    }
    return ::testing::AssertionSuccess();
  }

  std::vector<std::uint32_t> Translate(std::uint32_t logical) {
    std::uint32_t out[4] = {};
    Call(driver, [&] { driver.Scheme()->BlockNumTranslate(logical, out); });
    return {out[0], out[1], out[2], out[3]};
  }

  // Page data of one page per socket, as PageDataGet gives it for an image
  // buffer that holds the page's block.
  std::vector<Bytes> Page(std::uint32_t block, std::uint32_t page) {
    const std::uint64_t block_bytes = static_cast<std::uint64_t>(geo_.blk_pages) * geo_.PageBytes();
    Bytes buf(block_bytes, 0xFF);
    std::uint8_t* p = buf.data();
    host().ImageBufGet(static_cast<std::uint32_t>(block_bytes * block), &p, static_cast<std::uint32_t>(block_bytes));
    ImagePageInfo info;
    info.buf_start = buf.data();
    info.buf_end = buf.data() + buf.size() - 1;
    info.buf_img_offset = static_cast<std::uint32_t>(block_bytes * block);
    info.start_blk = block;
    info.num_blks = 1;
    std::vector<Bytes> out(4);
    const auto r = host().Call(DEV_OP_NONE, [&] {
      BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
      std::uint8_t* data[4] = {};
      driver.Scheme()->PageDataGet(block, page, mode, data, info);
      for (int d = 0; d < 4; ++d) {
        const std::uint8_t* q = mode == BadBlockMgr::DATA_MODE_ALL_DUTS ? data[0] : data[d];
        if (q) out[d].assign(q, q + geo_.PageBytes());
      }
      return 0;
    });
    EXPECT_FALSE(r.exception) << r.error.message;
    return out;
  }

  bool Logged(const std::string& line) {
    const auto& log = driver.Host().EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  // A text longer than one event-log line: its 85-character pieces on
  // consecutive lines.
  bool LoggedLong(const std::string& text) {
    const auto& log = driver.Host().EventLog();
    for (std::size_t i = 0; i < log.size(); ++i) {
      std::size_t at = 0, j = i;
      while (at < text.size() && j < log.size() && log[j] == text.substr(at, 85)) at += 85, ++j;
      if (at >= text.size()) return true;
    }
    return false;
  }
  bool LoggedPart(const std::string& part) {
    for (const auto& l : driver.Host().EventLog()) {
      if (l.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::string Log() {
    std::string s;
    for (const auto& l : driver.Host().EventLog()) s += l + "\n";
    return s;
  }
  bool Failed(int dut) { return (driver.Host().FailedMask() >> dut) & 1u; }

  // The expected device of a socket: `data` physical -> logical for image
  // blocks, every page as the image gives it, plus `pages` (physical block,
  // page) -> bytes for pages the scheme writes itself.
  void ExpectDevice(int dut, const std::map<std::uint32_t, std::uint32_t>& data,
                    const std::map<std::pair<std::uint32_t, std::uint32_t>, Bytes>& pages) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    bbmtest::ExpectedDevice want;
    for (const auto& [phys, logical] : data) {
      for (std::uint32_t p = 0; p < geo_.blk_pages; ++p) {
        want[{phys, p}] = bbmtest::PatternPage(logical, p, geo_.PageBytes());
      }
    }
    for (const auto& [where, bytes] : pages) want[where] = bytes;
    const auto& got = driver.Expected(dut);
    std::set<std::pair<std::uint32_t, std::uint32_t>> want_keys, got_keys;
    for (const auto& [k, v] : want) want_keys.insert(k);
    for (const auto& [k, v] : got) got_keys.insert(k);
    EXPECT_EQ(got_keys, want_keys);
    for (const auto& [where, bytes] : want) {
      const auto it = got.find(where);
      if (it == got.end()) continue;
      EXPECT_EQ(it->second, bytes) << "block " << where.first << " page " << where.second;
    }
  }

  SchemeDriver driver;

 private:
  Geometry geo_;
};

// Image blocks 0 to n - 1 in place, except those `moved` (logical ->
// physical).
inline std::map<std::uint32_t, std::uint32_t> InPlace(std::uint32_t n,
                                                      const std::map<std::uint32_t, std::uint32_t>& moved = {}) {
  std::map<std::uint32_t, std::uint32_t> data;
  for (std::uint32_t b = 0; b < n; ++b) {
    const auto it = moved.find(b);
    data[it != moved.end() ? it->second : b] = b;
  }
  return data;
}

inline Bytes Erased(std::uint32_t bytes) { return Bytes(bytes, 0xFF); }

// The block-map page of a geometry with these entries.
inline BmpRef RefFor(const Geometry& g, std::map<std::uint32_t, std::uint32_t> entries) {
  BmpRef r;
  r.main_bytes = g.MainBytes();
  r.spare_bytes = g.PageBytes() - g.MainBytes();
  r.block_bytes = std::uint64_t{g.blk_pages} * g.MainBytes();
  r.entries = std::move(entries);
  r.wide = g.bus_bits == 16;
  return r;
}

// Blocks first to last.
inline std::vector<std::uint32_t> Range(std::uint32_t first, std::uint32_t last) {
  std::vector<std::uint32_t> v;
  for (std::uint32_t b = first; b <= last; ++b) v.push_back(b);
  return v;
}

using PageMap = std::map<std::pair<std::uint32_t, std::uint32_t>, Bytes>;

// The two block-map blocks from `lower` on: page 0 of each its copy, the
// other pages erased.
inline PageMap CopyBlocks(std::uint32_t lower, BmpRef ref, std::uint32_t pages) {
  PageMap out;
  for (int c = 0; c < 2; ++c) {
    ref.copy = c;
    out[{lower + c, 0}] = RefBmpPage(ref);
    for (std::uint32_t p = 1; p < pages; ++p) out[{lower + c, p}] = Erased(ref.main_bytes + ref.spare_bytes);
  }
  return out;
}

}  // namespace ffxtest
