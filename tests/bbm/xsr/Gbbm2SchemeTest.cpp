// The GBBM2 family (0x21, 0x1C, 0x106, 0xAC) on the scheme driver: set-up
// with its lines, traces and selection, every refusal with the selection
// untouched, the missing keys in their order, the special blocks and
// replacements of each socket, the translation and its bounds, the limits
// of the lists and the maps, and the host's stop answers.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "XsrRig.h"
#include "sim/host/SimHost.h"

namespace {

using xsrref::Bytes;
using xsrtest::kAdi;
using xsrtest::kGbbm2;
using xsrtest::kGbbm2Xsr;
using xsrtest::kUpcb;
using xsrtest::Layout;
using xsrtest::XsrRig;

// Refusals carry this text in error.file, and the tests compare it exactly, path prefix included.
// An id outside the three named cases falls through to the 0xAC name, so a scheme added to the
// lists below needs its own case here.
std::string FileOf(std::uint32_t scheme) {
  switch (scheme) {
    case kGbbm2:
      return "..\\BBMgr_GBBM2";
    case kUpcb:
      return "..\\BBMgr_GBBM2_UPCB";
    case kGbbm2Xsr:
      return "..\\BBMgr_Samsung_GBBM2_XSR";
    default:
      return "..\\BBMgr_ADI_XSR";
  }
}
// Dropping three characters removes the two dots and the backslash, so "..\BBMgr_GBBM2" becomes
// "BBMgr_GBBM2", the name that starts the destructor trace and labels the failures.
std::string NameOf(std::uint32_t scheme) { return FileOf(scheme).substr(3); }

// 512 words on an 8-bit bus, 32 pages a block: a geometry every scheme of
// the family builds.
BadBlockMgr::BB_SCHEME_PARAMS Small(std::uint32_t blocks = 256) {
  return xsrtest::Geometry(blocks, 512, 16, 8, 32);
}
// A device of 256 blocks: UBA 4, RBA 216 to 255, unlocked area from 30.
const Layout kLayout{4, 216, 40, 30};

// These three share one layout of three control blocks. 0xAC is kept apart because it has six and
// a boot area, so its expected numbers differ nearly everywhere.
const std::uint32_t kGbbm2Family[] = {kGbbm2, kUpcb, kGbbm2Xsr};
const std::uint32_t kAll[] = {kGbbm2, kUpcb, kGbbm2Xsr, kAdi};

// ---------------------------------------------------------------- set-up

TEST(Gbbm2Setup, LinesTracesCountsAndSelection) {
  for (std::uint32_t scheme : kAll) {
    SCOPED_TRACE(NameOf(scheme));
    XsrRig rig(scheme, Layout{10, 4000, 96, 100}, xsrtest::Geometry(4096, 1024, 32, 16));
    rig.Start();
    auto& s = rig.G();
    const bool adi = scheme == kAdi;
    // 0xAC numbers its data blocks from block 0 up to the RBA, which gives 4000. The others start
    // at the UBA, which gives 4000 - 10 = 3990.
    const std::uint32_t n = adi ? 4000 : 3990;
    EXPECT_EQ(s.m_usUBABlkAmount, n);
    // The control blocks are numbered straight after the data blocks, so they add to the count to
    // program: 3990 + 3 = 3993, or 4000 + 6 = 4006 for 0xAC.
    EXPECT_EQ(s.NumBlocksProgGet(), n + (adi ? 6 : 3));
    // 0x21 and 0x106 read only the data blocks. 0x1C and 0xAC read their control blocks too, so
    // for them the read count equals the programmed count.
    EXPECT_EQ(s.NumBlocksReadGet(), scheme == kGbbm2 || scheme == kGbbm2Xsr ? n : s.NumBlocksProgGet());
    // Control blocks use up RBA blocks that could otherwise replace bad ones: 96 - 3 = 93 are
    // left, or 96 - 6 = 90 for 0xAC.
    EXPECT_EQ(s.m_blk_bad_max, adi ? 90u : 93u);
    if (adi) {
      EXPECT_TRUE(rig.Logged("m_usRBAStartNo=4000, m_usRBABlkAmount=96 m_dwBootLoaderBlks = 2"));
    } else {
      EXPECT_TRUE(rig.Logged("m_usRBAStartNo=4000, m_usRBABlkAmount=96"));
      EXPECT_TRUE(rig.Logged("m_usUBAStartNo=10"));
    }
    EXPECT_TRUE(rig.Logged("m_UnlockedAreaStartBlk=100"));
    // Comparing with a bool checks both sides: 0x1C must log the line and the other schemes must
    // not.
    EXPECT_EQ(rig.Logged("m_LPCB_Location=0, Next block after UPCB#2"), scheme == kUpcb);
    // One batch of selection changes.
    std::vector<sim::SimHost::SelectionChange> want;
    if (adi) {
      // Data only: boot blocks 2 to 7 off, the control blocks on, the rest off.
      for (std::uint32_t b = 2; b < 8; ++b) want.push_back({1, b, false});
      // These are logical numbers, the six that follow the 4000 data blocks. They happen to equal
      // the RBA's first physical blocks only because 0xAC counts from block 0.
      for (std::uint32_t b = 4000; b < 4006; ++b) want.push_back({1, b, true});
      for (std::uint32_t b = 4006; b < 4096; ++b) want.push_back({1, b, false});
    } else {
      // The three control blocks for data and for erasing.
      for (std::uint32_t b = 3990; b < 3993; ++b) {
        // Kind 1 is the data selection and kind 0 the erase selection. The lists are compared
        // position by position, so the two changes of a block must stay in this order, block after
        // block.
        want.push_back({1, b, true});
        want.push_back({0, b, true});
      }
    }
    const auto& batches = rig.driver.Host().UpdateBatches();
    ASSERT_EQ(batches.size(), 1u);
    // The sizes must match before the loop runs, since it indexes the batch by the expected list's
    // length.
    ASSERT_EQ(batches[0].size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(batches[0][i].kind, want[i].kind) << i;
      EXPECT_EQ(batches[0][i].block, want[i].block) << i;
      EXPECT_EQ(batches[0][i].selected, want[i].selected) << i;
    }
    const std::string& debug = rig.driver.DebugText();
    if (scheme == kGbbm2Xsr) {
      EXPECT_NE(debug.find("BBMgr_Samsung_GBBM2_XSR::ctor\nOK1\n"), std::string::npos);
      EXPECT_NE(debug.find("m_partition_num = 3\nOK1\n"), std::string::npos);
    }
    if (adi) {
      EXPECT_NE(debug.find("BBMgr_ADI_XSR::Initialize\nm_partition_num = 2\n"), std::string::npos);
    }
    // Only the six-block set writes the special-block trace.
    EXPECT_EQ(debug.find(" m_first_UPCB_blk[0] = ") != std::string::npos, adi);
    // The destructor lines appear only once the scheme is destroyed, so the trace is fetched again
    // afterwards. The scheme's own line comes directly before that of its base class. The
    // reference s must not be used past this point.
    rig.driver.Destroy();
    EXPECT_NE(rig.driver.DebugText().find(NameOf(scheme) + ": dtor\nBadBlockMgr: dtor\n"), std::string::npos);
  }
}

// ---------------------------------------------------------------- refusals

TEST(Gbbm2Setup, RefusalsLeaveTheSelectionAlone) {
  // One row runs once for each listed scheme on a fresh rig. The change is applied after the rig
  // is built and before set-up, so a row alters just what it needs to reach its own check.
  struct Case {
    const char* name;
    std::vector<std::uint32_t> schemes;
    BadBlockMgr::BB_SCHEME_PARAMS params;
    std::function<void(XsrRig&)> change;
    std::uint32_t code;
    const char* text;
  };
  const auto device = bbmtest::DeviceParams(4096);
  const auto wide = xsrtest::Geometry(4096, 1024, 32, 16);
  const std::vector<std::uint32_t> gbbm2 = {kGbbm2, kUpcb, kGbbm2Xsr};
  const std::vector<std::uint32_t> all = {kGbbm2, kUpcb, kGbbm2Xsr, kAdi};
  // The inner lambda captures by value because it is called long after set has returned. Only the
  // key's pointer is copied, so the key has to be a string literal or something else that outlives
  // the table.
  auto set = [](const char* key, std::uint32_t v) { return [=](XsrRig& r) { r.Set(key, v); }; };
  const Case cases[] = {
      // Geometries.
      {"2048 words, 8-bit", {kGbbm2, kGbbm2Xsr}, device, nullptr, 552, "Under development."},
      {"2048 words, 16-bit", {kGbbm2, kGbbm2Xsr}, xsrtest::Geometry(4096, 2048, 64, 16), nullptr, 552,
       "Under development."},
      {"2048 words, 16-bit", {kUpcb, kAdi}, xsrtest::Geometry(4096, 2048, 64, 16), nullptr, 552,
       "Not defined spare area."},
      {"1024 words, 8-bit", all, xsrtest::Geometry(4096, 1024, 32, 8), nullptr, 552, "Not defined spare area."},
      {"256 words", all, xsrtest::Geometry(4096, 256, 8, 8), nullptr, 552, "Under development."},
      {"2048 words with a short spare", {kUpcb, kAdi}, xsrtest::Geometry(4096, 2048, 32, 8), nullptr, 552,
       "Not defined spare area."},
      // The RBA's size.
      {"RBA of two blocks",
       gbbm2,
       wide,
       [](XsrRig& r) {
         // The start moves along with the size so that the RBA still ends at the device's end,
         // 4094 + 2 = 4096. Only the size is then wrong, one block short of the three control
         // blocks.
         r.Set("RBA area: Start block", 4094);
         r.Set("RBA area: Number of blocks", 2);
       },
       553,
       "the value of 'RBA area: Number of blocks' is over range!"},
      {"RBA of five blocks",
       {kAdi},
       wide,
       [](XsrRig& r) {
         // Here 4091 + 5 = 4096 keeps the end right as well, and five blocks are one too few for
         // the six control blocks of 0xAC.
         r.Set("RBA area: Start block", 4091);
         r.Set("RBA area: Number of blocks", 5);
       },
       553,
       "the value of 'RBA area: Number of blocks' is over range!"},
      {"RBA larger than the device", all, wide, set("RBA area: Number of blocks", 4097), 553,
       "the value of 'RBA area: Number of blocks' is over range!"},
      // The GBBM2 layout checks, in their order.
      {"range past the device", gbbm2, xsrtest::Geometry(4096, 1024, 32, 16), [](XsrRig& r) {
         // One block more than the device has. The other layout values stay valid, so no later
         // check can be the one that answers.
         r.driver.Opts().params.img_blocks = 4097;
       }, 553, "Image blks exceed device blks"},
      {"UBA at the device's end", gbbm2, wide, set("UBA area: Start block", 4096), 553,
       "UBA area exceeds device size."},
      {"RBA past the device", gbbm2, wide, set("RBA area: Start block", 4001), 553, "RBA area exceeds device size."},
      {"RBA not at the end", gbbm2, wide, set("RBA area: Start block", 3990), 553,
       "RBA area is not at the end of the device"},
      {"UBA in the RBA", gbbm2, wide, set("UBA area: Start block", 4000), 553, "UBA start block is in RBA area."},
      {"unlocked below the UBA", gbbm2, wide, set("Unlocked area: Start block", 9), 553,
       "Start of second partition is below UBA start"},
      {"unlocked in the RBA", gbbm2, wide, set("Unlocked area: Start block", 4000), 553,
       "Start of second partition overlaps with RBA area"},
      {"range shorter than UBA start and RBA", gbbm2, wide, [](XsrRig& r) {
         // The UBA start and the RBA need 10 + 96 = 106 blocks, so 105 is the largest range
         // refused. The accepting test below uses 106.
         r.driver.Opts().params.img_blocks = 105;
       }, 553, "Image blks fewer than UBA start + RBA blks"},
      // The boot-area layout checks, in their order.
      {"range past the device", {kAdi}, wide, [](XsrRig& r) { r.driver.Opts().params.img_blocks = 4097; }, 553,
       "Image blks exceed device blks"},
      {"RBA past the device", {kAdi}, wide, set("RBA area: Start block", 4001), 553,
       "RBA area exceeds device size."},
      {"unlocked area in the boot area", {kAdi}, wide, set("Unlocked area: Start block", 7), 553,
       "Start of second partition is below UBA start"},
      {"unlocked in the RBA", {kAdi}, wide, set("Unlocked area: Start block", 4000), 553,
       "Start of second partition overlaps with RBA area"},
      {"boot code of eight blocks", {kAdi}, wide, set("BootCode SizeBlock", 8), 553,
       "bootloader block size overlaps with XSR area"},
      {"RBA not at the end", {kAdi}, wide, set("RBA area: Start block", 3000), 553,
       "RBA area is not at the end of the device"},
      {"range ending before the RBA's end", {kAdi}, wide, [](XsrRig& r) {
         // The range stops one block before the RBA's end at 4096. 0xAC refuses this, whereas the
         // GBBM2 schemes take a range much shorter than the device, down to 106 blocks with this
         // layout.
         r.driver.Opts().params.img_blocks = 4095;
       }, 553, "Image blks do not end with the RBA area"},
  };
  for (const auto& c : cases) {
    for (std::uint32_t scheme : c.schemes) {
      SCOPED_TRACE(std::string(c.name) + ", " + NameOf(scheme));
      // The base layout is valid, 4000 + 96 = 4096, and therefore a single altered key is enough
      // to break one rule. Moving the RBA start to 4001 makes it end at 4097, past the device, and
      // 3990 makes it end at 4086, short of the end.
      XsrRig rig(scheme, Layout{10, 4000, 96, 100}, c.params);
      // Rows about geometry alone have no change, and calling an empty std::function would throw.
      if (c.change) c.change(rig);
      const auto r = rig.driver.SetUp();
      ASSERT_TRUE(r.exception);
      EXPECT_EQ(r.error.code, c.code);
      EXPECT_STREQ(r.error.message, c.text);
      EXPECT_EQ(r.error.file, FileOf(scheme));
      EXPECT_TRUE(rig.driver.Host().UpdateBatches().empty());
      // Both the sent batches and the queue are checked, so a scheme that queued changes before it
      // found the bad value would fail here even though nothing was sent.
      EXPECT_EQ(rig.driver.Host().PendingSelectionChanges(), 0u);
      if (std::string(c.text).find("over range") != std::string::npos) {
        EXPECT_TRUE(rig.Logged(c.text));
      }
      EXPECT_EQ(rig.driver.CallCount("PageDataGet"), 0u);
      rig.driver.Destroy();
    }
  }
}

// These are the accepting neighbours of the refusals above: the smallest RBA of each kind, the
// lowest unlocked start, and the shortest range. A check that is off by one passes one test and
// fails the other.
TEST(Gbbm2Setup, EdgesTheLayoutAccepts) {
  struct Case {
    const char* name;
    std::uint32_t scheme;
    Layout layout;
    std::uint32_t img_blocks;
    // The count follows the range, not the device: the row with 106 blocks gives 106 - 96 - 10 = 0
    // data blocks and is still accepted. The row with three RBA blocks gives 4096 - 3 - 10 = 4083.
    std::uint32_t data_blocks;
  };
  const Case cases[] = {
      {"RBA of three blocks", kGbbm2, Layout{10, 4093, 3, 100}, 4096, 4083},
      {"unlocked area from the UBA start", kGbbm2Xsr, Layout{10, 4000, 96, 10}, 4096, 3990},
      {"range of the UBA start and the RBA only", kUpcb, Layout{10, 4000, 96, 10}, 106, 0},
      {"RBA of six blocks", kAdi, Layout{0, 4090, 6, 8}, 4096, 4090},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto params = xsrtest::Geometry(4096, 1024, 32, 16);
    params.img_blocks = c.img_blocks;
    XsrRig rig(c.scheme, c.layout, params);
    rig.Start();
    EXPECT_EQ(rig.G().m_usUBABlkAmount, c.data_blocks);
    rig.driver.Destroy();
  }
}

TEST(Gbbm2Setup, MissingKeysInTheirOrder) {
  struct Case {
    std::uint32_t scheme;
    // The keys stand in the order in which set-up asks for them, and the test depends on that
    // order.
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {kGbbm2,
       {"Unlocked area: Start block", "RBA area: Number of blocks", "RBA area: Start block", "UBA area: Start block",
        "OS: Start block", "OS: Number of blocks"}},
      {kUpcb,
       {"Unlocked area: Start block", "RBA area: Number of blocks", "RBA area: Start block", "UBA area: Start block",
        "OS: Start block", "OS: Number of blocks", "LPCB location in image file"}},
      {kGbbm2Xsr,
       {"Unlocked area: Start block", "RBA area: Number of blocks", "RBA area: Start block", "UBA area: Start block"}},
      {kAdi,
       {"Unlocked area: Start block", "RBA area: Number of blocks", "RBA area: Start block", "BootCode SizeBlock"}},
  };
  for (const auto& c : cases) {
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      SCOPED_TRACE(NameOf(c.scheme) + ": " + c.keys[i]);
      XsrRig rig(c.scheme, kLayout, Small());
      // Key i and all keys after it are removed, while the earlier ones stay. The refusal must
      // then name key i, which proves that it is asked for before the later ones. Removing key i
      // alone would show only that it is required.
      for (std::size_t j = i; j < c.keys.size(); ++j) rig.Remove(c.keys[j]);
      const auto r = rig.driver.SetUp();
      ASSERT_TRUE(r.exception);
      EXPECT_EQ(r.error.code, 553u);
      EXPECT_EQ(std::string(r.error.message), "Missing parameter: " + c.keys[i]);
      EXPECT_EQ(r.error.file, FileOf(c.scheme));
      EXPECT_TRUE(rig.driver.Host().UpdateBatches().empty());
      rig.driver.Destroy();
    }
  }
}

TEST(Gbbm2Setup, RefusedAllocationFreesWhatWasTaken) {
  for (std::uint32_t scheme : kAll) {
    // The refusal comes at the first allocation, or after three or eight have succeeded, so the
    // clean-up is tried with nothing taken and with different amounts to give back.
    for (std::uint32_t nth : {1u, 4u, 9u}) {
      SCOPED_TRACE(NameOf(scheme) + ", allocation " + std::to_string(nth));
      XsrRig rig(scheme, kLayout, Small());
      rig.ExpectAllocationRefused(nth);
      rig.driver.Destroy();
    }
  }
}

// ---------------------------------------------------------------- special blocks

// Bad blocks of the tests on the 256-block layout: DUT 1 an RBA block and
// an unlocked one, DUT 2 a locked one, two unlocked ones and the device's
// last block, DUT 3 two locked ones and an unlocked one.
const std::map<int, std::vector<std::uint32_t>> kBad = {{1, {217, 40}}, {2, {8, 50, 60, 255}}, {3, {5, 8, 50}}};

TEST(Gbbm2ReservedArea, ThreeControlBlocksAndTheReplacementsOfEachSocket) {
  for (std::uint32_t scheme : kGbbm2Family) {
    SCOPED_TRACE(NameOf(scheme));
    XsrRig rig(scheme, kLayout, Small());
    rig.Start(kBad);
    auto& s = rig.G();
    struct Want {
      std::uint32_t upcb1, upcb2, lpcb;
      // List order is ascending block number, not the order in kBad. DUT 1 lists 40 and then 217:
      // block 40 is unlocked and gets 219, the first good block above the UPCB blocks 216 and 218,
      // while 217 lies in the RBA and is entered as its own replacement.
      std::vector<std::uint32_t> replacements;  // in list order
    };
    // From the RBA's bottom: the two UPCB blocks, then the unlocked
    // replacements; from the top: the LPCB block, then the locked ones.
    const Want want[4] = {
        {216, 217, 255, {}},
        {216, 218, 255, {219, 217}},
        {216, 217, 254, {253, 218, 219, 255}},
        {216, 217, 255, {254, 253, 218}},
    };
    // On DUT 2 block 255 is bad, so the LPCB block moves down to 254 and locked block 8 gets 253.
    // Unlocked blocks 50 and 60 get 218 and 219 from the other end. The two sides grow towards
    // each other inside the RBA.
    for (int d = 0; d < 4; ++d) {
      SCOPED_TRACE("DUT " + std::to_string(d));
      EXPECT_EQ(s.m_first_UPCB_blk[d], want[d].upcb1);
      EXPECT_EQ(s.m_second_UPCB_blk[d], want[d].upcb2);
      EXPECT_EQ(s.m_first_LPCB_blk[d], want[d].lpcb);
      for (std::size_t i = 0; i < want[d].replacements.size(); ++i) {
        EXPECT_EQ(s.m_bad_blk_table[d][i].repl_blk, want[d].replacements[i]) << i;
      }
      // No blank blocks and no second LPCB block in this set.
      EXPECT_EQ(s.m_first_blank_blk[d], 0u);
      EXPECT_EQ(s.m_second_LPCB_blk[d], 0u);
    }
    rig.driver.Destroy();
  }
}

TEST(Gbbm2ReservedArea, SixControlBlocksAndTheBootArea) {
  XsrRig rig(kAdi, kLayout, Small());
  rig.Start(kBad);
  auto& s = rig.G();
  struct Want {
    // Four blocks are taken from the RBA's bottom and then two from its top. The third value is
    // the first UPCB block and the fifth the first LPCB block, as the trace checked at the end
    // shows for DUT 1 with 219 and 255.
    XsrRig::Special blocks;
    std::vector<std::uint32_t> replacements;
  };
  const Want want[4] = {
      {{216, 217, 218, 219, 255, 254}, {}},
      {{216, 218, 219, 220, 255, 254}, {221, 217}},
      {{216, 217, 218, 219, 254, 253}, {252, 220, 221, 255}},
      // The boot-area block 5 gets no replacement.
      {{216, 217, 218, 219, 255, 254}, {0, 253, 220}},
  };
  for (int d = 0; d < 4; ++d) {
    rig.ExpectSpecialBlocks(d, want[d].blocks);
    // A replacement of 0 means none was given. Block 5 on DUT 3 lies in the boot area, blocks 0 to
    // 7, whereas block 8 is just past it and gets 253.
    for (std::size_t i = 0; i < want[d].replacements.size(); ++i) {
      EXPECT_EQ(s.m_bad_blk_table[d][i].repl_blk, want[d].replacements[i]) << i;
    }
  }
  EXPECT_NE(rig.driver.DebugText().find(" m_first_UPCB_blk[1] = 219 m_first_LPCB_blk[1] = 255\n"), std::string::npos);
  rig.driver.Destroy();
}

TEST(Gbbm2ReservedArea, RbaOfThreeBlocksTakesNoBadBlock) {
  XsrRig rig(kGbbm2, Layout{4, 253, 3, 30}, Small());
  rig.Start({{1, {100}}});
  auto& s = rig.G();
  // All three RBA blocks, 253 to 255, are control blocks, so one bad block anywhere is already too
  // many.
  EXPECT_EQ(s.m_blk_bad_max, 0u);
  EXPECT_TRUE(rig.Logged("To many bad blocks on Skt3, need:2 blocks"));
  // The mask has one bit per DUT index, so index 1 gives 0x2. The log line counts sockets the
  // other way, as 4 minus the index, which makes the same device Skt3.
  EXPECT_EQ(rig.driver.Host().FailedMask(), 0x2);
  // The failed DUT is left out, and the rest must still have their control blocks.
  for (int d : {0, 2, 3}) {
    EXPECT_EQ(s.m_first_UPCB_blk[d], 253u);
    EXPECT_EQ(s.m_second_UPCB_blk[d], 254u);
    EXPECT_EQ(s.m_first_LPCB_blk[d], 255u);
  }
  rig.driver.Destroy();
}

TEST(Gbbm2ReservedArea, HundredTwentySevenListedPassAndOneMoreFails) {
  for (std::uint32_t scheme : kAll) {
    for (std::uint32_t listed : {127u, 128u}) {
      SCOPED_TRACE(NameOf(scheme) + ", " + std::to_string(listed) + " listed");
      // An RBA of 140 blocks: room for 134 listed on every scheme.
      XsrRig rig(scheme, Layout{4, 372, 140, 30}, Small(512));
      std::vector<std::uint32_t> bad;
      std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
      // Map entries hold the replacement as an offset from the RBA start. With 0x21 the first
      // unlocked bad block, 40, goes to offset 2, which is block 374; with 0xAC it goes to offset
      // 4, block 376.
      const std::uint32_t first = scheme == kAdi ? 4 : 2;  // past the blank and UPCB blocks
      for (std::uint32_t i = 0; i < listed; ++i) {
        // Numbers from 40 up lie in the unlocked area, which starts at 30, so their replacements
        // rise from the RBA's bottom without a gap and the offset is simply first + i.
        bad.push_back(40 + i);
        entries.push_back({40 + i, first + i});
      }
      rig.Start({{0, bad}, {1, {50}}});
      const bool fails = listed > 127;
      EXPECT_EQ(rig.Logged("Map table is too small for 128 blocks on DUT1 "), fails);
      EXPECT_EQ(rig.driver.Host().FailedMask(), fails ? 0x1 : 0x0);
      // One sector a map: the page has 127 entries and the header.
      EXPECT_EQ(rig.Main(3, 0), fails ? xsrref::FfBytes(512) : xsrref::MapMain(entries, 1, 512));
      // DUT 1 gets its own valid map even when DUT 0 has failed, so one socket's overflow must not
      // spoil its neighbour's page.
      EXPECT_EQ(rig.Main(3, 1), xsrref::MapMain({{50, first}}, 1, 512));
      rig.driver.Destroy();
    }
  }
}

TEST(Gbbm2ReservedArea, StopAnswersMakeTheScanEnd) {
  struct Case {
    const char* name;
    std::uint32_t scheme;
    std::map<int, std::vector<std::uint32_t>> bad;
    const char* line;
  };
  // 128 blocks are one more than a map holds. The RBA still has room for them, so it is the map
  // limit that trips and not the number of replacements.
  std::vector<std::uint32_t> many;
  for (std::uint32_t i = 0; i < 128; ++i) many.push_back(40 + i);
  const Case cases[] = {
      {"block 0 bad", kGbbm2, {{2, {0}}}, "Block 0 is bad on Skt2"},
      {"map too small", kUpcb, {{0, many}}, "Map table is too small for 128 blocks on DUT1 "},
      {"map too small", kGbbm2Xsr, {{3, many}}, "Map table is too small for 128 blocks on DUT4 "},
      {"boot area full", kAdi, {{0, {1, 2, 3, 4, 5, 6, 7}}}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + NameOf(c.scheme));
    XsrRig rig(c.scheme, Layout{4, 372, 140, 30}, Small(512));
    // The bad blocks are placed before set-up and reported by a separate call, because the stop
    // answer has to be armed between the two.
    for (const auto& [dut, blocks] : c.bad) rig.driver.SetFactoryBad(dut, blocks);
    ASSERT_FALSE(rig.driver.SetUp().exception);
    // The host answers zero at the first report, and the scan then ends with an exception. The
    // tests above, without this answer, see the same conditions only as a bit in the failed mask.
    rig.driver.Host().AnswerZeroAtReport(1);
    const auto r = rig.driver.ReportBadBlocks();
    ASSERT_TRUE(r.exception);
    EXPECT_STREQ(r.error.message, "unexpected number or position of bad blocks see eventlog");
    // The boot-area row has no line to look for, since its message is split over two log entries.
    // BootAreaSkipsAroundBadBlocks checks that text by joining them.
    if (c.line) {
      EXPECT_TRUE(rig.Logged(c.line));
    }
    rig.driver.Destroy();
  }
}

// ---------------------------------------------------------------- translation

TEST(Gbbm2Translate, DataBlocksControlBlocksAndBounds) {
  struct Case {
    // For 0x21 a data block's logical number is its physical number minus the UBA start: logical
    // 36 is block 40, which is bad on DUT 1 and therefore lands on 219 there.
    std::uint32_t logical;
    // One physical block per DUT index. For 0xAC, logical 7 on DUT 3 is 9: skipping bad block 5
    // shifts the boot area by one, and the next candidate, 8, is bad too. Logical 8 itself still
    // goes to its replacement, 253.
    std::array<std::uint32_t, 4> physical;
  };
  struct Scheme {
    std::uint32_t id;
    std::vector<Case> cases;
    // The first number past the control blocks: 212 + 3 = 215 for 0x21 and 216 + 6 = 222 for 0xAC.
    std::uint32_t first_refused;
  };
  const Scheme schemes[] = {
      {kGbbm2,
       {{0, {4, 4, 4, 4}},
        {1, {5, 5, 5, 254}},  // block 5 is locked on DUT 3
        {36, {40, 219, 40, 40}},
        {46, {50, 50, 218, 218}},
        {211, {215, 215, 215, 215}},
        {212, {216, 216, 216, 216}},
        {213, {217, 218, 217, 217}},  // each socket's own second UPCB block
        {214, {255, 255, 254, 255}}},
       215},
      {kAdi,
       {{0, {0, 0, 0, 0}},
        {1, {1, 1, 1, 1}},
        {5, {5, 5, 5, 6}},  // the boot area skips block 5 on DUT 3
        {7, {7, 7, 7, 9}},
        {8, {8, 8, 252, 253}},
        {40, {40, 221, 40, 40}},
        {215, {215, 215, 215, 215}},
        {216, {216, 216, 216, 216}},
        {217, {217, 218, 217, 217}},
        {218, {218, 219, 218, 218}},
        {219, {219, 220, 219, 219}},
        {220, {255, 255, 254, 255}},
        {221, {254, 254, 253, 254}}},
       222},
  };
  for (const auto& sc : schemes) {
    SCOPED_TRACE(NameOf(sc.id));
    XsrRig rig(sc.id, kLayout, Small());
    rig.Start(kBad);
    // The translation runs inside a host call so that a refusal comes back as a result with its
    // code and file, instead of escaping from the test.
    auto translate = [&](std::uint32_t logical, std::array<std::uint32_t, 4>& out) {
      return rig.driver.Host().Call(PROGRAM, [&] {
        rig.G().BlockNumTranslate(logical, out.data());
        return 0;
      });
    };
    for (const auto& c : sc.cases) {
      std::array<std::uint32_t, 4> out{};
      ASSERT_FALSE(translate(c.logical, out).exception) << c.logical;
      EXPECT_EQ(out, c.physical) << c.logical;
    }
    std::array<std::uint32_t, 4> out{};
    const auto r = translate(sc.first_refused, out);
    ASSERT_TRUE(r.exception);
    EXPECT_EQ(r.error.code, 40u);
    EXPECT_STREQ(r.error.message, "");
    EXPECT_EQ(r.error.file, FileOf(sc.id));
    rig.driver.Destroy();
  }
}

TEST(Gbbm2Translate, BootAreaSkipsAroundBadBlocks) {
  struct Case {
    const char* name;
    // The area has eight blocks, so boot code of this size fits as long as that many are good. Six
    // blocks with 2 and 6 bad use all that remain, 0, 1, 3, 4, 5 and 7; a third bad block leaves
    // five and the DUT fails.
    std::uint32_t boot;
    int dut;
    std::vector<std::uint32_t> bad;     // on that DUT
    std::vector<std::uint32_t> blocks;  // of logical 0 to boot - 1 there
    bool fails;
  };
  const Case cases[] = {
      {"three blocks, bad 1 and 4", 3, 1, {1, 4}, {0, 2, 3}, false},
      {"six blocks, two bad", 6, 1, {2, 6}, {0, 1, 3, 4, 5, 7}, false},
      {"six blocks, three bad", 6, 0, {1, 2, 3}, {}, true},
      {"two blocks, a bad block 5", 2, 2, {5}, {0, 1}, false},
      {"no boot code, all seven bad", 0, 3, {1, 2, 3, 4, 5, 6, 7}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XsrRig rig(kAdi, kLayout, Small());
    rig.Set("BootCode SizeBlock", c.boot);
    rig.Start({{c.dut, c.bad}});
    const std::string line =
        "There are too many bad blocks in BootLoader Area on the device need:2 blocks of padding on DUT" +
        std::to_string(4 - c.dut) + " ";
    // The line is longer than one event-log line: it comes in two.
    const auto& log = rig.driver.Host().EventLog();
    bool logged = false;
    // Two neighbouring entries are joined and compared with the whole line. Writing the bound as i
    // + 1 < size keeps the second entry in range and also copes with an empty log, where size - 1
    // would wrap around.
    for (std::size_t i = 0; i + 1 < log.size(); ++i) logged = logged || log[i] + log[i + 1] == line;
    EXPECT_EQ(logged, c.fails);
    EXPECT_EQ(rig.driver.Host().FailedMask(), c.fails ? 1u << c.dut : 0u);
    // The rows that fail or have no boot code list no blocks, so this loop does nothing for them.
    for (std::uint32_t l = 0; l < c.blocks.size(); ++l) {
      std::array<std::uint32_t, 4> out{};
      rig.driver.Host().Call(PROGRAM, [&] {
        rig.G().BlockNumTranslate(l, out.data());
        return 0;
      });
      EXPECT_EQ(out[static_cast<std::size_t>(c.dut)], c.blocks[l]) << l;
      // The next DUT, wrapping from 3 to 0, has no bad blocks and must map each number to itself,
      // which shows that the shift belongs to one socket only.
      EXPECT_EQ(out[(static_cast<std::size_t>(c.dut) + 1) % 4], l) << l;
    }
    // Boot-area bad blocks have no replacement and are in no map.
    for (std::uint32_t i = 0; i < c.bad.size(); ++i) EXPECT_EQ(rig.G().m_bad_blk_table[c.dut][i].repl_blk, 0u);
    // A failed DUT has no map to compare, so only the passing rows look at the two map pages,
    // which must be valid but without entries.
    if (!c.fails) {
      EXPECT_EQ(rig.Main(3, c.dut), xsrref::MapMain({}, 1, 512));
      EXPECT_EQ(rig.Main(4, c.dut), xsrref::MapMain({}, 1, 512));
    }
    rig.driver.Destroy();
  }
}

}  // namespace
