/*
 * Checks the pages of a block layout and hands the acceptable ones to a callback. BeginBlock sets
 * the logical block and its four translations, and the Page calls that follow are judged against
 * them and the device's limits. The report flags start afresh with each block, while owner_
 * persists so that two logical blocks sharing a physical one are noticed.
 */
#include "LayoutCheck.h"

#include <sstream>

namespace bbmtest {

void LayoutCheck::BeginBlock(std::uint32_t block, const std::uint32_t physical[4]) {
  block_ = block;
  for (int d = 0; d < 4; ++d) physical_[d] = physical[d];
  mode_reported_ = false;
  length_reported_ = false;
  outside_reported_ = 0;
  twice_reported_ = 0;
}

void LayoutCheck::Page(std::uint32_t page, std::uint32_t words, BadBlockMgr::DATA_MODE_E mode,
                       std::uint8_t* const data[4], std::uint8_t taking_part, bool program, const Keep& keep) {
  auto report = [this](const std::ostringstream& s) { sink_(s.str()); };
  if (mode != BadBlockMgr::DATA_MODE_ALL_DUTS && mode != BadBlockMgr::DATA_MODE_PER_DUT) {
    if (!mode_reported_) {
      std::ostringstream s;
      s << "data mode " << static_cast<int>(mode) << " for block " << block_ << " page " << page;
      report(s);
    }
    mode_reported_ = true;
    return;
  }
  // Widened before multiplying, so a large word count cannot wrap in 32 bits and pass as a short
  // page.
  const std::uint64_t bytes = static_cast<std::uint64_t>(words) * word_bytes_;
  if (bytes > page_bytes_) {
    if (!length_reported_) {
      std::ostringstream s;
      s << "page of " << words << " words for block " << block_ << " page " << page
        << " is longer than the device's page";
      report(s);
    }
    length_reported_ = true;
    return;
  }
  for (int d = 0; d < 4; ++d) {
    if (!(taking_part & (1u << d))) continue;
    const std::uint8_t* p = mode == BadBlockMgr::DATA_MODE_ALL_DUTS ? data[0] : data[d];
    // A socket without data is skipped before its translation is checked, so a block outside the
    // device is a fault only when data comes with it.
    if (!p) continue;
    const std::uint32_t phys = physical_[d];
    if (phys >= dev_blocks_) {
      if (!(outside_reported_ & (1u << d))) {
        std::ostringstream s;
        s << "DUT " << d << ": logical block " << block_ << " translates to " << phys
          << ", outside the device, and gets page data";
        report(s);
      }
      outside_reported_ |= 1u << d;
      continue;
    }
    if (program) {
      // emplace leaves an existing owner in place. If block 7 owns physical block 12 and block 9
      // arrives there, it->second is 7, the clash is reported and the page is not kept; further
      // pages of block 7 pass.
      auto [it, fresh] = owner_[d].emplace(phys, block_);
      if (!fresh && it->second != block_) {
        if (!(twice_reported_ & (1u << d))) {
          std::ostringstream s;
          s << "DUT " << d << ": logical blocks " << it->second << " and " << block_
            << " both reach physical block " << phys;
          report(s);
        }
        twice_reported_ |= 1u << d;
        continue;
      }
    }
    if (keep) keep(d, phys, p, bytes);
  }
}

std::optional<std::uint32_t> LayoutCheck::LogicalAt(int dut, std::uint32_t physical) const {
  auto it = owner_[dut].find(physical);
  if (it == owner_[dut].end()) return std::nullopt;
  return it->second;
}

}  // namespace bbmtest
