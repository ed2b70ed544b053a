#include "bbm/common/SocketFailReport.h"

#include "frame/LM_Phapi.h"

namespace bbm {

void SocketFailReport::Fail(FlashProgAPI* host, int dut, const char* line, std::uint32_t address,
                            std::uint16_t expected) {
  if (line && line[0]) LM_Phapi::Post2EvtLog(line);
  if (!host || dut < 0 || dut >= MAX_SOCKET_NUM) return;
  if (host->MisCompareReport(READ, static_cast<std::uint8_t>(1u << dut), address, expected) == 0) {
    m_stop = true;
  }
}

}  // namespace bbm
