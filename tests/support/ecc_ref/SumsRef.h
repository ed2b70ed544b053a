// Reference sums for the tests, in wide integers with explicit masks.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ecc_ref {

// Sum of the little-endian 32-bit words, modulo 2^32.
std::uint32_t WordSum(const std::vector<std::uint8_t>& data);

// XOR of 0xFFFF * (g + 1) modulo 2^32 over the 1 bits of the first size & ~3
// bytes, least significant byte first.
std::array<std::uint8_t, 4> HccSpareCode(const std::vector<std::uint8_t>& data);

}  // namespace ecc_ref
