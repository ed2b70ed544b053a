#include "ecc/Crc.h"

#include <cstddef>

#include "ecc/IndexSyndrome.h"
#include "include/ByteOrder.h"

namespace ecc {

namespace {

constexpr unsigned kSlices = 16;
using SliceTables = std::array<std::array<std::uint32_t, 256>, kSlices>;

// Tables of a reflected CRC (register shifted right): slice 0 is the
// byte-at-a-time table, slice k the effect of a byte followed by k zeros.
constexpr SliceTables Reflected(std::uint32_t poly) {
  SliceTables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i;
    for (int b = 0; b < 8; ++b) r = (r & 1u) ? (r >> 1) ^ poly : r >> 1;
    t[0][i] = r;
  }
  for (unsigned k = 1; k < kSlices; ++k)
    for (unsigned i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFFu];
  return t;
}

// Tables of an MSB-first CRC-32 (register shifted left).
constexpr SliceTables MsbFirst(std::uint32_t poly) {
  SliceTables t{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i << 24;
    for (int b = 0; b < 8; ++b) r = (r & 0x80000000u) ? (r << 1) ^ poly : r << 1;
    t[0][i] = r;
  }
  for (unsigned k = 1; k < kSlices; ++k)
    for (unsigned i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
  return t;
}

constexpr SliceTables ByteReversed(SliceTables t) {
  for (auto& slice : t)
    for (auto& e : slice) e = bo::Swap32(e);
  return t;
}

constexpr SliceTables crctab = ByteReversed(MsbFirst(0x04C11DB7u));  // PalmOne, entries byte-reversed
constexpr SliceTables crc32_table = Reflected(0xEDB88320u);           // UBI headers
constexpr SliceTables kHccTable = Reflected(0x84088000u);             // HCC EFFS
constexpr SliceTables crctbl = Reflected(0x8408u);                    // CRC-16 check byte
// An MSB-first CRC-16 runs as the CRC-32 of its polynomial shifted up 16
// bits, its register in the top half.
constexpr SliceTables kBttsTable = ByteReversed(MsbFirst(0x8005u << 16));  // BTTS CRC-16

std::uint32_t UpdateReflected(const SliceTables& t, std::uint32_t crc, const std::uint8_t* p,
                              std::size_t n) {
  for (; n >= 16; n -= 16, p += 16) {
    const std::uint32_t a = crc ^ bo::LoadLE32(p), b = bo::LoadLE32(p + 4), c = bo::LoadLE32(p + 8),
                        d = bo::LoadLE32(p + 12);
    crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
          t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
          t[7][c & 0xFF] ^ t[6][(c >> 8) & 0xFF] ^ t[5][(c >> 16) & 0xFF] ^ t[4][c >> 24] ^
          t[3][d & 0xFF] ^ t[2][(d >> 8) & 0xFF] ^ t[1][(d >> 16) & 0xFF] ^ t[0][d >> 24];
  }
  for (; n > 0; --n, ++p) crc = (crc >> 8) ^ t[0][(crc ^ *p) & 0xFFu];
  return crc;
}

// An MSB-first CRC with its register and table entries held byte-reversed
// steps exactly as a reflected one: the byte that leaves the top of the
// register is the low byte of the reversed register.
std::uint32_t UpdateMsbFirst(const SliceTables& reversed, std::uint32_t crc, const std::uint8_t* p,
                             std::size_t n) {
  return bo::Swap32(UpdateReflected(reversed, bo::Swap32(crc), p, n));
}

}  // namespace

namespace BBMgr_Skip_PalmOne {
void crc32_init() {}

Status calc_crc(std::span<const std::uint8_t> data, std::uint32_t& crc) {
  if (data.size() < 4) return Status::refused;
  const std::size_t body = data.size() - 4;
  std::uint32_t r = UpdateMsbFirst(crctab, 0xFFFFFFFFu, data.data(), body);
  r ^= bo::LoadBE32(data.data() + body);
  crc = ~r;
  return Status::ok;
}
}  // namespace BBMgr_Skip_PalmOne

namespace BBMgr_HUMAXUBI {
std::uint32_t crc32(std::uint32_t crc, std::span<const std::uint8_t> data) {
  return UpdateReflected(crc32_table, crc, data.data(), data.size());
}
}  // namespace BBMgr_HUMAXUBI

namespace BBMgr_Skip_HCC_EFFS {
std::uint32_t CRC32Helper(std::uint32_t crc, std::uint8_t byte) {
  return (crc >> 8) ^ kHccTable[0][(crc ^ byte) & 0xFFu];
}

std::uint32_t CalculateECC_Page63_CRC32(std::span<std::uint8_t, 4> out, std::span<const std::uint8_t> data) {
  const std::uint32_t crc = UpdateReflected(kHccTable, 1u, data.data(), data.size());
  bo::StoreLE32(out.data(), crc);
  return crc;
}

std::array<std::uint8_t, 4> CalculateECC_SpareArea(std::span<const std::uint8_t> data) {
  const std::size_t n = data.size() & ~static_cast<std::size_t>(3);
  // Below index 65535 the value 0xFFFF * (g + 1) is (g << 16) | (0xFFFF - g),
  // so whole bytes 0 .. 8190 give (S1 << 16) | S0 over 16 index bits; the
  // bits past them take the product itself.
  constexpr std::size_t kFast = 8191;
  const std::size_t fast = n < kFast ? n : kFast;
  const index::Syndromes s = index::OfBytes(data.data(), fast, 16);
  std::uint32_t acc = (s.s1 << 16) | s.s0;
  for (std::size_t i = fast; i < n; ++i) {
    const std::uint8_t b = data[i];
    for (unsigned bit = 0; bit < 8; ++bit) {
      if ((b >> bit) & 1u) {
        const auto g = static_cast<std::uint32_t>(8 * i + bit);
        acc ^= 0xFFFFu * (g + 1u);
      }
    }
  }
  std::array<std::uint8_t, 4> out{};
  bo::StoreLE32(out.data(), acc);
  return out;
}
}  // namespace BBMgr_Skip_HCC_EFFS

namespace BBMgr_MPF_BTTS {
std::uint16_t CalcCRC(std::span<const std::uint8_t> data) {
  const auto crc = static_cast<std::uint16_t>(UpdateMsbFirst(kBttsTable, 0x4F4Eu << 16, data.data(), data.size()) >> 16);
  return static_cast<std::uint16_t>((crc >> 8) | (crc << 8));
}
}  // namespace BBMgr_MPF_BTTS

namespace BBMgr_ADI_HiFFS {
Status calc_checksum(std::span<const std::uint8_t> data, std::uint32_t& sum) {
  if (data.size() % 4 != 0) return Status::refused;
  std::uint32_t s0 = 0, s1 = 0;
  std::size_t i = 0;
  for (; i + 8 <= data.size(); i += 8) {
    s0 += bo::LoadLE32(data.data() + i);
    s1 += bo::LoadLE32(data.data() + i + 4);
  }
  if (i < data.size()) s0 += bo::LoadLE32(data.data() + i);
  sum = s0 + s1;
  return Status::ok;
}
}  // namespace BBMgr_ADI_HiFFS

namespace detail {
std::uint16_t Crc16Mcrf4xx(std::span<const std::uint8_t> data) {
  return static_cast<std::uint16_t>(UpdateReflected(crctbl, 0xFFFFu, data.data(), data.size()));
}
}  // namespace detail

}  // namespace ecc
