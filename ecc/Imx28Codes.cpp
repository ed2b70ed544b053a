#include "ecc/Imx28Codes.h"

#include <cstdio>

#include "include/ByteOrder.h"

namespace ecc {

static_assert(Imx28Parity(std::uint8_t{0x00}) == 0 && Imx28Parity(std::uint8_t{0xFF}) == 0x06);

Status Imx28Parity(std::span<const std::uint8_t> bytes, std::span<std::uint8_t> parity) {
  if (parity.size() < bytes.size()) return Status::refused;
  for (std::size_t i = 0; i < bytes.size(); ++i) parity[i] = Imx28Parity(bytes[i]);
  return Status::ok;
}

namespace BBMgr_GMPF_NFC_IMX28_BBT {

Status ComputeCheckSum_IMX28(std::span<const std::uint8_t> block, std::span<std::uint8_t, 4> checksum, int pos,
                             int count, int debugLevel, LineSink sink) {
  if (pos < 0 || count < 0 || static_cast<std::size_t>(pos) > block.size() ||
      static_cast<std::size_t>(count) > block.size() - static_cast<std::size_t>(pos))
    return Status::refused;
  const auto start = static_cast<std::size_t>(pos);
  const auto n = static_cast<std::size_t>(count);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += block[start + i];
  const std::uint32_t result = ~sum;
  bo::StoreLE32(checksum.data(), result);

  if (debugLevel > 1 && sink) {
    char line[96];
    const int len = std::snprintf(line, sizeof line, "CheckSum32 : %4x %2x %2x %2x %2x ", static_cast<unsigned>(result),
                                  checksum[0], checksum[1], checksum[2], checksum[3]);
    sink(std::string_view(line, static_cast<std::size_t>(len)));
  }
  if (debugLevel > 2 && sink) {
    for (std::size_t off = 0; off < n; off += 10) {
      unsigned v[16];
      for (std::size_t i = 0; i < 16; ++i) {
        const std::size_t at = start + off + i;
        v[i] = at < block.size() ? Imx28Parity(block[at]) : 0u;
      }
      char line[128];
      const int len = std::snprintf(
          line, sizeof line,
          "Partity : %4x %2x %2x %2x %2x  %2x %2x %2x %2x  %2x %2x %2x %2x  %2x %2x %2x %2x", 0u, v[0], v[1], v[2],
          v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15]);
      sink(std::string_view(line, static_cast<std::size_t>(len)));
    }
  }
  return Status::ok;
}

}  // namespace BBMgr_GMPF_NFC_IMX28_BBT
}  // namespace ecc
