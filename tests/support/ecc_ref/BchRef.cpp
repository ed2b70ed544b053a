/*
 * Computes reference BCH parity by plain, slow methods. Most encoders take one path: StreamOf
 * orders the message bits, BitSerialRemainder divides them by a generator that BchGeneratorRef
 * builds from a GfTables field, and the encoder then packs the remainder in its own byte layout.
 * IsCodeword tests a stream and its remainder by evaluating them at the roots, without the
 * divider. The BCH class is a second, separate route: it holds field elements as logarithms,
 * builds its generator in the constructor and divides by findRemainderGF2 for BootRomRef. The
 * ICERA functions use a fixed generator and carry the page from chunk to chunk.
 */
#include "ecc_ref/BchRef.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>

namespace ecc_ref {

// The member order matters: order_ must be set before it sizes exp_ and log_. The polynomial has
// to be primitive, so that the powers of alpha pass through each nonzero element once and fill the
// log table.
GfTables::GfTables(unsigned m, std::uint32_t poly) : m_(m), order_((1u << m) - 1), exp_(order_), log_(order_ + 1) {
  std::uint32_t v = 1;
  for (std::uint32_t i = 0; i < order_; ++i) {
    exp_[i] = v;
    log_[v] = i;
    v <<= 1;
    // The polynomial includes its x^m term, so the XOR also clears the bit that overflowed. With m
    // = 13 and 0x201B, 0x1000 shifts to 0x2000 and becomes 0x001B.
    if (v >> m) v ^= poly;
  }
}

std::uint32_t GfTables::Mul(std::uint32_t a, std::uint32_t b) const {
  // Zero has no logarithm; log_[0] merely holds 0, which would make zero act like alpha^0 = 1.
  if (a == 0 || b == 0) return 0;
  return exp_[(log_[a] + log_[b]) % order_];
}

// Collects the conjugates of alpha^j by doubling the exponent, then multiplies out the factors (x
// + alpha^c). The order is odd, so doubling permutes the exponents and the loop gets back to its
// start. For j a multiple of the order the coset is {0} and the result is 3, which is x + 1.
std::uint64_t MinimalPolynomialRef(const GfTables& f, std::uint32_t j) {
  std::vector<std::uint32_t> coset;
  std::uint32_t e = j % f.order();
  do {
    coset.push_back(e);
    e = (2 * e) % f.order();
  } while (e != j % f.order());
  std::vector<std::uint32_t> p{1};
  for (const std::uint32_t c : coset) {
    const std::uint32_t a = f.Alpha(c);
    std::vector<std::uint32_t> n(p.size() + 1, 0);
    for (std::size_t k = 0; k < p.size(); ++k) {
      // One factor is applied here: the x term moves each coefficient up one degree, the alpha^c
      // term scales it in place.
      n[k + 1] ^= p[k];
      n[k] ^= f.Mul(a, p[k]);
    }
    p = n;
  }
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < p.size(); ++k) {
    // The product over a full coset has coefficients 0 and 1 only. A larger value means that the
    // field tables are inconsistent, for example after a polynomial that is not primitive.
    if (p[k] > 1) throw std::logic_error("minimal polynomial not binary");
    bits |= std::uint64_t{p[k]} << k;
  }
  return bits;
}

// 2t must stay below the field order: after a doubling e is less than the order, so a larger j
// would never be met again and the inner loop would not end. The set merges cosets reached twice,
// such as those of 1 and 2.
std::vector<std::uint32_t> BchRoots(const GfTables& f, unsigned t, bool withOne) {
  std::set<std::uint32_t> r;
  if (withOne) r.insert(0);
  for (std::uint32_t j = 1; j <= 2 * t; ++j) {
    std::uint32_t e = j;
    do {
      r.insert(e);
      e = (2 * e) % f.order();
    } while (e != j);
  }
  return {r.begin(), r.end()};
}

// Schoolbook product over GF(2), where adding is XOR. Neither operand may be empty, since the
// result size is computed as a + b - 1.
static Bits MulBits(const Bits& a, const Bits& b) {
  Bits r(a.size() + b.size() - 1, 0);
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i])
      for (std::size_t j = 0; j < b.size(); ++j) r[i + j] ^= b[j];
  return r;
}

Bits BchGeneratorRef(const GfTables& f, unsigned t, bool withOne) {
  Bits g{1};
  std::set<std::uint64_t> used;
  for (std::uint32_t j = 1; j <= 2 * t; ++j) {
    const std::uint64_t mp = MinimalPolynomialRef(f, j);
    // Conjugate exponents share one minimal polynomial: j = 2 gives that of j = 1 again.
    // Multiplying it in twice would raise the degree and with it the parity length.
    if (!used.insert(mp).second) continue;
    Bits b;
    // Lowest bit first, so index equals degree and the last entry is the leading 1 that
    // BitSerialRemainder takes for granted.
    for (std::uint64_t v = mp; v != 0; v >>= 1) b.push_back(static_cast<std::uint8_t>(v & 1u));
    g = MulBits(g, b);
  }
  if (withOne) g = MulBits(g, Bits{1, 1});
  return g;
}

Bits BitsOfHex(const char* hex) {
  Bits b;
  // Starts at the last digit, which holds the lowest four coefficients. Leading zeros are stripped
  // afterwards because the divider reads the degree from size() - 1; the digit 1 at the front of a
  // 14-digit number thus ends as entry 52.
  for (std::size_t i = std::strlen(hex); i-- > 0;) {
    const char c = hex[i];
    const int v = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<std::uint8_t>((v >> k) & 1));
  }
  while (!b.empty() && b.back() == 0) b.pop_back();
  return b;
}

// Feeding each bit in at the top of the register multiplies the message by x^r, so no zero bits
// need to be appended. The generator must have degree 1 or more. With g = x + 1 the register is
// the running parity: the stream 1, 0, 1 leaves 1, 1, 0.
Bits BitSerialRemainder(const Bits& stream, const Bits& g) {
  const std::size_t r = g.size() - 1;
  Bits R(r, 0);
  for (const std::uint8_t b : stream) {
    // Must be taken before the shift, which overwrites the top coefficient.
    const std::uint8_t fb = b ^ R[r - 1];
    // Runs from the top down so that each entry is read before it is replaced.
    for (std::size_t k = r - 1; k > 0; --k) R[k] = R[k - 1];
    R[0] = 0;
    if (fb)
      for (std::size_t k = 0; k < r; ++k) R[k] ^= g[k];
  }
  return R;
}

// Evaluates by Horner's rule: the first stream bit has the highest power, and the remainder
// follows from its top coefficient down. Exponent 0 gives x = 1, which checks the even parity
// added by the factor x + 1. An empty root list returns true.
bool IsCodeword(const GfTables& f, const Bits& stream, const Bits& rem, const std::vector<std::uint32_t>& roots) {
  for (const std::uint32_t e : roots) {
    const std::uint32_t x = f.Alpha(e);
    std::uint32_t acc = 0;
    for (const std::uint8_t b : stream) acc = f.Mul(acc, x) ^ b;
    for (std::size_t k = rem.size(); k-- > 0;) acc = f.Mul(acc, x) ^ rem[k];
    if (acc != 0) return false;
  }
  return true;
}

Bits StreamOf(std::span<const std::uint8_t> bytes, bool msbFirst, bool swap16, bool complement) {
  Bits s;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // i ^ 1 exchanges the neighbours 0 and 1, 2 and 3 and so on, so a swapped message needs an
    // even length; the last byte of an odd one would index past the end.
    std::uint8_t v = bytes[swap16 ? (i ^ 1u) : i];
    if (complement) v = static_cast<std::uint8_t>(~v);
    for (int k = 0; k < 8; ++k) s.push_back(static_cast<std::uint8_t>((v >> (msbFirst ? 7 - k : k)) & 1u));
  }
  return s;
}

namespace {

const GfTables& F13() {
  static const GfTables f(13, 0x201B);
  return f;
}

// The exponents 1 to 8 fall into the cosets of 1, 3, 5 and 7, each with 13 members, hence degree 4
// * 13 = 52. G104 has eight such cosets.
Bits G52() { return BchGeneratorRef(F13(), 4); }
Bits G104() { return BchGeneratorRef(F13(), 8); }

// Packs bits most significant first into bytes.
std::vector<std::uint8_t> PackMsb(const Bits& bits) {
  // Rounds up to whole bytes; unused low bits of the last byte stay 0.
  std::vector<std::uint8_t> out((bits.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) out[i / 8] |= static_cast<std::uint8_t>(0x80u >> (i % 8));
  return out;
}

// R_(r-1) .. R_0.
Bits TopFirst(const Bits& R) { return Bits(R.rbegin(), R.rend()); }

// Exchanges the two bytes of each 16-bit word, so 12 34 becomes 34 12. The length must be even,
// which the callers ensure by filling to 128 or 64 bits.
std::vector<std::uint8_t> Words16Le(const std::vector<std::uint8_t>& field) {
  std::vector<std::uint8_t> out(field.size());
  for (std::size_t i = 0; i < field.size(); i += 2) {
    out[i] = field[i + 1];
    out[i + 1] = field[i];
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> EncRegRef(std::span<const std::uint8_t> msg) {
  // The extra factor x + 1 raises the degree from 52 to 53. Three zero bits then complete the
  // seventh byte.
  const Bits R = BitSerialRemainder(StreamOf(msg, true, false, false), BchGeneratorRef(F13(), 4, true));
  Bits f = TopFirst(R);  // 53 bits
  f.resize(56, 0);
  return PackMsb(f);
}

std::vector<std::uint8_t> Mx51Ref(std::span<const std::uint8_t> msg524) {
  const Bits R = BitSerialRemainder(StreamOf(msg524, true, true, true), G104());
  Bits f = TopFirst(R);
  // The parity is inverted before the filler is added, so the filler keeps the values written
  // below. As the message is complemented too, a message of 0xFF bytes streams as zeros, has
  // remainder 0 and gets 0xFF parity bytes.
  for (auto& b : f) b ^= 1;
  for (int i = 0; i < 8; ++i) f.push_back(1);
  for (int i = 0; i < 16; ++i) f.push_back(0);
  return Words16Le(PackMsb(f));
}

std::vector<std::uint8_t> Imx51Ref(std::span<const std::uint8_t> msg520) {
  const Bits R = BitSerialRemainder(StreamOf(msg520, true, true, true), G52());
  Bits f = TopFirst(R);
  for (auto& b : f) b ^= 1;
  // 52 parity bits and 12 ones make 64 bits, four whole words for the byte exchange.
  for (int i = 0; i < 12; ++i) f.push_back(1);
  return Words16Le(PackMsb(f));
}

std::vector<std::uint8_t> Ecc13BRef(std::span<const std::uint8_t> msg) {
  const Bits R = BitSerialRemainder(StreamOf(msg, false, true, false), G104());
  std::vector<std::uint8_t> out(13, 0);
  // Coefficient x^k goes straight to bit k % 8 of byte k / 8, without reversal: x^103 lands in bit
  // 7 of byte 12.
  for (std::size_t k = 0; k < 104; ++k)
    if (R[k]) out[k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
  return out;
}

std::vector<std::uint8_t> Type18Ref(std::span<const std::uint8_t> msg) {
  return PackMsb(TopFirst(BitSerialRemainder(StreamOf(msg, true, false, false), G104())));
}

std::vector<std::uint8_t> Bch4m13Ref(std::span<const std::uint8_t> msg512) {
  // A different field polynomial gives different minimal polynomials, so G52 cannot serve here
  // although the degree is again 52.
  static const GfTables fb(13, 0x2E91);
  Bits f = TopFirst(BitSerialRemainder(StreamOf(msg512, true, false, false), BchGeneratorRef(fb, 4)));
  f.resize(64, 0);
  return PackMsb(f);
}

// Returns the whole sector with only 52 bits replaced. x^51 goes to bit 0 of byte 520 and x^0 to
// bit 3 of byte 526; the high half of byte 526 and byte 527 keep their input values.
std::vector<std::uint8_t> V31Ref(std::span<const std::uint8_t> sector528) {
  std::vector<std::uint8_t> out(sector528.begin(), sector528.end());
  const Bits f = TopFirst(BitSerialRemainder(StreamOf(sector528.first(520), false, false, false), G52()));
  for (std::size_t i = 0; i < 52; ++i) {
    const std::size_t byte = 520 + i / 8;
    const auto mask = static_cast<std::uint8_t>(1u << (i % 8));
    out[byte] = static_cast<std::uint8_t>(f[i] ? out[byte] | mask : out[byte] & ~mask);
  }
  return out;
}

std::vector<std::uint8_t> BrcmRef(std::span<const std::uint8_t> msg521) {
  static const GfTables f(14, 0x5803);
  // Four cosets of 14 exponents give 56 bits, exactly seven bytes, so no filler is needed.
  return PackMsb(TopFirst(BitSerialRemainder(StreamOf(msg521, true, false, false), BchGeneratorRef(f, 4))));
}

// ---------------------------------------------------------------------------

const std::vector<int>& BCH::exp2IntConversionTable() {
  static const std::vector<int> t = [] {
    std::vector<int> v(32768);
    int x = 1;
    for (int i = 0; i < 32767; ++i) {
      v[static_cast<std::size_t>(i)] = x;
      x <<= 1;
      // 0x8003 is x^15 + x + 1, so alpha^15 becomes 3.
      if (x & 0x8000) x ^= 0x8003;
    }
    // The index 32767 (kZero) stands for the element zero, so lookups need no special case.
    v[32767] = 0;
    return v;
  }();
  return t;
}

const std::vector<int>& BCH::root() {
  static const std::vector<int> r = [] {
    std::set<int> s;
    // Odd starts suffice, because the doublings supply the even exponents up to 32. Sixteen cosets
    // of 15 give 240 roots, which fixes the 241 generator coefficients.
    for (int j = 1; j <= 31; j += 2) {
      int e = j;
      for (int k = 0; k < 15; ++k) {
        s.insert(e);
        e = (2 * e) % 32767;
      }
    }
    return std::vector<int>(s.begin(), s.end());
  }();
  return r;
}

BCH::BCH() : log_(32768), g_(241) {
  const auto& e = exp2IntConversionTable();
  // Runs through index 32767 as well, which sets log_[0] to kZero. Both multiply and add depend on
  // that entry, so this loop must come before the generator is built.
  for (int i = 0; i < 32768; ++i) log_[static_cast<std::size_t>(e[static_cast<std::size_t>(i)])] = i;
  std::vector<int> g{0};  // the constant 1 in the log domain
  for (const int r : root()) {
    const int factor[2] = {r, 0};  // alpha^r + x
    std::vector<int> out(g.size() + 1);
    polyMult(g.data(), static_cast<int>(g.size()) - 1, factor, 1, out.data());
    g = out;
  }
  for (std::size_t k = 0; k < 241; ++k) {
    // Leaves the log domain: logarithm 0 is the coefficient 1, kZero is the coefficient 0. Another
    // value would mean a generator that is not binary; it is kept and counted for
    // constructionErrors.
    if (g[k] == 0) {
      g_[k] = 1;
    } else if (g[k] == kZero) {
      g_[k] = 0;
    } else {
      g_[k] = g[k];
      ++errors_;
    }
  }
}

// kZero is both the mark for zero and the order of the group. The modulo keeps a product of
// nonzero elements below it: 32766 + 1 gives 0, the logarithm of 1.
int BCH::multiply(int a, int b) const { return (a == kZero || b == kZero) ? kZero : (a + b) % kZero; }

int BCH::add(int a, int b) const {
  const auto& e = exp2IntConversionTable();
  // Logarithms cannot be added directly, so both go back to plain elements for the XOR. Equal
  // operands give element 0 and hence kZero.
  return log_[static_cast<std::size_t>(e[static_cast<std::size_t>(a)] ^ e[static_cast<std::size_t>(b)])];
}

void BCH::polyMult(const int* p, int pdeg, const int* q, int qdeg, int* out) const {
  // Cleared to kZero, since a plain 0 would mean the coefficient 1. The output must not overlap
  // the inputs.
  for (int i = 0; i <= pdeg + qdeg; ++i) out[i] = kZero;
  for (int i = 0; i <= pdeg; ++i)
    for (int j = 0; j <= qdeg; ++j) out[i + j] = add(out[i + j], multiply(p[i], q[j]));
}

// Plain long division without the implied shift by x^gdeg of BitSerialRemainder. Entries are 0 or
// 1 and index is degree. When the message is shorter than the generator it is its own remainder,
// and entries of rem above mdeg are left unwritten.
void BCH::findRemainderGF2(const int* m, int mdeg, const int* g, int gdeg, int* rem) {
  if (mdeg < gdeg) {
    for (int j = 0; j <= mdeg; ++j) rem[j] = m[j];
    return;
  }
  for (int j = 0; j < gdeg; ++j) rem[j] = m[mdeg - gdeg + 1 + j];
  for (int i = mdeg - gdeg; i >= 0; --i) {
    const int b = rem[gdeg - 1];
    for (int k = gdeg - 1; k >= 1; --k) rem[k] = rem[k - 1] ^ (b & g[k]);
    // Uses b without looking at g[0], so the generator must have constant term 1.
    rem[0] = b ^ m[i];
  }
}

void BCH::encode(int* m, int* rem) const {
  // Clearing the low 240 places makes the array the message times x^240, as a systematic code
  // requires.
  for (int i = 0; i < 240; ++i) m[i] = 0;
  findRemainderGF2(m, 16879, g_.data(), 240, rem);
}

std::vector<std::uint8_t> BootRomRef(std::span<const std::uint8_t> page2080) {
  static const BCH bch;
  std::vector<int> m(16880, 0);
  // Bit 0 of byte 0 gets the highest power, 16879, and bit 7 of byte 2079 gets 240, just above the
  // places that encode clears.
  for (std::size_t i = 0; i < 2080; ++i)
    for (int b = 0; b < 8; ++b) m[16879 - (8 * i + static_cast<std::size_t>(b))] = (page2080[i] >> b) & 1;
  std::vector<int> rem(240);
  bch.encode(m.data(), rem.data());
  std::vector<std::uint8_t> ecc(30, 0);
  for (std::size_t i = 0; i < 30; ++i)
    for (int j = 0; j < 8; ++j)
      if (rem[8 * i + static_cast<std::size_t>(j)]) ecc[i] |= static_cast<std::uint8_t>(0x80u >> j);
  return ecc;
}

// ---------------------------------------------------------------------------

std::vector<std::uint32_t> IceraParityRef(const std::vector<std::uint32_t>& words) {
  Bits stream;
  for (const std::uint32_t w : words)
    for (int k = 0; k < 32; ++k) stream.push_back(static_cast<std::uint8_t>((w >> k) & 1u));
  const Bits R = BitSerialRemainder(stream, BitsOfHex("1000061B19E2E9"));
  std::uint64_t reg = 0;  // reflected: register bit i holds x^(51 - i)
  // The 52 bits split into 32 in the first word and 20 in the second, whose upper 12 bits are 0.
  for (std::size_t i = 0; i < 52; ++i)
    if (R[51 - i]) reg |= std::uint64_t{1} << i;
  return {static_cast<std::uint32_t>(reg), static_cast<std::uint32_t>(reg >> 32)};
}

std::vector<std::uint8_t> Icera4bitRef(std::span<const std::uint8_t> page, std::size_t mainBytes, int busWordSize,
                                       bool allThenStore) {
  std::vector<std::uint8_t> out(page.begin(), page.end());
  const std::size_t chunks = page.size() / 528;
  auto parityOf = [&](const std::vector<std::uint8_t>& buf, std::size_t c) {
    // The last chunk leaves out its final 8 bytes. In a 2112-byte page with mainBytes 2048 it
    // starts at 1584 and ends before 2104, where its own parity is stored.
    const std::size_t bytes = c + 1 == chunks ? 520 : 528;
    std::vector<std::uint32_t> words;
    for (std::size_t i = 0; i < bytes; i += 4) {
      const std::uint8_t* p = buf.data() + 528 * c + i;
      // A 16-bit bus exchanges the bytes of each half-word before they enter the stream; store
      // applies the same exchange to the parity.
      const std::uint8_t s[4] = {busWordSize == 2 ? p[1] : p[0], busWordSize == 2 ? p[0] : p[1],
                                 busWordSize == 2 ? p[3] : p[2], busWordSize == 2 ? p[2] : p[3]};
      words.push_back(std::uint32_t{s[0]} | (std::uint32_t{s[1]} << 8) | (std::uint32_t{s[2]} << 16) |
                      (std::uint32_t{s[3]} << 24));
    }
    return IceraParityRef(words);
  };
  auto store = [&](std::vector<std::uint8_t>& buf, std::size_t c, const std::vector<std::uint32_t>& r) {
    for (std::size_t w = 0; w < 2; ++w) {
      std::uint8_t b[4] = {static_cast<std::uint8_t>(r[w]), static_cast<std::uint8_t>(r[w] >> 8),
                           static_cast<std::uint8_t>(r[w] >> 16), static_cast<std::uint8_t>(r[w] >> 24)};
      if (busWordSize == 2) {
        std::swap(b[0], b[1]);
        std::swap(b[2], b[3]);
      }
      std::copy(b, b + 4, buf.begin() + static_cast<std::ptrdiff_t>(mainBytes + 16 * c + 8 + 4 * w));
    }
  };
  // The order changes the result when parity fields lie inside a later chunk. In that 2112-byte
  // page the parities of chunks 0 to 2 go to 2056, 2072 and 2088, all within chunk 3. Storing at
  // once makes the last parity cover the new values; computing everything first makes it cover the
  // old ones.
  if (allThenStore) {
    std::vector<std::vector<std::uint32_t>> all;
    for (std::size_t c = 0; c < chunks; ++c) all.push_back(parityOf(out, c));
    for (std::size_t c = 0; c < chunks; ++c) store(out, c, all[c]);
  } else {
    for (std::size_t c = 0; c < chunks; ++c) store(out, c, parityOf(out, c));
  }
  return out;
}

}  // namespace ecc_ref
