// The FlashFX Pro 3.0 block-map page: a 32-byte header (signature, the
// blocks below the reserve, the block-size code, the copy mark, the page
// class and the reserve, each with its parity bit where the format has
// one), then one 32-bit entry per block from the top of the device down,
// and a spare area of 0xFF. Every field is little-endian as the target
// reads it; on a 16-bit bus the caller exchanges the pairs of the main area
// afterwards.
#pragma once

#include <cstdint>
#include <span>

namespace bbm::flashfx {

// Map entry values.
inline constexpr std::uint32_t kEntryFree = 0xFFFFFFFFu;
inline constexpr std::uint32_t kEntryBad = 0x7FFFFFFEu;   // bad, or set aside next to one
inline constexpr std::uint32_t kEntryCopy = 0x7FFFFFFFu;  // holds a copy of this page
inline constexpr std::uint32_t kEntryFormA = 0x80000000u; // OR the bad block it stands in for

// Parity bit `pos` of a word: the other bits' ones are counted, the bit is
// cleared and then set for odd parity of the whole word (kind 1) or even
// parity (any other kind). False, and the word unchanged, for a position
// outside the word.
bool InsertParity(std::uint16_t& word, int kind, int pos);
bool InsertParity(std::uint32_t& word, int kind, int pos);

// Entries of the map in a main area of `main_bytes` (0 below 32 bytes).
constexpr std::uint32_t MapEntries(std::uint32_t main_bytes) {
  return main_bytes >= 32 ? (main_bytes - 32) / 4 : 0;
}

// The block-size code of a block of `block_bytes` main bytes: the size
// itself below 32 KiB, 15 to 21 for 32 KiB to 2 MiB; false for any other
// size (the format cannot describe it).
bool BlockSizeCode(std::uint64_t block_bytes, std::uint32_t& code);

// A replacement entry of form B: the bad block counted from the first
// block of the area, with its odd-parity bit 31.
std::uint32_t FormBEntry(std::uint32_t bad, std::uint32_t area_first);

class DatalightBmpPage {
 public:
  struct Fields {
    std::uint32_t data_blocks;     // D: blocks below the reserve
    std::uint64_t block_bytes;     // main bytes per block
    std::uint32_t reserve_blocks;  // R
  };

  // Writes copy 0 or 1 into `page`: the header in its first 32 bytes, the
  // first MapEntries(main_bytes) entries of `map` after it, 0xFF in the
  // rest of the main area and in the spare area (the bytes of `page` past
  // main_bytes). False, with nothing written, when the page is shorter than
  // its main area, the map shorter than its entries, the block size has no
  // code or `copy` is neither 0 nor 1.
  static bool Write(std::span<std::uint8_t> page, std::uint32_t main_bytes, const Fields& fields,
                    int copy, std::span<const std::uint32_t> map);
};

}  // namespace bbm::flashfx
