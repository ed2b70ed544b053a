// A scheme of this family set up through the registry on the scheme driver,
// with the bad blocks of one scan, and small checks shared by the tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "SchemeDriver.h"
#include "bbm/BadBlockMgr.h"
#include "include/DeviceGeometry.h"

namespace skiptest {

using bbmtest::SchemeDriver;

struct Setting {
  std::string name;
  std::uint32_t value;
};

// Builds scheme `id` on the driver with the settings; SetUp's result is kept.
struct Rig {
  SchemeDriver driver;
  SchemeDriver::Result setup;
  explicit Rig(std::uint32_t id, const std::vector<Setting>& settings = {},
               BadBlockMgr::BB_SCHEME_PARAMS p = bbmtest::DeviceParams(12)) {
    driver.Opts().scheme_id = id;
    driver.Opts().params = p;
    for (const auto& s : settings) driver.Host().SetSettingValue(s.name, s.value);
    setup = driver.SetUp();
  }
  ~Rig() {
    if (driver.Scheme()) driver.Destroy();
  }
  BadBlockMgr* s() { return driver.Scheme(); }
  template <class T>
  T* As() {
    return dynamic_cast<T*>(driver.Scheme());
  }
  // The scan reports these bad blocks per DUT; returns its result.
  SchemeDriver::Result Scan(const std::vector<std::pair<int, std::vector<std::uint32_t>>>& bad) {
    for (const auto& [dut, blocks] : bad) driver.SetFactoryBad(dut, blocks);
    return driver.ReportBadBlocks();
  }
  bool Logged(const std::string& line) const {
    const auto& log = const_cast<SchemeDriver&>(driver).Host().EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  bool Traced(const std::string& text) const {
    return driver.DebugText().find(text) != std::string::npos;
  }
  // Runs fn as one host call.
  SchemeDriver::Result Call(const std::function<void()>& fn) {
    return driver.Host().Call(DEV_OP_NONE, [&] {
      fn();
      return 0;
    });
  }
  std::vector<std::uint32_t> Translate(std::uint32_t logical) {
    std::uint32_t out[4] = {};
    EXPECT_FALSE(Call([&] { s()->BlockNumTranslate(logical, out); }).exception);
    return {out[0], out[1], out[2], out[3]};
  }
};

// A raise of `code` with the message, from the given file (any line).
inline ::testing::AssertionResult RaisedFrom(const SchemeDriver::Result& r, std::uint32_t code,
                                             const std::string& message, const std::string& file) {
  return bbmtest::Raised(r, code, r.error.line, message, file);
}

// The table a scheme hands over, as a vector of its `entries` codes.
inline std::vector<std::uint16_t> TableOf(BadBlockMgr* s, std::size_t entries) {
  const std::uint16_t* t = s->GetSpecialBBmark();
  if (!t) return {};
  return std::vector<std::uint16_t>(t, t + entries);
}

// `entries` codes, 0 but for the listed (index, code) pairs.
inline std::vector<std::uint16_t> Codes(std::size_t entries,
                                        std::vector<std::pair<std::size_t, std::uint16_t>> set) {
  std::vector<std::uint16_t> v(entries, 0);
  for (const auto& [i, c] : set) v[i] = c;
  return v;
}

// A 16-bit device of the same block layout.
inline BadBlockMgr::BB_SCHEME_PARAMS Wide(std::uint32_t img = 12) { return bbmtest::DeviceParams16(img); }

}  // namespace skiptest
