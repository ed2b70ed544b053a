// Reed-Solomon code of the i.MX25/i.MX35 NAND flash controllers: GF(2^9) with
// x^9 + x^4 + 1, eight 9-bit check symbols over a 519-byte message (a sector's
// 512 data bytes and its first 7 spare bytes), packed into nine check bytes.
// Message and check bytes are complemented, so an erased sector is a
// codeword.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "ecc/EccCommon.h"
#include "ecc/GaloisField.h"
#include "ecc/LineSink.h"

namespace ecc {

namespace ImxNfcReedSolomon {

using Field = gf::Field<9, 0x211>;

inline constexpr std::size_t kMessageBytes = 519;
inline constexpr std::size_t kCheckBytes = 9;
inline constexpr std::size_t kSectorBytes = 528;

// Antilog table: entry i = alpha^i for i = 0 to 510, entry 511 = 1.
inline constexpr std::array<std::uint32_t, 512> dec2gf = [] {
  std::array<std::uint32_t, 512> t{};
  const auto exp = gf::BuildAntilog<Field>();
  for (std::size_t i = 0; i < 511; ++i) t[i] = exp[i];
  t[511] = 1;
  return t;
}();

// Log table: entry alpha^i = i for the elements 2 to 511, entry 1 = 511 and
// entry 0 = 0 (a log of 0 stands for the zero element).
inline constexpr std::array<std::uint32_t, 512> gf2dec = [] {
  std::array<std::uint32_t, 512> t{};
  for (std::uint32_t i = 1; i < 511; ++i) t[dec2gf[i]] = i;
  t[1] = 511;
  t[0] = 0;
  return t;
}();

// g(x) = (x + alpha)(x + alpha^2) ... (x + alpha^8): g_0 to g_8.
inline constexpr std::array<std::uint32_t, 9> kGenerator = gf::ProductOfRoots<Field>(gf::ConsecutiveExponents<8>(1));

// The nine check bytes of a 519-byte message, in sector order 519 to 527.
std::array<std::uint8_t, kCheckBytes> Encode(std::span<const std::uint8_t, kMessageBytes> message);

}  // namespace ImxNfcReedSolomon

// Writes the check bytes of the 519-byte message to spare[7] to spare[15];
// spare[0] to spare[6] are left as they are.
void calc_ecc(std::span<const std::uint8_t, 519> message, std::span<std::uint8_t, 16> spare);

// Packs the eight check symbols remainder[7] (x^7) down to remainder[0] and
// stores them complemented at sector[519] to sector[527]. pairs must be 4 (the
// code's eight symbols); a non-zero flag stores nothing. Refuses other pair
// counts and symbols wider than 9 bits.
Status calc_spare(int flag, int pairs, std::span<const std::uint32_t, 8> remainder,
                  std::span<std::uint8_t, 528> sector);

namespace BBMgr_GMPF_NFC_IMX35_BBT {
// Codes the 528-byte sector that begins at page[offset] into ecc[0..8]. Sector
// byte 519 (the first check byte) is taken as 0xFF and not read, so the result
// does not depend on what the page holds there. Refuses an offset that does not
// leave a whole sector inside the page.
Status ComputeNFC_ECC_IMX35(std::span<const std::uint8_t> page, std::span<std::uint8_t, 9> ecc, int offset);
}  // namespace BBMgr_GMPF_NFC_IMX35_BBT

namespace BBMgr_GMPF_NFC_IMX25_BBT {
// Codes the sector's first 519 bytes into ecc[0..8] (the int is not used) and
// hands the sink the line "ECC : " followed by each byte as "%2X " and "\n".
void ComputeNFC_ECC_IMX25(std::span<const std::uint8_t, 519> sector, std::span<std::uint8_t, 9> ecc, int unused,
                          LineSink sink = {});
}  // namespace BBMgr_GMPF_NFC_IMX25_BBT

}  // namespace ecc
