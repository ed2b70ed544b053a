// The sockets a FlashFX scheme has given up on during one scan: those out
// of the job or already failed when its own checks begin, and those it
// reports itself. Each is reported once; the host's stop answer is kept.
#pragma once

#include "bbm/common/SocketFailReport.h"
#include "include/FlashProgAPI.h"

namespace bbm::flashfx {

class FailedSockets {
 public:
  // A new scan: no report answered yet, no socket out.
  void Clear() {
    m_report.Clear();
    for (bool& out : m_out) out = false;
  }
  // Takes the host's view of which sockets still take part.
  void TakeJobState(FlashProgAPI* host) {
    for (int s = 0; s < MAX_SOCKET_NUM; ++s) m_out[s] = m_out[s] || host->DutStateGet(s) == 0;
  }
  bool Out(int s) const { return m_out[s]; }
  // Posts the line and reports socket s failed, unless it is out already.
  void Fail(FlashProgAPI* host, int s, const char* line) {
    if (m_out[s]) return;
    m_report.Fail(host, s, line);
    m_out[s] = true;
  }
  bool StopAnswered() const { return m_report.StopAnswered(); }

 private:
  bbm::SocketFailReport m_report;
  bool m_out[MAX_SOCKET_NUM] = {};
};

}  // namespace bbm::flashfx
