// Reference models for the Icera schemes' tests, worked from the format's
// definitions: the header check value and the chunk code, the header and
// bitmap pages field by field, the page codes in their order, and the
// 16-bit bus exchange. Also the schemes' cases and small helpers of the
// tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../skipbbt/TableRef.h"
#include "bbm/xsr/BBMgr_IceraLayout.h"
#include "ecc_ref/BchRef.h"

namespace icera_ref {

using tblref::Bytes;
using tblref::Le16;
using tblref::Le32;

// ---- Codes, from their definitions ----

// Check value of whole 4-byte groups: each group taken as the little-endian
// word w adds ((w AND 0xFFFF) << 8) OR ((w >> 16) AND 0xFF); the sum folds
// by OR while it has bits above bit 15; the result is its complement.
inline std::uint32_t Checksum(const std::uint8_t* p, std::size_t n) {
  std::uint32_t sum = 0;
  for (std::size_t g = 0; g + 4 <= n; g += 4) {
    const std::uint32_t w = p[g] | p[g + 1] << 8 | p[g + 2] << 16 | static_cast<std::uint32_t>(p[g + 3]) << 24;
    sum += ((w & 0xFFFFu) << 8) | ((w >> 16) & 0xFFu);
  }
  while (sum >> 16) sum = (sum & 0xFFFFu) | (sum >> 16);
  return ~sum;
}

// Code of one 528-byte chunk: a = XOR of its little-endian words, b = XOR
// of the indices of its bytes with odd parity; a folded to a byte gives
// bits 0 to 3, b the bits from 4 up; the page keeps the low 16 bits.
inline std::uint16_t ChunkCode(const std::uint8_t* chunk) {
  std::uint32_t a = 0, b = 0;
  for (std::uint32_t i = 0; i < 528; ++i) {
    unsigned ones = 0;
    for (int k = 0; k < 8; ++k) ones += (chunk[i] >> k) & 1u;
    if (ones % 2) b ^= i;
    a ^= static_cast<std::uint32_t>(chunk[i]) << (8 * (i % 4));
  }
  a ^= (a >> 8) ^ (a >> 16) ^ (a >> 24);
  auto bit = [&](int k) { return (a >> k) & 1u; };
  const std::uint32_t low = (bit(0) ^ bit(1) ^ bit(5) ^ bit(6) ^ bit(7)) |
                            (bit(1) ^ bit(3) ^ bit(4) ^ bit(7)) << 1 |
                            (bit(0) ^ bit(1) ^ bit(2) ^ bit(4) ^ bit(6)) << 2 |
                            (bit(0) ^ bit(2) ^ bit(3) ^ bit(5)) << 3;
  return static_cast<std::uint16_t>((low | b << 4) & 0xFFFFu);
}

// ---- Pages ----

// A page geometry: main and spare bytes, the bus.
struct Geometry {
  std::uint32_t main = 2048;
  std::uint32_t spare = 64;
  bool wide = false;  // 16-bit bus
  std::uint32_t dev_blocks = 4096;
  std::uint32_t PageBytes() const { return main + spare; }
};

// The two bytes of every 16-bit word exchanged on a 16-bit bus.
inline Bytes Exchanged(Bytes p, bool wide) {
  if (!wide) return p;
  for (std::size_t i = 0; i + 1 < p.size(); i += 2) std::swap(p[i], p[i + 1]);
  return p;
}

// The codes of a page as the device holds it: the chunk codes, computed
// chunk by chunk over the page with its words exchanged back; or the 4-bit
// parity.
inline Bytes WithCode(const Bytes& page, const Geometry& g, bool bch) {
  if (bch) return ecc_ref::Icera4bitRef(page, g.main, g.wide ? 2 : 1);
  Bytes p = Exchanged(page, g.wide);
  for (std::uint32_t c = 0; c < p.size() / 528; ++c) {
    const std::uint32_t at = g.main + 8 + 16 * c;
    p[at] = p[at + 1] = 0;
    Le16(p, at, ChunkCode(p.data() + 528 * c));
  }
  return Exchanged(p, g.wide);
}

// Header page of copy k over the image's page, before its code: the device
// blocks, k, the boot positions and (4-bit scheme) the last boot block, then
// the check value over bytes 4 to 59.
inline Bytes HeaderPage(const Bytes& image, const Geometry& g, std::uint32_t k, const std::vector<std::uint32_t>& boot,
                        std::optional<std::uint32_t> last) {
  Bytes h = Exchanged(image, g.wide);
  Le32(h, 16, g.dev_blocks);
  Le32(h, 20, k);
  for (std::size_t j = 0; j < 4; ++j) Le32(h, 24 + 4 * j, boot[j]);
  if (last) Le32(h, 56, *last);
  Le32(h, 0, Checksum(h.data() + 4, 56));
  return Exchanged(h, g.wide);
}

// Bitmap page: bit b mod 8 of main byte b div 8 for each bad block, spare
// erased; before its code.
inline Bytes BitmapPage(const std::vector<std::uint32_t>& bad, const Geometry& g) {
  Bytes p(g.PageBytes(), 0x00);
  std::fill(p.begin() + g.main, p.end(), 0xFF);
  for (std::uint32_t b : bad) p[b / 8] = static_cast<std::uint8_t>(p[b / 8] | 1u << (b % 8));
  return Exchanged(p, g.wide);
}

// A page as the device algorithm hands a table page over: one 16-bit word
// per bus word (8-bit bus: the byte in bits 0 to 7; 16-bit bus: the first
// byte in bits 15 to 8).
inline std::vector<std::uint16_t> BusWords(const Bytes& page, bool wide) {
  std::vector<std::uint16_t> w;
  if (!wide) {
    for (std::uint8_t b : page) w.push_back(b);
  } else {
    for (std::size_t i = 0; i + 1 < page.size(); i += 2) w.push_back(static_cast<std::uint16_t>(page[i] << 8 | page[i + 1]));
  }
  return w;
}

// ---- The schemes ----

struct Scheme {
  const char* name;
  std::uint32_t id;
  const char* file;
  bool bch;  // 4-bit parity and the last boot block in the header
};
inline const Scheme kIcera{"ICERA", 0x98, "..\\BBMgr_ICERA", false};
inline const Scheme kIcera4bit{"ICERA_4bitECC", 0xF0, "..\\BBMgr_ICERA_4bitECC.cpp", true};
inline void PrintTo(const Scheme& s, std::ostream* os) { *os << s.name; }

inline BBMgr_IceraLayout* Layout(tblref::Rig& rig) { return static_cast<BBMgr_IceraLayout*>(rig.s()); }

// The driver's image of `blocks` pattern blocks, placed and selected as the
// host does for an image file, for Rig's set-up hook.
inline std::function<void(sim::SimHost&)> WithImage(std::uint32_t blocks, std::uint32_t page_bytes = 2112,
                                                    std::function<void(sim::SimHost&)> more = nullptr) {
  return [=](sim::SimHost& h) {
    h.SetImage(bbmtest::PatternImage(blocks, 64, page_bytes));
    h.SelectBlocks(0, 0, blocks, true);
    h.SelectBlocks(1, 0, blocks, true);
    if (more) more(h);
  };
}

inline BadBlockMgr::BB_SCHEME_PARAMS Params(const Geometry& g, std::uint32_t img_blocks = 4096) {
  auto p = bbmtest::DeviceParams(img_blocks);
  p.dev_blocks = g.dev_blocks;
  p.bus_bits = g.wide ? 16 : 8;
  p.page_size = g.main / (g.wide ? 2 : 1);
  p.spare_size = g.spare / (g.wide ? 2 : 1);
  return p;
}

// True when the event log holds `text` as one line, or as consecutive
// lines of at most 85 characters that together are the text.
inline ::testing::AssertionResult LoggedAcross(const std::vector<std::string>& log, const std::string& text) {
  for (std::size_t i = 0; i < log.size(); ++i) {
    std::string joined;
    for (std::size_t j = i; j < log.size() && joined.size() < text.size(); ++j) {
      if (log[j].size() > 85) break;
      joined += log[j];
      if (joined == text) return ::testing::AssertionSuccess();
    }
  }
  std::string all;
  for (const auto& l : log) all += l + "\n";
  return ::testing::AssertionFailure() << "\"" << text << "\" not in the log:\n" << all;
}

}  // namespace icera_ref
