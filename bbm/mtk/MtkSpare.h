// The spare areas of pages built for MediaTek targets. A layout says which
// 512-byte sectors of the main area get a code, where in the spare the codes
// go, where a 32-bit value goes and whether the spare ends in a check sum;
// each scheme picks its layouts by page kind and page size. Only the bytes a
// layout names are written: the rest of the spare keeps what it held.
//
// Version 1 codes a sector with the four bytes of the MediaTek 512-byte
// Hamming code; version 2 gives sector s the 16-byte chunk at spare byte
// 16 s, with the 3-byte ECC2 code of each 256-byte half at chunk bytes 8 and
// 11 and, where the layout asks, the 2-byte ECC2 code of chunk bytes 0 to 7
// at chunk byte 14. Multi-byte values are little-endian.
#pragma once

#include <cstdint>

namespace bbm::mtk {

inline constexpr std::uint32_t kSectorBytes = 512;
inline constexpr std::int32_t kNoValue = -1;

struct SpareLayout {
  std::uint32_t sectors;   // sectors coded, from main byte 0
  std::uint32_t ecc_at;    // spare byte of sector 0's code
  std::uint32_t ecc_step;  // from one sector's code to the next
  std::int32_t value_at;   // spare byte of the 32-bit value, or kNoValue
  bool check_sum;          // the last 16-bit word holds the sum of the others
};

struct SpareLayoutV2 {
  std::uint32_t sectors;  // sector s owns the 16 spare bytes from 16 s
  bool spare_ecc;         // chunk bytes 14 and 15: the code of chunk bytes 0 to 7
};

// Whether the layout fits a page of main_bytes + spare_bytes: every sector
// inside the main area, every field inside the spare and, with a check sum,
// in front of its word (the spare then a whole number of words).
bool Fits(const SpareLayout& layout, std::uint32_t main_bytes, std::uint32_t spare_bytes);
bool Fits(const SpareLayoutV2& layout, std::uint32_t main_bytes, std::uint32_t spare_bytes);

// Writes the layout's fields into `spare` from the main area `main`: the
// codes, then the value, then the check sum over the spare as it then
// stands. Returns false, writing nothing, when the layout does not fit.
bool WriteSpare(const SpareLayout& layout, const std::uint8_t* main, std::uint32_t main_bytes,
                std::uint8_t* spare, std::uint32_t spare_bytes, std::uint32_t value);
bool WriteSpare(const SpareLayoutV2& layout, const std::uint8_t* main, std::uint32_t main_bytes,
                std::uint8_t* spare, std::uint32_t spare_bytes);

// The spare read as 16-bit little-endian words: all but the last summed,
// modulo 2^16, into the last. The spare holds at least one whole word.
void StoreCheckSum(std::uint8_t* spare, std::uint32_t spare_bytes);

}  // namespace bbm::mtk
