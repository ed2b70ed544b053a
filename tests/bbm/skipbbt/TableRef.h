// Reference models for the table-writing skip schemes' tests: the check
// codes written bit by bit from their definitions, the table pages built
// field by field, and a rig that sets a scheme up on the scheme driver.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "SchemeDriver.h"
#include "bbm/BadBlockMgr.h"
#include "include/DeviceGeometry.h"

namespace tblref {

using Bytes = std::vector<std::uint8_t>;
using bbmtest::SchemeDriver;

inline constexpr std::uint32_t kPage = nanddev::kPageBytes;

// ---- Check codes, from their definitions ----

// Index syndromes of units of `width` bits: S1 = XOR of the indices of the
// 1 bits, S0 = XOR of their complements within `nbits`.
struct Syn {
  std::uint32_t s1 = 0, s0 = 0;
};
inline Syn Syndromes(const std::vector<std::uint32_t>& units, unsigned width, unsigned nbits) {
  Syn s;
  const std::uint32_t mask = (1u << nbits) - 1;
  for (std::size_t u = 0; u < units.size(); ++u) {
    for (unsigned p = 0; p < width; ++p) {
      if (!((units[u] >> p) & 1)) continue;
      const std::uint32_t g = static_cast<std::uint32_t>(u * width + p);
      s.s1 ^= g;
      s.s0 ^= ~g & mask;
    }
  }
  return s;
}

// 256 16-bit words: row pairs in bits 15..0, column pairs in 23..16,
// complemented.
inline std::uint32_t EccWord256(const std::vector<std::uint16_t>& words) {
  std::vector<std::uint32_t> u(words.begin(), words.end());
  const Syn s = Syndromes(u, 16, 12);
  std::uint32_t v = 0;
  for (unsigned k = 0; k < 8; ++k) {
    v |= ((s.s1 >> (4 + k)) & 1u) << (2 * k + 1);
    v |= ((s.s0 >> (4 + k)) & 1u) << (2 * k);
  }
  for (unsigned m = 0; m < 4; ++m) {
    v |= ((s.s1 >> m) & 1u) << (16 + 2 * m + 1);
    v |= ((s.s0 >> m) & 1u) << (16 + 2 * m);
  }
  return ~v & 0xFFFFFF;
}

// One 256-byte chunk as 64 little-endian 32-bit words.
inline std::uint16_t Ecc1Chunk(const std::uint8_t* chunk) {
  std::vector<std::uint32_t> u(64);
  for (int w = 0; w < 64; ++w) {
    u[w] = chunk[4 * w] | chunk[4 * w + 1] << 8 | chunk[4 * w + 2] << 16 |
           static_cast<std::uint32_t>(chunk[4 * w + 3]) << 24;
  }
  const Syn s = Syndromes(u, 32, 11);
  std::uint32_t v = (s.s1 & 0x7FF) | ((s.s0 & 1u) << 12) | (((s.s0 >> 1) & 1u) << 13);
  unsigned parity = 0;
  for (std::uint32_t x = v & 0x27FE; x; x >>= 1) parity ^= x & 1u;
  v |= parity << 15;
  return static_cast<std::uint16_t>(v);
}

// The HCC reflected CRC (0x84088000) from 1, no final XOR.
inline std::uint32_t HccCrc(const std::uint8_t* p, std::size_t n) {
  std::uint32_t r = 1;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t b = p[i];
    for (int k = 0; k < 8; ++k) {
      r = ((r ^ b) & 1u) ? (r >> 1) ^ 0x84088000u : r >> 1;
      b >>= 1;
    }
  }
  return r;
}

// The HCC spare code: XOR of 0xFFFF * (g + 1) over the 1 bits.
inline std::uint32_t HccSpare(const std::uint8_t* p, std::size_t n) {
  std::uint32_t acc = 0;
  for (std::size_t i = 0; i < n / 4 * 4; ++i) {
    for (int bit = 0; bit < 8; ++bit) {
      if ((p[i] >> bit) & 1) acc ^= 0xFFFFu * static_cast<std::uint32_t>(8 * i + bit + 1);
    }
  }
  return acc;
}

// PalmOne CRC: the MSB-first CRC-32 register from all ones over bytes 0 to
// n - 5, XOR the last four bytes big-endian, complemented.
inline std::uint32_t PalmCrc(const std::uint8_t* p, std::size_t n) {
  std::uint32_t r = 0xFFFFFFFFu;
  for (std::size_t i = 0; i + 4 < n; ++i) {
    r ^= static_cast<std::uint32_t>(p[i]) << 24;
    for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
  }
  const std::uint32_t tail = static_cast<std::uint32_t>(p[n - 4]) << 24 | p[n - 3] << 16 |
                             p[n - 2] << 8 | p[n - 1];
  return ~(r ^ tail);
}

// ---- Byte helpers ----
inline void Le16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
inline void Le32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}
inline std::uint32_t GetLe32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
inline Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// First differing byte, for readable failures.
inline ::testing::AssertionResult SameBytes(const Bytes& got, const Bytes& want) {
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << "size " << got.size() << " != " << want.size();
  }
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i]) {
      return ::testing::AssertionFailure() << "byte " << i << ": " << int(got[i])
                                           << " != " << int(want[i]);
    }
  }
  return ::testing::AssertionSuccess();
}

// ---- The rig ----
struct Rig {
  SchemeDriver driver;
  SchemeDriver::Result setup;
  Rig(std::uint32_t id, BadBlockMgr::BB_SCHEME_PARAMS p,
      const std::vector<std::pair<std::string, std::uint32_t>>& settings = {},
      const std::function<void(sim::SimHost&)>& before = nullptr) {
    driver.Opts().scheme_id = id;
    driver.Opts().params = p;
    for (const auto& [k, v] : settings) driver.Host().SetSettingValue(k, v);
    if (before) before(driver.Host());
    setup = driver.SetUp();
  }
  ~Rig() {
    if (driver.Scheme()) driver.Destroy();
  }
  BadBlockMgr* s() { return driver.Scheme(); }
  sim::SimHost& host() { return driver.Host(); }
  SchemeDriver::Result Scan(const std::vector<std::pair<int, std::vector<std::uint32_t>>>& bad) {
    for (const auto& [dut, blocks] : bad) driver.SetFactoryBad(dut, blocks);
    return driver.ReportBadBlocks();
  }
  bool Logged(const std::string& line) {
    const auto& log = host().EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  std::size_t LoggedCount(const std::string& line) {
    const auto& log = host().EventLog();
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), line));
  }
  std::vector<std::uint32_t> Translate(std::uint32_t logical) {
    std::uint32_t out[4] = {};
    const auto r = host().Call(DEV_OP_NONE, [&] {
      s()->BlockNumTranslate(logical, out);
      return 0;
    });
    EXPECT_FALSE(r.exception) << r.error.message;
    return {out[0], out[1], out[2], out[3]};
  }
  // The page the program phase meant for (physical block, page) of a DUT.
  const Bytes* At(int dut, std::uint32_t block, std::uint32_t page) {
    const auto& e = driver.Expected(dut);
    auto it = e.find({block, page});
    return it == e.end() ? nullptr : &it->second;
  }
};

// `count` consecutive blocks from `first`.
inline std::vector<std::uint32_t> Range(std::uint32_t first, std::uint32_t count) {
  std::vector<std::uint32_t> v(count);
  for (std::uint32_t i = 0; i < count; ++i) v[i] = first + i;
  return v;
}

// The message text of a raise, and its code.
inline ::testing::AssertionResult RaisedWith(const SchemeDriver::Result& r, std::uint32_t code,
                                             const std::string& message,
                                             const std::string& file) {
  return bbmtest::Raised(r, code, r.error.line, message, file);
}

}  // namespace tblref
