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

// An 8-byte signature, the version, the count, 16-byte entries, then `fill`.
inline Bytes PartitionPage(const std::vector<Partition>& parts, const char (&signature)[9], std::uint32_t version,
                           std::uint8_t fill, std::size_t main = 2048) {
  Bytes b(main, fill);
  std::memcpy(b.data(), signature, 8);
  Le32(b, 8, version);
  Le32(b, 12, static_cast<std::uint32_t>(parts.size()));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    Le32(b, 16 + 16 * i, parts[i].id);
    Le32(b, 20 + 16 * i, parts[i].attribute);
    Le32(b, 24 + 16 * i, parts[i].start);
    Le32(b, 28 + 16 * i, parts[i].length);
  }
  return b;
}

// "XSRPARTI", version 00 10 01 00, the count, 16-byte entries, 0xFF.
inline Bytes PartitionMain(const std::vector<Partition>& parts, std::size_t main = 2048) {
  return PartitionPage(parts, "XSRPARTI", 0x00011000, 0xFF, main);
}

using MapHeader = std::array<std::uint8_t, 4>;
inline constexpr MapHeader kMapHeader = {0xFE, 0xFC, 0x01, 0x00};

// Block-map sectors: each `sectors` sector starts with the header (FE FC 01
// 00 unless given); entries (bad block, replacement offset) go 127 to a
// sector, in order.
inline Bytes MapMain(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries, std::size_t sectors,
                     std::size_t main = 2048, const MapHeader& header = kMapHeader) {
  Bytes b(main, 0xFF);
  for (std::size_t s = 0; s < sectors; ++s) std::memcpy(b.data() + 512 * s, header.data(), 4);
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

// The chunk of the boot-area scheme's images: the mark and the XSR code of
// the sector (for a bus of `word_size` bytes), then 0xFF.
inline Bytes XsrCodeChunk(const Bytes& sector, unsigned word_size) {
  const auto e = ecc_ref::XsrGetECC(sector, word_size);
  return LargeChunk({e[0], e[1], e[2]});
}

// The spare of an image with a 512-byte main area on an 8-bit bus, for
// image index `index`: indices 0, 2 and 3 a 24-bit page number (the RBA's
// first page, the device's last block's first page, the RBA's third page),
// then FE FF FF, the code of the sector (flag clear), 00 00, five 0xFF;
// indices 4 to 6 the same from FE FF FF on; index 1 all 0xFF.
inline Bytes NarrowSpare(std::uint32_t index, const Bytes& sector, std::uint32_t rba, std::uint32_t blocks,
                         std::uint32_t blk_pages, std::size_t spare_bytes) {
  Bytes want(spare_bytes, 0xFF);
  if (index == 1) return want;
  const auto code = ecc_ref::EccGen3(sector, false);
  std::size_t at = 0;
  if (index == 0 || index == 2 || index == 3) {
    const std::uint32_t v = index == 0 ? rba * blk_pages : index == 2 ? (blocks - 1) * blk_pages : rba * blk_pages + 2;
    want[0] = v & 0xFF;
    want[1] = (v >> 8) & 0xFF;
    want[2] = (v >> 16) & 0xFF;
    at = 3;
  }
  want[at] = 0xFE;
  want[at + 3] = code[0];
  want[at + 4] = code[1];
  want[at + 5] = code[2];
  want[at + 6] = 0x00;
  want[at + 7] = 0x00;
  return want;
}

// The 16-bit pattern of a 512-word page's spare: bytes 5 and 21 FE.
inline Bytes WideSpare(std::size_t spare_bytes) {
  Bytes want(spare_bytes, 0xFF);
  want[5] = 0xFE;
  want[21] = 0xFE;
  return want;
}

// A composed 2048-byte page with the XSR code of each sector in its chunk,
// as the GBBM2 XSR target keeps it: the sector's bytes A B C D as the words
// (C << 24) | (D << 16) | (A << 8) | B, the 16-bit arrangement, and chunk
// bytes 8 to 11 then e1, e0, the chunk's byte 11, e2.
inline Bytes WithGenMCodes(Bytes page) {
  for (std::size_t s = 0; s < 4; ++s) {
    std::vector<std::uint32_t> words(128);
    for (std::size_t i = 0; i < 128; ++i) {
      const std::uint8_t* g = page.data() + 512 * s + 4 * i;
      words[i] = std::uint32_t{g[2]} << 24 | std::uint32_t{g[3]} << 16 | std::uint32_t{g[0]} << 8 | g[1];
    }
    const auto e = ecc_ref::ECC_GenM(words, 0);
    std::uint8_t* chunk = page.data() + 2048 + 16 * s;
    const std::uint8_t b11 = chunk[11];
    chunk[8] = e[1];
    chunk[9] = e[0];
    chunk[10] = b11;
    chunk[11] = e[2];
  }
  return page;
}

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
