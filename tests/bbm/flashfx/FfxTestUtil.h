// Shared pieces of the FlashFX scheme tests on the scheme driver: a job,
// the pages it must leave per socket, and the event log.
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

#include "FfxFormats.h"
#include "SchemeDriver.h"

namespace ffxtest {

using bbmtest::SchemeDriver;

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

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

// A phase ended with this raise, whatever its line.
inline ::testing::AssertionResult RaisedWith(const SchemeDriver::Result& r, std::uint32_t code,
                                             const std::string& message, const std::string& file) {
  if (!r.exception) return ::testing::AssertionFailure() << "no exception";
  const std::string got = r.error.file ? r.error.file : "";
  if (r.error.code != code || r.error.message != message || got != file) {
    return ::testing::AssertionFailure() << "raised " << r.error.code << " at " << got << ": \"" << r.error.message
                                         << "\"";
  }
  return ::testing::AssertionSuccess();
}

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
    return PageFrom(block, page, buf);
  }
  // The same with `buf` as the host's buffer of the whole block.
  std::vector<Bytes> PageFrom(std::uint32_t block, std::uint32_t page, Bytes& buf) {
    const std::uint64_t block_bytes = static_cast<std::uint64_t>(geo_.blk_pages) * geo_.PageBytes();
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
