// References for the RBA table and HiFFS map schemes' tests: the table
// pages of 0x113/0x118, 0x115 and 0xDA, the HiFFS map sector and the pages
// 0xD6 and 0xA3 program, each built field by field from its layout, with
// the spare codes of the codec references.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "bbm/rba/RbaRef.h"
#include "ecc_ref/BchRef.h"
#include "ecc_ref/HammingRef.h"
#include "ecc_ref/ReedSolomonRef.h"
#include "ecc_ref/SumsRef.h"

namespace rbatab {

using rbaref::Bytes;
using Entries = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

inline constexpr std::uint32_t kMain = 2048;
inline constexpr std::uint32_t kPage = 2112;

inline void Be32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// ---- 0x113 and 0x118 ----

// Each sector's slice: bytes 0 to 8 as they are (0xFF), 9 to 15 the BCH
// parity of the 512 main bytes followed by those nine bytes.
inline void PutBchSlices(Bytes& p) {
  for (std::uint32_t i = 0; i < 4; ++i) {
    Bytes msg(p.begin() + 512 * i, p.begin() + 512 * (i + 1));
    msg.insert(msg.end(), p.begin() + kMain + 16 * i, p.begin() + kMain + 16 * i + 9);
    const auto parity = ecc_ref::BrcmRef(std::span<const std::uint8_t>(msg.data(), msg.size()));
    for (std::uint32_t k = 0; k < 7; ++k) p[kMain + 16 * i + 9 + k] = parity[k];
  }
}

// 81 92 A5 A7, the count, the redirect index and the entries as big-endian
// words, zeros to byte 2047, 0xFF slices with their parity.
inline Bytes Lge25Page(std::uint32_t count, std::uint32_t redirect, const Entries& entries) {
  Bytes p(kPage, 0x00);
  for (std::uint32_t i = kMain; i < kPage; ++i) p[i] = 0xFF;
  Be32(p, 0, 0x8192A5A7u);
  Be32(p, 4, count);
  Be32(p, 8, redirect);
  for (std::size_t j = 0; j < entries.size(); ++j) {
    Be32(p, 12 + 8 * j, entries[j].first);
    Be32(p, 16 + 8 * j, entries[j].second);
  }
  PutBchSlices(p);
  return p;
}

inline Bytes Lge25Filler() {
  Bytes p(kPage, 0x00);
  for (std::uint32_t i = kMain; i < kPage; ++i) p[i] = 0xFF;
  PutBchSlices(p);
  return p;
}

// ---- 0x115 ----

// The content spread over four 528-byte chunks, each slice 0xFF in bytes
// 0 to 5 and the Reed-Solomon parity of its chunk in 6 to 15.
inline Bytes Lge14Page(const Bytes& content) {
  Bytes p(kPage, 0x00);
  for (std::uint32_t j = 0; j < 4; ++j) {
    for (std::uint32_t i = 0; i < 512 && 512 * j + i < content.size(); ++i) p[528 * j + i] = content[512 * j + i];
    for (std::uint32_t i = 512; i < 528; ++i) p[528 * j + i] = 0xFF;
    const Bytes msg(p.begin() + 528 * j, p.begin() + 528 * j + 518);
    const auto parity = ecc_ref::Rbalge14Ref(std::span<const std::uint8_t>(msg.data(), msg.size()));
    for (std::uint32_t k = 0; k < 10; ++k) p[528 * j + 518 + k] = parity[k];
  }
  return p;
}

// A6 A5 92 81, the count, the redirect index, the entries as little-endian
// words; `listed` slots in all.
inline Bytes Lge14Content(std::uint32_t count, std::uint32_t redirect, const Entries& entries, std::size_t listed) {
  Bytes c(12 + 8 * listed, 0x00);
  tblref::Le32(c, 0, 0x8192A5A6u);
  tblref::Le32(c, 4, count);
  tblref::Le32(c, 8, redirect);
  for (std::size_t j = 0; j < entries.size(); ++j) {
    tblref::Le32(c, 12 + 8 * j, entries[j].first);
    tblref::Le32(c, 16 + 8 * j, entries[j].second);
  }
  return c;
}

// ---- 0xDA ----

// 81 7E, the count and the 16-bit pairs little-endian, 0xFF to byte 2047;
// the spare 0xFF but the XSR code of bytes 0 to 511 at 6 to 8.
inline Bytes HyundaiPage(std::uint32_t count, const Entries& entries) {
  Bytes p(kPage, 0xFF);
  p[0] = 0x81;
  p[1] = 0x7E;
  tblref::Le16(p, 2, count);
  for (std::size_t j = 0; j < entries.size(); ++j) {
    tblref::Le16(p, 4 + 4 * j, entries[j].first);
    tblref::Le16(p, 6 + 4 * j, entries[j].second);
  }
  const auto code = ecc_ref::Calculate_ECC(Bytes(p.begin(), p.begin() + 512));
  for (int i = 0; i < 3; ++i) p[kMain + 6 + i] = code[i];
  return p;
}

// ---- HiFFS map sector ----

inline constexpr std::uint32_t kFree = 0x00FFFFFFu;
inline constexpr std::uint32_t kMap = 0x00FFFFFCu;
inline constexpr std::uint32_t kBad = 0x00FFFFF9u;
inline constexpr std::uint32_t kPast = 0xFFFFFFFFu;

// 0E C7 B3 5D, the sequence, the page, 120 entries (kPast after the given
// ones), 16 zeros and the word sum of bytes 0 to 507.
inline Bytes Sector(std::uint32_t sequence, std::uint32_t page, const std::vector<std::uint32_t>& entries) {
  Bytes s(512, 0x00);
  s[0] = 0x0E;
  s[1] = 0xC7;
  s[2] = 0xB3;
  s[3] = 0x5D;
  tblref::Le32(s, 4, sequence);
  tblref::Le32(s, 8, page);
  for (std::size_t k = 0; k < 120; ++k) tblref::Le32(s, 12 + 4 * k, k < entries.size() ? entries[k] : kPast);
  tblref::Le32(s, 508, ecc_ref::WordSum(Bytes(s.begin(), s.begin() + 508)));
  return s;
}

// The entries of a reserved area of `blocks` blocks: free, then the given
// values.
inline std::vector<std::uint32_t> AreaEntries(std::uint32_t blocks,
                                              const std::vector<std::pair<std::uint32_t, std::uint32_t>>& set) {
  std::vector<std::uint32_t> e(blocks, kFree);
  for (const auto& [k, v] : set) e[k] = v;
  return e;
}

// A page whose first 512 bytes are the sector, 0xFF after.
inline Bytes SectorPage(const Bytes& sector) {
  Bytes p(kPage, 0xFF);
  std::copy(sector.begin(), sector.end(), p.begin());
  return p;
}

// A map-table page of 0xA3: the sector, 0xFF, and the spare code: the XSR
// main code of bytes 0 to 511 at 8 to 10, the HiFFS spare code of spare
// bytes 2 to 7 at 11, 12 and 14.
inline Bytes AdiMapPage(const Bytes& sector, unsigned word_size = 1) {
  Bytes p = SectorPage(sector);
  const auto main = ecc_ref::XsrGetECC(Bytes(p.begin(), p.begin() + 512), word_size);
  for (int i = 0; i < 3; ++i) p[kMain + 8 + i] = main[i];
  const auto spare = ecc_ref::ECC_SpareGen(Bytes(p.begin() + kMain + 2, p.begin() + kMain + 8));
  p[kMain + 11] = spare[0];
  p[kMain + 12] = spare[1];
  p[kMain + 14] = spare[2];
  return p;
}

// ---- Page data as the device algorithm asks for it ----

struct PageData {
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
  std::array<const std::uint8_t*, 4> data{};
  std::array<Bytes, 4> pages;  // the bytes behind each pointer
  bbmtest::SchemeDriver::Result result;
};

// PageDataGet of (block, page) from a host buffer that holds the block.
inline PageData Ask(tblref::Rig& rig, std::uint32_t block, std::uint32_t page) {
  std::vector<std::uint8_t> buf(64 * kPage, 0xFF);
  ImagePageInfo info;
  info.buf_start = buf.data();
  info.buf_end = buf.data() + buf.size() - 1;
  info.buf_img_offset = block * 64 * kPage;
  info.start_blk = block;
  info.num_blks = 1;
  PageData r;
  std::uint8_t* data[4] = {};
  r.result = rig.host().Call(PROGRAM, [&] {
    rig.s()->PageDataGet(block, page, r.mode, data, info);
    return 0;
  });
  for (int d = 0; d < 4; ++d) {
    r.data[d] = data[d];
    if (data[d]) r.pages[d] = Bytes(data[d], data[d] + kPage);
  }
  return r;
}

}  // namespace rbatab
