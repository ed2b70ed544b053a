#include "ecc/ReedSolomon10.h"

#include <functional>

#include "ecc/ReedSolomonEngine.h"

namespace ecc {

namespace gf10 {
namespace {

constexpr bool SameAs(const std::array<std::uint32_t, 9>& a, const std::array<std::uint16_t, 9>& b) {
  for (std::size_t k = 0; k < 9; ++k)
    if (a[k] != b[k]) return false;
  return true;
}
static_assert(SameAs(kG8, BBMgrRBALGE14::gx), "G8 differs from (x + alpha)...(x + alpha^8)");
static_assert(kG8 == BBMgr_MixedStyleMPF::kGenerator, "the mixed-style construction of G8 differs");
static_assert(Field::Alpha(10) == 0x009 && Field::Alpha(11) == 0x012 && Field::Alpha(1022) == 0x204 &&
              Field::Alpha(1023) == 1);

constexpr bool G6Matches() {
  constexpr std::array<std::uint32_t, 6> logs{15, 976, 308, 603, 303, 966};
  for (std::size_t k = 0; k < 6; ++k)
    if (kG6[k] != Field::Alpha(logs[k])) return false;
  return kG6[6] == 1;
}
static_assert(G6Matches(), "G6 differs from (x + 1)(x + alpha)...(x + alpha^5)");

constexpr rs::ProductTable<Field, 8> kG8Products = rs::BuildProductTable<Field, 8>(kG8);
constexpr rs::ProductTable<Field, 6> kG6Products = rs::BuildProductTable<Field, 6>(kG6);
static_assert(sizeof(kG8Products) == 16384);

}  // namespace
}  // namespace gf10

namespace BBMgrRBALGE14 {
static_assert(gf_table[0] == 0 && gf_table[1] == 1 && gf_table[11] == 0x009 && gf_table[1023] == 0x204);

void Calculate_ECC(std::span<const std::uint8_t, 512> sector, std::span<std::uint8_t, 16> spare) {
  rs::Encoder<gf10::Field, 8> enc;
  // 259 little-endian words: byte 2j + 1, then byte 2j.
  for (std::size_t j = 0; j < 256; ++j) {
    enc.Step(gf10::kG8Products, sector[2 * j + 1]);
    enc.Step(gf10::kG8Products, sector[2 * j]);
  }
  for (std::size_t j = 0; j < 3; ++j) {
    enc.Step(gf10::kG8Products, spare[2 * j + 1]);
    enc.Step(gf10::kG8Products, spare[2 * j]);
  }
  // R7 .. R0, ten bits each, most significant first: an 80-bit number cut from
  // the top into five 16-bit words, each stored low byte first.
  std::uint64_t hi = 0;  // top 64 bits
  std::uint32_t lo = 0;  // low 16 bits
  for (std::size_t k = 8; k > 0; --k) {
    hi = (hi << 10) | (lo >> 6);
    lo = ((lo << 10) | enc.reg[k - 1]) & 0xFFFFu;
  }
  for (std::size_t j = 0; j < 4; ++j) {
    const auto w = static_cast<std::uint16_t>(hi >> (48 - 16 * j));
    spare[6 + 2 * j] = static_cast<std::uint8_t>(w);
    spare[7 + 2 * j] = static_cast<std::uint8_t>(w >> 8);
  }
  spare[14] = static_cast<std::uint8_t>(lo);
  spare[15] = static_cast<std::uint8_t>(lo >> 8);
}
}  // namespace BBMgrRBALGE14

namespace BBMgr_MixedStyleMPF {
void MixedStyleTablePageEcc(std::span<const std::uint8_t, 512> data, std::span<std::uint8_t, 16> spare) {
  rs::Encoder<gf10::Field, 8> enc;
  for (const std::uint8_t b : data) enc.Step(gf10::kG8Products, b);
  // R0 first, each ten bits lowest bit first, as one little-endian stream.
  std::uint64_t window = 0;
  unsigned have = 0;
  std::size_t o = 6;
  for (std::size_t k = 0; k < 8; ++k) {
    window |= std::uint64_t{enc.reg[k]} << have;
    have += 10;
    while (have >= 8) {
      spare[o++] = static_cast<std::uint8_t>(window);
      window >>= 8;
      have -= 8;
    }
  }
}
}  // namespace BBMgr_MixedStyleMPF

namespace BBMgr_PantechH9_Skip {
Status shm_gen_ecc520(std::span<const std::uint8_t, 520> message, std::span<std::uint8_t, 528> out) {
  const std::less<const std::uint8_t*> before;
  if (before(out.data(), message.data() + message.size()) && before(message.data(), out.data() + out.size()))
    return Status::refused;
  rs::Encoder<gf10::Field, 6> enc;
  for (std::size_t i = 0; i < 520; i += 4)
    for (std::size_t j = 0; j < 4; ++j) {
      const std::uint8_t b = message[i + 3 - j];
      out[i + j] = b;
      // Byte bit b becomes symbol bit 9 - b; symbol bits 1 and 0 are 0.
      std::uint32_t s = 0;
      for (int bit = 0; bit < 8; ++bit) s |= ((b >> bit) & 1u) << (9 - bit);
      enc.Step(gf10::kG6Products, s);
    }
  // Q0 (x^5) bit 0 .. bit 9, Q1 ... Q5, behind four zero bits, filling each byte
  // from its most significant bit down.
  std::uint64_t v = 0;
  for (std::size_t q = 0; q < 6; ++q) {
    const std::uint32_t reg = enc.reg[5 - q];
    for (int bit = 0; bit < 10; ++bit) v = (v << 1) | ((reg >> bit) & 1u);
  }
  for (std::size_t i = 0; i < 8; ++i) out[520 + i] = static_cast<std::uint8_t>(v >> (56 - 8 * i));
  return Status::ok;
}
}  // namespace BBMgr_PantechH9_Skip

}  // namespace ecc
