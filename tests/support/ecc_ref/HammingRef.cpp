/*
 * Computes Hamming parities straight from their definition and arranges them in the layouts of
 * many codes. Most functions split the data into units of 8, 16 or 32 bits, let Walk form the two
 * parity sets over the bit indexes, and then place the bits, often through Pair. The unit width
 * and byte order decide which index a data bit gets; the layout decides where each parity goes and
 * whether it is inverted. A few functions reach their parities by tables or block sums instead of
 * Walk.
 */
#include "ecc_ref/HammingRef.h"

#include <utility>

namespace ecc_ref {

namespace {

unsigned Bit(std::uint32_t v, unsigned k) { return (v >> k) & 1u; }

unsigned CountOnes(std::uint32_t v) {
  unsigned c = 0;
  for (unsigned k = 0; k < 32; ++k) c += Bit(v, k);
  return c;
}

unsigned ParityOf(std::uint32_t v) { return CountOnes(v) & 1u; }

// The XSR value M: row pairs c .. n-1 from bit 0, then the column pairs.
std::uint32_t XsrM(const Syn& s, unsigned n, unsigned c) {
  std::uint32_t m = 0;
  unsigned pos = 0;
  // The row pairs fill 2 * (n - c) bits and the column pairs follow. With n = 12, columns start at
  // bit 18 for c = 3 and at bit 16 for c = 4.
  for (unsigned j = c; j < n; ++j, pos += 2) m |= Pair(s, j) << pos;
  for (unsigned j = 0; j < c; ++j, pos += 2) m |= Pair(s, j) << pos;
  return m;
}

}  // namespace

// Each set bit XORs its index into s1 and the inverted index into s0. Bit j of s1 is therefore the
// parity of the data bits whose index has bit j set, and s0 covers those where it is clear. A
// single set bit at index 5 with n = 3 gives s1 = 101 and s0 = 010. Index bits from n upward are
// dropped.
Syn Walk(const std::vector<std::uint32_t>& units, unsigned width, unsigned n) {
  // A shift by 32 would be undefined, hence the separate case.
  const std::uint32_t mask = (n >= 32) ? 0xFFFFFFFFu : ((1u << n) - 1u);
  Syn s;
  for (std::size_t u = 0; u < units.size(); ++u) {
    for (unsigned p = 0; p < width; ++p) {
      if (Bit(units[u], p)) {
        const auto g = static_cast<std::uint32_t>(u * width + p);
        s.s1 ^= g & mask;
        s.s0 ^= ~g & mask;
        ++s.ones;
      }
    }
  }
  return s;
}

std::vector<std::uint32_t> Units8(const Bytes& d) { return {d.begin(), d.end()}; }

std::vector<std::uint32_t> Units16(const Bytes& d, bool big_endian) {
  std::vector<std::uint32_t> u;
  // An odd last byte is dropped, just as Units32 drops an incomplete last group.
  for (std::size_t i = 0; i + 1 < d.size(); i += 2) {
    u.push_back(big_endian ? (d[i] << 8) | d[i + 1] : d[i] | (d[i + 1] << 8));
  }
  return u;
}

std::vector<std::uint32_t> Units32(const Bytes& d, bool big_endian) {
  std::vector<std::uint32_t> u;
  for (std::size_t i = 0; i + 3 < d.size(); i += 4) {
    std::uint32_t v = 0;
    for (unsigned k = 0; k < 4; ++k) {
      const unsigned shift = big_endian ? 8 * (3 - k) : 8 * k;
      v |= static_cast<std::uint32_t>(d[i + k]) << shift;
    }
    u.push_back(v);
  }
  return u;
}

// The s1 parity is the higher bit of the pair; the layouts below rely on this order.
unsigned Pair(const Syn& s, unsigned j) { return (Bit(s.s1, j) << 1) | Bit(s.s0, j); }

// ---- 512-byte codes ---------------------------------------------------------

namespace {
// Index bits 3 to 6 fill byte 0 and 7 to 10 fill byte 1. Byte 2 holds pair 11 in its low two bits
// and the three column pairs above it.
std::array<std::uint8_t, 3> EccGen3Layout(const Syn& s, bool complement) {
  std::array<std::uint8_t, 3> o{};
  for (unsigned k = 0; k < 4; ++k) {
    o[0] = static_cast<std::uint8_t>(o[0] | (Pair(s, 3 + k) << (2 * k)));
    o[1] = static_cast<std::uint8_t>(o[1] | (Pair(s, 7 + k) << (2 * k)));
  }
  o[2] = static_cast<std::uint8_t>(Pair(s, 11));
  for (unsigned m = 0; m < 3; ++m) o[2] = static_cast<std::uint8_t>(o[2] | (Pair(s, m) << (2 + 2 * m)));
  if (complement)
    for (auto& b : o) b = static_cast<std::uint8_t>(~b);
  return o;
}
}  // namespace

std::array<std::uint8_t, 3> EccGen3(const Bytes& d, bool complement) {
  return EccGen3Layout(Walk(Units8(d), 8, 12), complement);
}

std::array<std::uint8_t, 3> make_ecc_512(const Bytes& d) {
  // Big-endian words give byte 0 the positions 24 to 31, so the same data yields other row
  // parities than the byte-wise walk in EccGen3, though the layout is shared.
  return EccGen3Layout(Walk(Units32(d, true), 32, 12), false);
}

std::uint32_t make_ecc_256word(const std::vector<std::uint16_t>& words) {
  const Syn s = Walk({words.begin(), words.end()}, 16, 12);
  std::uint32_t v = 0;
  // With 16-bit units the index bits 0 to 3 are the position in the word and 4 to 11 the word
  // number. Word-number pairs go into the low 16 bits, position pairs above them.
  for (unsigned k = 0; k < 8; ++k) v |= Pair(s, 4 + k) << (2 * k);
  for (unsigned m = 0; m < 4; ++m) v |= Pair(s, m) << (16 + 2 * m);
  return ~v & 0x00FFFFFFu;
}

// Treats the odd and the even bits of the words as two separate 256-byte streams, each with its
// own 22-bit code, so one error in each stream stays separable. Needs at least 512 bytes.
std::array<std::uint16_t, 3> InterleavedWords(const Bytes& d, bool big_endian) {
  // Step 1: the odd and even streams.
  const auto words = Units16(d, big_endian);
  std::vector<std::uint32_t> odd(256), even(256);
  for (unsigned w = 0; w < 256; ++w) {
    for (unsigned j = 0; j < 8; ++j) {
      odd[w] |= Bit(words[w], 2 * j + 1) << j;
      even[w] |= Bit(words[w], 2 * j) << j;
    }
  }
  // Step 2: X of each stream.
  auto x_of = [](const std::vector<std::uint32_t>& st) {
    const Syn s = Walk(st, 8, 11);
    const std::uint32_t lp = s.s1 >> 3, lpp = s.s0 >> 3;
    const std::uint32_t c1 = (Bit(s.s1, 2) << 2) | (Bit(s.s1, 1) << 1) | Bit(s.s1, 0);
    const std::uint32_t c0 = (Bit(s.s0, 2) << 2) | (Bit(s.s0, 1) << 1) | Bit(s.s0, 0);
    // From the top: eight row bits of s1, three column bits of s1, then the same two groups of s0.
    // The value has 22 bits, so the top four bits of the third interleaved word are 0.
    return (lp << 14) | (c1 << 11) | (lpp << 3) | c0;
  };
  const std::uint32_t xo = x_of(odd), xe = x_of(even);
  // Step 3: interleave byte j of each X into Wj.
  std::array<std::uint16_t, 3> w{};
  for (unsigned j = 0; j < 3; ++j) {
    std::uint32_t v = 0;
    for (unsigned i = 0; i < 8; ++i) {
      v |= Bit(xo >> (8 * j), i) << (2 * i + 1);
      v |= Bit(xe >> (8 * j), i) << (2 * i);
    }
    w[j] = static_cast<std::uint16_t>(v);
  }
  return w;
}

std::array<std::uint8_t, 16> EccGen_IMI6B(const Bytes& d) {
  const auto w = InterleavedWords(d, false);
  std::array<std::uint8_t, 16> o{};
  // The words fill bytes 8 to 13, high byte first; the other ten bytes stay 0xFF.
  o.fill(0xFF);
  for (unsigned j = 0; j < 3; ++j) {
    o[8 + 2 * j] = static_cast<std::uint8_t>(w[j] >> 8);
    o[9 + 2 * j] = static_cast<std::uint8_t>(w[j] & 0xFF);
  }
  return o;
}

// ---- 256-byte codes ---------------------------------------------------------

std::array<std::uint8_t, 2> trans_result(std::uint8_t a, std::uint8_t b) {
  // Interleaves from bit 7 down, with the bit of b above the bit of a. The high halves go to p and
  // the low halves to q: a = 0 and b = 0xFF give 0xAA twice.
  std::uint8_t p = 0, q = 0;
  for (int i = 7; i >= 4; --i) {
    p = static_cast<std::uint8_t>((p << 1) | Bit(b, i));
    p = static_cast<std::uint8_t>((p << 1) | Bit(a, i));
  }
  for (int i = 3; i >= 0; --i) {
    q = static_cast<std::uint8_t>((q << 1) | Bit(b, i));
    q = static_cast<std::uint8_t>((q << 1) | Bit(a, i));
  }
  return {p, q};
}

std::array<std::uint8_t, 3> SmartMediaEcc21(const Bytes& d) {
  // The SmartMedia table, built bit by bit for each call as the target does.
  std::array<std::uint8_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned c0_0 = ParityOf(b & 0x55), c1_0 = ParityOf(b & 0xAA);
    const unsigned c0_1 = ParityOf(b & 0x33), c1_1 = ParityOf(b & 0xCC);
    const unsigned c0_2 = ParityOf(b & 0x0F), c1_2 = ParityOf(b & 0xF0);
    table[b] = static_cast<std::uint8_t>(c0_0 | (c1_0 << 1) | (c0_1 << 2) | (c1_1 << 3) | (c0_2 << 4) |
                                         (c1_2 << 5) | (ParityOf(b) << 6));
  }
  std::uint8_t reg1 = 0, reg2 = 0, reg3 = 0;
  for (unsigned i = 0; i < 256; ++i) {
    reg1 ^= table[d[i]] & 0x3F;
    // Bit 6 of the entry is the parity of the whole byte. In a byte of even parity the set bits
    // cancel in the row sums, so only odd bytes contribute their number.
    if (table[d[i]] & 0x40) {
      reg3 ^= static_cast<std::uint8_t>(i);
      reg2 ^= static_cast<std::uint8_t>(~i);
    }
  }
  const auto pq = trans_result(reg2, reg3);
  // Shifting the six column bits leaves two free low bits, which are set to 1. All-zero data
  // therefore gives FF FF FF.
  return {static_cast<std::uint8_t>(~pq[0]), static_cast<std::uint8_t>(~pq[1]),
          static_cast<std::uint8_t>(((~reg1 & 0x3F) << 2) | 3)};
}

// For 256 bytes this yields the same three bytes as SmartMediaEcc21, reached through the index
// walk rather than the table. The low two bits of cp are 0 and become 1 in the inversion.
std::array<std::uint8_t, 3> Compute256(const Bytes& d) {
  const Syn s = Walk(Units8(d), 8, 11);
  std::uint32_t hi = 0, lo = 0, cp = 0;
  for (unsigned k = 0; k < 4; ++k) {
    hi |= Pair(s, 7 + k) << (2 * k);  // byte-number bits 4..7
    lo |= Pair(s, 3 + k) << (2 * k);  // byte-number bits 0..3
  }
  for (unsigned m = 0; m < 3; ++m) cp |= Pair(s, m) << (2 + 2 * m);
  return {static_cast<std::uint8_t>(~hi), static_cast<std::uint8_t>(~lo), static_cast<std::uint8_t>(~cp)};
}

std::array<std::uint8_t, 6> ECC_Monahans_2_3BByte(const Bytes& d) {
  std::array<std::uint8_t, 6> o{};
  for (unsigned h = 0; h < 2; ++h) {
    Bytes half(d.begin() + 256 * h, d.begin() + 256 * (h + 1));
    // Exchanging neighbouring bytes inverts bit 0 of each byte number, so the code is that of the
    // half as seen in swapped 16-bit words.
    for (unsigned i = 0; i < 256; i += 2) std::swap(half[i], half[i + 1]);
    const auto c = Compute256(half);
    for (unsigned k = 0; k < 3; ++k) o[3 * h + k] = c[k];
  }
  return o;
}

std::array<std::uint8_t, 3> make_ecc_256_ECC2(const Bytes& d) {
  const Syn s = Walk(Units8(d), 8, 11);
  // The inverted s0 sits in bits 12 to 22 and the inverted s1 in bits 0 to 10, with bits 11 and 23
  // left 0. All-zero data gives 7F F7 FF.
  const std::uint32_t v = ((~s.s0 & 0x7FFu) << 12) | (~s.s1 & 0x7FFu);
  return {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>((v >> 8) & 0xFF),
          static_cast<std::uint8_t>(v & 0xFF)};
}

std::array<std::uint8_t, 2> make_ecc_8_ECC2(const Bytes& d) {
  // Seven index bits reach over 16 bytes. With 8 bytes the top index bit is always clear, so bit 6
  // of s0 is the parity of the whole input.
  const Syn s = Walk(Units8(d), 8, 7);
  return {static_cast<std::uint8_t>(~s.s0 & 0x7F), static_cast<std::uint8_t>(~s.s1 & 0x7F)};
}

std::uint32_t DclEccGenerate(const Bytes& d) {
  // a from the SmartMedia table entries, B and C from the odd-parity bytes.
  std::uint32_t a = 0xFF, xi = 0, xni = 0;
  for (std::uint32_t i = 0; i < d.size(); ++i) {
    const std::uint8_t b = d[i];
    const unsigned entry = ParityOf(b & 0x55) | (ParityOf(b & 0xAA) << 1) | (ParityOf(b & 0x33) << 2) |
                           (ParityOf(b & 0xCC) << 3) | (ParityOf(b & 0x0F) << 4) |
                           (ParityOf(b & 0xF0) << 5) | (ParityOf(b) << 6);
    a ^= entry;
    if (ParityOf(b)) {
      xi ^= i;
      xni ^= ~i;
    }
  }
  const std::uint32_t B = 0xFFFFFFFFu ^ xi, C = 0xFFFFFFFFu ^ xni;
  // Spreads the four bits of a nibble over the even positions: 0101 becomes 00010001. B is shifted
  // up by one, so each pair has the B bit above the C bit.
  static constexpr std::uint8_t kMerge[16] = {0x00, 0x01, 0x04, 0x05, 0x10, 0x11, 0x14, 0x15,
                                              0x40, 0x41, 0x44, 0x45, 0x50, 0x51, 0x54, 0x55};
  std::uint32_t r = 0;
  for (int k = 3; k >= 0; --k) {
    const std::uint32_t byte = (kMerge[(B >> (4 * k)) & 0xF] << 1) | kMerge[(C >> (4 * k)) & 0xF];
    r = (r << 8) | byte;
  }
  // The shift pushes the top three pairs out of the 32-bit value. Pairs for byte-number bits 0 to
  // 12 remain, above the six column bits.
  return (r << 6) | (a & 0x3F);
}

std::uint32_t tools_calculate_ecc(const Bytes& d) {
  // Two row pairs number up to 4 bytes, seven number up to 128. Column pairs start at bit 16 in
  // both cases, so short inputs leave a gap of zeros.
  const unsigned rows = d.size() <= 4 ? 2 : 7;
  const Syn s = Walk(Units8(d), 8, 3 + rows);
  std::uint32_t v = 0;
  for (unsigned k = 0; k < rows; ++k) v |= Pair(s, 3 + k) << (k < 4 ? 2 * k : 8 + 2 * (k - 4));
  for (unsigned m = 0; m < 3; ++m) v |= Pair(s, m) << (16 + 2 * m);
  return v;
}

std::uint32_t make_ecc_512byte(const Bytes& d) {
  const Syn s = Walk(Units8(d), 8, 12);
  std::uint32_t v = 0;
  // Pair 3, for bit 0 of the byte number, is left out of this run and goes to the top at bits 22
  // and 23; bits 1 to 8 fill the low 16 bits.
  for (unsigned k = 1; k <= 8; ++k) v |= Pair(s, 3 + k) << (2 * (k - 1));
  for (unsigned m = 0; m < 3; ++m) v |= Pair(s, m) << (16 + 2 * m);
  v |= Pair(s, 3) << 22;
  return ~v & 0xFFFFFFu;
}

std::uint32_t make_ecc_3byte(const Bytes& d) {
  // Uses only the first three bytes and needs that many. Their 24 bit indexes fit in five bits,
  // giving ten parity bits: pair 4 lowest, then the columns, then pair 3.
  const Syn s = Walk(Units8(Bytes(d.begin(), d.begin() + 3)), 8, 5);
  std::uint32_t v = Pair(s, 4);
  for (unsigned m = 0; m < 3; ++m) v |= Pair(s, m) << (2 + 2 * m);
  v |= Pair(s, 3) << 8;
  return ~v & 0x3FFu;
}

// ---- MediaTek ---------------------------------------------------------------

std::array<std::uint8_t, 4> GetECCVal(const Bytes& d) {
  const Syn s = Walk(Units8(d), 8, 12);
  // Stores the two 12-bit sets whole and uninverted, low byte first, so the high halves of the
  // second and fourth bytes are 0.
  return {static_cast<std::uint8_t>(s.s0 & 0xFF), static_cast<std::uint8_t>(s.s0 >> 8),
          static_cast<std::uint8_t>(s.s1 & 0xFF), static_cast<std::uint8_t>(s.s1 >> 8)};
}

std::array<std::uint8_t, 4> Gbbm2GetECC(const Bytes& d) {
  const auto c = EccGen3(d, true);
  // The pairs of byte-number bits 9 and 10, complemented, in bits 7-6 and
  // 5-4 above a fixed 0xA0 pattern.
  const Syn s = Walk(Units8(d), 8, 14);
  const unsigned t = s.ones & 1u;
  const unsigned nt = t ^ 1u;
  // In 512 bytes the index stays below 4096, so bits 12 and 13 are always clear: their s1 parity
  // is 0 and their s0 parity is that of all data. The byte is thus 0xF0 for an even number of ones
  // and 0xA0 for an odd one.
  return {c[0], c[1], c[2], static_cast<std::uint8_t>(0xA0 | (nt << 6) | (nt << 4))};
}

// ---- word-wise and even/odd codes --------------------------------------------

std::array<std::uint8_t, 6> ECC_Monahans_6BYTE(const Bytes& d, int mode) {
  // Has the same three words as EccGen_IMI6B in mode other than 2, but stores them low byte first
  // and without filler.
  const auto w = InterleavedWords(d, mode == 2);
  std::array<std::uint8_t, 6> o{};
  for (unsigned j = 0; j < 3; ++j) {
    o[2 * j] = static_cast<std::uint8_t>(w[j] & 0xFF);
    o[2 * j + 1] = static_cast<std::uint8_t>(w[j] >> 8);
  }
  return o;
}

std::array<std::uint8_t, 3> ECC_Hamming_3BYTE(const Bytes& d, int mode) {
  const Syn s = Walk(Units16(d, mode == 2), 16, 12);
  const std::uint32_t rp = s.s1 >> 4, rpp = s.s0 >> 4, o4 = s.s1 & 0xF, e4 = s.s0 & 0xF;
  // The first byte is the low eight bits of s0 and the second those of s1. The third joins the
  // remaining four bits of each, s1 in the upper half.
  return {static_cast<std::uint8_t>(((rpp & 0xF) << 4) | e4), static_cast<std::uint8_t>(((rp & 0xF) << 4) | o4),
          static_cast<std::uint8_t>(((rp >> 4) << 4) | (rpp >> 4))};
}

std::uint32_t NANDCalcSwEcc(const Bytes& d) {
  const Syn s = Walk(Units8(d), 8, 12);
  return (s.s0 << 12) | s.s1;
}

std::vector<std::uint16_t> NAND_m_Ecc1Calculate(const Bytes& d) {
  std::vector<std::uint16_t> out;
  // Each full 256-byte block gives one 16-bit value; a shorter rest is skipped.
  for (std::size_t m = 0; m + 256 <= d.size(); m += 256) {
    const Syn s = Walk(Units32(Bytes(d.begin() + m, d.begin() + m + 256), false), 32, 11);
    // Keeps all eleven bits of s1 but only bits 0 and 1 of s0. Bits 11 and 14 stay 0.
    std::uint32_t v = (Bit(s.s0, 1) << 13) | (Bit(s.s0, 0) << 12) | (s.s1 & 0x7FF);
    // Bit 15 is the parity of bits 1 to 10 and 13, so it has to be computed after those are in
    // place.
    v |= ParityOf(v & 0x27FE) << 15;
    out.push_back(static_cast<std::uint16_t>(v));
  }
  return out;
}

void UpdateECCLargeBlk(const Bytes& d, std::array<std::uint8_t, 64>& spare) {
  // Start of the four bytes for each 256-byte block; the other spare bytes are left as they were.
  // The data must hold 2048 bytes.
  static constexpr unsigned kOff[8] = {8, 12, 24, 28, 40, 44, 56, 60};
  for (unsigned j = 0; j < 8; ++j) {
    // calculate_ecc1 / calculate_ecc2: parity of the bits whose index has
    // bit i set / clear.
    std::uint32_t a = 0, b = 0;
    for (unsigned i = 0; i <= 10; ++i) {
      unsigned p1 = 0, p2 = 0;
      for (unsigned g = 0; g < 2048; ++g) {
        const unsigned bit = Bit(d[256 * j + g / 8], g % 8);
        // The two sums match s1 and s0 of an 11-bit Walk over the block, but each index bit is
        // tested separately.
        if (g & (1u << i))
          p1 ^= bit;
        else
          p2 ^= bit;
      }
      a |= p1 << i;
      b |= p2 << i;
    }
    spare[kOff[j]] = static_cast<std::uint8_t>(a & 0xFF);
    spare[kOff[j] + 1] = static_cast<std::uint8_t>(a >> 8);
    spare[kOff[j] + 2] = static_cast<std::uint8_t>(b & 0xFF);
    spare[kOff[j] + 3] = static_cast<std::uint8_t>(b >> 8);
  }
}

std::uint32_t GenerateEcc512(const Bytes& d) {
  const Syn s = Walk(Units8(d), 8, 12);
  // The same parities as NANDCalcSwEcc, with s0 moved up to bit 16, so each half-word has four
  // zero bits on top.
  return (s.s0 << 16) | s.s1;
}

std::array<std::uint8_t, 4> ComputeECC_V1(const Bytes& buf, std::size_t offset) {
  // Byte parities first, then each row parity by blocks of Power2(k).
  std::array<unsigned, 512> par{};
  for (unsigned i = 0; i < 512; ++i) par[i] = ParityOf(buf[offset + i]);
  std::uint32_t o = 0, e = 0;
  for (unsigned k = 0; k <= 8; ++k) {
    const unsigned size = 1u << k;
    unsigned s0 = 0, s1 = 0;
    // These blocks hold the bytes whose number has bit k clear, the next loop those with it set.
    // For k = 1 the first takes bytes 0, 1, 4, 5 and the second 2, 3, 6, 7.
    for (unsigned start = 0; start < 512; start += 2 * size)
      for (unsigned i = start; i < start + size; ++i) s0 ^= par[i];
    for (unsigned start = size; start < 512; start += 2 * size)
      for (unsigned i = start; i < start + size; ++i) s1 ^= par[i];
    o |= s1 << (3 + k);
    e |= s0 << (3 + k);
  }
  // Column parities from the bit positions.
  for (unsigned m = 0; m < 3; ++m) {
    unsigned c1 = 0, c0 = 0;
    for (unsigned i = 0; i < 512; ++i)
      for (unsigned p = 0; p < 8; ++p) {
        if (p & (1u << m))
          c1 ^= Bit(buf[offset + i], p);
        else
          c0 ^= Bit(buf[offset + i], p);
      }
    o |= c1 << m;
    e |= c0 << m;
  }
  // Both sets have 12 bits, so inversion turns the upper half of the first and third bytes into
  // ones.
  return {static_cast<std::uint8_t>(~(o >> 8)), static_cast<std::uint8_t>(~o & 0xFF),
          static_cast<std::uint8_t>(~(e >> 8)), static_cast<std::uint8_t>(~e & 0xFF)};
}

// ---- XSR --------------------------------------------------------------------

std::array<std::uint8_t, 3> XsrGetECC(const Bytes& d, unsigned word_size) {
  // Copy, reverse every 4-byte group, read big-endian words.
  Bytes copy = d;
  // Reversal followed by a big-endian read equals a little-endian read of the original. The length
  // must be a multiple of 4, or copy[i + 3] runs past the end.
  for (std::size_t i = 0; i < copy.size(); i += 4) {
    std::swap(copy[i], copy[i + 3]);
    std::swap(copy[i + 1], copy[i + 2]);
  }
  const Syn s = Walk(Units32(copy, true), 32, 12);
  const std::uint32_t k = ~XsrM(s, 12, word_size == 1 ? 3 : 4) & 0xFFFFFF;
  // The 24 bits are stored rotated by four: bits 4 to 11, then 12 to 19, then bits 0 to 3 above
  // bits 20 to 23. ECC_GenM forms the same value but stores it plainly, low byte first.
  return {static_cast<std::uint8_t>((k >> 4) & 0xFF), static_cast<std::uint8_t>((k >> 12) & 0xFF),
          static_cast<std::uint8_t>(((k & 0xF) << 4) | (k >> 20))};
}

std::array<std::uint8_t, 3> ECC_GenM(const std::vector<std::uint32_t>& words, int bus_width) {
  const Syn s = Walk(words, 32, 12);
  const std::uint32_t k = ~XsrM(s, 12, bus_width == 8 ? 3 : 4) & 0xFFFFFF;
  return {static_cast<std::uint8_t>(k & 0xFF), static_cast<std::uint8_t>((k >> 8) & 0xFF),
          static_cast<std::uint8_t>(k >> 16)};
}

std::array<std::uint8_t, 3> Calculate_ECC(const Bytes& d) {
  // Native (big-endian) words, each byte-reversed.
  std::vector<std::uint32_t> words;
  for (const std::uint32_t w : Units32(d, true)) {
    // Bytes 01 02 03 04 are read as 0x01020304 and become 0x04030201, so byte 0 supplies the
    // lowest bit indexes.
    words.push_back((w >> 24) | ((w >> 8) & 0xFF00) | ((w << 8) & 0xFF0000) | (w << 24));
  }
  return ECC_GenM(words, 8);
}

std::array<std::uint8_t, 2> ECC_GenS(const Bytes& d, int bus_width) {
  // Five index bits number the 32 bits of four bytes. The ten parity bits leave six free in the
  // second byte, which are set to 1.
  const Syn s = Walk(Units8(d), 8, 5);
  const std::uint32_t k = ~XsrM(s, 5, bus_width == 8 ? 3 : 4) & 0x3FF;
  return {static_cast<std::uint8_t>(k & 0xFF), static_cast<std::uint8_t>((k >> 8) | 0xFC)};
}

std::array<std::uint8_t, 3> ECC_SpareGen(const Bytes& d) {
  // The six bytes in a zeroed 24-byte buffer whose 4-byte groups are then
  // reversed; the first group read big-endian.
  std::array<std::uint8_t, 24> buf{};
  for (unsigned i = 0; i < 6; ++i) buf[i] = d[i];
  for (unsigned i = 0; i < 24; i += 4) {
    std::swap(buf[i], buf[i + 3]);
    std::swap(buf[i + 1], buf[i + 2]);
  }
  const std::uint32_t a = (std::uint32_t{buf[0]} << 24) | (buf[1] << 16) | (buf[2] << 8) | buf[3];
  // Folds the 32 bits to 16. Parity is linear, so each mask below acts on both halves of the word
  // at once.
  const std::uint32_t h = (a & 0xFFFF) ^ (a >> 16);
  static constexpr std::uint32_t kMask[6] = {0x443F, 0x13C7, 0xE1D1, 0xEE60, 0x3E8A, 0x993C};  // bit 0..5
  std::uint32_t o0 = 0xC0;
  // Each check bit is the inverted parity of its masked bits; the two top bits are fixed at 1.
  for (unsigned b = 0; b < 6; ++b) o0 |= (ParityOf(h & kMask[b]) ^ 1u) << b;
  const unsigned p01 = ParityOf(d[0]) ^ ParityOf(d[1]);
  const unsigned p23 = ParityOf(d[2]) ^ ParityOf(d[3]);
  const unsigned p = p01 ^ p23;
  // Bit 5 is the inverted parity of bytes 0 and 1, bit 4 that of bytes 2 and 3, and bits 1 and 0
  // both repeat the inverted parity of all four. The rest are ones.
  const std::uint32_t o1 = 0xC0 | 0x0C | ((p01 ^ 1u) << 5) | ((p23 ^ 1u) << 4) | ((p ^ 1u) << 1) | (p ^ 1u);
  unsigned zeros = 0;
  // Counts zero bits over all six bytes, from 0 to 48. Bytes 4 and 5 affect the result only
  // through this count. Six 0xFF bytes give FF FF 00.
  for (unsigned i = 0; i < 6; ++i) zeros += 8 - CountOnes(d[i]);
  return {static_cast<std::uint8_t>(o0), static_cast<std::uint8_t>(o1), static_cast<std::uint8_t>(zeros)};
}

}  // namespace ecc_ref
