#include "bbm/mtk/MtkImageReader.h"

#include <cstring>

#include "include/ByteOrder.h"

namespace bbm::mtk {

void SwapWordBytes(std::uint8_t* bytes, std::uint32_t n) {
  for (std::uint32_t i = 0; i + 1 < n; i += 2) {
    const std::uint8_t b = bytes[i];
    bytes[i] = bytes[i + 1];
    bytes[i + 1] = b;
  }
}

bool ImageReader::Read(std::uint64_t at, std::uint8_t* into, std::uint32_t n) const {
  if (n == 0) return true;
  if (!m_host || !into || at + n > 0xFFFFFFFFull) return false;
  std::uint8_t* buf = into;
  if (m_host->ImageBufGet(static_cast<std::uint32_t>(at), &buf, n) < n) return false;
  // The host copies into the caller's buffer; one that hands back its own
  // instead is copied from.
  if (buf != into) std::memcpy(into, buf, n);
  if (m_swap) SwapWordBytes(into, n);
  return true;
}

bool ImageReader::Word(std::uint64_t at, std::uint32_t* value) const {
  std::uint8_t bytes[4];
  if (!Read(at, bytes, 4)) return false;
  *value = bo::LoadLE32(bytes);
  return true;
}

}  // namespace bbm::mtk
