#include "ecc/Hamming512.h"

#include "ecc/IndexSyndrome.h"
#include "include/ByteOrder.h"

namespace ecc {

namespace ix = ecc::index;

namespace {

// Byte b split into its odd bits (low nibble) and even bits (high nibble).
constexpr std::array<std::uint8_t, 256> kSplit = [] {
  std::array<std::uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned odd = 0, even = 0;
    for (unsigned j = 0; j < 4; ++j) {
      odd |= ((b >> (2 * j + 1)) & 1u) << j;
      even |= ((b >> (2 * j)) & 1u) << j;
    }
    t[b] = static_cast<std::uint8_t>(odd | (even << 4));
  }
  return t;
}();

void Split(Sector512 data, std::span<std::uint8_t, 256> odd, std::span<std::uint8_t, 256> even) {
  for (std::size_t w = 0; w < 256; ++w) {
    const std::uint8_t l = kSplit[data[2 * w]];
    const std::uint8_t h = kSplit[data[2 * w + 1]];
    odd[w] = static_cast<std::uint8_t>((l & 0x0F) | ((h & 0x0F) << 4));
    even[w] = static_cast<std::uint8_t>((l >> 4) | (h & 0xF0));
  }
}

// The 22-bit value of one stream: lp << 14 | C1 bits << 11 | lpp << 3 | C0
// bits, the column triples read with bit 2 first.
std::uint32_t StreamValue(ix::Syndromes sy) {
  const std::uint32_t lp = sy.s1 >> 3, lpp = sy.s0 >> 3;
  return (lp << 14) | ((sy.s1 & 7u) << 11) | (lpp << 3) | (sy.s0 & 7u);
}

std::array<std::uint16_t, 3> Interleave(ix::Syndromes odd, ix::Syndromes even) {
  const std::uint32_t xo = StreamValue(odd), xe = StreamValue(even);
  std::array<std::uint16_t, 3> w{};
  for (unsigned j = 0; j < 3; ++j) {
    w[j] = static_cast<std::uint16_t>((ix::Spread16((xo >> (8 * j)) & 0xFFu) << 1) |
                                      ix::Spread16((xe >> (8 * j)) & 0xFFu));
  }
  return w;
}

std::array<std::uint8_t, 16> StoreImi6b(const std::array<std::uint16_t, 3>& w) {
  std::array<std::uint8_t, 16> out{};
  out.fill(0xFF);
  for (unsigned j = 0; j < 3; ++j) {
    out[8 + 2 * j] = static_cast<std::uint8_t>(w[j] >> 8);
    out[9 + 2 * j] = static_cast<std::uint8_t>(w[j]);
  }
  return out;
}

}  // namespace

namespace detail {
std::array<std::uint8_t, 3> EccGen3Layout(ix::Syndromes s, bool complement) {
  const std::uint8_t inv = complement ? 0xFF : 0x00;
  return {static_cast<std::uint8_t>(ix::Pairs(s, 3, 4) ^ inv),
          static_cast<std::uint8_t>(ix::Pairs(s, 7, 4) ^ inv),
          static_cast<std::uint8_t>((ix::Pairs(s, 11, 1) | (ix::Pairs(s, 0, 3) << 2)) ^ inv)};
}
}  // namespace detail

std::array<std::uint8_t, 3> EccGen3(Sector512 data, bool complement) {
  return detail::EccGen3Layout(ix::OfBytes(data.data(), data.size(), 12), complement);
}

std::array<std::uint8_t, 3> EccGen_S(Sector512 data) { return EccGen3(data, true); }

std::array<std::uint8_t, 3> make_ecc_512(Sector512 data) {
  // A big-endian word puts byte 4w+k at bits 8(3-k)..: byte number bits 0
  // and 1 inverted.
  return detail::EccGen3Layout(ix::OfBytes(data.data(), data.size(), 12, 0x18), false);
}

namespace BBMgr_Skip_DPS {
std::uint32_t make_ecc_256word(std::span<const std::uint16_t, 256> words) {
  std::uint32_t lp = 0, x = 0;
  for (std::uint32_t u = 0; u < 256; ++u) {
    const std::uint16_t v = words[u];
    x ^= v;
    lp ^= u & ix::kOddMask[(v ^ (v >> 8)) & 0xFF];
  }
  const ix::Syndromes s = ix::FromSums(lp, x, 4, 12);
  return ~ix::XsrValue(s, 12, 4) & 0x00FFFFFFu;
}
}  // namespace BBMgr_Skip_DPS

SplitStreams stream_split(Sector512 data) {
  SplitStreams s{};
  Split(data, s.odd, s.even);
  return s;
}

std::array<std::uint8_t, 16> yaffs_ECCCalculate(std::span<const std::uint8_t, 256> odd,
                                                std::span<const std::uint8_t, 256> even) {
  return StoreImi6b(Interleave(ix::OfBytes(odd.data(), odd.size(), 11), ix::OfBytes(even.data(), even.size(), 11)));
}

// The same bytes as yaffs_ECCCalculate(stream_split(data)), without
// materialising the streams.
std::array<std::uint8_t, 16> EccGen_IMI6B(Sector512 data) {
  return StoreImi6b(detail::InterleavedWords(data, false));
}

namespace detail {
std::array<std::uint16_t, 3> InterleavedWords(Sector512 data, bool big_endian_words) {
  // Byte w of a stream belongs to word w; an 8-byte chunk c holds words
  // 4c .. 4c+3. Exchanging a word's bytes keeps its odd bits odd and its
  // even bits even, so the stream parities are the same for both word
  // orders; only the stream bytes' XOR depends on it.
  constexpr std::uint64_t kOdd = 0xAAAAAAAAAAAAAAAAu, kEven = 0x5555555555555555u;
  std::uint32_t lo = 0, le = 0;
  std::uint64_t x = 0;
  for (std::uint32_t c = 0; c < 64; ++c) {
    const std::uint64_t w = ix::LoadLE64(data.data() + 8 * c);
    x ^= w;
    lo ^= c & (0u - ix::Parity64(w & kOdd));
    le ^= c & (0u - ix::Parity64(w & kEven));
  }
  auto within = [x](std::uint64_t bits) {
    return ix::Parity64(x & bits & 0xFFFF0000FFFF0000u) | (ix::Parity64(x & bits & 0xFFFFFFFF00000000u) << 1);
  };
  const std::uint32_t lp_odd = (lo << 2) | within(kOdd), lp_even = (le << 2) | within(kEven);
  std::uint64_t f = x ^ (x >> 32);
  f ^= f >> 16;
  auto word = static_cast<std::uint16_t>(f);
  if (big_endian_words) word = bo::Swap16(word);
  const std::uint8_t l = kSplit[word & 0xFF], h = kSplit[word >> 8];
  const auto xs_odd = static_cast<std::uint8_t>((l & 0x0F) | ((h & 0x0F) << 4));
  const auto xs_even = static_cast<std::uint8_t>((l >> 4) | (h & 0xF0));
  return Interleave(ix::FromSums(lp_odd, xs_odd, 3, 11), ix::FromSums(lp_even, xs_even, 3, 11));
}
}  // namespace detail

}  // namespace ecc
