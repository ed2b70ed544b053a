// Failing one socket from a scheme: the operator's line, the host's failure
// report, and the host's answer kept for the end of the bad-block scan.
#pragma once

#include <cstdint>

#include "include/FlashProgAPI.h"

namespace bbm {

class SocketFailReport {
 public:
  // Posts `line` to the event log when there is one, then reports DUT `dut`
  // (0 to 3) failed with MisCompareReport(READ, 1 << dut, address, expected).
  // A zero answer (the host wants the job stopped) is remembered.
  void Fail(FlashProgAPI* host, int dut, const char* line, std::uint32_t address = 0,
            std::uint16_t expected = 1);
  // True when a report since the last Clear was answered with stop.
  bool StopAnswered() const { return m_stop; }
  void Clear() { m_stop = false; }

 private:
  bool m_stop = false;
};

}  // namespace bbm
