// Reference models for the PocketMory scheme's tests, worked from the
// format's tables: the VFL context record field by field, the spare area of
// the pages the scheme writes, and the partition settings of a job.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "../skipbbt/TableRef.h"
#include "bbm/xsr/BBMgr_SAMSUNG_Pocketmory.h"
#include "ecc_ref/BchRef.h"

namespace pm_ref {

using tblref::Bytes;
using tblref::Le16;
using tblref::Le32;

// Start, End and Length of partitions 1 to 7 (index 0 to 6), counted
// within a bank, and partition 1's Option.
struct PmLayout {
  std::array<std::uint32_t, 7> start, end, length;
  std::uint32_t option = 0;
};

// The layout of the job the tests share: TOC 10 to 13, pairs from 14,
// partition 4 from 114, context 2114 to 2121, reserved 2122 to 2221 and
// partition 7 from 2222.
inline const PmLayout kJob{{0, 10, 14, 114, 2114, 2122, 2222},
                           {9, 13, 113, 2113, 2121, 2221, 4095},
                           {10, 1, 80, 1900, 8, 0, 1800}};

// Two banks of 2048 blocks.
inline const PmLayout kTwoBanks{{0, 10, 14, 114, 1014, 1022, 1122},
                                {9, 13, 113, 1013, 1021, 1121, 2047},
                                {10, 1, 80, 800, 8, 0, 800},
                                0x0F000000u};

inline const char* const kFields[4] = {"Start", "End", "Length", "Option"};
inline std::string Key(int n, int field) {
  return "PocketMory " + std::to_string(n) + " " + kFields[field];
}

// The 28 settings, for Rig's list.
inline std::vector<std::pair<std::string, std::uint32_t>> Settings(const PmLayout& l) {
  std::vector<std::pair<std::string, std::uint32_t>> s;
  for (int n = 0; n < 7; ++n) {
    s.push_back({Key(n + 1, 0), l.start[n]});
    s.push_back({Key(n + 1, 1), l.end[n]});
    s.push_back({Key(n + 1, 2), l.length[n]});
    s.push_back({Key(n + 1, 3), n == 0 ? l.option : 0});
  }
  return s;
}

inline std::uint32_t Planes(const PmLayout& l) { return (l.option & 0x000F0000u) ? 2 : 1; }

// The record of one bank: `bad` holds the bank's bad blocks counted within
// the bank, `bank_blocks` the blocks of a bank.
inline Bytes Record(const PmLayout& l, std::uint32_t bank, const std::set<std::uint32_t>& bad, std::uint32_t bank_blocks) {
  const auto& S = l.start;
  const std::uint32_t P = Planes(l);
  Bytes r(2012, 0x00);
  Le32(r, 0, bank);
  for (std::uint32_t j = 0; j < 10; ++j) Le16(r, 4 + 2 * j, S[6] / P + j);
  std::fill(r.begin() + 24, r.begin() + 134, 0xFF);
  Le32(r, 136, 0xFFFFFFFFu);
  std::fill(r.begin() + 1752, r.begin() + 2008, 0xFF);
  std::fill(r.begin() + 2008, r.end(), 0xFF);
  std::uint32_t count = 0;
  // Reserved blocks: FFFF when bad.
  const std::uint32_t slots = S[6] - S[5];
  std::vector<std::uint16_t> table(800, 0);
  for (std::uint32_t j = 0; j < slots; ++j) {
    if (bad.count(S[5] + j)) table[j] = 0xFFFF, ++count;
  }
  // Bad blocks of partitions 4 and 7 in ascending order, each into the next
  // good reserved block past partition 6's data.
  std::uint32_t next = l.length[5];
  auto replaced = [&](std::uint32_t k) {
    ++count;
    r[1752 + k / 64] = static_cast<std::uint8_t>(r[1752 + k / 64] & ~(1u << (7 - (k / 8) % 8)));
    while (next < slots && table[next] == 0xFFFF) ++next;
    if (next < slots) table[next++] = static_cast<std::uint16_t>(k);
  };
  for (std::uint32_t k = S[3]; k < S[4]; ++k) {
    if (bad.count(k)) replaced(k);
  }
  for (std::uint32_t k = S[4]; k < S[5]; k += P) {
    r[2008 + (k - S[4]) / 2] = bad.count(k) ? 1 : 0;
    if (bad.count(k)) ++count;
  }
  for (std::uint32_t k = S[6]; k < bank_blocks; ++k) {
    if (bad.count(k)) replaced(k);
  }
  for (std::uint32_t j = 0; j < 800; ++j) Le16(r, 152 + 2 * j, table[j]);
  Le16(r, 144, count);
  Le16(r, 150, P == 2 ? (count + 1) / 2 : count);
  std::uint32_t chosen = 3;
  for (std::uint32_t j = 0; j < 4; ++j) {
    if (r[2008 + j] == 0) {
      chosen = (j + 3) % 4;
      break;
    }
  }
  Le32(r, 140, chosen);
  return r;
}

// One parity field: the seven code bytes of 512 bytes and a zero.
inline Bytes ParityField(const std::uint8_t* data) {
  Bytes f = ecc_ref::EncRegRef(std::span<const std::uint8_t>(data, 512));
  f.resize(7);
  f.push_back(0x00);
  return f;
}

// The spare area of a page the scheme writes over `main` bytes.
inline Bytes Spare(const Bytes& main, std::uint32_t spare_bytes, int flag) {
  Bytes s(spare_bytes, 0xFF);
  s[1] = 0x00;
  const std::size_t n = main.size();
  if (n != 2048 && n != 4096) return s;
  const std::size_t parity_at = n == 2048 ? 16 : 24;
  if (flag == 1) s[8] = 0x00;
  for (std::size_t sec = 0; sec < n / 512; ++sec) {
    const Bytes f = ParityField(main.data() + 512 * sec);
    std::copy(f.begin(), f.end(), s.begin() + static_cast<std::ptrdiff_t>(parity_at + 8 * sec));
  }
  const std::size_t meta = parity_at + 8 * (n / 512);  // 48 or 88
  Bytes block(512, 0xFF);
  std::copy(s.begin() + 4, s.begin() + static_cast<std::ptrdiff_t>(meta), block.begin());
  const Bytes f = ParityField(block.data());
  std::copy(f.begin(), f.end(), s.begin() + static_cast<std::ptrdiff_t>(meta));
  std::copy(f.begin(), f.end(), s.begin() + static_cast<std::ptrdiff_t>(meta + 8));
  return s;
}

// The context page: the record from byte 0 of a zero main area.
inline Bytes ContextPage(const Bytes& record, std::uint32_t main_bytes, std::uint32_t spare_bytes) {
  Bytes main(main_bytes, 0x00);
  std::copy(record.begin(), record.end(), main.begin());
  Bytes page = main;
  const Bytes s = Spare(main, spare_bytes, 1);
  page.insert(page.end(), s.begin(), s.end());
  return page;
}

inline BBMgr_SAMSUNG_Pocketmory* Scheme(tblref::Rig& rig) { return static_cast<BBMgr_SAMSUNG_Pocketmory*>(rig.s()); }

}  // namespace pm_ref
