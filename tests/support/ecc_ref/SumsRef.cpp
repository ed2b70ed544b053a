#include "ecc_ref/SumsRef.h"

namespace ecc_ref {

std::uint32_t WordSum(const std::vector<std::uint8_t>& data) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i + 4 <= data.size(); i += 4) {
    sum += std::uint64_t{data[i]} | (std::uint64_t{data[i + 1]} << 8) | (std::uint64_t{data[i + 2]} << 16) |
           (std::uint64_t{data[i + 3]} << 24);
  }
  return static_cast<std::uint32_t>(sum & 0xFFFFFFFFull);
}

std::array<std::uint8_t, 4> HccSpareCode(const std::vector<std::uint8_t>& data) {
  const std::size_t n = data.size() / 4 * 4;
  std::uint64_t acc = 0;
  for (std::size_t i = 0; i < n; ++i)
    for (unsigned bit = 0; bit < 8; ++bit)
      if ((data[i] >> bit) & 1u) {
        const std::uint64_t g = 8 * static_cast<std::uint64_t>(i) + bit;
        acc ^= (0xFFFFull * (g + 1)) & 0xFFFFFFFFull;
      }
  return {static_cast<std::uint8_t>(acc), static_cast<std::uint8_t>(acc >> 8), static_cast<std::uint8_t>(acc >> 16),
          static_cast<std::uint8_t>(acc >> 24)};
}

}  // namespace ecc_ref
