#include "bbm/flashfx/DatalightBmpPage.h"

#include <algorithm>
#include <bit>

#include "include/ByteOrder.h"

namespace bbm::flashfx {

namespace {

constexpr std::uint8_t kSignature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};

template <class Word>
bool InsertParityInto(Word& word, int kind, int pos) {
  constexpr int kBits = static_cast<int>(sizeof(Word) * 8);
  if (pos < 0 || pos >= kBits) return false;
  const Word bit = static_cast<Word>(Word{1} << pos);
  const Word others = static_cast<Word>(word & static_cast<Word>(~bit));
  const bool even = (std::popcount(others) % 2) == 0;
  const bool set = kind == 1 ? even : !even;
  word = set ? static_cast<Word>(others | bit) : others;
  return true;
}

}  // namespace

bool InsertParity(std::uint16_t& word, int kind, int pos) { return InsertParityInto(word, kind, pos); }
bool InsertParity(std::uint32_t& word, int kind, int pos) { return InsertParityInto(word, kind, pos); }

bool BlockSizeCode(std::uint64_t block_bytes, std::uint32_t& code) {
  if (block_bytes < 0x8000u) {
    code = static_cast<std::uint32_t>(block_bytes);
    return true;
  }
  for (std::uint32_t c = 15; c <= 21; ++c) {
    if (block_bytes == (std::uint64_t{1} << c)) {
      code = c;
      return true;
    }
  }
  return false;
}

std::uint32_t FormBEntry(std::uint32_t bad, std::uint32_t area_first) {
  std::uint32_t entry = (bad - area_first) & 0x7FFFFFFFu;
  InsertParity(entry, 1, 31);
  return entry;
}

bool DatalightBmpPage::Write(std::span<std::uint8_t> page, std::uint32_t main_bytes,
                             const Fields& fields, int copy, std::span<const std::uint32_t> map) {
  const std::uint32_t entries = MapEntries(main_bytes);
  std::uint32_t code = 0;
  if (main_bytes < 32 || page.size() < main_bytes || map.size() < entries ||
      (copy != 0 && copy != 1) || !BlockSizeCode(fields.block_bytes, code)) {
    return false;
  }
  std::uint32_t d = fields.data_blocks;
  InsertParity(d, 1, 31);
  // The code goes through the 32-bit form, so its upper half counts too.
  InsertParity(code, 1, 15);
  std::uint16_t r = static_cast<std::uint16_t>(fields.reserve_blocks);
  InsertParity(r, 1, 15);

  std::fill(page.begin(), page.end(), std::uint8_t{0xFF});
  std::uint8_t* p = page.data();
  std::copy(std::begin(kSignature), std::end(kSignature), p);
  bo::StoreLE32(p + 8, d);
  bo::StoreLE16(p + 12, static_cast<std::uint16_t>(code));
  bo::StoreLE16(p + 14, copy == 0 ? 0x0000 : 0xFFFF);
  bo::StoreLE32(p + 16, d);
  bo::StoreLE16(p + 20, static_cast<std::uint16_t>(code));
  bo::StoreLE16(p + 22, main_bytes <= 512 ? 512 : 2048);
  bo::StoreLE16(p + 26, r);
  bo::StoreLE16(p + 28, r);
  for (std::uint32_t k = 0; k < entries; ++k) bo::StoreLE32(p + 32 + 4 * k, map[k]);
  return true;
}

}  // namespace bbm::flashfx
