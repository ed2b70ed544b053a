// Geometries the FlashFX formats cannot hold, and areas that do not fit the
// device: each ends the set-up with its text before a block is selected,
// erased or programmed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "FfxTestUtil.h"

namespace {

using ffxtest::Geometry;
using ffxtest::Job;

TEST(FfxGeometry, RefusedBeforeAnythingIsSelected) {
  const struct {
    const char* what;
    std::uint32_t id;
    Geometry g;
    std::string text;
    bool logged;  // the refusals this scheme adds also go to the event log
  } cases[] = {
      {"image past the device", 0x4C, {4096, 4097, 4, 80, 2048, 64, 8}, "Image blks exceed device blks", false},
      {"no device", 0x4C, {0, 0, 4, 80, 2048, 64, 8}, "UBA area exceeds device size.", false},
      {"reserve past the device", 0x8D, {4096, 4096, 4, 4097, 2048, 64, 8}, "RBA area exceeds device size.",
       false},
      {"reserve the whole device", 0x8D, {4096, 4096, 4, 4096, 2048, 64, 8}, "UBA start block is in RBA area.",
       false},
      {"a 48 KiB block", 0x4C, {4096, 4096, 24, 80, 2048, 64, 8}, "BMP cannot describe a block of 49152 bytes",
       true},
      {"a reserve of 2 blocks", 0x4C, {100, 100, 4, 80, 2048, 64, 8}, "RBA area of 2 blocks does not fit the BMP",
       true},
      {"a reserve larger than the map", 0xD2, {4096, 4096, 32, 80, 128, 16, 8},
       "RBA area of 96 blocks does not fit the BMP", true},
      {"a range shorter than the reserve", 0x4C, {4096, 50, 4, 80, 2048, 64, 8},
       "Image blks 50 too few for RBA area of 96 blks", true},
      {"Marvell code without room", 0x8E, {4096, 4096, 4, 80, 2048, 32, 8},
       "Spare area of 32 bytes too small for the Marvell ECC", true},
      {"Marvell code on 512 + 16", 0x8E, {4096, 4096, 32, 80, 512, 16, 8},
       "Spare area of 16 bytes too small for the Marvell ECC", true},
      {"an X-Loader map past its table", 0x8D, {4096, 4096, 4, 80, 8192, 256, 8},
       "BMP map of 2040 entries does not fit the table", true},
      {"BCM5892 on 4096-byte pages", 0xD0, {4096, 4096, 4, 80, 4096, 128, 8}, "Page size note supported yet!\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job(c.id, c.g, 0);
    const auto r = job.driver.SetUp();
    ASSERT_TRUE(r.exception);
    EXPECT_EQ(r.error.code, 553u);
    EXPECT_EQ(std::string(r.error.message), c.text);
    EXPECT_STREQ(r.error.file, c.id == 0xD2 ? ffxtest::FileOf(0x4C) : ffxtest::FileOf(c.id));
    std::string line = c.text;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    EXPECT_EQ(job.Logged(line), c.logged) << job.Log();
    // Nothing selected for the copies.
    EXPECT_TRUE(job.host().UpdateBatches().empty());
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
  // Tera refuses other page sizes with 545 and no text.
  Job tera(0x107, {4096, 4096, 4, 80, 4096, 128, 8}, 0);
  tera.host().SetSettingValue("ECC store from", 32);
  const auto r = tera.driver.SetUp();
  ASSERT_TRUE(r.exception);
  EXPECT_EQ(r.error.code, 545u);
  EXPECT_STREQ(r.error.message, "");
}

}  // namespace
