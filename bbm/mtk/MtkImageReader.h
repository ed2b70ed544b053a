// Reads of the structures MediaTek images carry besides their pages: map
// tables, block tables, region headers and tables, extended headers. The
// image is outside input: a read either gets every byte it asks for or
// fails, offsets are taken in 64 bits (an offset the host cannot address is
// a read that fails), and nothing is written past the caller's buffer.
//
// On a 16-bit bus the image holds the two bytes of each bus word exchanged;
// a reader made for such a bus exchanges them back after the read, so the
// caller always sees byte order. Multi-byte values are little-endian.
#pragma once

#include <cstdint>

#include "include/FlashProgAPI.h"

namespace bbm::mtk {

class ImageReader {
 public:
  // `swap_words`: the bus is 16 bits wide.
  ImageReader(FlashProgAPI* host, bool swap_words) : m_host(host), m_swap(swap_words) {}

  // n bytes from image offset `at` into `into`, which has room for n. False
  // when the image does not hold all of them; the bytes in `into` are then
  // not to be used.
  bool Read(std::uint64_t at, std::uint8_t* into, std::uint32_t n) const;
  // The little-endian 32-bit word at `at`.
  bool Word(std::uint64_t at, std::uint32_t* value) const;

 private:
  FlashProgAPI* m_host;
  bool m_swap;
};

// Exchanges the two bytes of each 16-bit unit of the first n bytes; an odd
// n leaves the last byte alone.
void SwapWordBytes(std::uint8_t* bytes, std::uint32_t n);

}  // namespace bbm::mtk
