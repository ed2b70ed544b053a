// 512-byte Hamming codes: the three-byte sector code and its variants, the
// 16-bit-word code and the bit-interleaved code of a 16-bit bus.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "ecc/IndexSyndrome.h"

namespace ecc {

using Sector512 = std::span<const std::uint8_t, 512>;

// Three-byte code of 512 bytes (byte units, 12 index bits). Byte 0 holds
// the line pairs of byte-number bits 0 to 3, byte 1 those of bits 4 to 7,
// byte 2 the pair of byte-number bit 8 in bits 1-0 and the column pairs in
// bits 7-2. With `complement` the three bytes are inverted (stored form).
std::array<std::uint8_t, 3> EccGen3(Sector512 data, bool complement);

// EccGen3 with complement set.
std::array<std::uint8_t, 3> EccGen_S(Sector512 data);

// EccGen3 without complement over the data read as 128 big-endian 32-bit
// words, bits numbered from each word's least significant bit.
std::array<std::uint8_t, 3> make_ecc_512(Sector512 data);

namespace BBMgr_Skip_DPS {
// 256 16-bit words as the caller forms them (12 index bits, 4 column bits).
// Bits 15..0: row pairs in pair order, bits 23..16: column pairs; the low 24
// bits are returned complemented, bits 31..24 are 0.
std::uint32_t make_ecc_256word(std::span<const std::uint16_t, 256> words);
}  // namespace BBMgr_Skip_DPS

// The two streams of a 16-bit-word sector: byte w of `odd` holds the odd
// bits 1, 3, .., 15 of word w, byte w of `even` its even bits.
struct SplitStreams {
  std::array<std::uint8_t, 256> odd;
  std::array<std::uint8_t, 256> even;
};

// Splits 256 words formed little-endian from the bytes (first byte = bits
// 7..0).
SplitStreams stream_split(Sector512 data);

// The interleaved code of two streams as EccGen_IMI6B stores it: out[0..7]
// and out[14..15] are 0xFF, out[8+2j] / out[9+2j] the high / low byte of
// code word j.
std::array<std::uint8_t, 16> yaffs_ECCCalculate(std::span<const std::uint8_t, 256> odd,
                                                std::span<const std::uint8_t, 256> even);

// Bit-interleaved 16-bit-bus code of 512 bytes: yaffs_ECCCalculate of
// stream_split. Not complemented.
std::array<std::uint8_t, 16> EccGen_IMI6B(Sector512 data);

namespace detail {
// The EccGen3 arrangement of the syndromes of a 512-byte sector.
std::array<std::uint8_t, 3> EccGen3Layout(index::Syndromes s, bool complement);

// The three 16-bit code words of the interleaved code, the words of the
// sector taken little-endian or big-endian from the bytes.
std::array<std::uint16_t, 3> InterleavedWords(Sector512 data, bool big_endian_words);
}  // namespace detail

}  // namespace ecc
