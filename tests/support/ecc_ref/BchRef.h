// Reference BCH encoders for the tests: generators from cyclotomic cosets and
// minimal polynomials, the bit-serial remainder of the common encoder, each
// member's message order and layout worked bit by bit from its description,
// the boot-ROM code's original BCH object, and a codeword check that needs no
// encoder.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ecc_ref {

using Bits = std::vector<std::uint8_t>;  // one 0/1 value per entry

// GF(2^m) with log tables, for evaluating long polynomials.
class GfTables {
 public:
  GfTables(unsigned m, std::uint32_t poly);
  std::uint32_t Mul(std::uint32_t a, std::uint32_t b) const;
  std::uint32_t Alpha(std::uint64_t e) const { return exp_[e % order_]; }
  unsigned m() const { return m_; }
  std::uint32_t order() const { return order_; }

 private:
  unsigned m_;
  std::uint32_t order_;
  std::vector<std::uint32_t> exp_, log_;
};

// Minimal polynomial of alpha^j as a binary number (bit k = coefficient of x^k).
std::uint64_t MinimalPolynomialRef(const GfTables& f, std::uint32_t j);
// Exponents of the cosets of alpha^1 .. alpha^2t (with 0 when withOne).
std::vector<std::uint32_t> BchRoots(const GfTables& f, unsigned t, bool withOne = false);
// The product of the distinct minimal polynomials of alpha^1 .. alpha^2t
// (times x + 1 when withOne); index = degree.
Bits BchGeneratorRef(const GfTables& f, unsigned t, bool withOne = false);
Bits BitsOfHex(const char* hex);  // binary number, bit k = entry k

// Bit-serial remainder: R = 0; per stream bit b: fb = b ^ R_(r-1); shift up;
// if fb, R ^= g - x^r. Index = degree.
Bits BitSerialRemainder(const Bits& stream, const Bits& g);

// c(x) = stream x^r + R(x) evaluated at alpha^e for every e; true when all
// are zero.
bool IsCodeword(const GfTables& f, const Bits& stream, const Bits& rem, const std::vector<std::uint32_t>& roots);

// Stream builders: every byte in order, most or least significant bit first,
// with or without the 16-bit word exchange, complemented or not.
Bits StreamOf(std::span<const std::uint8_t> bytes, bool msbFirst, bool swap16, bool complement);

// The members, worked from their layout rows.
std::vector<std::uint8_t> EncRegRef(std::span<const std::uint8_t> msg);
std::vector<std::uint8_t> Mx51Ref(std::span<const std::uint8_t> msg524);      // 16 bytes
std::vector<std::uint8_t> Imx51Ref(std::span<const std::uint8_t> msg520);     // 8 bytes
std::vector<std::uint8_t> Ecc13BRef(std::span<const std::uint8_t> msg);       // 13 bytes
std::vector<std::uint8_t> Type18Ref(std::span<const std::uint8_t> msg);       // 13 bytes
std::vector<std::uint8_t> Bch4m13Ref(std::span<const std::uint8_t> msg512);   // 8 bytes
std::vector<std::uint8_t> V31Ref(std::span<const std::uint8_t> sector528);    // 528 bytes
std::vector<std::uint8_t> BrcmRef(std::span<const std::uint8_t> msg521);      // 7 bytes
std::vector<std::uint8_t> BootRomRef(std::span<const std::uint8_t> page2080); // 30 bytes

// The boot-ROM code's BCH object, as it was: log-domain tables over GF(2^15).
class BCH {
 public:
  static constexpr int kZero = 0x7FFF;
  static const std::vector<int>& exp2IntConversionTable();
  static const std::vector<int>& root();

  BCH();
  int multiply(int a, int b) const;
  int add(int a, int b) const;
  void polyMult(const int* p, int pdeg, const int* q, int qdeg, int* out) const;
  static void findRemainderGF2(const int* m, int mdeg, const int* g, int gdeg, int* rem);
  void encode(int* m, int* rem) const;  // m has 16880 entries; clears m[0..239]
  const std::vector<int>& generator() const { return g_; }
  int constructionErrors() const { return errors_; }

 private:
  std::vector<int> log_;
  std::vector<int> g_;
  int errors_ = 0;
};

// ICERA 4-bit code: parity of 32-bit word values (bit 0 first) as the
// MSB-first remainder of generator 0x1000061B19E2E9, bit-reversed into the
// reflected register (register bit i = x^(51 - i)). Returns R0, R1.
std::vector<std::uint32_t> IceraParityRef(const std::vector<std::uint32_t>& words);

// Calculate4bitECC worked chunk by chunk: stream and storage per bus width.
// allThenStore computes every chunk's parity first and stores afterwards.
std::vector<std::uint8_t> Icera4bitRef(std::span<const std::uint8_t> page, std::size_t mainBytes, int busWordSize,
                                       bool allThenStore = false);

}  // namespace ecc_ref
