// The registered schemes this build does not provide: choosing one ends the
// job at set-up with "Error constructing BadBlocking Scheme". The README lists
// the same two sets.
#pragma once

#include <cstdint>
#include <set>

namespace schemes {

// Records that nothing in the system specifies.
inline const std::set<std::uint32_t> kUnspecified = {
    0x8C, 0xB7, 0xF2, 0x76, 0xF7, 0x10B, 0x33, 0x41, 0x9, 0x38, 0x2B, 0x5D, 0x72, 0x73, 0x10A,
    0x9C, 0xCB, 0x56, 0xB8, 0xD5, 0xDB, 0xB6, 0xED, 0xE7, 0xF3, 0xF9, 0xF4, 0xEA, 0x101, 0xFA,
    0x105, 0x117, 0x11C};

// Schemes not built yet.
inline const std::set<std::uint32_t> kNotBuiltYet = {};

inline bool Provided(std::uint32_t id) { return kUnspecified.count(id) == 0 && kNotBuiltYet.count(id) == 0; }

}  // namespace schemes
