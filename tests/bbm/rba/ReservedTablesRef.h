// References for the tests of the Lexmark RBA table, the WSP tables and the
// Motorola table blocks: each page built field by field from its format,
// its codes from the codec references. Shared by the scheme-driver tests
// and the simprog job tests; they never call the schemes' own code.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "ecc_ref/CrcModel.h"
#include "ecc_ref/HammingRef.h"

namespace rtref {

using Bytes = std::vector<std::uint8_t>;

// ---- Lexmark RBA table ----

// A 32-bit word in "Lex: Data Swap Mode" order: 2 least significant byte
// first, 1 the same with the two 16-bit halves exchanged, others most
// significant byte first.
inline void LexWord(Bytes& p, std::size_t at, std::uint32_t v, std::uint32_t mode) {
  const std::uint8_t le[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                              static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  static constexpr int kOrder[3][4] = {{3, 2, 1, 0}, {2, 3, 0, 1}, {0, 1, 2, 3}};
  const int* order = kOrder[mode == 2 ? 2 : mode == 1 ? 1 : 0];
  for (int i = 0; i < 4; ++i) p[at + i] = le[order[i]];
}

// The 16 spare bytes of a sector: 0x00, the CRC's low byte three times and
// the 32-bit Hamming code three times (least significant byte first), both
// over the sector with each group of four bytes reversed.
inline std::array<std::uint8_t, 16> LexSpare(const Bytes& page, std::size_t sector_at) {
  Bytes copy(512);
  for (std::size_t i = 0; i < 512; ++i) copy[i] = page[sector_at + (i / 4) * 4 + 3 - i % 4];
  const std::uint32_t code = ecc_ref::GenerateEcc512(copy);
  const auto check = static_cast<std::uint8_t>(ecc_ref::CrcModel(ecc_ref::kCrc16Mcrf4xx, copy) & 0xFF);
  std::array<std::uint8_t, 16> s{};
  s[0] = 0x00;
  s[1] = s[2] = s[3] = check;
  for (int k = 0; k < 3; ++k) {
    for (int i = 0; i < 4; ++i) s[4 + 4 * k + i] = static_cast<std::uint8_t>(code >> (8 * i));
  }
  return s;
}

inline void PutLexSpare(Bytes& page, std::size_t main, std::size_t sector_at, std::size_t spare_at) {
  const auto s = LexSpare(page, sector_at);
  std::copy(s.begin(), s.end(), page.begin() + static_cast<std::ptrdiff_t>(main + spare_at));
}

struct LexHeader {
  std::uint32_t ids;           // maker | device << 8
  std::uint32_t block_words;   // main words x pages
  std::uint32_t device_words;  // blocks x main words x pages
  std::uint32_t bad_max;
  std::uint32_t offset;        // of the entries in block 0's main bytes
  std::uint32_t main_bytes;
};

// Page 0: the image page with the six words, sector 0's code at spare 0.
inline Bytes LexPage0(Bytes image, const LexHeader& h, std::uint32_t mode, std::size_t main) {
  LexWord(image, 0x44, h.ids, mode);
  LexWord(image, 0x48, h.block_words, mode);
  LexWord(image, 0x4C, h.device_words, mode);
  LexWord(image, 0x68, h.bad_max, mode);
  LexWord(image, 0x6C, h.offset, mode);
  LexWord(image, 0x84, h.main_bytes, mode);
  PutLexSpare(image, main, 0, 0);
  return image;
}

// The table page: (replacement, bad block) entries from `at`, the sector
// there coded at spare `spare_at`.
inline Bytes LexTablePage(Bytes image, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries,
                          std::uint32_t mode, std::size_t main, std::size_t at, std::size_t spare_at) {
  for (std::size_t j = 0; j < entries.size(); ++j) {
    LexWord(image, at + 4 * j, (entries[j].first & 0xFFFF) | (entries[j].second & 0xFFFF) << 16, mode);
  }
  PutLexSpare(image, main, at, spare_at);
  return image;
}

// ---- WSP tables ----

// The page with the values written in `put` and the spare code over its
// 2048 main bytes; on a 16-bit bus both go in with every word's bytes
// exchanged, and the page is exchanged back afterwards.
template <class Put>
Bytes WspPage(Bytes image, bool wide, bool code, Put put) {
  auto exchange = [&] {
    for (std::size_t i = 0; i + 1 < image.size(); i += 2) std::swap(image[i], image[i + 1]);
  };
  if (wide) exchange();
  put(image);
  if (code) {
    std::array<std::uint8_t, 64> spare{};
    std::copy(image.begin() + 2048, image.begin() + 2112, spare.begin());
    ecc_ref::UpdateECCLargeBlk(Bytes(image.begin(), image.begin() + 2048), spare);
    std::copy(spare.begin(), spare.end(), image.begin() + 2048);
  }
  if (wide) exchange();
  return image;
}

// Page 0: the first free replacement at bytes 12 and 13.
inline Bytes WspNextReplPage(Bytes image, std::uint32_t next, bool wide = false) {
  return WspPage(std::move(image), wide, true, [&](Bytes& p) {
    p[12] = static_cast<std::uint8_t>(next);
    p[13] = static_cast<std::uint8_t>(next >> 8);
  });
}

// Page 3: one bit per block from byte 0, 0 for the bad ones the map reaches.
inline Bytes WspBitMapPage(Bytes image, const std::vector<std::uint32_t>& bad, std::uint32_t mask_bytes,
                           bool wide = false) {
  return WspPage(std::move(image), wide, true, [&](Bytes& p) {
    for (std::size_t i = 0; i < mask_bytes; ++i) p[i] = 0xFF;
    for (std::uint32_t b : bad) {
      if (b < 8 * mask_bytes) p[b / 8] = static_cast<std::uint8_t>(p[b / 8] & ~(1u << (b % 8)));
    }
  });
}

// Page 4 + k: table entries 512k on (two bytes each, least significant
// first), then 0xFF up to the table's size.
inline Bytes WspTablePage(Bytes image, const std::vector<std::uint32_t>& bad, std::uint32_t from_entry,
                          std::uint32_t table_bytes, bool wide = false) {
  return WspPage(std::move(image), wide, true, [&](Bytes& p) {
    for (std::uint32_t i = 0; i < 1024 && 2 * from_entry + i < table_bytes; ++i) p[i] = 0xFF;
    for (std::uint32_t k = from_entry; k < bad.size() && k - from_entry < 512; ++k) {
      p[2 * (k - from_entry)] = static_cast<std::uint8_t>(bad[k]);
      p[2 * (k - from_entry) + 1] = static_cast<std::uint8_t>(bad[k] >> 8);
    }
  });
}

// ---- Motorola table blocks ----

// The bad-block table's first page: two bits per block, 00 bad, the rest 1.
// On a 16-bit bus block b is in bus word b / 8 at bits 2 (b mod 8) and up,
// the word's bits 15 to 8 first in the page.
inline Bytes MotorolaBbt(const std::vector<std::uint32_t>& bad, std::size_t main = 2048, bool wide = false) {
  Bytes m(main, 0xFF);
  for (std::uint32_t b : bad) {
    std::size_t byte = b / 4;
    unsigned shift = 2 * (b % 4);
    if (wide) {
      shift = 2 * (b % 8);
      byte = 2 * (b / 8) + (shift >= 8 ? 0 : 1);
      shift %= 8;
    }
    m[byte] = static_cast<std::uint8_t>(m[byte] & ~(3u << shift));
  }
  return m;
}

// Map page `page` of 2048 main bytes: block b's 16-bit entry at byte 2b,
// least significant byte first (a bus word on a 16-bit bus), 0xFFFF unless
// given.
inline Bytes MotorolaBbm(std::uint32_t page, const std::vector<std::pair<std::uint32_t, std::uint16_t>>& entries,
                         bool wide = false) {
  Bytes m(2048, 0xFF);
  for (const auto& [b, index] : entries) {
    if (2 * b / 2048 != page) continue;
    const std::size_t at = 2 * b % 2048;
    m[at] = static_cast<std::uint8_t>(wide ? index >> 8 : index);
    m[at + 1] = static_cast<std::uint8_t>(wide ? index : index >> 8);
  }
  return m;
}

// The 3-byte code of each 512-byte sector at spare 40 + 3i (8-bit bus), or
// per pair of sectors e1 e0 f0 e2 f2 f1 at 40 + 6k (16-bit bus).
inline void PutMotorolaCode(Bytes& page, std::size_t main, bool wide) {
  const std::size_t sectors = main / 512;
  std::vector<std::array<std::uint8_t, 3>> c;
  for (std::size_t i = 0; i < sectors; ++i) {
    c.push_back(ecc_ref::ECC_Hamming_3BYTE(Bytes(page.begin() + 512 * i, page.begin() + 512 * (i + 1)), wide ? 2 : 1));
  }
  for (std::size_t i = 0; i < sectors; ++i) {
    if (!wide) {
      for (int b = 0; b < 3; ++b) page[main + 40 + 3 * i + b] = c[i][b];
      continue;
    }
    if (i % 2) continue;
    const std::uint8_t six[6] = {c[i][0], c[i][1], c[i][2], c[i + 1][0], c[i + 1][1], c[i + 1][2]};
    for (int b = 0; b < 6; ++b) page[main + 40 + 6 * (i / 2) + b] = six[b ^ 1];
  }
}

// A table page: the main bytes given, 0xFF elsewhere, the code, and on page
// 0 spare byte 1 = 0x00 and the marker in the last four bytes.
inline Bytes MotorolaPage(Bytes main_bytes, std::size_t page_bytes, bool wide, const char* marker) {
  const std::size_t main = main_bytes.size();
  main_bytes.resize(page_bytes, 0xFF);
  PutMotorolaCode(main_bytes, main, wide);
  if (marker) {
    main_bytes[main + 1] = 0x00;
    for (int i = 0; i < 4; ++i) main_bytes[page_bytes - 4 + i] = static_cast<std::uint8_t>(marker[i]);
  }
  return main_bytes;
}

}  // namespace rtref
