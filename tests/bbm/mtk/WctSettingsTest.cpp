// The WCT schemes' settings checks on the scheme driver: every key
// required, and each check of the layout at its last accepted and its
// first refused value, refused with 553 before any selection change.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "WctTestUtil.h"

namespace {

using namespace wcttest;

constexpr std::uint32_t kPage = 2112;
constexpr std::uint32_t kMapOffset = (24 * 64 + 1) * kPage;

const char* FileOf(std::uint32_t id) { return id == 0xB2 ? "..\\BBMgr_MTK_WCT" : "..\\BBMgr_MTK_WCT_V306"; }

// Feature set 2 under FMD 4 without a file system.
Settings Base() {
  Settings s;
  s.fmd = 0x400;
  s.features = 2;
  s.map_offset = kMapOffset;
  s.parts = {{2, 3, 0, 0}, {5, 2, 0, 0}, {7, 4, 2, 6}, {11, 3, 1, 0}};
  return s;
}

// Feature set 1 under FMD 5: the header in blocks 4 and 5, the file system
// from block 14 (one region of 6 blocks).
Settings Feature1() {
  Settings s;
  s.fmd = 0x500;
  s.features = 1;
  s.map_offset = 21 * 64 * 2048 - 4;
  s.ex_block = 4 | 5 << 16;
  s.ex_addr = 0;
  s.parts = {{2, 2, 0, 0}, {4, 2, 0, 0}, {6, 1, 0, 0}, {8, 1, 0, 0}, {14, 6, 4, 0}};
  return s;
}

Image TheImage() {
  Image img(25, wcttest::Mark);
  img.MapTable(kMapOffset, {0, 1, 2, 244, 245, 300});
  img.BlockTable(21 * 64 * 2048 - 4, 0, {1, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  img.Region(14, {1, 1, 6, 4, 0, 4, 0, 64},
             {wcttest::Entry(1000, 0), wcttest::Entry(1001, 0), wcttest::Entry(1002, 0), wcttest::Entry(1003, 0),
              wcttest::Entry(1010, 0), wcttest::Entry(1020, 0)});
  return img;
}

struct Case {
  const char* name;
  std::function<void(Settings&)> change;
  std::string text;  // "" when accepted; else the 553 text
  bool both = true;  // 0xB9 too (else 0xB2 only)
};

void RunCases(const std::vector<Case>& cases, const std::function<Settings()>& base, std::uint32_t bad_max = 80) {
  const Image img = TheImage();
  for (const Case& c : cases) {
    for (std::uint32_t id : {0xB2u, 0xB9u}) {
      if (id == 0xB9 && !c.both) continue;
      SCOPED_TRACE(std::string(c.name) + (id == 0xB2 ? " (0xB2)" : " (0xB9)"));
      Settings s = base();
      c.change(s);
      Job job(id, s, img);
      job.driver.Opts().params = bbmtest::DeviceParams(25, bad_max);
      wcttest::ExpectSetUp(job, 553, c.text, FileOf(id));
    }
  }
}

std::string OverRange(const std::string& key) { return "the value of '" + key + "' is over range!"; }

TEST(WctSettings, EveryKeyIsRequired) {
  for (const char* key : {"FMD Version", "ECC Version", "Feature set", "Map Table Offset", "FielSystem Start Block",
                          "Max Partitions", "MTK Partition 0 Start", "MTK Partition 3 Max Blks"}) {
    for (std::uint32_t id : {0xB2u, 0xB9u}) {
      SCOPED_TRACE(key);
      Job job(id, Base(), TheImage());
      job.host().RemoveSetting(key);
      EXPECT_TRUE(mtktest::RaisedWith(job.driver.SetUp(), 553, std::string("Missing parameter: ") + key, FileOf(id)));
    }
  }
  // The keys of a file system and of feature set 1.
  const std::pair<std::function<Settings()>, const char*> more[] = {
      {[] {
         Settings s = Base();
         s.fs_start = 16;
         return s;
       },
       "FileSystem Physical number of Blocks"},
      {Feature1, "Ex-Header Block"},
      {Feature1, "Ex-Header Addr"},
  };
  for (const auto& [settings, key] : more) {
    SCOPED_TRACE(key);
    Job job(0xB2, settings(), TheImage());
    job.host().RemoveSetting(key);
    EXPECT_TRUE(mtktest::RaisedWith(job.driver.SetUp(), 553, std::string("Missing parameter: ") + key, FileOf(0xB2)));
  }
}

TEST(WctSettings, CountsFeatureSetsAndPartitions) {
  auto partitions = [](std::uint32_t n) {
    return [n](Settings& s) {
      s.parts.clear();
      for (std::uint32_t i = 0; i < n; ++i) s.parts.push_back({2 + i, 1, 0, 0});
      s.max_partitions = n;
    };
  };
  RunCases(
      {
          {"Max Partitions 0", [](Settings& s) { s.max_partitions = 0; },
           "Image Error: Number of Partitions set to 0."},
          {"16 partitions", partitions(16), ""},
          {"17 partitions", partitions(17), OverRange("Max Partitions")},
          {"one code partition", partitions(1), OverRange("Max Partitions")},
          {"two code partitions", partitions(2), ""},
          {"feature set 0", [](Settings& s) { s.features = 0; }, OverRange("Feature set")},
          {"feature set 4", [](Settings& s) { s.features = 4; }, OverRange("Feature set")},
          {"feature set 6 is 2", [](Settings& s) { s.features = 6; }, ""},
          {"feature set 3", [](Settings& s) { s.features = 3; }, ""},
          {"Start at the device's end", [](Settings& s) { s.parts[3].start = 4096; },
           OverRange("MTK Partition 3 Size")},
          {"Start past the device", [](Settings& s) { s.parts[3].start = 4097; }, "Partition Address exceeds device size."},
          {"partition 2 right behind 1", [](Settings& s) { s.parts[2].start = 7; }, ""},
          {"partition 2 inside 1", [](Settings& s) { s.parts[2].start = 6; }, OverRange("MTK Partition 2 Start")},
          {"partition 1 unused", [](Settings& s) { s.parts[1].start = kNone; }, OverRange("MTK Partition 1 Start")},
          {"partition 1 empty", [](Settings& s) { s.parts[1].size = 0; }, OverRange("MTK Partition 1 Size")},
          {"partition 0 empty", [](Settings& s) { s.parts[0].size = 0; }, OverRange("MTK Partition 0 Size")},
          // NumBlocksProgGet is 4096 - 80.
          {"ends at NumBlocksProgGet", [](Settings& s) { s.parts[3].size = 4016 - 11; }, ""},
          {"ends past NumBlocksProgGet", [](Settings& s) { s.parts[3].size = 4017 - 11; },
           OverRange("MTK Partition 3 Size")},
          {"size wraps", [](Settings& s) { s.parts[3].size = 0xFFFFFFF8u; }, OverRange("MTK Partition 3 Size")},
      },
      Base);
}

TEST(WctSettings, MappingTableNamesTheBlockBehindItsPartition) {
  // Without a bad-block allowance the whole device is programmed: a
  // partition with a mapping table must leave the device's last block.
  RunCases(
      {
          {"ends at block 4094", [](Settings& s) { s.parts[3].size = 4095 - 11; }, ""},
          {"ends at block 4095", [](Settings& s) { s.parts[3].size = 4096 - 11; }, OverRange("MTK Partition 3 Size")},
          {"no table, ends at block 4095",
           [](Settings& s) {
             s.parts[3].size = 4096 - 11;
             s.parts[3].attr = 0;
           },
           ""},
      },
      Base, 0);
}

TEST(WctSettings, FileSystemOfFeatureSets2And3) {
  auto fs = [](std::uint32_t start, std::uint32_t phys, std::uint32_t num) {
    return [=](Settings& s) {
      s.fs_start = start;
      s.fs_phys = phys;
      s.fs_phys_num = num;
    };
  };
  RunCases(
      {
          {"code ends at the file system", fs(14, 64, 512), ""},
          {"code ends in the file system", fs(13, 64, 512), OverRange("MTK Partition 3 Size")},
          {"file system past NumBlocksProgGet", fs(4017, 64, 512), OverRange("FielSystem Start Block")},
          {"regions end at the device's end", fs(16, 4096 - 512, 512), ""},
          {"regions end past the device", fs(16, 4096 - 511, 512), OverRange("FileSystem Physical number of Blocks")},
          {"regions counted in 256 blocks", fs(16, 4096 - 512, 767), ""},
      },
      Base);
}

TEST(WctSettings, FeatureSet1) {
  RunCases(
      {
          {"three code partitions", [](Settings&) {}, ""},
          {"two code partitions", [](Settings& s) { s.parts.erase(s.parts.begin() + 2, s.parts.begin() + 4); },
           OverRange("Max Partitions")},
          {"FMD 4 with a file system", [](Settings& s) { s.fmd = 0x400; }, "Format 3 does not use FMD4x \n"},
          {"FMD 4, three code partitions",
           [](Settings& s) {
             s.fmd = 0x400;
             s.parts.resize(3);
           },
           OverRange("Max Partitions")},
          {"FMD 4, four code partitions",
           [](Settings& s) {
             s.fmd = 0x400;
             s.parts.resize(4);
           },
           ""},
          {"no file-system partition", [](Settings& s) { s.parts.back().attr = 0; }, ""},
          {"file-system partition unused", [](Settings& s) { s.parts.back().start = kNone; },
           OverRange("MTK Partition 4 Start")},
          {"second file system inside the first", [](Settings& s) { s.parts.push_back({19, 0, 4, 0}); },
           OverRange("MTK Partition 5 Start")},
          {"file system ends at NumBlocksProgGet", [](Settings& s) { s.parts.push_back({4016, 0, 4, 0}); }, ""},
          {"file system past NumBlocksProgGet", [](Settings& s) { s.parts.push_back({4016, 1, 4, 0}); },
           OverRange("MTK Partition 5 Size")},
          {"header ends at the block's end", [](Settings& s) { s.ex_addr = 64 * 2048 - 128; }, ""},
          {"header past the block's end", [](Settings& s) { s.ex_addr = 64 * 2048 - 127; }, OverRange("Ex-Header Addr")},
          {"header address 131000", [](Settings& s) { s.ex_addr = 131000; }, OverRange("Ex-Header Addr")},
          {"header block in front of the file system", [](Settings& s) { s.ex_block = 4 | 13 << 16; }, ""},
          {"header block in the file system", [](Settings& s) { s.ex_block = 4 | 14 << 16; },
           OverRange("Ex-Header Block")},
          {"header block past NumBlocksProgGet",
           [](Settings& s) {
             s.parts.back().attr = 0;
             s.ex_block = 4016;
           },
           OverRange("Ex-Header Block")},
          {"U-Image last", [](Settings& s) { s.parts[3].attr = 0x10; }, ""},
          {"U-Image not last", [](Settings& s) { s.parts[2].attr = 0x10; }, "U-Image is not the last code image"},
      },
      Feature1);
}

TEST(WctSettings, ControlPageCounts) {
  // Feature set 1 with the U-Image last: the space page counts four fewer
  // than the code partitions, so four are needed.
  auto u_last = [](std::uint32_t code) {
    return [code](Settings& s) {
      s.parts.clear();
      for (std::uint32_t i = 0; i < code; ++i) s.parts.push_back({2 + i, 1, 0, 0});
      s.parts.back().attr = 0x10;
      s.parts.push_back({14, 6, 4, 0});
    };
  };
  RunCases({{"U-Image, three code partitions", u_last(3), OverRange("Max Partitions"), false},
            {"U-Image, four code partitions", u_last(4), "", false}},
           Feature1);
  // V306: with a B-Image last and a U-Image in front, five.
  auto ub = [](std::uint32_t code) {
    return [code](Settings& s) {
      s.parts.clear();
      for (std::uint32_t i = 0; i < code; ++i) s.parts.push_back({2 + i, 1, 0, 0});
      s.parts[1].attr = 0x10;
      s.parts.back().attr = 0x80;
      s.parts.push_back({14, 6, 4, 0});
    };
  };
  const Image img = TheImage();
  for (const auto& [code, refused] : {std::pair{4u, true}, std::pair{5u, false}}) {
    SCOPED_TRACE(code);
    Settings s = Feature1();
    ub(code)(s);
    Job job(0xB9, s, img);
    wcttest::ExpectSetUp(job, 553, refused ? OverRange("Max Partitions") : "", FileOf(0xB9));
  }
}

TEST(WctSettings, BAndUImagesOfV306) {
  const Image img = TheImage();
  struct ImageCase {
    const char* name;
    std::vector<std::uint32_t> attrs;  // of code partitions 0 to 4
    std::string text;
  };
  const ImageCase cases[] = {
      {"U-Image in front of a B-Image", {0, 0, 0x10, 0, 0x80}, ""},
      {"U-Image without a B-Image", {0, 0, 0x10, 0, 0}, "U-Image is not the last code image"},
      {"U-Image last", {0, 0, 0, 0, 0x10}, ""},
      {"B-Image not last", {0, 0x80, 0, 0, 0x80}, "B-Image is not the last code image"},
      {"B and U on one partition", {0, 0, 0x90, 0, 0x80}, "B-Image is not the last code image"},
  };
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s = Feature1();
    s.parts = {{2, 1, c.attrs[0], 0}, {4, 2, c.attrs[1], 0}, {6, 1, c.attrs[2], 0},
               {7, 1, c.attrs[3], 0}, {8, 1, c.attrs[4], 0}, {14, 6, 4, 0}};
    Job job(0xB9, s, img);
    wcttest::ExpectSetUp(job, 553, c.text, FileOf(0xB9));
  }
}

TEST(WctSettings, GeometryTheSparesDoNotFit) {
  for (std::uint32_t id : {0xB2u, 0xB9u}) {
    Job job(id, Base(), TheImage());
    auto p = bbmtest::DeviceParams(25);
    p.spare_size = 8;
    job.driver.Opts().params = p;
    EXPECT_TRUE(mtktest::RaisedWith(job.driver.SetUp(), 553, "Not supported NAND GEOMETRY ", FileOf(id)));
  }
}

}  // namespace
