#include "ecc/SmartMediaHamming256.h"

#include "ecc/IndexSyndrome.h"

namespace ecc {

namespace ix = ecc::index;

namespace {

// The SmartMedia table: for byte b, bits 0 to 5 = C0[0], C1[0], C0[1], C1[1],
// C0[2], C1[2] of b, bit 6 = parity of b.
constexpr std::array<std::uint8_t, 256> ECC_CP_TABLE = [] {
  std::array<std::uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned c1 = ix::ColumnBits(b, 3), p = ix::kByteParity[b];
    unsigned v = 0;
    for (unsigned m = 0; m < 3; ++m) {
      const unsigned one = (c1 >> m) & 1u;
      v |= ((one ^ p) << (2 * m)) | (one << (2 * m + 1));
    }
    t[b] = static_cast<std::uint8_t>(v | (p << 6));
  }
  return t;
}();

// Nibble bit t to bit 2t.
constexpr std::array<std::uint8_t, 16> merge = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15,
                                                0x40, 0x41, 0x44, 0x45, 0x50, 0x51, 0x54, 0x55};

std::array<std::uint8_t, 3> SmartMedia(ix::Syndromes s) {
  return {static_cast<std::uint8_t>(~ix::Pairs(s, 7, 4)), static_cast<std::uint8_t>(~ix::Pairs(s, 3, 4)),
          static_cast<std::uint8_t>(~(ix::Pairs(s, 0, 3) << 2))};
}

}  // namespace

std::array<std::uint8_t, 3> SmartMediaEcc21(Block256 data) {
  // The table entries are linear in the byte, so the XOR of the entries of
  // all bytes is the entry of their XOR. reg3 collects the numbers of the
  // odd-parity bytes, reg2 their complements.
  const ix::ByteSums sums = ix::SumBytes(data.data(), data.size());
  const std::uint8_t t = ECC_CP_TABLE[sums.x];
  const std::uint8_t reg1 = t & 0x3F;
  const auto reg3 = static_cast<std::uint8_t>(sums.lp);
  const auto reg2 = static_cast<std::uint8_t>(reg3 ^ ((t & 0x40) ? 0xFF : 0x00));
  const auto pq = trans_result(reg2, reg3);
  return {static_cast<std::uint8_t>(~pq[0]), static_cast<std::uint8_t>(~pq[1]),
          static_cast<std::uint8_t>((~reg1 << 2) | 0x03)};
}

std::array<std::uint8_t, 2> trans_result(std::uint8_t a, std::uint8_t b) {
  return {static_cast<std::uint8_t>((ix::Spread16(b >> 4) << 1) | ix::Spread16(a >> 4)),
          static_cast<std::uint8_t>((ix::Spread16(b & 0xFu) << 1) | ix::Spread16(a & 0xFu))};
}

std::array<std::uint8_t, 3> Compute256(Block256 data) {
  return SmartMedia(ix::OfBytes(data.data(), data.size(), 11));
}

std::array<std::uint8_t, 6> ECC_Monahans_2_3BByte(std::span<const std::uint8_t, 512> data) {
  std::array<std::uint8_t, 6> out{};
  for (unsigned h = 0; h < 2; ++h) {
    // Exchanging the bytes of each pair inverts byte-number bit 0.
    const auto c = SmartMedia(ix::OfBytes(data.data() + 256 * h, 256, 11, 0x08));
    out[3 * h] = c[0];
    out[3 * h + 1] = c[1];
    out[3 * h + 2] = c[2];
  }
  return out;
}

namespace BBMgr_MTK_FDM45 {
std::array<std::uint8_t, 3> make_ecc_256_ECC2(Block256 data) {
  const ix::Syndromes s = ix::OfBytes(data.data(), data.size(), 11);
  const std::uint32_t v = ((~s.s0 & 0x7FFu) << 12) | (~s.s1 & 0x7FFu);
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

std::array<std::uint8_t, 2> make_ecc_8_ECC2(std::span<const std::uint8_t, 8> data) {
  const ix::Syndromes s = ix::OfBytes(data.data(), data.size(), 7);
  return {static_cast<std::uint8_t>(~s.s0 & 0x7Fu), static_cast<std::uint8_t>(~s.s1 & 0x7Fu)};
}
}  // namespace BBMgr_MTK_FDM45

namespace BBMgrDatalight_v3 {
Status DclEccGenerate(std::span<const std::uint8_t> data, std::uint32_t& code) {
  if (data.size() > kDclMaxCount) return Status::refused;
  const ix::ByteSums sums = ix::SumBytes(data.data(), data.size());
  const std::uint32_t a = 0xFFu ^ ECC_CP_TABLE[sums.x];
  const std::uint32_t b = ~sums.lp;
  // XOR of NOT i over the odd-parity bytes: lp, inverted once per odd byte.
  const std::uint32_t c = ~(sums.lp ^ ix::kOddMask[sums.x]);
  std::uint32_t r = 0;
  for (int k = 3; k >= 0; --k) {
    const unsigned nb = (b >> (4 * k)) & 0xFu, nc = (c >> (4 * k)) & 0xFu;
    r = (r << 8) | static_cast<std::uint32_t>((merge[nb] << 1) | merge[nc]);
  }
  code = (r << 6) | (a & 0x3Fu);
  return Status::ok;
}
}  // namespace BBMgrDatalight_v3

namespace BBMgr_Voicemate2 {
Status tools_calculate_ecc(std::span<const std::uint8_t> data, std::uint32_t& code) {
  if (data.size() > kVoicemateMaxLen) return Status::refused;
  const unsigned rows = data.size() <= 4 ? 2 : 7;
  const ix::Syndromes s = ix::OfBytes(data.data(), data.size(), 3 + rows);
  code = ix::Pairs(s, 3, rows) | (ix::Pairs(s, 0, 3) << 16);
  return Status::ok;
}
}  // namespace BBMgr_Voicemate2

std::uint32_t make_ecc_512byte(std::span<const std::uint8_t, 512> data) {
  const ix::Syndromes s = ix::OfBytes(data.data(), data.size(), 12);
  const std::uint32_t v = ix::Pairs(s, 4, 8) | (ix::Pairs(s, 0, 3) << 16) | (ix::Pairs(s, 3, 1) << 22);
  return ~v & 0x00FFFFFFu;
}

std::uint32_t make_ecc_3byte(std::span<const std::uint8_t, 3> data) {
  const ix::Syndromes s = ix::OfBytes(data.data(), data.size(), 5);
  const std::uint32_t v = ix::Pairs(s, 4, 1) | (ix::Pairs(s, 0, 3) << 2) | (ix::Pairs(s, 3, 1) << 8);
  return ~v & 0x3FFu;
}

std::array<std::uint8_t, 9> parity_code(std::uint8_t byte) {
  std::array<std::uint8_t, 9> cells{};
  for (unsigned k = 0; k < 8; ++k) cells[k] = static_cast<std::uint8_t>((byte >> k) & 1u);
  cells[8] = ix::kByteParity[byte];
  return cells;
}

}  // namespace ecc
