#include "ecc/MtkHamming512.h"

#include "ecc/Hamming512.h"
#include "ecc/IndexSyndrome.h"

namespace ecc {

namespace ix = ecc::index;

namespace BBMgr_MTK {
std::array<std::uint8_t, 4> GetECCVal(std::span<const std::uint8_t, 512> data) {
  const ix::Syndromes s = ix::OfBytes(data.data(), data.size(), 12);
  return {static_cast<std::uint8_t>(s.s0), static_cast<std::uint8_t>(s.s0 >> 8),
          static_cast<std::uint8_t>(s.s1), static_cast<std::uint8_t>(s.s1 >> 8)};
}
}  // namespace BBMgr_MTK

namespace BBMgr_GBBM2_PIA_RFS121 {
std::array<std::uint8_t, 4> GetECC(std::span<const std::uint8_t, 512> data) {
  const ix::ByteSums sums = ix::SumBytes(data.data(), data.size());
  const ix::Syndromes s = ix::FromSums(sums.lp, sums.x, 3, 12);
  const std::uint8_t odd = ix::kByteParity[sums.x];
  // The pairs of byte-number bits 9 and 10 that no byte of the sector
  // reaches: S1 bits 0, S0 bits the total parity, complemented.
  const auto c = detail::EccGen3Layout(s, true);
  return {c[0], c[1], c[2], static_cast<std::uint8_t>(odd ? 0xA0 : 0xF0)};
}
}  // namespace BBMgr_GBBM2_PIA_RFS121

}  // namespace ecc
