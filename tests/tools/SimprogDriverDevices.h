// A simprog job's devices held against the scheme driver's expected ones:
// the driver's set-up, scan and program, then the page store of every
// socket of a device directory, socket N read as DUT 4 - N, and the driver
// taken down.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SchemeDriver.h"
#include "SimprogPages.h"

namespace simprog_test {

inline ::testing::AssertionResult DevicesMatchDriver(bbmtest::SchemeDriver& driver, const std::string& devices) {
  for (auto phase : {&bbmtest::SchemeDriver::SetUp, &bbmtest::SchemeDriver::ReportBadBlocks,
                     &bbmtest::SchemeDriver::Program}) {
    const auto r = (driver.*phase)();
    if (r.exception) return ::testing::AssertionFailure() << "the driver's job raised " << r.error.message;
  }
  std::array<const bbmtest::ExpectedDevice*, 4> expected{};
  std::array<PageStore, 4> stores;
  for (int d = 0; d < 4; ++d) {
    expected[d] = &driver.Expected(d);
    stores[d] = SocketStore(devices, 4 - d);
  }
  const auto match = bbmtest::DevicesMatch(
      expected, 0x0F, [&](int d, std::uint32_t block, std::uint32_t page) -> std::optional<std::vector<std::uint8_t>> {
        const auto it = stores[d].find({block, page});
        if (it == stores[d].end()) return std::nullopt;
        return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
      });
  driver.Destroy();
  return match;
}

}  // namespace simprog_test
