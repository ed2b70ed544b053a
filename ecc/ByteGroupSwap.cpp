#include "ecc/ByteGroupSwap.h"

#include <utility>

namespace ecc::BBMgr_ADI_XSR {

Status SwapEndianBuff(std::span<std::uint8_t> buf, unsigned width) {
  if (width != 2 && width != 4) return Status::ok;
  if (buf.size() % width != 0) return Status::refused;
  for (std::size_t i = 0; i < buf.size(); i += width) {
    if (width == 2) {
      std::swap(buf[i], buf[i + 1]);
    } else {
      std::swap(buf[i], buf[i + 3]);
      std::swap(buf[i + 1], buf[i + 2]);
    }
  }
  return Status::ok;
}

}  // namespace ecc::BBMgr_ADI_XSR
