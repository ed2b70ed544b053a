// The settings and geometries that end set-up of the Lexmark RBA table
// (0xDE) and the WSP tables (0x94) before anything is written: each with
// its code, text and the scheme's file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "RbaRef.h"

namespace {

using bbmtest::DeviceParams;
using Settings = std::vector<std::pair<std::string, std::uint32_t>>;

constexpr const char* kLexFile = "..\\BBMgr_Lexmark_RBA";
constexpr const char* kWspFile = "..\\BBMgr_MTK_WSP";

Settings Lex(std::uint32_t reserved, Settings more = {}) {
  Settings s = {{"Lex: Manufactory ID", 0x2C}, {"Lex: Device ID", 0xDC}, {"Lex: Number of Reserved blocks", reserved}};
  s.insert(s.end(), more.begin(), more.end());
  return s;
}

Settings Wsp(std::uint32_t table, std::uint32_t mask = 512) {
  return {{"Bad Block Table Size", table}, {"Bit Mask Table Size", mask}};
}

BadBlockMgr::BB_SCHEME_PARAMS Pages(std::uint32_t img, std::uint32_t main, std::uint32_t spare, std::uint32_t pages) {
  auto p = DeviceParams(img);
  p.page_size = main;
  p.spare_size = spare;
  p.blk_pages = pages;
  return p;
}

struct Refusal {
  const char* name;
  std::uint32_t id;
  Settings settings;
  BadBlockMgr::BB_SCHEME_PARAMS params;
  std::uint32_t code;
  const char* text;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

const char* const kLexReserved = "the value of 'Lex: Number of Reserved blocks' is over range!";
const char* const kLexEnd = "the value of 'Lex: Next Block of Reserved Area' is over range!";
const char* const kWspTable = "the value of 'Bad Block Table Size' is over range!";

std::vector<Refusal> Refusals() {
  return {
      {"LexNoMaker", 0xDE, {{"Lex: Device ID", 1}, {"Lex: Number of Reserved blocks", 8}}, DeviceParams(12), 553,
       "Missed Special Feature 'Lex: Manufactory ID'"},
      {"LexNoDevice", 0xDE, {{"Lex: Manufactory ID", 1}, {"Lex: Number of Reserved blocks", 8}}, DeviceParams(12), 553,
       "Missed Special Feature 'Lex: Device ID'"},
      {"LexNoReserved", 0xDE, {{"Lex: Manufactory ID", 1}, {"Lex: Device ID", 1}}, DeviceParams(12), 553,
       "Missed Special Feature 'Lex: Number of Reserved blocks'"},
      {"LexReserved257", 0xDE, Lex(257), DeviceParams(12), 553, kLexReserved},
      {"LexReserved4097", 0xDE, Lex(4097), DeviceParams(12), 553, kLexReserved},
      // 512-byte pages: the table image holds 88 entries from 0xB0.
      {"LexSmallPages89", 0xDE, Lex(89), Pages(12, 512, 16, 32), 553, kLexReserved},
      {"LexEnd4097", 0xDE, Lex(80, {{"Lex: Next Block of Reserved Area", 4097}}), DeviceParams(12), 553, kLexEnd},
      {"LexEndBelowCount", 0xDE, Lex(80, {{"Lex: Next Block of Reserved Area", 79}}), DeviceParams(12), 553, kLexEnd},
      // The table page past a block of 16 pages, or a spare area without
      // room for the entries' code at 32.
      {"LexTablePagePastTheBlock", 0xDE, Lex(8), Pages(12, 2048, 64, 16), 552,
       "Page layout not supported for the table pages"},
      {"LexShortSpare", 0xDE, Lex(8), Pages(12, 2048, 16, 64), 552, "Page layout not supported for the table pages"},
      {"WspNoTableSize", 0x94, {{"Bit Mask Table Size", 512}}, DeviceParams(4096), 553,
       "Missing parameter: Bad Block Table Size"},
      {"WspNoMaskSize", 0x94, {{"Bad Block Table Size", 40}}, DeviceParams(4096), 553,
       "Missing parameter: Bit Mask Table Size"},
      {"WspTable0", 0x94, Wsp(0), DeviceParams(4096), 553, kWspTable},
      {"WspTable4094", 0x94, Wsp(4094), DeviceParams(4096), 553, kWspTable},
      {"WspTableAllOnes", 0x94, Wsp(0xFFFFFFFFu), DeviceParams(4096), 553, kWspTable},
      // 4093 bytes take 16 pages of 256 from page 4: past a 16-page block.
      {"WspTablePastTheBlock", 0x94, Wsp(4093, 64), Pages(4096, 512, 16, 16), 553, kWspTable},
      {"WspMask2049", 0x94, Wsp(40, 2049), DeviceParams(4096), 553, "the value of 'Bit Mask Table Size' is over range!"},
      {"WspLargePages", 0x94, Wsp(40), Pages(4096, 4096, 128, 64), 552, "Page layout not supported for the table pages"},
      {"WspImagePastDevice", 0x94, Wsp(40), DeviceParams(4097), 553, "Image blks exceed device blks"},
  };
}

class SetUpRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(SetUpRefusal, EndsSetUp) {
  const Refusal& r = GetParam();
  rbaref::Rig rig(r.id, r.params, r.settings);
  EXPECT_TRUE(tblref::RaisedWith(rig.setup, r.code, r.text, r.id == 0xDE ? kLexFile : kWspFile));
  // An over-range value is named in the event log too.
  if (std::string(r.text).find("over range") != std::string::npos) {
    EXPECT_TRUE(rig.Logged(r.text));
  }
}

INSTANTIATE_TEST_SUITE_P(All, SetUpRefusal, ::testing::ValuesIn(Refusals()),
                         [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

}  // namespace
