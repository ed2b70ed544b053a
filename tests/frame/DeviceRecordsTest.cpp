// The device's records: the parameter record as the host lays it out, the
// sector table and the NAND parameter record.
#include <gtest/gtest.h>

#include <cstring>

#include "frame/NandDevice.h"
#include "include/FlashAlg.h"

namespace {

TEST(DevParms, SerialisedBigEndianMatchesTheHostLayout) {
  std::uint8_t out[kDevParmsBytes];
  DevParmsSerialize(NandDevParms, out);
  // Worked out field by field from the host's record: offset, bytes.
  const struct {
    const char* field;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
  } fields[] = {
      {"host 0x00", 0x00, {0x00, 0x00, 0x00, 0x01}},
      {"AdapterNum", 0x04, {0x00, 0x00, 0x01, 0x00}},
      {"host 0x08", 0x08, {0x64, 0x00}},
      {"MakerID", 0x0A, {0x00, 0x2C}},
      {"DeviceID", 0x0C, {0x00, 0xDC}},
      {"DataWidth", 0x0E, {0x08}},
      {"host 0x0F", 0x0F, {0x00}},
      {"host 0x10", 0x10, {0x21, 0x00, 0x00, 0x00}},
      {"NumSectors", 0x14, {0x00, 0x00, 0x10, 0x00}},
      {"host 0x18", 0x18, {0x00, 0x30}},
      {"Supply1Level", 0x1A, {0x01, 0x4A}},
      {"Supply2Level", 0x1C, {0x03, 0x20}},
      {"Supply3Level", 0x1E, {0x01, 0x2C}},
      {"host 0x20", 0x20, {0x00, 0x00, 0x00, 0x00}},
      {"EraseTimeout", 0x24, {0x00, 0x00, 0x75, 0x30}},
      {"ProgTimeout", 0x28, {0x00, 0x00, 0x02, 0xEE}},
      {"host 0x2C", 0x2C, {0x00, 0x00, 0x00, 0x03}},
      {"BBMarkSpec", 0x30, {0x00, 0x00, 0x80, 0x00}},
      {"DevFlags", 0x34, {0x00, 0x00, 0x00, 0x01}},
      {"TimingFlags", 0x38, {0x00, 0x00, 0x00, 0x00}},
      {"AlgFlags", 0x3C, {0x00, 0x00, 0x00, 0x00}},
      {"reserved", 0x40, std::vector<std::uint8_t>(20, 0)},
  };
  std::size_t covered = 0;
  for (const auto& f : fields) {
    SCOPED_TRACE(f.field);
    ASSERT_LE(f.offset + f.bytes.size(), kDevParmsBytes);
    EXPECT_EQ(std::vector<std::uint8_t>(out + f.offset, out + f.offset + f.bytes.size()), f.bytes);
    covered += f.bytes.size();
  }
  EXPECT_EQ(covered, 84u);
}

TEST(DevParms, AdapterIsTheStandardOneNeitherLegacyNorK417) {
  EXPECT_FALSE(adapters::IsLegacy(NandDevParms.AdapterNum));
  EXPECT_FALSE(adapters::IsK417(NandDevParms.AdapterNum));
  EXPECT_TRUE(adapters::IsK417(adapters::kK417));
}

TEST(DevSectors, OneSectorPerBlockOf135168Bytes) {
  const struct {
    std::uint32_t index;
    std::uint32_t start;
    std::uint32_t end;
  } cases[] = {
      {0, 0, 135167},
      {1, 135168, 270335},
      {4095, 0x20FDF000, 0x20FFFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(NandDevSectors[c.index].StartAddr, c.start);
    EXPECT_EQ(NandDevSectors[c.index].EndAddr, c.end);
  }
  EXPECT_EQ(NandDevSectors.size(), 4096u);
}

TEST(DevSectors, TheFlashBaseReportsTheSectorsAndTheirCount) {
  FlashAlg alg(&NandDevParms, &NandDevPins, NandDevSectors.data());
  EXPECT_EQ(alg.GetNumSectors(), 4096u);
  const DEVSECTORS* s = alg.GetDevSectors();
  EXPECT_EQ(s[alg.GetNumSectors() - 1].StartAddr, 553512960u);
  EXPECT_EQ(s[alg.GetNumSectors() - 1].EndAddr, 553648127u);
}

TEST(DevPins, FortyEightPinsWithTheBusAndSuppliesOfTheTsop) {
  // A few pins of the 48-pin package: function code, kind.
  const struct {
    int pin;
    std::uint32_t function;
    std::uint32_t kind;
  } cases[] = {
      {1, 0, 0}, {7, 16, 4}, {9, 10, 3}, {12, 1, 1}, {13, 2, 2}, {16, 13, 3}, {17, 14, 3},
      {18, 12, 3}, {19, 15, 3}, {29, 20, 5}, {32, 23, 5}, {41, 24, 5}, {44, 27, 5}, {48, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pin);
    EXPECT_EQ(NandDevPins.Pin[c.pin - 1].Function, c.function);
    EXPECT_EQ(NandDevPins.Pin[c.pin - 1].Kind, c.kind);
  }
}

TEST(NandParams, TheDeviceRecordOfTheAlgorithm) {
  const StdNandParamsPins& p = NandParamsPins;
  EXPECT_EQ(p.m_DevBlocks, 4096u);
  EXPECT_EQ(p.ImageBlocks, 4096u);
  EXPECT_EQ(p.PagesPerBlock, 64u);
  EXPECT_EQ(p.m_BlkBadMax, 80u);
  EXPECT_EQ(p.PageMainWords, 2048u);
  EXPECT_EQ(p.PageSpareWords, 64u);
  EXPECT_EQ(p.m_AleStyle, 3u);
  EXPECT_EQ(p.m_read_timeout, 30u);
  EXPECT_EQ(p.m_reset_timeout, 500u);
  EXPECT_EQ(p.PinWE, 10);
  EXPECT_EQ(p.PinOE, 9);
  EXPECT_EQ(p.PinALE, 188);
  EXPECT_EQ(p.PinCLE, 189);
  EXPECT_EQ(p.PinCE, 8);
  EXPECT_EQ(p.m_pinSE, 0);
  EXPECT_EQ(p.SchemeOptionName, nullptr);
  EXPECT_EQ(p.BlockIndexOffset, 0u);
  EXPECT_EQ(p.Flags, 0u);
}

}  // namespace
