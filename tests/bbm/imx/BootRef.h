// The boot and table pages of the i.MX28, i.MX31 and i.MX51 schemes as the
// tests work them out from the pages' layouts: the i.MX28 checksum and
// parity written here bit by bit, the Hamming and BCH codes from ecc_ref,
// never the product's codecs.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "ecc_ref/BchRef.h"
#include "ecc_ref/HammingRef.h"

namespace bootref {

using Page = std::vector<std::uint8_t>;
using Blocks = std::vector<std::uint32_t>;

// The logical-th good block counted from block 0 (logical from 0).
inline std::uint32_t SkipRef(const Blocks& bad, std::uint32_t logical) {
  for (std::uint32_t b = 0, good = 0;; ++b) {
    if (std::find(bad.begin(), bad.end(), b) != bad.end()) continue;
    if (good++ == logical) return b;
  }
}
// The t-th good block counted from the top (t from 1), 0xFFFFFFFF if none.
inline std::uint32_t TopRef(const Blocks& bad, std::uint32_t dev, std::uint32_t t) {
  for (std::uint32_t b = dev, found = 0; b-- > 0;) {
    if (std::find(bad.begin(), bad.end(), b) == bad.end() && ++found == t) return b;
  }
  return 0xFFFFFFFF;
}

// What DUT d's device got in (physical block, page) of an expected device;
// empty when nothing.
template <class Expected>
Page At(const Expected& e, std::uint32_t block, std::uint32_t page) {
  const auto it = e.find({block, page});
  return it == e.end() ? Page() : it->second;
}

inline void PutLE32(Page& p, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint32_t LE32(const Page& p, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | p[at + static_cast<std::size_t>(i)];
  return v;
}

// ---- i.MX28 boot blocks ----

// NOT (the sum of count bytes from pos), least significant byte first.
inline std::array<std::uint8_t, 4> Imx28Checksum(const Page& p, std::size_t pos, std::size_t count) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += p[pos + i];
  const std::uint32_t r = ~sum;
  return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(r >> 8), static_cast<std::uint8_t>(r >> 16),
          static_cast<std::uint8_t>(r >> 24)};
}

// Parity bit k is the parity of the data bits its row names: bit 0 d6 d5
// d3 d2, bit 1 d7 d5 d4 d2 d1, bit 2 d7 d6 d5 d1 d0, bit 3 d7 d4 d3 d0,
// bit 4 d6 d4 d3 d2 d1 d0.
inline std::uint8_t Imx28ParityRef(std::uint8_t d) {
  static constexpr std::uint8_t kRows[5] = {0x6C, 0xB6, 0xE3, 0x99, 0x5F};
  std::uint8_t out = 0;
  for (int k = 0; k < 5; ++k) {
    unsigned ones = 0;
    for (int b = 0; b < 8; ++b) ones += ((d & kRows[k]) >> b) & 1u;
    out = static_cast<std::uint8_t>(out | ((ones & 1u) << k));
  }
  return out;
}

// A page whose checksum and parity are those of its bytes: checksum of 16
// to 523 at 12, then the parity of 12 to 523 at 524.
inline void SealBootPage(Page& p) {
  const auto sum = Imx28Checksum(p, 16, 508);
  std::copy(sum.begin(), sum.end(), p.begin() + 12);
  for (std::size_t j = 0; j < 512; ++j) p[524 + j] = Imx28ParityRef(p[12 + j]);
}

// The DBBT header page a socket with `bad` listed gets from the image's.
inline Page DbbtHeader(const Page& image, const Blocks& bad, std::uint32_t pages_per_block = 64) {
  Page p = image;
  PutLE32(p, 24, static_cast<std::uint32_t>(bad.size()));
  PutLE32(p, 28, static_cast<std::uint32_t>(bad.size()) * pages_per_block);
  SealBootPage(p);
  return p;
}

// The DBBT list page: the count at 4, the blocks from 8.
inline Page DbbtList(const Page& image, const Blocks& bad) {
  Page p = image;
  PutLE32(p, 4, static_cast<std::uint32_t>(bad.size()));
  for (std::size_t j = 0; j < bad.size(); ++j) PutLE32(p, 8 + 4 * j, bad[j]);
  return p;
}

// ---- i.MX31 and i.MX51 boot descriptors ----

// Raw bytes of record i's kind and block: main-area offset 96 + 48 i, past
// the first sector's `gap` bytes from 512 on.
inline std::size_t RecordAt(std::size_t i, std::size_t gap) {
  const std::size_t r = 96 + 48 * i;
  return r < 512 ? r : r + gap;
}

struct Record {
  std::uint32_t kind, block;
};

// Page 0 of a boot area: `base` with the signature and the records.
inline Page BootPage(Page p, std::size_t gap, const std::vector<Record>& records) {
  const std::uint8_t sig[4] = {0xB1, 0xB1, 0x0D, 0x40};
  std::memcpy(p.data(), sig, 4);
  for (std::size_t i = 0; i < records.size(); ++i) {
    PutLE32(p, RecordAt(i, gap) + 4, records[i].kind);
    PutLE32(p, RecordAt(i, gap) + 8, records[i].block);
  }
  return p;
}

// The fields every boot copy gets: the reserve's first block, the count,
// and each record's block through the socket's map (`map` takes a logical
// block).
template <class Map>
void PatchBoot(Page& area, std::size_t gap, std::uint32_t reserve, std::uint32_t count, Map map) {
  PutLE32(area, 52, reserve);
  PutLE32(area, 68, count);
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint32_t kind = LE32(area, RecordAt(i, gap) + 4);
    const std::uint32_t block = LE32(area, RecordAt(i, gap) + 8);
    if (kind != 255 && block != 0xFFFFFFFFu) PutLE32(area, RecordAt(i, gap) + 8, map(block));
  }
}

// The i.MX31 spare code of the 12 sectors of pages 0 to 2: 518 to 520 the
// code of the sector's 512 data bytes, 521 and 522 that of bytes 512 to
// 514, least significant byte first.
inline void Mx31Codes(Page& area) {
  for (std::size_t k = 0; k < 12; ++k) {
    const std::size_t s = 528 * k;
    const std::uint32_t main = ecc_ref::make_ecc_512byte(Page(area.begin() + static_cast<std::ptrdiff_t>(s),
                                                              area.begin() + static_cast<std::ptrdiff_t>(s + 512)));
    const std::uint32_t spare = ecc_ref::make_ecc_3byte(Page(area.begin() + static_cast<std::ptrdiff_t>(s + 512),
                                                             area.begin() + static_cast<std::ptrdiff_t>(s + 515)));
    for (std::size_t i = 0; i < 3; ++i) area[s + 518 + i] = static_cast<std::uint8_t>(main >> (8 * i));
    for (std::size_t i = 0; i < 2; ++i) area[s + 521 + i] = static_cast<std::uint8_t>(spare >> (8 * i));
  }
}

// The i.MX51 code of raw at to at + 523: the first 14 bytes at at + 524.
inline void Mx51Code(Page& p, std::size_t at) {
  const auto code = ecc_ref::Mx51Ref(std::span<const std::uint8_t>(p.data() + at, 524));
  std::copy(code.begin(), code.begin() + 14, p.begin() + static_cast<std::ptrdiff_t>(at + 524));
}

// The i.MX51 DPS fields and the codes of its first two sectors.
inline void Mx51Dps(Page& area) {
  const std::uint8_t version[4] = {0x02, 0x00, 0x00, 0xCB};
  std::memcpy(area.data() + 40, version, 4);
  PutLE32(area, 56, 1);
  PutLE32(area, 60, 1);
  Mx51Code(area, 0);
  Mx51Code(area, 538);
}

// The 'BADT' page a socket with `bad` listed gets from the image's.
inline Page Badt(const Page& image, const Blocks& bad) {
  Page p = image;
  PutLE32(p, 4, static_cast<std::uint32_t>(bad.size()));
  for (std::size_t j = 0; j < bad.size(); ++j) PutLE32(p, 8 + 4 * j, bad[j]);
  Mx51Code(p, 0);
  return p;
}

// ---- The i.MX51 2K-page table ----

// 0xFF but the pairs of the bad blocks (table byte t at raw t below 512,
// t + 16 from there), "Bbt0" or "1tbB" with 01 FF FF FF at 512, the 8-byte
// code of raw 0 to 519 at 520, and of raw 528 to 1047 at 1048 on a device
// with more than 2048 blocks.
inline Page Imx51Table(bool main, const Blocks& bad, std::uint32_t dev_blocks = 4096, std::size_t bytes = 2112) {
  Page p(bytes, 0xFF);
  const std::uint8_t m[8] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xFF};
  const std::uint8_t r[8] = {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0xFF};
  std::memcpy(p.data() + 512, main ? m : r, 8);
  for (std::uint32_t b : bad) {
    const std::size_t t = b / 4;
    const std::size_t raw = t < 512 ? t : t + 16;
    p[raw] = static_cast<std::uint8_t>(p[raw] & ~(0x3u << (2 * (b % 4))));
  }
  auto code = [&](std::size_t at) {
    const auto c = ecc_ref::Imx51Ref(std::span<const std::uint8_t>(p.data() + at, 520));
    std::copy(c.begin(), c.end(), p.begin() + static_cast<std::ptrdiff_t>(at + 520));
  };
  code(0);
  if (dev_blocks > 2048) code(528);
  return p;
}

}  // namespace bootref
