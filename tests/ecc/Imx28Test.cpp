// i.MX28 boot-block checksum, per-byte parity and their log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ecc/Imx28Codes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using ecc::BBMgr_GMPF_NFC_IMX28_BBT::ComputeCheckSum_IMX28;

TEST(Imx28, Parity) {
  // Each data bit enters the parity bits whose sums name it.
  const std::uint8_t single[8] = {0x1C, 0x16, 0x13, 0x19, 0x1A, 0x07, 0x15, 0x0E};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(ecc::Imx28Parity(static_cast<std::uint8_t>(1u << k)), single[k]) << k;
  EXPECT_EQ(ecc::Imx28Parity(std::uint8_t{0x00}), 0);
  EXPECT_EQ(ecc::Imx28Parity(std::uint8_t{0xFF}), 0x06);
  EXPECT_EQ(ecc::Imx28Parity(std::uint8_t{0x03}), 0x1C ^ 0x16);

  const Bytes in{0x00, 0x01, 0x80, 0xFF};
  Bytes out(5, 0xEE);
  ASSERT_EQ(ecc::Imx28Parity(in, out), ecc::Status::ok);
  EXPECT_EQ(out, (Bytes{0x00, 0x1C, 0x0E, 0x06, 0xEE}));
  Bytes shortOut(3, 0xEE);
  EXPECT_EQ(ecc::Imx28Parity(in, shortOut), ecc::Status::refused);
  EXPECT_EQ(shortOut, Bytes(3, 0xEE));
}

TEST(Imx28, Checksum) {
  const Bytes block(2048, 0xFF);
  std::array<std::uint8_t, 4> cs{};
  ASSERT_EQ(ComputeCheckSum_IMX28(block, cs, 16, 508), ecc::Status::ok);
  EXPECT_EQ(Bytes(cs.begin(), cs.end()), (Bytes{0xFB, 0x05, 0xFE, 0xFF}));
  ASSERT_EQ(ComputeCheckSum_IMX28(block, cs, 16, 0), ecc::Status::ok);
  EXPECT_EQ(Bytes(cs.begin(), cs.end()), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  const Bytes small{1, 2, 3, 250};
  ASSERT_EQ(ComputeCheckSum_IMX28(small, cs, 1, 3), ecc::Status::ok);  // 255 -> 0xFFFFFF00
  EXPECT_EQ(Bytes(cs.begin(), cs.end()), (Bytes{0x00, 0xFF, 0xFF, 0xFF}));
}

TEST(Imx28, Refusals) {
  const Bytes block(524, 0xFF);
  struct Case {
    int pos, count;
  };
  const Case cases[] = {{-1, 10}, {16, -1}, {16, 509}, {525, 0}, {0, 525}, {524, 1}, {1 << 30, 1 << 30}};
  for (const Case& c : cases) {
    std::array<std::uint8_t, 4> cs{0x12, 0x34, 0x56, 0x78};
    std::vector<std::string> lines;
    auto capture = [&](std::string_view l) { lines.emplace_back(l); };
    EXPECT_EQ(ComputeCheckSum_IMX28(block, cs, c.pos, c.count, 3, capture), ecc::Status::refused) << c.pos;
    EXPECT_EQ(Bytes(cs.begin(), cs.end()), (Bytes{0x12, 0x34, 0x56, 0x78}));
    EXPECT_TRUE(lines.empty());
  }
  std::array<std::uint8_t, 4> cs{};
  EXPECT_EQ(ComputeCheckSum_IMX28(block, cs, 524, 0), ecc::Status::ok);
  EXPECT_EQ(ComputeCheckSum_IMX28(block, cs, 0, 524), ecc::Status::ok);
}

TEST(Imx28, LogLines) {
  // A block that ends exactly at pos + count: the last parity lines run past
  // its end and show 0 there.
  Bytes block(524);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = 0xFF;
  block[520] = 0x01;
  block[523] = 0x80;
  std::vector<std::string> lines;
  auto capture = [&](std::string_view l) { lines.emplace_back(l); };
  std::array<std::uint8_t, 4> cs{};

  ASSERT_EQ(ComputeCheckSum_IMX28(block, cs, 16, 508, 1, capture), ecc::Status::ok);
  EXPECT_TRUE(lines.empty());

  ASSERT_EQ(ComputeCheckSum_IMX28(block, cs, 16, 508, 2, capture), ecc::Status::ok);
  // 506 x 0xFF + 0x01 + 0x80 = 129159 = 0x1F887; NOT = 0xFFFE0778.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "CheckSum32 : fffe0778 78  7 fe ff ");

  lines.clear();
  ASSERT_EQ(ComputeCheckSum_IMX28(block, cs, 16, 508, 3, capture), ecc::Status::ok);
  ASSERT_EQ(lines.size(), 1u + 51u);  // offsets 0, 10, ..., 500
  EXPECT_EQ(lines[0], "CheckSum32 : fffe0778 78  7 fe ff ");
  EXPECT_EQ(lines[1], "Partity :    0  6  6  6  6   6  6  6  6   6  6  6  6   6  6  6  6");
  // Offset 500: bytes 516 to 523 lie in the block (520 = 0x01, 523 = 0x80), the rest past it.
  EXPECT_EQ(lines[51], "Partity :    0  6  6  6  6  1c  6  6  e   0  0  0  0   0  0  0  0");
  // Offset 490: bytes 506 to 521.
  EXPECT_EQ(lines[50], "Partity :    0  6  6  6  6   6  6  6  6   6  6  6  6   6  6 1c  6");
}

}  // namespace
