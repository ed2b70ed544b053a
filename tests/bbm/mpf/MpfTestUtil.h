// Settings and layout helpers for the multi-partition scheme tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bbm/BbmTestUtil.h"
#include "SchemeDriver.h"

namespace mpftest {

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

struct Part {
  std::uint32_t start, end, length;
};

// All 48 keys of the family: the given partitions first, the rest unused
// (Start and End -1, Length 0).
inline void SetPartitions(sim::SimHost& host, const std::vector<Part>& parts,
                          const std::string& family = "QMP") {
  for (int n = 0; n < 16; ++n) {
    const Part p = n < static_cast<int>(parts.size()) ? parts[n] : Part{kNone, kNone, 0};
    const std::string base = family + " Partition " + std::to_string(n + 1) + " ";
    host.SetSettingValue(base + "Start", p.start);
    host.SetSettingValue(base + "End", p.end);
    host.SetSettingValue(base + "Length", p.length);
  }
}

// "SMP Partition Number" and the pages of each partition.
inline void SetSmp(sim::SimHost& host, const std::vector<Part>& pages) {
  host.SetSettingValue("SMP Partition Number", static_cast<std::uint32_t>(pages.size()));
  for (std::size_t n = 0; n < pages.size(); ++n) {
    const std::string base = "SMP Partition " + std::to_string(n + 1) + " ";
    host.SetSettingValue(base + "Start", pages[n].start);
    host.SetSettingValue(base + "End", pages[n].end);
    host.SetSettingValue(base + "Length", pages[n].length);
  }
}

// A phase ended with this raise (any line).
inline ::testing::AssertionResult RaisedWith(const bbmtest::SchemeDriver::Result& r,
                                             std::uint32_t code, const std::string& message,
                                             const std::string& file = "") {
  if (!r.exception) return ::testing::AssertionFailure() << "no exception";
  const std::string got_file = r.error.file ? r.error.file : "";
  if (r.error.code != code || r.error.message != message || (!file.empty() && got_file != file)) {
    return ::testing::AssertionFailure() << "raised " << r.error.code << " at " << got_file
                                         << ": \"" << r.error.message << "\"; expected " << code
                                         << " \"" << message << "\"";
  }
  return ::testing::AssertionSuccess();
}

// Set-up and the scan with these factory bad blocks per DUT, then a
// program: the shared helpers.
using bbmtest::SetUpAndScan;
using bbmtest::SetUpScanAndProgram;

// The scheme's translation of a logical block, per DUT.
inline std::vector<std::uint32_t> TranslateAll(bbmtest::SchemeDriver& driver, std::uint32_t logical) {
  std::uint32_t out[4] = {};
  driver.Scheme()->BlockNumTranslate(logical, out);
  return {out[0], out[1], out[2], out[3]};
}

inline bool Logged(const sim::SimHost& host, const std::string& line) {
  for (const auto& l : host.EventLog()) {
    if (l == line) return true;
  }
  return false;
}

inline int CountLogged(const sim::SimHost& host, const std::string& line) {
  int n = 0;
  for (const auto& l : host.EventLog()) n += l == line;
  return n;
}

// Per physical block of one socket, the logical block programmed there
// (-1: none) over the first `blocks` blocks; each programmed page must hold
// that logical block's image page.
inline std::vector<int> Layout(const bbmtest::SchemeDriver& driver, int dut,
                               std::uint32_t blocks) {
  std::vector<int> out(blocks, -1);
  for (const auto& [where, bytes] : driver.Expected(dut)) {
    const auto logical = driver.LogicalAt(dut, where.first);
    if (!logical) continue;
    if (where.first < blocks) out[where.first] = static_cast<int>(*logical);
    EXPECT_EQ(bytes, bbmtest::PatternPage(*logical, where.second))
        << "DUT " << dut << " block " << where.first << " page " << where.second;
  }
  return out;
}

// The layout with logical block b in physical block b for b in [from, to).
inline void Place(std::vector<int>& layout, std::uint32_t from, std::uint32_t to,
                  int shift = 0) {
  for (std::uint32_t b = from; b < to; ++b) layout[b + shift] = static_cast<int>(b);
}

}  // namespace mpftest
