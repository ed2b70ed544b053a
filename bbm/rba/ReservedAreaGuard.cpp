#include "bbm/rba/ReservedAreaGuard.h"

#include <cstdio>

#include "frame/LM_Phapi.h"
#include "include/AlgorithmTypes.h"

namespace bbm::rba {

ReservedAreaGuard::ReservedAreaGuard(std::uint32_t first, std::initializer_list<const char*> keys)
    : m_first(first) {
  int i = 0;
  for (const char* key : keys) {
    if (i < 2) m_keys[i++] = key;
  }
}

ReservedAreaGuard& ReservedAreaGuard::Own(std::uint32_t block) {
  if (m_own_count < kMaxOwnBlocks) m_own[m_own_count++] = block;
  return *this;
}

bool ReservedAreaGuard::IsOwn(std::uint32_t block) const {
  for (int i = 0; i < m_own_count; ++i) {
    if (m_own[i] == block) return true;
  }
  return false;
}

void ReservedAreaGuard::Check(FlashProgAPI* host, std::uint32_t prog_blocks, std::uint16_t line,
                              const char* file) const {
  if (!host) return;
  for (std::uint32_t b = m_first; b < prog_blocks; ++b) {
    if (IsOwn(b) || host->SectorSelectGet(1, b) == 0) continue;
    char text[120] = {};
    std::snprintf(text, sizeof text, "Reserved area starts at block #%u, but block #%u is selected",
                  m_first, b);
    LM_Phapi::Post2EvtLog(text);
    if (m_keys[1]) {
      std::snprintf(text, sizeof text, "check '%s' and '%s'", m_keys[0], m_keys[1]);
    } else {
      std::snprintf(text, sizeof text, "check '%s'", m_keys[0] ? m_keys[0] : "");
    }
    LM_Phapi::Post2EvtLog(text);
    host->ExceptionThrow(EXC_CONFIG, line, file, kReservedAreaOverlaps);
  }
}

}  // namespace bbm::rba
