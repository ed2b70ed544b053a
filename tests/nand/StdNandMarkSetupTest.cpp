// Where the scan looks for the factory mark: the setting's position when
// the scheme gives none, and the default mark table of a 16-bit small-page
// device as the position and mask settings build it.
#include <gtest/gtest.h>

#include <string>

#include "NandJobRig.h"
#include "frame/NandDevice.h"

namespace nandtest {
namespace {

// The scheme's offset 0 leaves the setting's position in place.
TEST(StdNandMarkSetup, ASchemeOffsetOfZeroKeepsTheSettingsPosition) {
  NoViolations check;
  Probe().mark_offset = 0;
  sim::FpgaConfig fpga;
  fpga.sockets[0].factory_bad = {40};  // marked at spare byte 0: not where the scan looks
  NandRig rig(fpga);
  std::vector<std::uint8_t> page(nanddev::kPageBytes, 0xFF);
  page[nanddev::kPageMainBytes + 5] = 0x00;
  rig.Device(2).StorePage(41, 1, page);
  rig.Set("Bad block handling type", std::to_string(kProbeSchemeId));
  rig.Set("BB: mark position", "5");
  rig.Up();
  using Reported = std::vector<std::pair<std::uint16_t, std::uint32_t>>;
  EXPECT_EQ(Probe().reported, (Reported{{0x4, 41}}));
  rig.PowerDown();
}

TEST(StdNandMarkSetup, SmallPageMarkTableOfA16BitDevice) {
  NoViolations check;
  const struct {
    const char* mask;  // null: no mask setting
    std::uint16_t entry;
    bool position = true;  // "BB: mark position" 3
  } cases[] = {{nullptr, 2}, {"0", 2}, {"0xFF00", 4}, {"0x00FF", 6}, {"0x1234", 2}, {"0xFFFF", 2}, {nullptr, 0, false}};
  // A 16-bit device of 256 + 8 words a page.
  NandDevParms.DataWidth = 16;
  NandParamsPins.PageMainWords = 256;
  NandParamsPins.PageSpareWords = 8;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mask != nullptr ? c.mask : "no mask") + (c.position ? "" : ", no position"));
    NandRig rig;
    rig.Set("Bad block handling type", "1");
    if (c.position) rig.Set("BB: mark position", "3");
    if (c.mask != nullptr) rig.Set("BB: mark mask", c.mask);
    rig.Load();
    auto r = rig.Initialize();
    ASSERT_FALSE(r.exception) << r.error.message;
    const std::uint16_t* table = rig.nand->SmallPageMarkTable();
    for (std::uint32_t i = 0; i < 32; ++i) EXPECT_EQ(table[i], i == 3 ? c.entry : 0) << i;
    EXPECT_EQ(table[32], 15) << "the end entry after the 32 entries, whatever the spare's size";
    EXPECT_EQ(rig.Strobes(), 0u);
    rig.Unload();
  }
}

}  // namespace
}  // namespace nandtest
