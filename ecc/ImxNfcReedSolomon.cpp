#include "ecc/ImxNfcReedSolomon.h"

#include <algorithm>
#include <cstdio>

#include "ecc/ReedSolomonEngine.h"

namespace ecc {

namespace ImxNfcReedSolomon {
namespace {

// The generator as the encoder keeps it: log g0 to log g7, and as values.
constexpr std::array<std::uint32_t, 8> kLogForm{36, 427, 227, 130, 112, 121, 209, 400};
constexpr std::array<std::uint32_t, 8> kValues{0x0C5, 0x0A2, 0x17D, 0x003, 0x09E, 0x13A, 0x1AD, 0x1FE};

constexpr bool GeneratorMatches() {
  if (kGenerator[8] != 1) return false;
  for (std::size_t k = 0; k < 8; ++k)
    if (kGenerator[k] != kValues[k] || gf2dec[kValues[k]] != kLogForm[k] || dec2gf[kLogForm[k]] != kValues[k])
      return false;
  return true;
}
static_assert(GeneratorMatches(), "GF(2^9) generator differs from (x + alpha)...(x + alpha^8)");
static_assert(dec2gf[9] == 17 && dec2gf[510] == 264 && dec2gf[511] == 1);
static_assert(gf2dec[2] == 1 && gf2dec[3] == 130 && gf2dec[511] == 385 && gf2dec[1] == 511 && gf2dec[0] == 0);

constexpr rs::ProductTable<Field, 8> kProducts = rs::BuildProductTable<Field, 8>(kGenerator);
static_assert(sizeof(kProducts) == 8192);

// r7 first, each 9 bits lowest bit first, as one little-endian stream, then
// every byte complemented.
constexpr std::array<std::uint8_t, kCheckBytes> PackComplemented(const std::array<std::uint32_t, 8>& r) {
  std::array<std::uint8_t, kCheckBytes> out{};
  std::uint64_t window = 0;
  unsigned have = 0;
  std::size_t o = 0;
  for (std::size_t k = 8; k > 0; --k) {
    window |= std::uint64_t{r[k - 1] & 0x1FFu} << have;
    have += 9;
    while (have >= 8) {
      out[o++] = static_cast<std::uint8_t>(~window);
      window >>= 8;
      have -= 8;
    }
  }
  return out;
}

}  // namespace

std::array<std::uint8_t, kCheckBytes> Encode(std::span<const std::uint8_t, kMessageBytes> message) {
  rs::Encoder<Field, 8> enc;
  rs::LeSymbolReader<9, true> reader(message);
  // 4152 message bits: symbols 0 to 460 and the low 3 bits of symbol 461.
  for (int s = 0; s < 462; ++s) enc.Step(kProducts, reader.Next());
  std::array<std::uint32_t, 8> r{};
  for (std::size_t k = 0; k < 8; ++k) r[k] = enc.reg[k];
  return PackComplemented(r);
}

}  // namespace ImxNfcReedSolomon

void calc_ecc(std::span<const std::uint8_t, 519> message, std::span<std::uint8_t, 16> spare) {
  const auto code = ImxNfcReedSolomon::Encode(message);
  std::copy(code.begin(), code.end(), spare.begin() + 7);
}

Status calc_spare(int flag, int pairs, std::span<const std::uint32_t, 8> remainder,
                  std::span<std::uint8_t, 528> sector) {
  if (pairs != 4) return Status::refused;
  for (const std::uint32_t s : remainder)
    if (s > 0x1FFu) return Status::refused;
  if (flag != 0) return Status::ok;
  std::array<std::uint32_t, 8> r{};
  std::copy(remainder.begin(), remainder.end(), r.begin());
  const auto code = ImxNfcReedSolomon::PackComplemented(r);
  std::copy(code.begin(), code.end(), sector.begin() + 519);
  return Status::ok;
}

namespace BBMgr_GMPF_NFC_IMX35_BBT {
Status ComputeNFC_ECC_IMX35(std::span<const std::uint8_t> page, std::span<std::uint8_t, 9> ecc, int offset) {
  if (offset < 0 || page.size() < ImxNfcReedSolomon::kSectorBytes ||
      static_cast<std::size_t>(offset) > page.size() - ImxNfcReedSolomon::kSectorBytes)
    return Status::refused;
  const auto code = ImxNfcReedSolomon::Encode(
      page.subspan(static_cast<std::size_t>(offset)).first<ImxNfcReedSolomon::kMessageBytes>());
  std::copy(code.begin(), code.end(), ecc.begin());
  return Status::ok;
}
}  // namespace BBMgr_GMPF_NFC_IMX35_BBT

namespace BBMgr_GMPF_NFC_IMX25_BBT {
void ComputeNFC_ECC_IMX25(std::span<const std::uint8_t, 519> sector, std::span<std::uint8_t, 9> ecc, int /*unused*/,
                          LineSink sink) {
  const auto code = ImxNfcReedSolomon::Encode(sector);
  std::copy(code.begin(), code.end(), ecc.begin());
  if (!sink) return;
  char line[64];
  int n = std::snprintf(line, sizeof line, "ECC : ");
  for (const std::uint8_t b : code) n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%2X ", b);
  n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "\n");
  sink(std::string_view(line, static_cast<std::size_t>(n)));
}
}  // namespace BBMgr_GMPF_NFC_IMX25_BBT

}  // namespace ecc
