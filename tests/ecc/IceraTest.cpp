// ICERA codes: header checksum, word Hamming code, the reflected 4-bit BCH
// register and the page-level store order and byte order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ecc/IceraCodes.h"
#include "ecc_ref/BchRef.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace ecc;

Bytes Random(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

TEST(Icera, ChecksumI4) {
  struct Case {
    Bytes data;
    std::uint32_t want;
  };
  const Case cases[] = {
      {{}, 0xFFFFFFFFu},
      {{0x11, 0x22, 0x33}, 0xFFFFFFFFu},                       // no whole group
      {{0x11, 0x00, 0x00, 0x00}, 0xFFFFEEFFu},
      {{0x00, 0x01, 0x01, 0x00}, 0xFFFFFFFEu},                 // 0x010001 folds by OR to 0x0001
      {{0x00, 0x01, 0x01, 0x00, 0xAA, 0xBB}, 0xFFFFFFFEu},     // trailing bytes ignored
      {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, 0xFFFFF9F5u},  // 0x08060A -> 0x060A
      {{0x00, 0x00, 0x00, 0xFF}, 0xFFFFFFFFu},                 // b3 does not take part
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BBMgr_ICERA::CalculateChecksumI4(c.data), c.want) << c.data.size();
    EXPECT_EQ(BBMgr_ICERA_4bitECC::CalculateChecksumI4(c.data), c.want);
  }
  const Bytes big = Random(2048, 1);
  EXPECT_EQ(BBMgr_ICERA::CalculateChecksumI4(big) >> 16, 0xFFFFu);
}

TEST(Icera, EccCalculate) {
  struct Case {
    Bytes data;
    std::uint32_t want;
  };
  const Case cases[] = {
      {{}, 0x0u},
      {{0x01, 0x00, 0x00, 0x00}, 0x0Du},                                // a = 1, b = 0
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00}, 0x53u},        // a7, byte 5
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x7F}, 0x53u},  // trailing byte ignored
      {{0x03, 0x03, 0x03, 0x03}, 0x0u},                                 // even bytes; a folds to 0
  };
  for (const Case& c : cases) EXPECT_EQ(BBMgr_ICERA::mphalnand_ECCCalculate(c.data), c.want) << c.data.size();

  // Random chunks against the code worked byte by byte.
  auto model = [](const Bytes& d) {
    std::uint32_t a = 0, b = 0;
    for (std::size_t i = 0; i + 4 <= d.size(); i += 4)
      for (std::size_t j = 0; j < 4; ++j) {
        int ones = 0;
        for (int k = 0; k < 8; ++k) ones += (d[i + j] >> k) & 1;
        if (ones % 2) b ^= static_cast<std::uint32_t>(i + j);
        a ^= std::uint32_t{d[i + j]} << (8 * j);
      }
    a ^= (a >> 8) ^ (a >> 16) ^ (a >> 24);
    auto bit = [a](int k) { return (a >> k) & 1u; };
    return (bit(0) ^ bit(1) ^ bit(5) ^ bit(6) ^ bit(7)) | ((bit(1) ^ bit(3) ^ bit(4) ^ bit(7)) << 1) |
           ((bit(0) ^ bit(1) ^ bit(2) ^ bit(4) ^ bit(6)) << 2) | ((bit(0) ^ bit(2) ^ bit(3) ^ bit(5)) << 3) | (b << 4);
  };
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    const Bytes d = Random(seed % 2 ? 528 : 527, seed);
    EXPECT_EQ(BBMgr_ICERA::mphalnand_ECCCalculate(d), model(d)) << seed;
  }
}

std::vector<std::uint32_t> Words(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint32_t> w(n);
  for (auto& x : w) x = rng();
  return w;
}

TEST(Icera, CalculateParity) {
  const auto zero = BBMgr_ICERA_4bitECC::CalculateParity(std::vector<std::uint32_t>(132, 0));
  EXPECT_EQ(zero[0], 0u);
  EXPECT_EQ(zero[1], 0u);

  std::vector<std::vector<std::uint32_t>> msgs;
  for (std::uint32_t s = 1; s <= 4; ++s) msgs.push_back(Words(s % 2 ? 132 : 130, s));
  for (std::size_t at : {std::size_t{0}, std::size_t{131}})
    for (int bit : {0, 1, 7, 8, 30, 31}) {
      std::vector<std::uint32_t> w(132, 0);
      w[at] = 1u << bit;
      msgs.push_back(w);
    }
  for (const auto& w : msgs) {
    const auto got = BBMgr_ICERA_4bitECC::CalculateParity(w);
    const auto want = ecc_ref::IceraParityRef(w);
    EXPECT_EQ(got[0], want[0]);
    EXPECT_EQ(got[1], want[1]);
    EXPECT_EQ(got[1] >> 20, 0u);
  }
  // Only the last stream bit set: the register holds the feedback mask.
  std::vector<std::uint32_t> last(132, 0);
  last[131] = 0x80000000u;
  const auto r = BBMgr_ICERA_4bitECC::CalculateParity(last);
  EXPECT_EQ(r[0], 0x8D860000u);
  EXPECT_EQ(r[1], 0x97479u);

  // Codeword check: the stored parity completes a codeword of g(x).
  const ecc_ref::GfTables f(13, 0x25AF);
  const auto w = Words(130, 9);
  ecc_ref::Bits stream;
  for (const std::uint32_t x : w)
    for (int k = 0; k < 32; ++k) stream.push_back((x >> k) & 1u);
  const auto p = BBMgr_ICERA_4bitECC::CalculateParity(w);
  const std::uint64_t reg = p[0] | (std::uint64_t{p[1]} << 32);
  ecc_ref::Bits rem(52);
  for (int i = 0; i < 52; ++i) rem[static_cast<std::size_t>(51 - i)] = (reg >> i) & 1u;
  EXPECT_TRUE(ecc_ref::IsCodeword(f, stream, rem, ecc_ref::BchRoots(f, 4)));
}

TEST(Icera, Calculate4bitEccStoresChunkByChunk) {
  for (int bus : {1, 2}) {
    const Bytes page = Random(2112, 10 + static_cast<std::uint32_t>(bus));
    Bytes got = page;
    ASSERT_EQ(BBMgr_ICERA_4bitECC::Calculate4bitECC(got, 2048, bus), Status::ok);
    const Bytes want = ecc_ref::Icera4bitRef(page, 2048, bus);
    EXPECT_EQ(got, want) << "bus " << bus;
    EXPECT_NE(got, ecc_ref::Icera4bitRef(page, 2048, bus, true)) << "bus " << bus;
    // Every byte outside the four parity fields keeps its value.
    for (std::size_t i = 0; i < page.size(); ++i) {
      const bool field = i >= 2048 && (i - 2048) % 16 >= 8 && (i - 2048) / 16 < 4;
      if (!field) {
        ASSERT_EQ(got[i], page[i]) << i;
      }
    }
  }
  // The two bus widths differ on the same bytes.
  const Bytes page = Random(2112, 20);
  Bytes a = page, b = page;
  ASSERT_EQ(BBMgr_ICERA_4bitECC::Calculate4bitECC(a, 2048, 1), Status::ok);
  ASSERT_EQ(BBMgr_ICERA_4bitECC::Calculate4bitECC(b, 2048, 2), Status::ok);
  EXPECT_NE(a, b);

  // Byte order of the stored words, worked by hand for chunk 0: only the last
  // stream bit of the last chunk set gives R = mask there; chunk 0 of zeros
  // gives zero parity.
  Bytes one(528, 0);
  one[519] = 0x80;  // 8-bit bus: byte 519 bit 7 is the last of 520 bytes
  ASSERT_EQ(BBMgr_ICERA_4bitECC::Calculate4bitECC(one, 512, 1), Status::ok);
  EXPECT_EQ(Bytes(one.begin() + 520, one.end()), (Bytes{0x00, 0x00, 0x86, 0x8D, 0x79, 0x74, 0x09, 0x00}));
  Bytes one16(528, 0);
  one16[518] = 0x80;  // 16-bit bus: the group 516..519 streams 517, 516, 519, 518
  ASSERT_EQ(BBMgr_ICERA_4bitECC::Calculate4bitECC(one16, 512, 2), Status::ok);
  EXPECT_EQ(Bytes(one16.begin() + 520, one16.end()), (Bytes{0x00, 0x00, 0x8D, 0x86, 0x74, 0x79, 0x00, 0x09}));
}

TEST(Icera, Calculate4bitEccRefusals) {
  struct Case {
    std::size_t size;
    std::size_t mainBytes;
    int bus;
  };
  const Case cases[] = {
      {527, 0, 1},                 // under one chunk
      {2112, 2048, 0},             // bus word size
      {2112, 2048, 3},
      {2112, 2048, 8},
      {2112, 2049, 1},             // last field ends past the page
      {2112, 2112, 1},
      {2112, SIZE_MAX - 8, 1},     // no wrap-around
      {528, 513, 2},
  };
  for (const Case& c : cases) {
    Bytes page(c.size, 0x6B);
    EXPECT_EQ(BBMgr_ICERA_4bitECC::Calculate4bitECC(page, c.mainBytes, c.bus), Status::refused) << c.size << " " << c.mainBytes;
    EXPECT_TRUE(std::all_of(page.begin(), page.end(), [](std::uint8_t b) { return b == 0x6B; }));
  }
  Bytes edge(2112, 0);
  EXPECT_EQ(BBMgr_ICERA_4bitECC::Calculate4bitECC(edge, 2048, 1), Status::ok);
  Bytes small(528, 0);
  EXPECT_EQ(BBMgr_ICERA_4bitECC::Calculate4bitECC(small, 512, 2), Status::ok);
}

}  // namespace
