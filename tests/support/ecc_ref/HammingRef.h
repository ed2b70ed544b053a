// Reference Hamming codes for the tests: computed straight from the index
// definition (every data bit walked, its index XORed into S1 and its
// complement into S0, the pairs placed one by one), or, where the target's
// own code works step by step, by those steps. Written apart from the
// product codecs and never calling them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ecc_ref {

using Bytes = std::vector<std::uint8_t>;

struct Syn {
  std::uint32_t s1 = 0;
  std::uint32_t s0 = 0;
  unsigned ones = 0;  // number of 1 bits walked
};

// Units of `width` bits (8, 16 or 32): bit p of unit u has index u*width+p.
Syn Walk(const std::vector<std::uint32_t>& units, unsigned width, unsigned n);

// Unit views of a byte buffer.
std::vector<std::uint32_t> Units8(const Bytes& d);
std::vector<std::uint32_t> Units16(const Bytes& d, bool big_endian);
std::vector<std::uint32_t> Units32(const Bytes& d, bool big_endian);

// Pair j of a syndrome: (S1 bit j) << 1 | S0 bit j.
unsigned Pair(const Syn& s, unsigned j);

std::array<std::uint8_t, 3> EccGen3(const Bytes& d512, bool complement);
std::array<std::uint8_t, 3> make_ecc_512(const Bytes& d512);
std::uint32_t make_ecc_256word(const std::vector<std::uint16_t>& words);
// Interleaved 16-bit code words W0..W2, words little- or big-endian.
std::array<std::uint16_t, 3> InterleavedWords(const Bytes& d512, bool big_endian);
std::array<std::uint8_t, 16> EccGen_IMI6B(const Bytes& d512);

std::array<std::uint8_t, 3> SmartMediaEcc21(const Bytes& d256);  // table form
std::array<std::uint8_t, 3> Compute256(const Bytes& d256);       // from the index
std::array<std::uint8_t, 2> trans_result(std::uint8_t a, std::uint8_t b);
std::array<std::uint8_t, 6> ECC_Monahans_2_3BByte(const Bytes& d512);
std::array<std::uint8_t, 3> make_ecc_256_ECC2(const Bytes& d256);
std::array<std::uint8_t, 2> make_ecc_8_ECC2(const Bytes& d8);
std::uint32_t DclEccGenerate(const Bytes& d);  // nibble-merge form
std::uint32_t tools_calculate_ecc(const Bytes& d);
std::uint32_t make_ecc_512byte(const Bytes& d512);
std::uint32_t make_ecc_3byte(const Bytes& d3);

std::array<std::uint8_t, 4> GetECCVal(const Bytes& d512);
std::array<std::uint8_t, 4> Gbbm2GetECC(const Bytes& d512);

std::array<std::uint8_t, 6> ECC_Monahans_6BYTE(const Bytes& d512, int mode);
std::array<std::uint8_t, 3> ECC_Hamming_3BYTE(const Bytes& d512, int mode);
std::uint32_t NANDCalcSwEcc(const Bytes& d512);
std::vector<std::uint16_t> NAND_m_Ecc1Calculate(const Bytes& d);  // size a multiple of 256
void UpdateECCLargeBlk(const Bytes& d2048, std::array<std::uint8_t, 64>& spare);  // bit loops
std::uint32_t GenerateEcc512(const Bytes& d512);                                  // E << 16 | O
std::array<std::uint8_t, 4> ComputeECC_V1(const Bytes& buf, std::size_t offset);  // block loops

std::array<std::uint8_t, 3> XsrGetECC(const Bytes& d512, unsigned word_size);  // swap-copy form
std::array<std::uint8_t, 3> ECC_GenM(const std::vector<std::uint32_t>& words, int bus_width);
std::array<std::uint8_t, 3> Calculate_ECC(const Bytes& d512);
std::array<std::uint8_t, 2> ECC_GenS(const Bytes& d3, int bus_width);
std::array<std::uint8_t, 3> ECC_SpareGen(const Bytes& d6);

}  // namespace ecc_ref
