// The device's datasheet sequences (reset, read ID, status poll, page read,
// page program, block erase) built from the bus object's operations only.
// For the tests, the benchmarks and simprog's probe command, so
// that they drive the simulated devices the way the algorithm does, through
// the bus object and the FPGA model.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "include/FlashProgAPI.h"
#include "nand/NANDAPI.h"

namespace drive {

class DatasheetDriver {
 public:
  // The DUTs a sequence left failed (status FAIL) or still busy after the
  // poll budget.
  struct Result {
    std::uint8_t failed = 0;
    std::uint8_t timed_out = 0;
    bool Ok() const { return failed == 0 && timed_out == 0; }
  };
  using Rows = std::array<std::uint32_t, 4>;  // block per DUT

  static constexpr std::uint16_t kStatusExpected = 0x00C0;  // ready, not protected, passed
  static constexpr std::uint16_t kStatusMask = 0xFF3E;      // compare WP, RDY and FAIL only
  static constexpr std::uint32_t kDefaultPollBudget = 10000;

  DatasheetDriver(NANDHardwareAPI& bus, FlashProgAPI& host,
                  std::uint32_t poll_budget = kDefaultPollBudget);

  static Rows Same(std::uint32_t block) { return {block, block, block, block}; }

  void Command(std::uint8_t command);
  void Address(std::uint8_t address);
  // Three row cycles, each DUT its own block.
  void RowAddress(const Rows& blocks, std::uint32_t page);

  Result Reset();
  // The five ID bytes of every DUT, as their read-data registers held them.
  std::array<std::array<std::uint8_t, 5>, 4> ReadId();
  // 0x70, then gang reads against the expected status until every DUT is
  // ready or the budget is spent.
  Result PollStatus();
  Result Erase(const Rows& blocks);
  Result Program(const Rows& blocks, std::uint32_t page, const std::uint8_t* data,
                 std::uint32_t length, std::uint32_t column = 0);
  // 0x00, address, 0x30, the status poll, 0x00: the data register is then
  // read from the column.
  Result OpenPage(const Rows& blocks, std::uint32_t page, std::uint32_t column = 0);
  // The next length bytes of every DUT's data register.
  std::array<std::vector<std::uint8_t>, 4> ReadBytes(std::uint32_t length);

  std::uint32_t PollBudget() const { return budget_; }
  std::uint32_t LastPollCount() const { return last_polls_; }

 private:
  NANDHardwareAPI& bus_;
  FlashProgAPI& host_;
  std::uint32_t budget_;
  std::uint32_t last_polls_ = 0;
};

}  // namespace drive
