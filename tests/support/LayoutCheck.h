// The rules a scheme's layout keeps, checked page by page as the device
// algorithm meets them: the data mode is 0 or 1, no page is longer than the
// device's page, a socket still taking part gets no page data for a block
// outside the device, and no two logical blocks reach one physical block of
// a socket (when programming). Failed sockets are left out: they take no
// further part in the job.
//
// Faults go to a sink, so that the scheme driver can make them test
// failures and the fuzz rig an abort; this file uses no test framework.
// Each fault is reported once per block and socket.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "bbm/BadBlockMgr.h"

namespace bbmtest {

class LayoutCheck {
 public:
  using Sink = std::function<void(const std::string&)>;
  // Called for each socket that keeps the page: the socket, the physical
  // block, the bytes.
  using Keep = std::function<void(int dut, std::uint32_t physical, const std::uint8_t* bytes, std::uint64_t n)>;

  explicit LayoutCheck(Sink sink) : sink_(std::move(sink)) {}

  // The device's block count and page size in bytes.
  void SetDevice(std::uint32_t dev_blocks, std::uint32_t page_bytes, std::uint32_t word_bytes) {
    dev_blocks_ = dev_blocks;
    page_bytes_ = page_bytes;
    word_bytes_ = word_bytes;
  }

  // A logical block about to be walked, with its translation.
  void BeginBlock(std::uint32_t block, const std::uint32_t physical[4]);
  // One page's answer: `words` from NumWordsProgPerPageGet, the mode and the
  // four pointers of PageDataGet. `program` records which logical block owns
  // each physical block; verify only checks.
  void Page(std::uint32_t page, std::uint32_t words, BadBlockMgr::DATA_MODE_E mode, std::uint8_t* const data[4],
            std::uint8_t taking_part, bool program, const Keep& keep);

  // The logical block programmed into a physical block of a socket.
  std::optional<std::uint32_t> LogicalAt(int dut, std::uint32_t physical) const;

 private:
  Sink sink_;
  std::uint32_t dev_blocks_ = 0;
  std::uint32_t page_bytes_ = 0;
  std::uint32_t word_bytes_ = 1;
  std::uint32_t block_ = 0;
  std::uint32_t physical_[4] = {};
  bool mode_reported_ = false;
  bool length_reported_ = false;
  unsigned outside_reported_ = 0;
  unsigned twice_reported_ = 0;
  std::array<std::map<std::uint32_t, std::uint32_t>, 4> owner_;  // physical -> logical
};

}  // namespace bbmtest
