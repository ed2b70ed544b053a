// The GBBM v2.2 schemes (0x5F, 0x70) on the scheme driver: set-up and its
// refusals, the translation, the page tables of every accepted geometry,
// the socket limit of the maps and the rebuild of 0x70.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "XsrRig.h"
#include "sim/host/SimHost.h"

namespace {

using xsrref::Bytes;
using xsrtest::kAmax;
using xsrtest::kPia;
using xsrtest::kSmd;
using xsrtest::Layout;
using xsrtest::XsrRig;

// The file name a raise must carry. It tells which of the two schemes refused, since they share
// their message texts.
constexpr const char* kSmdFile = "..\\BBMgr_GBBM22_SMDImageFormat";
constexpr const char* kAmaxFile = "..\\BBMgr_GBBM22_AMAX";

// ---------------------------------------------------------------- set-up

TEST(Gbbm22Setup, LayoutLinesCountsAndTheControlBlockSelection) {
  XsrRig rig(kAmax);
  rig.Start();
  auto& s = rig.S();
  EXPECT_TRUE(rig.Logged("m_usRBAStartNo=4000, m_usRBABlkAmount=96"));
  EXPECT_TRUE(rig.Logged("m_usUBAStartNo=10"));
  EXPECT_TRUE(rig.Logged("m_UnlockedAreaStartBlk=100"));
  // The data blocks run from the UBA start to the RBA start: 4000 - 10 = 3990. Programming adds
  // the six control blocks, reading does not, and 96 - 6 = 90 blocks of the RBA remain for
  // replacements.
  EXPECT_EQ(s.m_usUBABlkAmount, 3990u);
  EXPECT_EQ(s.NumBlocksProgGet(), 3996u);
  EXPECT_EQ(s.NumBlocksReadGet(), 3990u);
  EXPECT_EQ(s.m_blk_bad_max, 90u);
  // One batch: logical 3990 to 3995 for data and for erasing.
  const auto& batches = rig.driver.Host().UpdateBatches();
  ASSERT_EQ(batches.size(), 1u);
  std::vector<sim::SimHost::SelectionChange> want;
  // The changes are compared by position, so for each control block the kind 1 entry must come
  // directly before the kind 0 entry: twelve changes for six blocks.
  for (std::uint32_t b = 3990; b < 3996; ++b) {
    want.push_back({1, b, true});
    want.push_back({0, b, true});
  }
  // The sizes have to match before the loop indexes both lists.
  ASSERT_EQ(batches[0].size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(batches[0][i].kind, want[i].kind) << i;
    EXPECT_EQ(batches[0][i].block, want[i].block) << i;
    EXPECT_EQ(batches[0][i].selected, want[i].selected) << i;
  }
  EXPECT_NE(rig.driver.DebugText().find("BBMgr_GBBM22_AMAX::ctor\n"), std::string::npos);
  rig.driver.Destroy();
  // The two lines must be adjacent: C++ runs the derived destructor's body before the base's, and
  // nothing may be traced between them.
  EXPECT_NE(rig.driver.DebugText().find("BBMgr_GBBM22_AMAX: dtor\nBadBlockMgr: dtor\n"), std::string::npos);
}

TEST(Gbbm22Setup, ImagesSitAtTheirWorkSpaceSlots) {
  XsrRig rig(kSmd);
  rig.Start();
  void* space = nullptr;
  rig.driver.Host().WorkSpaceGet(&space);
  const auto* base = static_cast<const std::uint8_t*>(space);
  // UPCB header 1, partition page, LPCB header, UBMP, LBMP, UPCB header 2,
  // EPIA page, four sockets each.
  const std::uint32_t slot[7] = {0, 4, 16, 8, 12, 24, 20};
  for (std::uint32_t i = 0; i < 7; ++i) {
    for (int d = 0; d < 4; ++d) EXPECT_EQ(rig.S().m_pcb_page[i][d], base + (slot[i] + d) * 2112u) << i << " " << d;
  }
  rig.driver.Destroy();
}

TEST(Gbbm22Setup, RefusedSettingsLeaveTheSelectionAlone) {
  struct Case {
    const char* name;
    // Applied to the rig before set-up. It is null where the block range or the geometry alone
    // causes the refusal.
    std::function<void(XsrRig&)> change;
    // Size of the image range in blocks; 0 marks the case that swaps in another geometry instead.
    std::uint32_t img_blocks;
    std::uint32_t code;
    const char* text;
  };
  // The layout values sit close to the limits. With 96 RBA blocks, a start of 4001 ends at 4097,
  // one past the device, and a start of 3990 ends at 4086, short of its end. A range of 105 is one
  // less than the 10 + 96 blocks that the UBA start and the RBA take, and 27 work space pages are
  // one less than the images need.
  const Case cases[] = {
      {"range past the device", nullptr, 4097, 553, "Image blks exceed device blks"},
      {"UBA at the device's end", [](XsrRig& r) { r.Set("UBA area: Start block", 4096); }, 4096, 553,
       "UBA area exceeds device size."},
      {"RBA past the device", [](XsrRig& r) { r.Set("RBA area: Start block", 4001); }, 4096, 553,
       "RBA area exceeds device size."},
      {"RBA not at the end", [](XsrRig& r) { r.Set("RBA area: Start block", 3990); }, 4096, 553,
       "RBA area is not at the end of the device"},
      {"UBA in the RBA", [](XsrRig& r) { r.Set("UBA area: Start block", 4000); }, 4096, 553,
       "UBA start block is in RBA area."},
      {"unlocked below the UBA", [](XsrRig& r) { r.Set("Unlocked area: Start block", 5); }, 4096, 553,
       "Start of second partition is below UBA start"},
      {"unlocked in the RBA", [](XsrRig& r) { r.Set("Unlocked area: Start block", 4000); }, 4096, 553,
       "Start of second partition overlaps with RBA area"},
      {"RBA of five blocks",
       [](XsrRig& r) {
         // 4091 + 5 = 4096, so the area does end with the device and only its size is at fault:
         // the six control blocks do not fit in five.
         r.Set("RBA area: Start block", 4091);
         r.Set("RBA area: Number of blocks", 5);
       },
       4096, 553, "the value of 'RBA area: Number of blocks' is over range!"},
      {"RBA larger than the device", [](XsrRig& r) { r.Set("RBA area: Number of blocks", 4097); }, 4096, 553,
       "the value of 'RBA area: Number of blocks' is over range!"},
      // Start 4100 and 2^32 - 4 blocks sum to 4096 in 32 bits.
      {"RBA whose end wraps",
       [](XsrRig& r) {
         r.Set("RBA area: Start block", 4100);
         r.Set("RBA area: Number of blocks", 0xFFFFFFFCu);
       },
       4096, 553, "the value of 'RBA area: Number of blocks' is over range!"},
      {"32 partitions", [](XsrRig& r) { r.Set("NumOfPartEntry", 32); }, 4096, 553,
       "the value of 'NumOfPartEntry' is over range!"},
      {"range shorter than UBA start and RBA", nullptr, 105, 553, "Image blks fewer than UBA start + RBA blks"},
      {"27 pages of work space", [](XsrRig& r) { r.driver.Host().SetWorkSpaceSize(27 * 2112); }, 4096, 545,
       "Work Space not large enough, check Database !!!"},
      {"1024 words on an 8-bit bus", nullptr, 0, 552, "Not defined spare area."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto params = bbmtest::DeviceParams(c.img_blocks);
    if (c.img_blocks == 0) params = xsrtest::Geometry(4096, 1024, 32, 8);
    XsrRig rig(kSmd, Layout{}, params);
    // Calling an empty std::function would throw, so the cases without a change are skipped.
    if (c.change) c.change(rig);
    const auto r = rig.driver.SetUp();
    ASSERT_TRUE(r.exception);
    EXPECT_EQ(r.error.code, c.code);
    EXPECT_STREQ(r.error.message, c.text);
    EXPECT_STREQ(r.error.file, kSmdFile);
    // A refusal must come before any selection change is sent or queued; otherwise the host would
    // keep blocks selected for a job that never got set up.
    EXPECT_TRUE(rig.driver.Host().UpdateBatches().empty());
    EXPECT_EQ(rig.driver.Host().PendingSelectionChanges(), 0u);
    // The range refusals are also written to the event log, with the same text as the raise.
    if (c.code == 553 && std::string(c.text).find("over range") != std::string::npos) {
      EXPECT_TRUE(rig.Logged(c.text));
    }
    rig.driver.Destroy();
  }
}

TEST(Gbbm22Setup, LayoutChecksAreWideEnoughForAnyValue) {
  // The settings reach the check only through the RBA size's own range;
  // on the check alone, the wrapped sum is refused as too large.
  XsrRig rig(kSmd);
  rig.Start();
  auto& s = rig.S();
  // The fields are overwritten after a good start because set-up would stop at the size's own
  // range first. 4100 + 0xFFFFFFFC is 2^32 + 4096, which a 32-bit sum would cut to 4096, exactly
  // the device size.
  s.m_usRBAStartNo = 4100;
  s.m_usRBABlkAmount = 0xFFFFFFFCu;
  // Running the check through the host's Call turns the raise into a result that can be inspected.
  const auto r = rig.driver.Host().Call(DEV_OP_NONE, [&] {
    s.CheckLayout();
    return 0;
  });
  ASSERT_TRUE(r.exception);
  EXPECT_STREQ(r.error.message, "RBA area exceeds device size.");
  rig.driver.Destroy();
}

TEST(Gbbm22Setup, EdgesTheLayoutAccepts) {
  struct Case {
    const char* name;
    std::uint32_t img_blocks;
    std::uint32_t unlocked;
    std::uint32_t data_blocks;
  };
  // The data count is the range less the UBA start and the RBA: 3000 - 10 - 96 = 2894, and 106 -
  // 10 - 96 = 0. The RBA's size is taken off even when the range ends before the RBA starts. An
  // unlocked start equal to the UBA start is the lowest one accepted.
  const Case cases[] = {
      {"unlocked area from the UBA start", 4096, 10, 3990},
      {"range ending before the RBA", 3000, 100, 2894},
      {"range of UBA start and RBA only", 106, 100, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    XsrRig rig(kSmd, Layout{10, 4000, 96, c.unlocked}, bbmtest::DeviceParams(c.img_blocks));
    rig.Start();
    EXPECT_EQ(rig.S().m_usUBABlkAmount, c.data_blocks);
    // The six control blocks are added even when there are no data blocks at all.
    EXPECT_EQ(rig.S().NumBlocksProgGet(), c.data_blocks + 6);
    rig.driver.Destroy();
  }
}

TEST(Gbbm22Setup, MissingKeysInTheirOrder) {
  // The list is in the order in which set-up asks for the keys; the test depends on that order.
  const std::vector<std::string> keys = {
      "NumOfPartEntry",   "Partition 1 ID",
      "Partition 1 Attribute", "Partition 1 Start",
      "Partition 1 Length",    "Unlocked area: Start block",
      "RBA area: Number of blocks", "RBA area: Start block",
      "UBA area: Start block",      "EPIAID",
      "EPIASize"};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i]);
    XsrRig rig(kAmax);
    // Removes this key and all later ones, so several are missing at once and the message must
    // name the earliest. If set-up asked for a later key first, that name would appear instead.
    for (std::size_t j = i; j < keys.size(); ++j) rig.Remove(keys[j]);
    const auto r = rig.driver.SetUp();
    ASSERT_TRUE(r.exception);
    EXPECT_EQ(r.error.code, 553u);
    EXPECT_EQ(std::string(r.error.message), "Missing parameter: " + keys[i]);
    EXPECT_STREQ(r.error.file, kAmaxFile);
    EXPECT_TRUE(rig.driver.Host().UpdateBatches().empty());
    rig.driver.Destroy();
  }
}

TEST(Gbbm22Setup, RefusedAllocationFreesWhatWasTaken) {
  // Set-up stops at the first, third and sixth allocation, so with none, two and five earlier ones
  // already made.
  for (std::uint32_t nth : {1u, 3u, 6u}) {
    SCOPED_TRACE("allocation " + std::to_string(nth));
    XsrRig rig(kSmd);
    rig.ExpectAllocationRefused(nth);
    rig.driver.Destroy();
  }
}

// ---------------------------------------------------------------- translation

TEST(Gbbm22Translate, DataBlocksControlBlocksAndBounds) {
  XsrRig rig(kSmd);
  // Block 25 is a data block below the unlocked area, and 4001 lies inside the RBA, where it
  // pushes the control blocks of socket 2 aside.
  rig.Start({{2, {25, 4001}}});
  auto& s = rig.S();
  auto translate = [&](std::uint32_t logical, std::array<std::uint32_t, 4>& out) {
    return rig.driver.Host().Call(PROGRAM, [&] {
      s.BlockNumTranslate(logical, out.data());
      return 0;
    });
  };
  struct Case {
    std::uint32_t logical;
    std::array<std::uint32_t, 4> physical;
  };
  const std::uint32_t repl25 = s.m_bad_blk_table[2][0].repl_blk;
  // Replacements for blocks below the unlocked start are taken from the top of the RBA downwards.
  // The LPCBs hold 4095 and 4094, so the first free one is 4093.
  EXPECT_EQ(repl25, 4093u);
  // A data block maps to the UBA start plus its logical number, so 15 gives 25. The blanks and
  // UPCBs count up from 4000 and step over a bad block: socket 2 uses 4000, 4002, 4003 and 4004.
  // The LPCBs count down from 4095, so the bad block 4001 does not move them.
  const Case cases[] = {
      {0, {10, 10, 10, 10}},
      {15, {25, 25, repl25, 25}},  // bad on socket 2 only
      {3989, {3999, 3999, 3999, 3999}},
      {3990, {4000, 4000, 4000, 4000}},  // first blank
      {3991, {4001, 4001, 4002, 4001}},  // second blank
      {3992, {4002, 4002, 4003, 4002}},  // first UPCB
      {3993, {4003, 4003, 4004, 4003}},  // second UPCB
      {3994, {4095, 4095, 4095, 4095}},  // first LPCB
      {3995, {4094, 4094, 4094, 4094}},  // second LPCB
  };
  for (const auto& c : cases) {
    std::array<std::uint32_t, 4> out{};
    ASSERT_FALSE(translate(c.logical, out).exception) << c.logical;
    EXPECT_EQ(out, c.physical) << c.logical;
  }
  std::array<std::uint32_t, 4> out{};
  // 3996 equals the programmable block count and is therefore the first number out of range. This
  // raise has a code but an empty message.
  const auto r = translate(3996, out);
  ASSERT_TRUE(r.exception);
  EXPECT_EQ(r.error.code, 40u);
  EXPECT_STREQ(r.error.message, "");
  rig.driver.Destroy();
}

// ---------------------------------------------------------------- page data

// What one page of a control block holds on one socket, from the socket's
// images.
enum class Want { kFf, kImage, kComposed };
struct Row {
  // k counts the control blocks from the first blank, so the logical block is the data block count
  // plus k; p is the page in it.
  std::uint32_t k, p;
  BadBlockMgr::DATA_MODE_E mode;
  Want want;
  std::function<Bytes(XsrRig&, int)> bytes;  // kImage / kComposed
};

// A chunk: the image's first spare chunk, with the code of `code_sector`
// over bytes 8 to 10 when given.
Bytes ChunkOf(const Bytes& image, std::size_t main, const Bytes& code_sector = {}) {
  // `main` is the size of the image's main area, and thus the offset of its spare bytes. Without a
  // code sector the chunk keeps the code bytes the image already has.
  Bytes c(image.begin() + main, image.begin() + main + 16);
  if (!code_sector.empty()) {
    const auto e = ecc_ref::EccGen3(code_sector, true);
    c[8] = e[0];
    c[9] = e[1];
    c[10] = e[2];
  }
  return c;
}

using S = std::array<int, 2>;  // (image index, sector); index -1: the FF page
Bytes Sec(XsrRig& r, int d, S s) {
  // A negative index has to be caught before the cast to unsigned, which would turn it into a huge
  // image number.
  if (s[0] < 0) return xsrref::FfBytes(512);
  return xsrref::SectorOf(r.Image(static_cast<std::uint32_t>(s[0]), d), static_cast<std::size_t>(s[1]));
}
// A composed 2048-byte page: sectors, chunk images (-1: 0xFF) and the
// sectors whose codes go in (index -1: none).
std::function<Bytes(XsrRig&, int)> Page(std::array<S, 4> sectors, std::array<int, 4> chunks, std::array<S, 4> codes) {
  // Everything is captured by value because the function outlives this call. The images are read
  // only when it runs, so the tables can be built before any rig exists.
  return [=](XsrRig& r, int d) {
    std::array<Bytes, 4> sec, ch;
    for (int i = 0; i < 4; ++i) {
      sec[i] = Sec(r, d, sectors[i]);
      // The chunk and the code may come from different images. The chunk supplies the other spare
      // bytes, while the code must belong to the sector that really stands in this quarter of the
      // page. The offset 2048 limits this helper to pages with that main size.
      ch[i] = chunks[i] < 0 ? xsrref::FfBytes(16)
                            : ChunkOf(r.Image(static_cast<std::uint32_t>(chunks[i]), d), 2048,
                                      codes[i][0] < 0 ? Bytes{} : Sec(r, d, codes[i]));
    }
    return xsrref::Composed(sec, ch, r.PageBytes());
  };
}
std::function<Bytes(XsrRig&, int)> MapPage(int index, int first) {
  // Each of the two map sectors is written twice in a row, giving the order 0, 0, 1, 1 for `first`
  // 0, and every copy carries the code of its own sector.
  return Page({S{index, first}, {index, first}, {index, first + 1}, {index, first + 1}}, {index, index, index, index},
              {S{index, first}, {index, first}, {index, first + 1}, {index, first + 1}});
}
std::function<Bytes(XsrRig&, int)> ImageAsIs(int index) {
  return [=](XsrRig& r, int d) { return r.Image(static_cast<std::uint32_t>(index), d); };
}
// The whole image with its sector 0 again at 512.
std::function<Bytes(XsrRig&, int)> Doubled(int index) {
  return [=](XsrRig& r, int d) {
    Bytes b = r.Image(static_cast<std::uint32_t>(index), d);
    // Source and target do not overlap. Only bytes 512 to 1023 change, so the spare bytes of a
    // 1024-byte page stay as the image has them.
    std::copy(b.begin(), b.begin() + 512, b.begin() + 512);
    return b;
  };
}

constexpr auto kAll = BadBlockMgr::DATA_MODE_ALL_DUTS;
constexpr auto kPer = BadBlockMgr::DATA_MODE_PER_DUT;
constexpr S kNone = {-1, 0};

struct TableCase {
  const char* name;
  std::uint32_t scheme;
  std::uint32_t page_words, spare_words;
  std::uint8_t bus;
  bool swapped_image;  // SysInfoGet(8)
  std::vector<Row> rows;
};

std::vector<TableCase> Tables() {
  // The second half of the page is the EPIA sector, but all four chunks come from image 0, so only
  // the code bytes differ between the halves.
  const auto upcb1 = Page({S{0, 0}, {0, 0}, {6, 0}, {6, 0}}, {0, 0, 0, 0}, {S{0, 0}, {0, 0}, {6, 0}, {6, 0}});
  // The second header, image 5, still borrows the chunks of image 0; only the codes follow image
  // 5.
  const auto upcb2 = Page({S{5, 0}, {5, 0}, {6, 0}, {6, 0}}, {0, 0, 0, 0}, {S{5, 0}, {5, 0}, {6, 0}, {6, 0}});
  const auto lpcb = Page({S{2, 0}, {2, 0}, {1, 0}, {1, 0}}, {2, 2, 1, 1}, {S{2, 0}, {2, 0}, {1, 0}, {1, 0}});
  // On the 16-bit bus the second half of the header page stays 0xFF, in the main and the spare
  // area.
  const auto upcb1_wide = Page({S{0, 0}, {0, 0}, kNone, kNone}, {0, 0, -1, -1}, {S{0, 0}, {0, 0}, kNone, kNone});
  // In these rows k 0 and 1 are the blanks, 2 and 3 the UPCBs, 4 and 5 the LPCBs. Headers are on
  // page 0 and maps on page 1; the second LPCB stays 0xFF.
  std::vector<Row> large = {
      {0, 0, kAll, Want::kFf, {}},       {1, 9, kAll, Want::kFf, {}},
      {2, 0, kPer, Want::kComposed, upcb1}, {2, 1, kPer, Want::kComposed, MapPage(3, 0)},
      {2, 2, kPer, Want::kFf, {}},       {2, 63, kPer, Want::kFf, {}},
      {3, 0, kPer, Want::kComposed, upcb2}, {3, 1, kPer, Want::kComposed, MapPage(3, 0)},
      {3, 2, kPer, Want::kFf, {}},       {4, 0, kPer, Want::kComposed, lpcb},
      {4, 1, kPer, Want::kComposed, MapPage(4, 0)}, {4, 2, kPer, Want::kFf, {}},
      {4, 3, kPer, Want::kFf, {}},       {5, 0, kPer, Want::kFf, {}},
  };
  // Unlike the table above, the second UPCB, k 3, is expected to be 0xFF as well.
  std::vector<Row> wide = {
      {0, 0, kAll, Want::kFf, {}},            {2, 0, kPer, Want::kComposed, upcb1_wide},
      {2, 1, kPer, Want::kComposed, MapPage(3, 0)}, {2, 2, kPer, Want::kFf, {}},
      {3, 0, kPer, Want::kFf, {}},            {3, 1, kPer, Want::kFf, {}},
      {4, 0, kPer, Want::kComposed, lpcb},    {4, 1, kPer, Want::kComposed, MapPage(4, 0)},
      {4, 2, kPer, Want::kFf, {}},            {5, 7, kPer, Want::kFf, {}},
  };
  // A 512-byte page holds one sector, so copies go to separate pages: the UPCB header on pages 0
  // and 1, the map from page 4 on. Pages 4 and 63 are both checked because the map repeats to the
  // end of the block. In the LPCB, pages 2 and 3 hold image 1.
  std::vector<Row> small8 = {
      {0, 0, kAll, Want::kFf, {}},           {1, 3, kAll, Want::kFf, {}},
      {2, 0, kPer, Want::kImage, ImageAsIs(0)}, {2, 1, kPer, Want::kImage, ImageAsIs(0)},
      {2, 2, kPer, Want::kFf, {}},           {2, 3, kPer, Want::kFf, {}},
      {2, 4, kPer, Want::kImage, ImageAsIs(3)}, {2, 63, kPer, Want::kImage, ImageAsIs(3)},
      {3, 0, kPer, Want::kFf, {}},           {4, 0, kPer, Want::kImage, ImageAsIs(2)},
      {4, 1, kPer, Want::kImage, ImageAsIs(2)}, {4, 2, kPer, Want::kImage, ImageAsIs(1)},
      {4, 3, kPer, Want::kImage, ImageAsIs(1)}, {4, 4, kPer, Want::kImage, ImageAsIs(4)},
      {5, 0, kPer, Want::kFf, {}},
  };
  // A 1024-byte page holds both copies of a sector, so each header needs one page and the map
  // fills pages 2 and 3. From page 4 on the fill is the same for all sockets, which is why the
  // mode changes to kAll there.
  std::vector<Row> small16 = {
      {0, 0, kAll, Want::kFf, {}},           {2, 0, kPer, Want::kComposed, Doubled(0)},
      {2, 1, kPer, Want::kFf, {}},           {2, 2, kPer, Want::kComposed, Doubled(3)},
      {2, 3, kPer, Want::kComposed, Doubled(3)}, {2, 4, kAll, Want::kFf, {}},
      {3, 0, kPer, Want::kFf, {}},           {4, 0, kPer, Want::kComposed, Doubled(2)},
      {4, 1, kPer, Want::kComposed, Doubled(1)}, {4, 2, kPer, Want::kComposed, Doubled(4)},
      {4, 3, kPer, Want::kComposed, Doubled(4)}, {4, 4, kAll, Want::kFf, {}},
      {4, 63, kAll, Want::kFf, {}},          {5, 0, kPer, Want::kFf, {}},
  };
  // The PIA-file large pages: the images' own chunks, no code put in;
  // page 1 the map's sector twice, then its header twice.
  const auto pia_upcb = Page({S{0, 0}, {0, 0}, kNone, kNone}, {0, 0, -1, -1}, {kNone, kNone, kNone, kNone});
  const auto pia_lpcb = Page({S{2, 0}, {2, 0}, {1, 0}, {1, 0}}, {2, 2, 1, 1}, {kNone, kNone, kNone, kNone});
  auto pia_map = [](int index) {
    return std::function<Bytes(XsrRig&, int)>([=](XsrRig& r, int d) {
      const Bytes image = r.Image(static_cast<std::uint32_t>(index), d);
      const Bytes s0 = xsrref::SectorOf(image, 0);
      // One chunk serves all four quarters, also the two that hold only the header, so its code
      // bytes are not adapted to them.
      const Bytes chunk = ChunkOf(image, 2048);
      return xsrref::Composed({s0, s0, xsrref::HeaderOnly(s0), xsrref::HeaderOnly(s0)}, {chunk, chunk, chunk, chunk},
                              r.PageBytes());
    });
  };
  std::vector<Row> pia = {
      {0, 0, kAll, Want::kFf, {}},          {2, 0, kPer, Want::kComposed, pia_upcb},
      {2, 1, kPer, Want::kComposed, pia_map(3)}, {2, 2, kPer, Want::kFf, {}},
      {3, 0, kPer, Want::kFf, {}},          {4, 0, kPer, Want::kComposed, pia_lpcb},
      {4, 1, kPer, Want::kComposed, pia_map(4)}, {4, 2, kPer, Want::kFf, {}},
      {5, 0, kPer, Want::kFf, {}},
  };
  // The wide table is used for both byte orders of the image: the control pages must come out the
  // same. The 512-word table for the 8-bit bus is likewise shared by two schemes.
  return {
      {"2048 words, 8-bit", kSmd, 2048, 64, 8, false, large},
      {"1024 words, 16-bit, swapped here", kSmd, 1024, 32, 16, false, wide},
      {"1024 words, 16-bit, swapped image", kSmd, 1024, 32, 16, true, wide},
      {"512 words, 8-bit", kSmd, 512, 16, 8, false, small8},
      {"512 words, 16-bit", kAmax, 512, 16, 16, false, small16},
      {"PIA file, 2048 words, 8-bit", kPia, 2048, 64, 8, false, pia},
      {"PIA file, 1024 words, 16-bit", kPia, 1024, 32, 16, true, pia},
      {"PIA file, 512 words, 8-bit", kPia, 512, 16, 8, false, small8},
  };
}

TEST(Gbbm22PageData, ControlBlockTablesOfEveryGeometry) {
  constexpr std::uint32_t kBlocks = 512;
  for (const auto& t : Tables()) {
    SCOPED_TRACE(t.name);
    XsrRig rig(t.scheme, Layout{4, kBlocks - 40, 40, 30},
               xsrtest::Geometry(kBlocks, t.page_words, t.spare_words, t.bus));
    rig.driver.Host().SetImageByteSwapped(t.swapped_image);
    // Every socket gets a different list, so a page built for the wrong socket shows up. DUT 0 has
    // none; DUT 1 has 473 inside the RBA and 40 in the unlocked area; DUT 2 has 8 below it and 50
    // and 60 inside; DUT 3 has 511, the last block of the RBA.
    rig.Start({{1, {kBlocks - 39, 40}}, {2, {8, 50, 60}}, {3, {kBlocks - 1}}});
    const std::uint32_t n = rig.S().m_usUBABlkAmount;
    // The RBA starts at 472 and the UBA at 4, which leaves 468 = 512 - 44 data blocks.
    ASSERT_EQ(n, kBlocks - 44);
    for (const auto& row : t.rows) {
      SCOPED_TRACE("k " + std::to_string(row.k) + " page " + std::to_string(row.p));
      std::function<Bytes(int)> bytes;
      // The references are valid because the function is used only within this pass of the loop,
      // while the row and the rig exist.
      if (row.want != Want::kFf) bytes = [&](int d) { return row.bytes(rig, d); };
      rig.ExpectControlPage(n + row.k, row.p, row.mode, false, bytes);
    }
    // n + 6 = 474 is the first logical block past the control blocks, and n + 2 is the first UPCB.
    rig.ExpectPageBounds(n + 6, n + 2);
    rig.driver.Destroy();
  }
}

TEST(Gbbm22PageData, CodesOfTheComposedPagesAreThoseOfTheirSectors) {
  XsrRig rig(kSmd);
  rig.Start({{0, {500}}});
  const auto page = rig.Get(3992, 1);  // DUT 0's first UPCB block, page 1: the UBMP
  const Bytes got = rig.Bytes(page.data[0]);
  // Here the expected page is built from the block list alone, not from the rig's images as in the
  // table test, so an image that is itself wrong is noticed. Bad block 500 is paired with 4, the
  // first place in the RBA after the two blanks and two UPCBs.
  const Bytes ubmp = xsrref::MapMain({{500, 4}}, 4);
  const Bytes s0 = xsrref::SectorOf(ubmp, 0), s1 = xsrref::SectorOf(ubmp, 1);
  EXPECT_EQ(got, xsrref::Composed({s0, s0, s1, s1}, {xsrref::Gbbm22Chunk(s0), xsrref::Gbbm22Chunk(s0),
                                                      xsrref::Gbbm22Chunk(s1), xsrref::Gbbm22Chunk(s1)}));
  rig.driver.Destroy();
}

// ---------------------------------------------------------------- socket limit

// A layout whose RBA holds 290 replacements; DUT 0 lists `dut0` unlocked
// blocks, DUT 1 254, DUT 2 one.
std::map<int, std::vector<std::uint32_t>> ManyBad(std::uint32_t dut0) {
  // The ranges start at 200 and 1000, so the lists of DUT 0 and DUT 1 do not overlap, and all
  // blocks lie above the unlocked start of kLargeRba.
  std::vector<std::uint32_t> a, b;
  for (std::uint32_t i = 0; i < dut0; ++i) a.push_back(200 + i);
  for (std::uint32_t i = 0; i < 254; ++i) b.push_back(1000 + i);
  return {{0, a}, {1, b}, {2, {600}}};
}
// 3800 + 296 = 4096 ends with the device. Six blocks go to the control blocks and 290 remain, so
// 255 bad blocks are stopped by the map's size and not by a lack of replacements.
const Layout kLargeRba{10, 3800, 296, 100};

TEST(Gbbm22SocketLimit, TwoHundredFiftyFiveListedFailTheSocket) {
  XsrRig rig(kSmd, kLargeRba);
  rig.Start(ManyBad(255));
  // The log line counts from one, so DUT1 is DUT 0, whose mask bit is 0x1. The trailing blank
  // belongs to the line, because whole lines are compared.
  EXPECT_TRUE(rig.Logged("Map table is too small for 255 blocks on DUT1 "));
  ASSERT_EQ(rig.driver.Host().Reports().size(), 1u);
  EXPECT_EQ(rig.driver.Host().Reports()[0].mask, 0x1);
  EXPECT_EQ(rig.driver.Host().FailedMask(), 0x1);
  // 254 on DUT 1: both sectors of page 1 full.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;
  // Replacements are handed out in list order from RBA block 4 on, so the last entry pairs 1253
  // with 257. A map sector takes 127 entries, and 254 fill exactly two.
  for (std::uint32_t i = 0; i < 254; ++i) entries.push_back({1000 + i, 4 + i});
  EXPECT_EQ(rig.Main(3, 1), xsrref::MapMain(entries, 4));
  const auto page = rig.Get(rig.S().m_usUBABlkAmount + 2, 1);
  const Bytes ubmp = xsrref::MapMain(entries, 4);
  const Bytes s0 = xsrref::SectorOf(ubmp, 0), s1 = xsrref::SectorOf(ubmp, 1);
  EXPECT_EQ(rig.Bytes(page.data[1]),
            xsrref::Composed({s0, s0, s1, s1}, {xsrref::Gbbm22Chunk(s0), xsrref::Gbbm22Chunk(s0),
                                                xsrref::Gbbm22Chunk(s1), xsrref::Gbbm22Chunk(s1)}));
  // DUT 2 still gets its own map although DUT 0 has failed.
  EXPECT_EQ(rig.Main(3, 2), xsrref::MapMain({{600, 4}}, 4));
  // DUT 0 has no images: its maps are refilled and not built.
  EXPECT_EQ(rig.Image(3, 0), xsrref::FfBytes(2112));
  rig.driver.Destroy();
}

TEST(Gbbm22SocketLimit, SmallPagesCarryOneSectorOfEachMap) {
  for (std::uint8_t bus : {8, 16}) {
    for (std::uint32_t listed : {127u, 128u}) {
      SCOPED_TRACE(std::to_string(bus) + "-bit bus, " + std::to_string(listed) + " listed");
      // The RBA of 160 blocks leaves 154 replacements, more than the 128 listed, so only the
      // single map sector with its 127 entries can set the limit.
      XsrRig rig(kSmd, Layout{4, 1024 - 160, 160, 40}, xsrtest::Geometry(1024, 512, 16, bus));
      std::vector<std::uint32_t> bad;
      for (std::uint32_t i = 0; i < listed; ++i) bad.push_back(100 + i);
      rig.Start({{0, bad}});
      EXPECT_EQ(rig.Logged("Map table is too small for 128 blocks on DUT1 "), listed == 128);
      EXPECT_EQ(rig.driver.Host().FailedMask(), listed == 128 ? 0x1 : 0x0);
      rig.driver.Destroy();
    }
  }
}

TEST(Gbbm22SocketLimit, StopAnswerEndsTheScan) {
  XsrRig rig(kSmd, kLargeRba);
  rig.driver.Host().AnswerZeroAtReport(1);
  // The lists are set and the steps run one by one, because here the scan is expected to raise
  // after a set-up that succeeds.
  for (const auto& [dut, blocks] : ManyBad(255)) rig.driver.SetFactoryBad(dut, blocks);
  ASSERT_FALSE(rig.driver.SetUp().exception);
  const auto r = rig.driver.ReportBadBlocks();
  ASSERT_TRUE(r.exception);
  EXPECT_STREQ(r.error.message, "unexpected number or position of bad blocks see eventlog");
  rig.driver.Destroy();
}

// ---------------------------------------------------------------- rebuild

TEST(Gbbm22Rebuild, AmaxBuildsAgainAtTheFirstPageSmdDoesNot) {
  for (std::uint32_t scheme : {kAmax, kSmd}) {
    SCOPED_TRACE(scheme == kAmax ? "0x70" : "0x5F");
    XsrRig rig(scheme, kLargeRba);
    rig.Start(ManyBad(255));
    const std::string line = "Map table is too small for 255 blocks on DUT1 ";
    EXPECT_EQ(rig.LogCount(line), 1u);
    // The page is requested twice to show that 0x70 rebuilds on every request and not just the
    // first time. Each rebuild finds the oversized list again and logs one more line: 1 + i in
    // total.
    for (int i = 1; i <= 2; ++i) {
      const auto page = rig.Get(0, 0);
      ASSERT_FALSE(page.result.exception);
      EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_ALL_DUTS);
      // The rebuild is only a side effect: the page itself is still the image's data for every
      // socket.
      for (int d = 0; d < 4; ++d) EXPECT_EQ(page.data[d], XsrRig::kImageData);
      EXPECT_EQ(rig.LogCount(line), scheme == kAmax ? 1u + i : 1u);
    }
    // Other pages of block 0 build nothing.
    rig.Get(0, 1);
    rig.Get(1, 0);
    EXPECT_EQ(rig.LogCount(line), scheme == kAmax ? 3u : 1u);
    // One report comes from the scan, and for 0x70 each of the two rebuilds adds another.
    EXPECT_EQ(rig.driver.Host().Reports().size(), scheme == kAmax ? 3u : 1u);
    rig.driver.Destroy();
  }
}

TEST(Gbbm22Rebuild, StopAnswerDuringTheRebuildEndsTheJob) {
  XsrRig rig(kAmax, kLargeRba);
  rig.Start(ManyBad(255));
  // Armed after Start, so the scan's own report gets its normal answer and the one made during the
  // rebuild is answered with zero.
  rig.driver.Host().AnswerZeroAtReport(1);
  const auto page = rig.Get(0, 0);
  ASSERT_TRUE(page.result.exception);
  EXPECT_EQ(page.result.error.code, 553u);
  EXPECT_STREQ(page.result.error.message, "unexpected number or position of bad blocks see eventlog");
  EXPECT_STREQ(page.result.error.file, kAmaxFile);
  rig.driver.Destroy();
}

TEST(Gbbm22Rebuild, RebuildFollowsTheCurrentLists) {
  XsrRig rig(kAmax);
  rig.Start();
  EXPECT_EQ(rig.Main(3, 3), xsrref::MapMain({}, 4));
  // A block listed after the scan shows in the pages built at block 0, page 0.
  auto& s = rig.S();
  // The replacement is left at 0 and the count is raised by hand. The rebuild has to assign the
  // replacement itself, not just copy the table.
  s.m_bad_blk_table[3][0] = {700, 0};
  s.m_bad_blk_listed[3] = 1;
  ASSERT_FALSE(rig.Get(0, 0).result.exception);
  EXPECT_EQ(rig.Main(3, 3), xsrref::MapMain({{700, 4}}, 4));
  // The table holds the absolute block, 4000 + 4 = 4004, while the map entry holds the offset 4
  // from the RBA start.
  EXPECT_EQ(s.m_bad_blk_table[3][0].repl_blk, 4004u);
  rig.driver.Destroy();
}

}  // namespace
