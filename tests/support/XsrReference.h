// The XSR control pages as the tests expect them, built byte by byte from
// their published layout (header pages, partition page, block-map sectors,
// EPIA page, spare chunks, composed device pages), never from the scheme
// code. Codes come from the independent references in ecc_ref.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ecc_ref/HammingRef.h"

namespace xsrref {

using Bytes = std::vector<std::uint8_t>;

inline void Le16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Le32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A main area of `main` bytes: the signature, 01 00, the companion's low 16
// bits, eight zero bytes, then 0xFF.
inline Bytes HeaderMain(const char* signature, std::uint32_t companion, std::size_t main = 2048) {
  Bytes b(main, 0xFF);
  std::memcpy(b.data(), signature, 8);
  b[8] = 0x01;
  b[9] = 0x00;
  Le16(b, 10, companion & 0xFFFF);
  for (int i = 12; i < 20; ++i) b[i] = 0x00;
  return b;
}

struct Partition {
  std::uint32_t id, attribute, start, length;
};

// "XSRPARTI", version 00 10 01 00, the count, 16-byte entries, 0xFF.
inline Bytes PartitionMain(const std::vector<Partition>& parts, std::size_t main = 2048) {
  Bytes b(main, 0xFF);
  std::memcpy(b.data(), "XSRPARTI", 8);
  b[8] = 0x00;
  b[9] = 0x10;
  b[10] = 0x01;
  b[11] = 0x00;
  Le32(b, 12, static_cast<std::uint32_t>(parts.size()));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    Le32(b, 16 + 16 * i, parts[i].id);
    Le32(b, 20 + 16 * i, parts[i].attribute);
    Le32(b, 24 + 16 * i, parts[i].start);
    Le32(b, 28 + 16 * i, parts[i].length);
  }
  return b;
}

// Block-map sectors: each `sectors` sector starts FE FC 01 00; entries
// (bad block, replacement offset) go 127 to a sector, in order.
inline Bytes MapMain(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries, std::size_t sectors,
                     std::size_t main = 2048) {
  Bytes b(main, 0xFF);
  for (std::size_t s = 0; s < sectors; ++s) {
    b[512 * s] = 0xFE;
    b[512 * s + 1] = 0xFC;
    b[512 * s + 2] = 0x01;
    b[512 * s + 3] = 0x00;
  }
  for (std::size_t k = 0; k < entries.size() && k < 127 * sectors; ++k) {
    const std::size_t at = 512 * (k / 127) + 4 + 4 * (k % 127);
    Le16(b, at, entries[k].first);
    Le16(b, at + 2, entries[k].second);
  }
  return b;
}

// Identity, size, then the two 252-byte text fields (the text, then zeros),
// then 0xFF from byte 512.
inline Bytes EpiaMain(std::uint32_t id, std::uint32_t size, const std::string& text1, const std::string& text2,
                      std::size_t main = 2048) {
  Bytes b(main, 0xFF);
  Le32(b, 0, id);
  Le32(b, 4, size);
  for (std::size_t i = 0; i < 504; ++i) b[8 + i] = 0x00;
  for (std::size_t i = 0; i < text1.size() && i < 252; ++i) b[8 + i] = static_cast<std::uint8_t>(text1[i]);
  for (std::size_t i = 0; i < text2.size() && i < 252; ++i) b[260 + i] = static_cast<std::uint8_t>(text2[i]);
  return b;
}

inline Bytes SectorOf(const Bytes& main, std::size_t n) {
  return Bytes(main.begin() + 512 * n, main.begin() + 512 * (n + 1));
}

// A spare chunk of a 2048-byte page: FF FF FF FF FF FE FF FF, then the
// code bytes at 8 on, 0xFF elsewhere.
inline Bytes LargeChunk(const Bytes& code) {
  Bytes c = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  for (std::size_t i = 0; i < code.size(); ++i) c[8 + i] = code[i];
  return c;
}
// The chunk of the GBBM v2.2 pages: the mark and EccGen3 of the sector with
// its flag set.
inline Bytes Gbbm22Chunk(const Bytes& sector) {
  const auto e = ecc_ref::EccGen3(sector, true);
  return LargeChunk({e[0], e[1], e[2]});
}
// The chunk of the PIA-file images: the mark and the 4-byte GBBM2 code.
inline Bytes PiaChunk(const Bytes& sector) {
  const auto e = ecc_ref::Gbbm2GetECC(sector);
  return LargeChunk({e[0], e[1], e[2], e[3]});
}
inline Bytes FfBytes(std::size_t n) { return Bytes(n, 0xFF); }

// A device page of 2048 + 64 bytes (or `page` bytes, 0xFF past the chunks)
// from four sectors and four chunks.
inline Bytes Composed(const std::array<Bytes, 4>& sectors, const std::array<Bytes, 4>& chunks,
                      std::size_t page = 2112) {
  Bytes b(page, 0xFF);
  for (int i = 0; i < 4; ++i) {
    std::memcpy(b.data() + 512 * i, sectors[i].data(), 512);
    std::memcpy(b.data() + 2048 + 16 * i, chunks[i].data(), 16);
  }
  return b;
}

// Sector of 0xFF whose first four bytes repeat a map sector's header.
inline Bytes HeaderOnly(const Bytes& sector) {
  Bytes s(512, 0xFF);
  std::memcpy(s.data(), sector.data(), 4);
  return s;
}

}  // namespace xsrref
