// The 64-entry mark tables of the i.MX schemes: the form with one default
// position and the three mark settings, the form from the offset alone,
// the controller's fixed table, their refusals, and the erased-marks test
// the Hamming scheme reads its blocks past its table with.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "SchemeDriver.h"
#include "bbm/BbmTestUtil.h"
#include "bbm/common/BlockMarkMaskTable.h"
#include "bbm/mpf/MpfTestUtil.h"

namespace {

using bbm::BlockMarkMaskTable;
using bbm::MarkGeometry;
using bbmtest::SchemeDriver;
using mpftest::RaisedWith;

constexpr const char* kFile = "..\\Test";
using Codes = std::vector<std::uint16_t>;

enum class Form { kOnePosition, kFromOffset, kController };

struct Settings {
  int valid = -1, offset = -1, masks = -1;  // -1: not given
};

SchemeDriver::Result Build(SchemeDriver& driver, BlockMarkMaskTable& t, Form f, const MarkGeometry& g,
                           const Settings& s) {
  sim::SimHost& host = driver.Host();
  if (s.valid >= 0) host.SetSettingValue("Special BB Mark Valid", static_cast<std::uint32_t>(s.valid));
  if (s.offset >= 0) host.SetSettingValue("Bad Block Marker Offset", static_cast<std::uint32_t>(s.offset));
  if (s.masks >= 0) host.SetSettingValue("Bad Block Mark Masks", static_cast<std::uint32_t>(s.masks));
  return bbmtest::Call(driver, [&] {
    switch (f) {
      case Form::kOnePosition: t.BuildOnePosition64(&host, g, kFile); break;
      case Form::kFromOffset: t.BuildFromOffset64(&host, g, kFile); break;
      case Form::kController: t.BuildNfcController64(&host, g, kFile); break;
    }
  });
}

// 64 entries, 15 at 63 unless the end is elsewhere, with these codes.
Codes Expect(std::vector<std::pair<std::uint32_t, std::uint16_t>> set, bool end_at_63 = true) {
  Codes t(64, 0);
  if (end_at_63) t[63] = 15;
  for (auto [i, c] : set) t[i] = c;
  return t;
}

const MarkGeometry k2k8{2048, 64, 8}, k512x8{512, 16, 8}, k1k16{1024, 32, 16}, k256x16{256, 8, 16};

TEST(ImxMarkTable, FormsGiveTheirKnownTables) {
  const struct {
    const char* what;
    Form form;
    MarkGeometry g;
    Settings s;
    Codes want;
  } cases[] = {
      {"one position: this device", Form::kOnePosition, k2k8, {}, Expect({{0, 3}})},
      // Only entry 5 on small pages: never entry 0 as well.
      {"one position: 512-word pages", Form::kOnePosition, k512x8, {}, Expect({{5, 3}})},
      {"one position: valid mark", Form::kOnePosition, k2k8, {1, 62, 0}, Expect({{0, 3}, {62, 3}})},
      {"one position: offset without valid", Form::kOnePosition, k2k8, {0, 70, 0}, Expect({{0, 3}})},
      {"one position: 16-bit", Form::kOnePosition, k1k16, {}, Expect({{0, 1}})},
      {"one position: 16-bit, 256-word pages", Form::kOnePosition, k256x16, {}, Expect({{0, 1}, {5, 1}})},
      {"one position: 16-bit valid", Form::kOnePosition, k1k16, {1, 7, 0}, Expect({{0, 1}, {7, 1}})},
      {"one position: 16-bit masks 1", Form::kOnePosition, k1k16, {1, 7, 1}, Expect({{0, 3}, {7, 3}})},
      {"one position: 16-bit masks 2, 256 words", Form::kOnePosition, k256x16, {1, 7, 2},
       Expect({{0, 5}, {5, 5}, {7, 5}})},
      {"one position: masks without valid", Form::kOnePosition, k1k16, {0, 7, 2}, Expect({{0, 1}})},
      {"offset: none given", Form::kFromOffset, k2k8, {}, Expect({{0, 3}})},
      {"offset: 512-word pages", Form::kFromOffset, k512x8, {}, Expect({{5, 3}})},
      // The offset alone: "Special BB Mark Valid" is not read.
      {"offset: 4", Form::kFromOffset, k2k8, {0, 4, 2}, Expect({{0, 3}, {4, 3}})},
      {"offset: 16-bit, counted in bytes", Form::kFromOffset, k1k16, {-1, 9, -1}, Expect({{0, 1}, {4, 1}})},
      {"offset: 16-bit 125 bytes", Form::kFromOffset, k1k16, {-1, 125, -1}, Expect({{0, 1}, {62, 1}})},
      {"controller, 8-bit", Form::kController, k2k8, {1, 4, 1}, Expect({{0, 3}, {53, 3}, {54, 15}}, false)},
      {"controller, 16-bit", Form::kController, k1k16, {}, Expect({{0, 1}, {5, 1}, {6, 15}}, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeDriver driver;
    BlockMarkMaskTable t;
    ASSERT_FALSE(Build(driver, t, c.form, c.g, c.s).exception);
    ASSERT_EQ(t.Size(), 64u);
    EXPECT_EQ(Codes(t.Codes(), t.Codes() + t.Size()), c.want);
    t.Free(&driver.Host());
    EXPECT_EQ(driver.Host().LiveAllocations(), 0u) << driver.Host().LeakReport();
  }
}

TEST(ImxMarkTable, RefusalsLeaveNoTable) {
  const char* kOver = "the value of 'Bad Block Marker Offset' is over range!";
  const struct {
    const char* what;
    Form form;
    MarkGeometry g;
    Settings s;
    const char* text;
    bool logged;
  } cases[] = {
      {"valid mark on the end entry", Form::kOnePosition, k2k8, {1, 63, 0}, kOver, true},
      {"valid mark past the table", Form::kOnePosition, k1k16, {1, 200, 1}, kOver, true},
      {"offset on the end entry", Form::kFromOffset, k2k8, {-1, 63, -1}, kOver, true},
      {"16-bit offset of 126 bytes", Form::kFromOffset, k1k16, {-1, 126, -1}, kOver, true},
      {"one position: 32-bit bus", Form::kOnePosition, {512, 16, 32}, {}, "device data width specified nither 16 nor 8!?",
       false},
      {"offset: 32-bit bus", Form::kFromOffset, {512, 16, 32}, {}, "device data width specified niether 16 nor 8!?",
       false},
      {"controller: 32-bit bus", Form::kController, {512, 16, 32}, {}, "device data width specified niether 16 nor 8!?",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeDriver driver;
    BlockMarkMaskTable t;
    EXPECT_TRUE(RaisedWith(Build(driver, t, c.form, c.g, c.s), 553, c.text, kFile));
    EXPECT_EQ(mpftest::Logged(driver.Host(), c.text), c.logged);
    EXPECT_FALSE(t.Built());
    EXPECT_EQ(driver.Host().LiveAllocations(), 0u) << driver.Host().LeakReport();
  }
}

TEST(ImxMarkTable, TheControllerTableFillsOrdinaryMemory) {
  std::uint16_t codes[64];
  for (auto& c : codes) c = 0xAAAA;
  ASSERT_TRUE(BlockMarkMaskTable::FillNfcController64(codes, 8));
  EXPECT_EQ(Codes(codes, codes + 64), Expect({{0, 3}, {53, 3}, {54, 15}}, false));
  for (auto& c : codes) c = 0xAAAA;
  EXPECT_FALSE(BlockMarkMaskTable::FillNfcController64(codes, 32));
  EXPECT_EQ(codes[0], 0xAAAA);
}

TEST(ImxMarkTable, MarkWordsReadErasedUnderTheirCodes) {
  const Codes controller = Expect({{0, 3}, {53, 3}, {54, 15}}, false);
  const struct {
    const char* what;
    Codes codes;
    std::uint32_t bus;
    std::uint32_t word;
    std::uint16_t value;
    bool erased;
  } cases[] = {
      {"nothing marked", controller, 8, 0, 0x00FF, true},
      {"word 0 marked", controller, 8, 0, 0x0000, false},
      {"word 53 marked", controller, 8, 53, 0x00F0, false},
      {"word 54 past the end", controller, 8, 54, 0x0000, true},
      {"the upper byte of an 8-bit bus word", controller, 8, 0, 0x12FF, true},
      {"16-bit whole word", Expect({{0, 1}}), 16, 0, 0x7FFF, false},
      {"16-bit low byte only", Expect({{0, 3}}), 16, 0, 0x00FF, true},
      {"16-bit high byte only", Expect({{0, 5}}), 16, 0, 0xFF00, true},
      {"16-bit high byte marked", Expect({{0, 5}}), 16, 0, 0x7F00, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint16_t> spare(64, c.bus == 8 ? 0x00FF : 0xFFFF);
    spare[c.word] = c.value;
    EXPECT_EQ(BlockMarkMaskTable::MarksErased(c.codes.data(), 64, spare.data(), 64, c.bus), c.erased);
  }
  // Never past the spare words.
  std::vector<std::uint16_t> two = {0x00FF, 0x00FF};
  EXPECT_TRUE(BlockMarkMaskTable::MarksErased(controller.data(), 64, two.data(), 2, 8));
}

}  // namespace
