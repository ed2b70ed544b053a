// The FlashFX Pro 4.1 schemes on the scheme driver: the block-status byte
// and the two software ECC copies of 0xD2 in the block-map pages' spare
// area, with its settings, and the OMAP byte and on-chip ECC limit of 0xD4.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FfxTestUtil.h"
#include "ecc_ref/HammingRef.h"

namespace {

using ffxtest::BmpRef;
using ffxtest::RefFor;
using ffxtest::Bytes;
using ffxtest::Geometry;
using ffxtest::InPlace;
using ffxtest::Job;
using ffxtest::kCopy;
using ffxtest::PageMap;
using ffxtest::RefBmpPage;

constexpr std::uint32_t kT = 4095;


// Where the scheme puts its fields: the status byte (-1: none), then each
// ECC copy as (first spare byte, sectors it codes).
struct Fields {
  int status;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> copies;
};

// A copy's page: the block-map page in the target's order, the status byte
// (on a 16-bit bus at the other byte of its pair, as it goes in before the
// exchange), then the three bytes of each coded sector; on a 16-bit bus the
// whole page exchanged at the end.
Bytes WithFields(BmpRef ref, const Fields& f, bool wide) {
  ref.wide = false;
  Bytes p = RefBmpPage(ref);
  const std::size_t m = ref.main_bytes;
  if (f.status >= 0) p[m + (wide ? (f.status ^ 1) : f.status)] = 0x0F;
  for (const auto& [from, sectors] : f.copies) {
    for (std::uint32_t k = 0; k < sectors; ++k) {
      const std::uint32_t e = ecc_ref::DclEccGenerate(ffxtest::Slice(p, 512 * k, 512));
      const std::size_t at = m + from + 3 * k;
      p[at] = static_cast<std::uint8_t>((e >> 14) & 0xFF);
      p[at + 1] = static_cast<std::uint8_t>((e >> 6) & 0xFF);
      p[at + 2] = static_cast<std::uint8_t>(((e & 0x3F) << 2) | 0x3);
    }
  }
  if (wide) ffxtest::SwapPairs(p, 0, p.size());
  return p;
}

PageMap Copies(std::uint32_t lower, const BmpRef& ref, const Fields& f, const Geometry& g) {
  PageMap out = ffxtest::CopyBlocks(lower, ref, g.blk_pages);
  for (int c = 0; c < 2; ++c) {
    BmpRef r = ref;
    r.copy = c;
    out[{lower + c, 0}] = WithFields(r, f, g.bus_bits == 16);
  }
  return out;
}

TEST(Pro41Ecc, StatusByteAndEccCopiesFromTheSettings) {
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::uint32_t>> settings;
    Fields fields;
    std::vector<std::string> lines;   // in the event log
    std::vector<std::string> absent;  // not in it
  } cases[] = {
      {"defaults: sector 0 at 12 and 8",
       {},
       {7, {{12, 1}, {8, 1}}},
       {"Two copies of ECC result stored from #12 and #8 of spare area, 0 based.",
        "Block Status is stored at #7th byte of spare area, 0 based. will be updated"},
       {"HW ECC"}},
      {"0 and 12: all four sectors, the status byte under the ECC",
       {{"ECC1 store from", 0}, {"ECC2 store from", 12}},
       {11, {{0, 4}, {12, 4}}},
       {"Two copies of ECC result stored from #0 and #12 of spare area, 0 based.",
        "Block Status is stored at #11th byte of spare area, 0 based. will be updated"},
       {}},
      {"ECC2 at 0: no status byte",
       {{"ECC2 store from", 0}},
       {-1, {{12, 4}, {0, 4}}},
       {"Two copies of ECC result stored from #12 and #0 of spare area, 0 based."},
       {"Block Status is stored"}},
      {"hardware ECC: status at 3, no software ECC",
       {{"Hardware ECC", 1}},
       {3, {}},
       {"HW ECC will be used for the header.",
        "Block Status is stored at #3th byte of spare area, 0 based. will be updated"},
       {"Two copies of ECC"}},
      {"0 and 61: the copy at 61 codes sector 0 only",
       {{"ECC1 store from", 0}, {"ECC2 store from", 61}},
       {60, {{0, 4}, {61, 1}}},
       {"Two copies of ECC result stored from #0 and #61 of spare area, 0 based."},
       {}},
      {"a status byte inside copy 1: the ECC is written after it",
       {{"Block Status Position", 13}},
       {13, {{12, 1}, {8, 1}}},
       {"Block Status is stored at #13th byte of spare area, 0 based. will be updated"},
       {}},
      {"offsets past S - 3 are ignored",
       {{"ECC1 store from", 62}, {"ECC2 store from", 100}},
       {7, {{12, 1}, {8, 1}}},
       {"Two copies of ECC result stored from #12 and #8 of spare area, 0 based."},
       {}},
      {"a status position past 16 bits stays past the spare area",
       {{"Block Status Position", 0x10007}},
       {-1, {{12, 1}, {8, 1}}},
       {},
       {"Block Status is stored"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job(0xD2);
    for (const auto& [key, value] : c.settings) job.host().SetSettingValue(key, value);
    ASSERT_TRUE(job.Run({{}, {5}}));
    for (const auto& line : c.lines) EXPECT_TRUE(job.Logged(line)) << line << "\n" << job.Log();
    for (const auto& part : c.absent) EXPECT_FALSE(job.LoggedPart(part)) << part;
    const Geometry& g = job.geo();
    job.ExpectDevice(0, InPlace(8), Copies(kT - 1, RefFor(g, {{0, kCopy}, {1, kCopy}}), c.fields, g));
    job.ExpectDevice(1, InPlace(8, {{5, kT - 2}}),
                     Copies(kT - 1, RefFor(g, {{0, kCopy}, {1, kCopy}, {2, 0x80000005u}}), c.fields, g));
  }
}

TEST(Pro41Ecc, HeaderEccOffGivesThePro30Pages) {
  // One driver at a time: the services post to the newest host.
  std::array<bbmtest::ExpectedDevice, 4> pro30;
  {
    Job job(0x4C);
    ASSERT_TRUE(job.Run({{}, {5, kT}}));
    for (int d = 0; d < 4; ++d) pro30[d] = job.driver.Expected(d);
  }
  Job job(0xD2);
  job.host().SetSettingValue("FlashFX: Header ECC", 0);
  ASSERT_TRUE(job.Run({{}, {5, kT}}));
  for (int d = 0; d < 4; ++d) EXPECT_EQ(job.driver.Expected(d), pro30[d]) << d;
  EXPECT_TRUE(job.Logged("Two copies of ECC result stored from #12 and #8 of spare area, 0 based."));
}

TEST(Pro41Ecc, SixteenBitBus) {
  Geometry g;
  g.page_words = 1024;
  g.spare_words = 32;
  g.bus_bits = 16;
  Job job(0xD2, g);
  job.host().SetSettingValue("ECC1 store from", 0);
  job.host().SetSettingValue("ECC2 store from", 12);
  ASSERT_TRUE(job.Run({{}, {5}}));
  const Fields f{11, {{0, 4}, {12, 4}}};
  BmpRef ref = RefFor(g, {{0, kCopy}, {1, kCopy}});
  ref.wide = true;
  job.ExpectDevice(0, InPlace(8), Copies(kT - 1, ref, f, g));
  ref.entries[2] = 0x80000005u;
  job.ExpectDevice(1, InPlace(8, {{5, kT - 2}}), Copies(kT - 1, ref, f, g));
}

TEST(Pro41Omap, ByteThreeAndTheOnChipEccLimit) {
  for (const std::uint8_t bus : {std::uint8_t{8}, std::uint8_t{16}}) {
    SCOPED_TRACE(static_cast<int>(bus));
    Geometry g;
    if (bus == 16) {
      g.page_words = 1024;
      g.spare_words = 32;
      g.bus_bits = 16;
    }
    Job job(0xD4, g);
    ASSERT_TRUE(job.Run({{}, {}, {5}}));
    EXPECT_TRUE(job.Logged("OMAP ECC result store from #2 byte of spare area, 0 based.")) << job.Log();
    for (int d = 0; d < 4; ++d) {
      BmpRef ref = RefFor(g, {{0, kCopy}, {1, kCopy}});
      if (d == 2) ref.entries[2] = 0x80000005u;
      PageMap pages = ffxtest::CopyBlocks(kT - 1, ref, g.blk_pages);
      ref.wide = false;  // byte 3 goes in in the target's order
      for (int c = 0; c < 2; ++c) {
        ref.copy = c;
        Bytes p = RefBmpPage(ref);
        p[g.MainBytes() + 3] = 0x00;
        if (bus == 16) ffxtest::SwapPairs(p, 0, p.size());
        pages[{kT - 1 + c, 0}] = p;
      }
      job.ExpectDevice(d, InPlace(8, d == 2 ? std::map<std::uint32_t, std::uint32_t>{{5, kT - 2}}
                                           : std::map<std::uint32_t, std::uint32_t>{}),
                       pages);
    }
  }
  const struct {
    std::uint32_t count;  // "OMAP ECC Block Cnt"; 0xFFFF: not given
    std::vector<std::pair<int, int>> answers;
  } limits[] = {
      {0xFFFF, {{0, 0}, {3, 0}, {4, 0xF}, {4001, 0xF}}},
      {10, {{9, 0}, {10, 0xF}}},
      {0, {{0, 0xF}}},
      {0x80000000u, {{0, 0xF}, {3, 0xF}}},  // compared as a signed count
  };
  for (const auto& l : limits) {
    SCOPED_TRACE(l.count);
    Job job(0xD4);
    if (l.count != 0xFFFF) job.host().SetSettingValue("OMAP ECC Block Cnt", l.count);
    ASSERT_TRUE(job.Run({}, false));
    for (const auto& [block, sockets] : l.answers) {
      EXPECT_EQ(job.driver.Scheme()->QueryExpOnChipECCState(block), sockets) << block;
    }
  }
}

TEST(Pro41Omap, EccStoreFromIsOnlyReported) {
  const struct {
    std::uint32_t value;
    std::string warning;  // "" none
    std::uint32_t reported;
  } cases[] = {
      {51, "", 51},
      {52, "WARNNING! The value 52 of [ECC store from] is invalid, max #51 allowed", 2},
      {0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Job job(0xD4);
    job.host().SetSettingValue("ECC store from", c.value);
    ASSERT_TRUE(job.Run({}, false));
    if (!c.warning.empty()) {
      EXPECT_TRUE(job.Logged(c.warning)) << job.Log();
    } else {
      EXPECT_FALSE(job.LoggedPart("WARNNING")) << job.Log();
    }
    EXPECT_TRUE(job.Logged("OMAP ECC result store from #" + std::to_string(c.reported) +
                           " byte of spare area, 0 based."))
        << job.Log();
  }
}

TEST(Pro41Traces, ConstructInitializeAndDestruct) {
  const struct {
    std::uint32_t id;
    const char* name;
  } cases[] = {{0xD2, "BBMgrDatalight_v41"}, {0xD4, "BBMgrDatalight_v41_OMAP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Job job(c.id);
    ASSERT_TRUE(job.Run({}, false));
    ASSERT_FALSE(job.driver.Destroy().exception);
    const std::string& text = job.driver.DebugText();
    const std::string name = c.name;
    const auto construct = text.find(name + " construct\n");
    const auto init = text.find(name + " Initialize()\n");
    const auto destruct = text.find(name + " Destruct()\n");
    const auto base = text.find("BBMgrDatalight_v3: dtor\n");
    ASSERT_NE(construct, std::string::npos) << text;
    ASSERT_NE(init, std::string::npos) << text;
    ASSERT_NE(destruct, std::string::npos) << text;
    ASSERT_NE(base, std::string::npos) << text;
    EXPECT_LT(construct, init);
    EXPECT_LT(destruct, base);
  }
}

}  // namespace
