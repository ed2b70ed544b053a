#include "ecc/IceraCodes.h"

#include <utility>

#include "ecc/BchEngine.h"
#include "ecc/GaloisField.h"
#include "include/ByteOrder.h"

namespace ecc {

namespace BBMgr_ICERA {

std::uint32_t CalculateChecksumI4(std::span<const std::uint8_t> data) {
  std::uint32_t sum = 0;
  const std::size_t groups = data.size() / 4;
  for (std::size_t i = 0; i < groups; ++i) {
    const std::uint8_t* p = data.data() + 4 * i;
    sum += (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[0]} << 8) | p[2];
  }
  while ((sum >> 16) != 0) sum = (sum & 0xFFFFu) | (sum >> 16);
  return ~sum;
}

namespace {
// For a 4-bit mask of the bytes j = 0 to 3 of a group that have odd parity:
// bit 2 = an odd number of such bytes, bits 0 and 1 = the XOR of their j.
constexpr std::array<std::uint8_t, 16> kGroupIndex = [] {
  std::array<std::uint8_t, 16> t{};
  for (unsigned mask = 0; mask < 16; ++mask) {
    unsigned x = 0, n = 0;
    for (unsigned j = 0; j < 4; ++j)
      if ((mask >> j) & 1u) {
        x ^= j;
        ++n;
      }
    t[mask] = static_cast<std::uint8_t>(x | ((n & 1u) << 2));
  }
  return t;
}();
}  // namespace

std::uint32_t mphalnand_ECCCalculate(std::span<const std::uint8_t> data) {
  std::uint32_t a = 0;
  std::uint32_t b = 0;
  const std::size_t n = data.size() / 4 * 4;
  for (std::size_t i = 0; i < n; i += 4) {
    const std::uint32_t c = bo::LoadLE32(data.data() + i);
    a ^= c;
    // Parity of every byte into bit 0 of that byte.
    std::uint32_t p = c ^ (c >> 4);
    p ^= p >> 2;
    p ^= p >> 1;
    p &= 0x01010101u;
    const unsigned mask = (p & 1u) | ((p >> 7) & 2u) | ((p >> 14) & 4u) | ((p >> 21) & 8u);
    // The byte index 4i + j is i's group base XOR j.
    const unsigned g = kGroupIndex[mask];
    b ^= (g & 3u) ^ (static_cast<std::uint32_t>(i) & (0u - ((g >> 2) & 1u)));
  }
  a ^= (a >> 8) ^ (a >> 16) ^ (a >> 24);
  auto bit = [a](int k) { return (a >> k) & 1u; };
  const std::uint32_t r0 = bit(0) ^ bit(1) ^ bit(5) ^ bit(6) ^ bit(7);
  const std::uint32_t r1 = bit(1) ^ bit(3) ^ bit(4) ^ bit(7);
  const std::uint32_t r2 = bit(0) ^ bit(1) ^ bit(2) ^ bit(4) ^ bit(6);
  const std::uint32_t r3 = bit(0) ^ bit(2) ^ bit(3) ^ bit(5);
  return r0 | (r1 << 1) | (r2 << 2) | (r3 << 3) | (b << 4);
}

}  // namespace BBMgr_ICERA

namespace BBMgr_ICERA_4bitECC {
namespace {

using Field = gf::Field<13, 0x25AF>;

static_assert(gf::BchGenerator<Field, 1>(4) == gf::FromU64<1>(kGenerator), "generator differs from its minimal polynomials");
static_assert(gf::MinimalPolynomial<Field>(3) == 0x3753 && gf::MinimalPolynomial<Field>(5) == 0x3931 &&
              gf::MinimalPolynomial<Field>(7) == 0x2599);
static_assert(gf::Mul2<1>(gf::Mul2<1>(gf::FromU64<1>(0x25AF), gf::FromU64<1>(0x2599)),
                          gf::Mul2<1>(gf::FromU64<1>(0x3753), gf::FromU64<1>(0x3931))) == gf::FromU64<1>(kGenerator));

constexpr std::uint64_t Reflect52(std::uint64_t g) {
  std::uint64_t m = 0;
  for (int i = 0; i < 52; ++i) m |= ((g >> (51 - i)) & 1u) << i;
  return m;
}
static_assert(Reflect52(kGenerator) == kReflectedMask, "reflected mask differs from the generator");

constexpr bch::ReflectedTables kTables = bch::BuildReflectedTables(kReflectedMask);

constexpr std::size_t kChunk = 528;
constexpr std::size_t kLastChunkBytes = 520;

std::uint64_t ParityOfChunk(const std::uint8_t* p, std::size_t bytes, int busWordSize) {
  std::uint64_t c = 0;
  for (std::size_t i = 0; i < bytes; i += 4) {
    const std::uint32_t w = busWordSize == 1
                                ? bo::LoadLE32(p + i)
                                : std::uint32_t{p[i + 1]} | (std::uint32_t{p[i]} << 8) |
                                      (std::uint32_t{p[i + 3]} << 16) | (std::uint32_t{p[i + 2]} << 24);
    c = bch::ReflectedStep32(c, kTables, w);
  }
  return c;
}

void StoreWord(std::uint8_t* p, std::uint32_t w, int busWordSize) {
  bo::StoreLE32(p, w);
  if (busWordSize == 2) {
    std::swap(p[0], p[1]);
    std::swap(p[2], p[3]);
  }
}

}  // namespace

std::array<std::uint32_t, 2> CalculateParity(std::span<const std::uint32_t> words) {
  std::uint64_t c = 0;
  for (const std::uint32_t w : words) c = bch::ReflectedStep32(c, kTables, w);
  return {static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(c >> 32)};
}

Status Calculate4bitECC(std::span<std::uint8_t> page, std::size_t mainBytes, int busWordSize) {
  if (busWordSize != 1 && busWordSize != 2) return Status::refused;
  if (page.size() < kChunk) return Status::refused;
  const std::size_t chunks = page.size() / kChunk;
  // The last field ends at mainBytes + 16 chunks.
  if (mainBytes > page.size() || 16 * chunks > page.size() - mainBytes) return Status::refused;
  for (std::size_t c = 0; c < chunks; ++c) {
    const std::size_t bytes = c + 1 == chunks ? kLastChunkBytes : kChunk;
    const std::uint64_t r = ParityOfChunk(page.data() + kChunk * c, bytes, busWordSize);
    std::uint8_t* field = page.data() + mainBytes + 16 * c + 8;
    StoreWord(field, static_cast<std::uint32_t>(r), busWordSize);
    StoreWord(field + 4, static_cast<std::uint32_t>(r >> 32), busWordSize);
  }
  return Status::ok;
}

}  // namespace BBMgr_ICERA_4bitECC

}  // namespace ecc
