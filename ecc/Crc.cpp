#include "ecc/Crc.h"

#include <cstddef>

#include "ecc/IndexSyndrome.h"
#include "include/ByteOrder.h"

// On x86-64 hosts the long runs of every CRC fold 64 bytes a step with the
// carry-less multiply, where the processor has it; elsewhere (the target
// among them) and for short runs the slicing tables do all the work.
#if !defined(NANDALG_TARGET) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define NANDALG_CRC_FOLD 1
#include <immintrin.h>
#else
#define NANDALG_CRC_FOLD 0
#endif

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

// Multipliers that move a 128-bit lane of the message d bits further on:
// x^e mod P for the two 64-bit halves of the lane, P = x^32 + poly.
struct FoldConstants {
  std::uint64_t lane4[2];  // d = 512: each of four lanes over the next 64 bytes
  std::uint64_t lane1[2];  // d = 128: one lane into the next
};

constexpr std::uint32_t XPowMod(unsigned e, std::uint32_t poly) {
  std::uint32_t r = 1;
  for (unsigned i = 0; i < e; ++i) r = (r & 0x80000000u) ? (r << 1) ^ poly : r << 1;
  return r;
}

constexpr std::uint32_t Reflect32(std::uint32_t v) {
  std::uint32_t r = 0;
  for (int b = 0; b < 32; ++b) r |= ((v >> b) & 1u) << (31 - b);
  return r;
}

// A reflected lane holds the coefficient of degree 127 - i at bit i; the
// product of two reflected values lands one degree low, so each multiplier
// carries one x fewer.
constexpr FoldConstants ReflectedFold(std::uint32_t reflected_poly) {
  const std::uint32_t poly = Reflect32(reflected_poly);
  auto k = [poly](unsigned e) { return std::uint64_t{Reflect32(XPowMod(e, poly))} << 32; };
  return {{k(512 + 63), k(512 - 1)}, {k(128 + 63), k(128 - 1)}};
}

// An MSB-first lane, its 16 bytes taken big-endian, holds degree i at bit i.
constexpr FoldConstants MsbFirstFold(std::uint32_t poly) {
  auto k = [poly](unsigned e) { return std::uint64_t{XPowMod(e, poly)}; };
  return {{k(512), k(512 + 64)}, {k(128), k(128 + 64)}};
}

struct CrcForm {
  SliceTables tables;
  FoldConstants fold;
};

constexpr CrcForm ReflectedForm(std::uint32_t reflected_poly) {
  return {Reflected(reflected_poly), ReflectedFold(reflected_poly)};
}
// The MSB-first forms keep their table entries byte-reversed.
constexpr CrcForm MsbFirstForm(std::uint32_t poly) { return {ByteReversed(MsbFirst(poly)), MsbFirstFold(poly)}; }

constexpr CrcForm crctab = MsbFirstForm(0x04C11DB7u);       // PalmOne
constexpr CrcForm crc32_table = ReflectedForm(0xEDB88320u);  // UBI headers
constexpr CrcForm kHccTable = ReflectedForm(0x84088000u);    // HCC EFFS
constexpr CrcForm crctbl = ReflectedForm(0x8408u);           // CRC-16 check byte
// An MSB-first CRC-16 runs as the CRC-32 of its polynomial shifted up 16
// bits, its register in the top half.
constexpr CrcForm kBttsTable = MsbFirstForm(0x8005u << 16);  // BTTS CRC-16

std::uint32_t SliceReflected(const SliceTables& t, std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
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
std::uint32_t SliceMsbFirst(const SliceTables& reversed, std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
  return bo::Swap32(SliceReflected(reversed, bo::Swap32(crc), p, n));
}

#if NANDALG_CRC_FOLD
// Folding pays from a few lanes on.
constexpr std::size_t kFoldFrom = 256;

bool CanFold() {
  static const bool yes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  }();
  return yes;
}

#define NANDALG_FOLD_FN __attribute__((target("pclmul,ssse3")))

// x moved onto y: the halves of x times their multipliers, added to y.
NANDALG_FOLD_FN inline __m128i FoldOnto(__m128i x, __m128i k, __m128i y) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), y);
}

// 16 message bytes as a lane: as they stand for a reflected CRC, in
// reverse order (big-endian) for an MSB-first one.
template <bool kMsbFirst>
NANDALG_FOLD_FN inline __m128i Lane(__m128i v) {
  if constexpr (kMsbFirst) v = _mm_shuffle_epi8(v, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  return v;
}
template <bool kMsbFirst>
NANDALG_FOLD_FN inline __m128i LoadLane(const std::uint8_t* at) {
  return Lane<kMsbFirst>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}

// The lanes of n bytes (a multiple of 64, at least 64) folded into one,
// the register added into the first bytes; out gets that lane's 16 bytes,
// whose CRC from 0 is the CRC of the n bytes from the register.
template <bool kMsbFirst>
NANDALG_FOLD_FN void FoldLanes(const FoldConstants& f, std::uint32_t crc, const std::uint8_t* p, std::size_t n,
                               std::uint8_t* out) {
  const __m128i k4 = _mm_set_epi64x(static_cast<long long>(f.lane4[1]), static_cast<long long>(f.lane4[0]));
  const __m128i k1 = _mm_set_epi64x(static_cast<long long>(f.lane1[1]), static_cast<long long>(f.lane1[0]));
  const __m128i reg =
      kMsbFirst ? _mm_set_epi32(static_cast<int>(crc), 0, 0, 0) : _mm_cvtsi32_si128(static_cast<int>(crc));
  __m128i x0 = _mm_xor_si128(LoadLane<kMsbFirst>(p), reg);
  __m128i x1 = LoadLane<kMsbFirst>(p + 16), x2 = LoadLane<kMsbFirst>(p + 32), x3 = LoadLane<kMsbFirst>(p + 48);
  for (std::size_t at = 64; at < n; at += 64) {
    x0 = FoldOnto(x0, k4, LoadLane<kMsbFirst>(p + at));
    x1 = FoldOnto(x1, k4, LoadLane<kMsbFirst>(p + at + 16));
    x2 = FoldOnto(x2, k4, LoadLane<kMsbFirst>(p + at + 32));
    x3 = FoldOnto(x3, k4, LoadLane<kMsbFirst>(p + at + 48));
  }
  const __m128i v = FoldOnto(FoldOnto(FoldOnto(x0, k1, x1), k1, x2), k1, x3);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Lane<kMsbFirst>(v));
}
#endif

template <bool kMsbFirst>
std::uint32_t Slice(const SliceTables& t, std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
  return kMsbFirst ? SliceMsbFirst(t, crc, p, n) : SliceReflected(t, crc, p, n);
}

// The CRC register after n more bytes: whole 64-byte blocks folded where
// the processor allows, the rest through the tables.
template <bool kMsbFirst>
std::uint32_t Update(const CrcForm& form, std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
#if NANDALG_CRC_FOLD
  if (n >= kFoldFrom && CanFold()) {
    const std::size_t folded = n & ~std::size_t{63};
    std::uint8_t lane[16];
    FoldLanes<kMsbFirst>(form.fold, crc, p, folded, lane);
    crc = Slice<kMsbFirst>(form.tables, 0, lane, sizeof lane);
    p += folded;
    n -= folded;
  }
#endif
  return Slice<kMsbFirst>(form.tables, crc, p, n);
}

constexpr auto UpdateReflected = Update<false>;
constexpr auto UpdateMsbFirst = Update<true>;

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

namespace BBMgrDatalight_v33 {
std::uint32_t HeaderCrc32(std::span<const std::uint8_t> data) {
  return ~UpdateReflected(crc32_table, 0xFFFFFFFFu, data.data(), data.size());
}
}  // namespace BBMgrDatalight_v33

namespace BBMgr_Skip_HCC_EFFS {
std::uint32_t CRC32Helper(std::uint32_t crc, std::uint8_t byte) {
  return (crc >> 8) ^ kHccTable.tables[0][(crc ^ byte) & 0xFFu];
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
