// Settings, images and reference pages for the MediaTek scheme tests. The
// reference pages are built here from the on-device formats byte by byte,
// with the codes of the independent references in tests/support/ecc_ref;
// nothing of the schemes' own page building is used.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "SchemeDriver.h"
#include "bbm/BbmTestUtil.h"
#include "ecc_ref/HammingRef.h"

namespace mtktest {

using Bytes = std::vector<std::uint8_t>;
using bbmtest::SchemeDriver;

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;
inline constexpr std::uint32_t kPageBytes = 2112;
inline constexpr std::uint32_t kMain = 2048;
inline constexpr std::uint64_t kBlockBytes = 64ull * kPageBytes;

// One partition's keys; `flag` is MFlag (0x63) or MRFlag (0x9D), `max` the
// "Max blocks" (0x9D only).
struct Part {
  std::uint32_t start = kNone, size = 0, code = 0, flag = 0, max = 0;
};

// Every key of the sixteen partitions: the given ones, the rest unused
// (Start 0xFFFFFFFF, the other keys 0). With `fdm` the 0x9D keys and
// "Version" and "Feature set".
inline void SetPartitions(sim::SimHost& host, const std::vector<Part>& parts, bool fdm = false,
                          std::uint32_t version = 0, std::uint32_t features = 0) {
  for (int n = 0; n < 16; ++n) {
    const Part p = n < static_cast<int>(parts.size()) ? parts[n] : Part{};
    const std::string key = "MTK Partition " + std::to_string(n + 1) + " ";
    host.SetSettingValue(key + "Start", p.start);
    host.SetSettingValue(key + "Size", p.size);
    host.SetSettingValue(key + "CodeFlag", p.code);
    host.SetSettingValue(key + (fdm ? "MRFlag" : "MFlag"), p.flag);
    if (fdm) host.SetSettingValue(key + "Max blocks", p.max);
  }
  if (fdm) {
    host.SetSettingValue("Version", version);
    host.SetSettingValue("Feature set", features);
  }
}

// An image of `blocks` blocks: the pattern pages of the driver in the given
// blocks, 0xFF elsewhere, and the region table's values (32-bit
// little-endian) from the first byte of block `table_block`.
inline Bytes Image(std::uint32_t blocks, const std::vector<std::uint32_t>& with_data, std::uint32_t table_block,
                   const std::vector<std::uint32_t>& table) {
  Bytes img(blocks * kBlockBytes, 0xFF);
  for (std::uint32_t b : with_data) {
    if (b >= blocks) continue;
    for (std::uint32_t p = 0; p < 64; ++p) {
      const Bytes page = bbmtest::PatternPage(b, p);
      std::memcpy(img.data() + b * kBlockBytes + p * kPageBytes, page.data(), page.size());
    }
  }
  for (std::size_t k = 0; k < table.size(); ++k) {
    std::uint8_t* at = img.data() + table_block * kBlockBytes + 4 * k;
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(table[k] >> (8 * i));
  }
  return img;
}

// The region table's values (32-bit little-endian) in block `block` of a
// host image as long as the device, past the image file (bytes no file
// holds read 0xFF). With `served`, the host serves only that many bytes.
inline void PlaceTable(sim::SimHost& host, std::uint32_t block, const std::vector<std::uint32_t>& table,
                       std::uint64_t served = 4096 * kBlockBytes) {
  Bytes bytes(4 * table.size());
  for (std::size_t k = 0; k < table.size(); ++k) {
    for (int i = 0; i < 4; ++i) bytes[4 * k + i] = static_cast<std::uint8_t>(table[k] >> (8 * i));
  }
  host.AddImagePiece(block * kBlockBytes, std::move(bytes));
  host.SetImageServedSize(static_cast<std::uint32_t>(served));
}

inline std::vector<std::uint32_t> Range(std::uint32_t first, std::uint32_t end) {
  std::vector<std::uint32_t> v;
  for (std::uint32_t b = first; b < end; ++b) v.push_back(b);
  return v;
}

inline void Put32(Bytes& page, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) page[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void Put16(Bytes& page, std::size_t at, std::uint32_t v) {
  page[at] = static_cast<std::uint8_t>(v);
  page[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline std::uint32_t Get32(const Bytes& page, std::size_t at) {
  return page[at] | page[at + 1] << 8 | page[at + 2] << 16 | static_cast<std::uint32_t>(page[at + 3]) << 24;
}

// ---- The spare layouts, from the format's tables ----

inline Bytes Sector(const Bytes& page, std::size_t first, std::size_t n) {
  return Bytes(page.begin() + static_cast<std::ptrdiff_t>(first),
               page.begin() + static_cast<std::ptrdiff_t>(first + n));
}

// The last spare word holds the 16-bit sum of the other little-endian words.
inline void RefCheckSum(Bytes& page, std::size_t main = kMain) {
  const std::size_t spare = page.size() - main;
  std::uint32_t sum = 0;
  for (std::size_t w = 0; w + 1 < spare / 2; ++w) sum += page[main + 2 * w] | page[main + 2 * w + 1] << 8;
  Put16(page, page.size() - 2, sum & 0xFFFF);
}

// Version 1, main area of 2048 words: an ordinary page codes four sectors at
// spare 44 + 4 s and ends in the check sum; a pattern page two sectors at
// spare 8 + 16 s and the value at spare 4.
inline void RefSpare(Bytes& page, bool pattern, std::uint32_t value, std::size_t main = kMain) {
  const int sectors = pattern ? 2 : 4;
  for (int s = 0; s < sectors; ++s) {
    const auto code = ecc_ref::GetECCVal(Sector(page, 512 * s, 512));
    const std::size_t at = main + (pattern ? 8 + 16 * s : 44 + 4 * s);
    std::memcpy(page.data() + at, code.data(), 4);
  }
  if (pattern) {
    Put32(page, main + 4, value);
  } else {
    RefCheckSum(page, main);
  }
}

// Version 2: sector s's chunk at spare 16 s, the ECC2 codes of its halves at
// chunk bytes 8 and 11; on pattern pages (two sectors) the code of chunk
// bytes 0 to 7 at chunk byte 14.
inline void RefSpareV2(Bytes& page, bool pattern) {
  const int sectors = pattern ? 2 : 4;
  for (int s = 0; s < sectors; ++s) {
    const std::size_t chunk = kMain + 16 * s;
    for (int h = 0; h < 2; ++h) {
      const auto code = ecc_ref::make_ecc_256_ECC2(Sector(page, 512 * s + 256 * h, 256));
      std::memcpy(page.data() + chunk + 8 + 3 * h, code.data(), 3);
    }
    if (pattern) {
      const auto code = ecc_ref::make_ecc_8_ECC2(Sector(page, chunk, 8));
      std::memcpy(page.data() + chunk + 14, code.data(), 2);
    }
  }
}

// FOTA header page 1 over the image's page: the count at byte 4, then the
// 12-byte entries (first, last, end block) of partitions 3 on from byte 8,
// those of partitions 13 to 16 from byte 144 behind 16 bytes of 0xFF, zeros
// for the partitions without one and up to byte 267, and the 32-bit sum of
// the words at bytes 0 to 267 (the image's bytes 0 to 3 among them). The
// spare is the caller's.
inline Bytes RefFotaPage1(Bytes page, std::uint32_t count, const std::vector<std::array<std::uint32_t, 3>>& entries) {
  Put32(page, 4, count);
  for (std::size_t q = 2; q < 16; ++q) {
    const std::size_t at = q < 12 ? 8 + 12 * (q - 2) : 144 + 12 * (q - 12);
    for (std::size_t i = 0; i < 3; ++i) Put32(page, at + 4 * i, q - 2 < entries.size() ? entries[q - 2][i] : 0);
  }
  std::fill(page.begin() + 128, page.begin() + 144, 0xFF);
  std::fill(page.begin() + 192, page.begin() + 268, 0);
  std::uint32_t sum = 0;
  for (std::size_t w = 0; w < 67; ++w) sum += Get32(page, 4 * w);
  Put32(page, 268, sum);
  return page;
}

// ---- Runs on the scheme driver ----

inline bool Scan(SchemeDriver& driver, const std::vector<std::vector<std::uint32_t>>& bad = {}) {
  return bbmtest::SetUpAndScan(driver, bad);
}
inline bool Run(SchemeDriver& driver, const std::vector<std::vector<std::uint32_t>>& bad = {}) {
  return bbmtest::SetUpScanAndProgram(driver, bad);
}

inline std::vector<std::uint32_t> Translate(SchemeDriver& driver, std::uint32_t logical) {
  std::uint32_t out[4] = {};
  driver.Scheme()->BlockNumTranslate(logical, out);
  return {out[0], out[1], out[2], out[3]};
}

// The page the driver expects in physical (block, page) of a DUT; empty
// when none is programmed there.
inline Bytes At(const SchemeDriver& driver, int dut, std::uint32_t block, std::uint32_t page) {
  const auto& e = driver.Expected(dut);
  const auto it = e.find({block, page});
  return it == e.end() ? Bytes() : it->second;
}

inline bool Logged(const sim::SimHost& host, const std::string& line) {
  for (const auto& l : host.EventLog()) {
    if (l == line) return true;
  }
  return false;
}

// A phase ended with this raise (any line).
inline ::testing::AssertionResult RaisedWith(const SchemeDriver::Result& r, std::uint32_t code,
                                             const std::string& message, const std::string& file) {
  if (!r.exception) return ::testing::AssertionFailure() << "no exception";
  const std::string got_file = r.error.file ? r.error.file : "";
  if (r.error.code != code || r.error.message != message || got_file != file) {
    return ::testing::AssertionFailure() << "raised " << r.error.code << " at " << got_file << ": \""
                                         << r.error.message << "\"; expected " << code << " \"" << message << "\"";
  }
  return ::testing::AssertionSuccess();
}

// Set-up with the n-th host allocation from its start failing, for each
// case: 553 with the case's text, and nothing left after the destructor.
template <class MakeJob>
void ExpectAllocationFailures(MakeJob make, const std::vector<std::pair<std::uint32_t, const char*>>& cases,
                              const std::string& file) {
  for (const auto& [n, text] : cases) {
    SCOPED_TRACE(n);
    auto job = make();
    job->host().FailNthAllocation(n);
    EXPECT_TRUE(RaisedWith(job->driver.SetUp(), 553, text, file));
    EXPECT_FALSE(job->driver.Destroy().exception);
  }
}

}  // namespace mtktest
