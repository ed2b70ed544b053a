/*
 * Turns data blocks into Hamming codes whose layouts differ by codec. Most functions make one pass
 * with ix::OfBytes, take the syndromes s0 and s1 from it, and then only shift, mask, complement or
 * reorder them; the others hand the work to InterleavedWords or EccGen3. No state is kept between
 * calls. Functions that can refuse check their arguments before the first write, so a refused call
 * leaves the output as it was.
 */
#include "ecc/WordHamming.h"

#include "ecc/Crc.h"
#include "ecc/Hamming512.h"
#include "ecc/IndexSyndrome.h"

namespace ecc {

namespace ix = ecc::index;

Status ECC_Monahans_6BYTE(std::span<const std::uint8_t, 512> data, std::span<std::uint8_t, 6> out,
                          std::uint8_t mode) {
  if (mode != 1 && mode != 2) return Status::refused;
  const auto w = detail::InterleavedWords(data, mode == 2);
  for (unsigned j = 0; j < 3; ++j) {
    out[2 * j] = static_cast<std::uint8_t>(w[j]);
    out[2 * j + 1] = static_cast<std::uint8_t>(w[j] >> 8);
  }
  return Status::ok;
}

namespace BBMgr_Motorola_NAND {
Status ECC_Hamming_3BYTE(std::span<const std::uint8_t, 512> data, std::span<std::uint8_t, 3> out,
                         std::uint8_t mode) {
  if (mode != 1 && mode != 2) return Status::refused;
  // Little-endian words give the byte indices; big-endian ones invert
  // byte-number bit 0.
  const ix::Syndromes s = ix::OfBytes(data.data(), data.size(), 12, mode == 2 ? 0x08 : 0x00);
  // The low 4 index bits are the position in the 16-bit word, the upper 8 the word number. Byte 5
  // bit 3 has index 43 in mode 1: word 2, bit 11. In mode 2 the 0x08 turns that into 35: word 2,
  // bit 3.
  const std::uint32_t rp = s.s1 >> 4, rpp = s.s0 >> 4;
  out[0] = static_cast<std::uint8_t>(((rpp & 0xFu) << 4) | (s.s0 & 0xFu));
  out[1] = static_cast<std::uint8_t>(((rp & 0xFu) << 4) | (s.s1 & 0xFu));
  out[2] = static_cast<std::uint8_t>(((rp >> 4) << 4) | (rpp >> 4));
  return Status::ok;
}
}  // namespace BBMgr_Motorola_NAND

namespace BBMgr_EMP_SDKR2A {
std::array<std::uint8_t, 3> LLCalculateECC512(std::span<const std::uint8_t, 512> data) {
  return EccGen3(data, true);
}
}  // namespace BBMgr_EMP_SDKR2A

std::uint32_t NANDCalcSwEcc(std::span<const std::uint8_t, 512> data) {
  const ix::Syndromes s = ix::OfBytes(data.data(), data.size(), 12);
  return (s.s0 << 12) | s.s1;
}

namespace BBMgr_SG_BBT {
Status NAND_m_Ecc1Calculate(std::span<const std::uint8_t> data, std::span<std::uint16_t> out) {
  // Empty data passes and returns ok with nothing written.
  if (data.size() % 256 != 0 || out.size() < data.size() / 256) return Status::refused;
  for (std::size_t m = 0; m < data.size() / 256; ++m) {
    // 32-bit little-endian words number their bits as the bytes do.
    const ix::Syndromes s = ix::OfBytes(data.data() + 256 * m, 256, 11);
    std::uint32_t v = ((s.s0 & 3u) << 12) | s.s1;
    // 0x27FE covers bits 10..1 and 13, so bits 0 and 12 do not count. With S0 bits 01 and S1 = 3,
    // v is 0x1003, the masked part 0x0002 has odd parity, and the result is 0x9003.
    v |= ix::Parity32(v & 0x27FEu) << 15;
    out[m] = static_cast<std::uint16_t>(v);
  }
  return Status::ok;
}
}  // namespace BBMgr_SG_BBT

namespace BBMgr_MTK_WSP {
void UpdateECCLargeBlk(std::span<const std::uint8_t, 2048> data, std::span<std::uint8_t, 64> spare) {
  // Two codes fill the last 8 bytes of each 16-byte spare group.
  constexpr unsigned kOffset[8] = {8, 12, 24, 28, 40, 44, 56, 60};
  for (unsigned j = 0; j < 8; ++j) {
    const ix::Syndromes s = ix::OfBytes(data.data() + 256 * j, 256, 11);
    std::uint8_t* o = spare.data() + kOffset[j];
    o[0] = static_cast<std::uint8_t>(s.s1);
    o[1] = static_cast<std::uint8_t>(s.s1 >> 8);
    o[2] = static_cast<std::uint8_t>(s.s0);
    o[3] = static_cast<std::uint8_t>(s.s0 >> 8);
  }
}
}  // namespace BBMgr_MTK_WSP

EccAndCrc GenerateECCandCRC_512(std::span<const std::uint8_t, 512> data) {
  const ix::Syndromes s = ix::OfBytes(data.data(), data.size(), 12);
  return EccAndCrc{(s.s0 << 16) | s.s1, static_cast<std::uint8_t>(detail::Crc16Mcrf4xx(data))};
}

namespace BBMgr_MPF_MECC {
Status ComputeECC_V1(std::span<const std::uint8_t> buffer, std::span<std::uint8_t, 4> out,
                     std::ptrdiff_t offset) {
  // The sign is tested before the cast and the size before the subtraction, since either would
  // otherwise wrap to a huge unsigned value. In a 600-byte buffer offset 88 is accepted and 89
  // refused.
  if (offset < 0 || static_cast<std::size_t>(offset) > buffer.size() ||
      buffer.size() - static_cast<std::size_t>(offset) < 512) {
    return Status::refused;
  }
  const ix::Syndromes s = ix::OfBytes(buffer.data() + offset, 512, 12);
  // Complementing also sets the unused upper four bits: S1 = 0x2A5 gives 0xFD, 0x5A.
  out[0] = static_cast<std::uint8_t>(~(s.s1 >> 8));
  out[1] = static_cast<std::uint8_t>(~s.s1);
  out[2] = static_cast<std::uint8_t>(~(s.s0 >> 8));
  out[3] = static_cast<std::uint8_t>(~s.s0);
  return Status::ok;
}
}  // namespace BBMgr_MPF_MECC

}  // namespace ecc
