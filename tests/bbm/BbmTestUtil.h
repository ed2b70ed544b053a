// Small fixtures shared by the bad-block manager tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "SchemeDriver.h"
#include "bbm/BadBlockMgr.h"

namespace bbmtest {

// A scheme with only the pure slots: everything else is the interface's
// default. Translation is the identity.
class TestScheme : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  using BadBlockMgr::SkipTranslate;
  using BadBlockMgr::SkipWalk;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override {
    for (int d = 0; d < 4; ++d) out[d] = logical;
  }
  std::uint32_t NumBlocksProgGet() override { return prog_blocks; }
  std::uint32_t NumBlocksReadGet() override { return read_blocks; }
  std::uint32_t prog_blocks = 0;
  std::uint32_t read_blocks = 0;
};

// Builds a scheme of class T on the driver's host, from the given geometry.
template <class T>
T* Build(SchemeDriver& driver, BadBlockMgr::BB_SCHEME_PARAMS p) {
  p.flashapi_p = &driver.Host();
  return static_cast<T*>(BadBlockMgr::Place<T>(&p));
}

// Set-up, then the scan with these factory bad blocks (per DUT); false when
// either raised.
inline bool SetUpAndScan(SchemeDriver& driver, const std::vector<std::vector<std::uint32_t>>& bad = {}) {
  const auto r = driver.SetUp();
  EXPECT_FALSE(r.exception) << r.error.message;
  if (r.exception) return false;
  for (std::size_t d = 0; d < bad.size(); ++d) driver.SetFactoryBad(static_cast<int>(d), bad[d]);
  const auto s = driver.ReportBadBlocks();
  EXPECT_FALSE(s.exception) << s.error.message;
  return !s.exception;
}

// The same, then a program.
inline bool SetUpScanAndProgram(SchemeDriver& driver, const std::vector<std::vector<std::uint32_t>>& bad = {}) {
  if (!SetUpAndScan(driver, bad)) return false;
  const auto p = driver.Program();
  EXPECT_FALSE(p.exception) << p.error.message;
  return !p.exception;
}

// Runs fn as one host call.
inline SchemeDriver::Result Call(SchemeDriver& driver, const std::function<void()>& fn) {
  return driver.Host().Call(DEV_OP_NONE, [&] {
    fn();
    return 0;
  });
}

}  // namespace bbmtest
