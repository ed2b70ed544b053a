// Boot-ROM BCH code of the Marvell PXA3xx boot ROMs: binary BCH over GF(2^15)
// (x^15 + x + 1) correcting 16 bit errors in a 2080-byte message, 240 parity
// bits in 30 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace ecc {

// The 30 parity bytes of page[0..2079]. The message is byte 0 first, each
// byte lowest bit first; bit 7 - j of ecc[i] is the remainder's coefficient of
// x^(8i + j). No complement. Where the bytes go is the caller's.
std::array<std::uint8_t, 30> CalBootRomEcc(std::span<const std::uint8_t, 2080> page);

namespace boot_rom_bch {
// Exponents of the generator's 240 roots, ascending: the cyclotomic cosets
// modulo 32767 of 1, 3, ..., 31.
extern const std::array<std::uint32_t, 240> root;
}  // namespace boot_rom_bch

}  // namespace ecc
