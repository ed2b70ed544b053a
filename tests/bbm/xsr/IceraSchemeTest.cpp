// The two Icera schemes on the scheme driver: the layout and its
// translation, the header and bitmap pages against the reference, the
// partition settings, the selection, the bad-block limits and the set-up
// refusals.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "IceraRef.h"

namespace {

using namespace icera_ref;
using bbmtest::PatternPage;
using tblref::Range;
using tblref::RaisedWith;
using tblref::Rig;
using tblref::SameBytes;

using Settings = std::vector<std::pair<std::string, std::uint32_t>>;

class IceraScheme : public ::testing::TestWithParam<Scheme> {};
INSTANTIATE_TEST_SUITE_P(Both, IceraScheme, ::testing::Values(kIcera, kIcera4bit),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(IceraScheme, DefaultsLayTheImageOutOnThisDevice) {
  Rig rig(GetParam().id, bbmtest::DeviceParams(4096), {}, WithImage(20));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  BBMgr_IceraLayout* s = Layout(rig);
  EXPECT_EQ(s->m_dwNumHeaderCpy, 4u);
  EXPECT_EQ(s->m_dwBootCodeBlocks, 1u);
  EXPECT_EQ(s->m_dwBootCodeCopies, 4u);
  EXPECT_EQ(s->m_dwImageFSStartBlock, 16u);
  EXPECT_EQ(s->m_dwMaxBBallowedWithinHeaderArea, 0u);
  EXPECT_EQ(s->m_dwBootSpareBlocks, 8u);
  // One partition from block 16 to the end of the range (4096 - 80 blocks),
  // with the allowance as its room.
  EXPECT_EQ(s->m_dwFSPartStart[0], 16u);
  EXPECT_EQ(s->m_dwFSPartBlocks[0], 4000u);
  EXPECT_EQ(s->m_dwFSPartBBMax[0], 80u);
  for (int i = 1; i < 5; ++i) EXPECT_FALSE(s->PartitionInUse(i)) << i;
  EXPECT_EQ(s->NumBlocksProgGet(), 4016u);
  EXPECT_EQ(s->NumBlocksReadGet(), 4016u);
  EXPECT_EQ(s->m_dwTableIdx, -1);
  EXPECT_FALSE(s->BBMDisturbBlankCheck());
  EXPECT_EQ(s->BB_QueryStyle(), BBMARK_TABLE);
  EXPECT_EQ(s->BB_TableGetNumPages(), 4);
  // The room behind the boot copies takes no data.
  for (std::uint32_t b = 0; b < 20; ++b) EXPECT_EQ(rig.host().Published(1, b), b < 8 || b >= 16) << b;

  // Boot block 5 bad on DUT 1, file-system block 17 on DUT 2: header blocks
  // stay, the boot copies skip from block 4, the partition from block 16.
  ASSERT_FALSE(rig.Scan({{1, {5}}, {2, {17}}}).exception);
  EXPECT_EQ(rig.host().FailedMask(), 0);
  EXPECT_EQ(rig.Translate(3), (std::vector<std::uint32_t>{3, 3, 3, 3}));
  EXPECT_EQ(rig.Translate(4), (std::vector<std::uint32_t>{4, 4, 4, 4}));
  EXPECT_EQ(rig.Translate(5), (std::vector<std::uint32_t>{5, 6, 5, 5}));
  EXPECT_EQ(rig.Translate(7), (std::vector<std::uint32_t>{7, 8, 7, 7}));
  EXPECT_EQ(rig.Translate(16), (std::vector<std::uint32_t>{16, 16, 16, 16}));
  EXPECT_EQ(rig.Translate(17), (std::vector<std::uint32_t>{17, 17, 18, 17}));
  EXPECT_EQ(rig.Translate(19), (std::vector<std::uint32_t>{19, 19, 20, 19}));
}

TEST_P(IceraScheme, HeaderAndBitmapPagesHoldTheReferenceFields) {
  const Scheme& scheme = GetParam();
  for (const bool wide : {false, true}) {
    SCOPED_TRACE(wide ? "16-bit bus" : "8-bit bus");
    const Geometry g{2048, 64, wide, 4096};
    Rig rig(scheme.id, Params(g), {}, WithImage(20));
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    // Boot block 5 bad on DUT 1 (socket 3), 9 and 300 on DUT 3.
    const std::map<int, std::vector<std::uint32_t>> bad = {{0, {}}, {1, {5}}, {2, {}}, {3, {9, 300}}};
    ASSERT_FALSE(rig.Scan({{1, bad.at(1)}, {3, bad.at(3)}}).exception);
    ASSERT_FALSE(rig.driver.Program().exception);
    for (const auto& [d, list] : bad) {
      SCOPED_TRACE("DUT " + std::to_string(d));
      const std::vector<std::uint32_t> boot = d == 1 ? std::vector<std::uint32_t>{4, 6, 7, 8}
                                                     : std::vector<std::uint32_t>{4, 5, 6, 7};
      const std::optional<std::uint32_t> last =
          scheme.bch ? std::optional<std::uint32_t>(d == 1 ? 8 : 7) : std::nullopt;
      for (std::uint32_t k = 0; k < 4; ++k) {
        const Bytes* header = rig.At(d, k, 0);
        const Bytes* bitmap = rig.At(d, k, 1);
        ASSERT_NE(header, nullptr);
        ASSERT_NE(bitmap, nullptr);
        const Bytes want = WithCode(HeaderPage(PatternPage(k, 0), g, k, boot, last), g, scheme.bch);
        EXPECT_TRUE(SameBytes(*header, want)) << "copy " << k;
        EXPECT_TRUE(SameBytes(*bitmap, WithCode(BitmapPage(list, g), g, scheme.bch))) << "copy " << k;
        // The check value's upper bytes, in field order.
        const Bytes fields = Exchanged(*header, wide);
        EXPECT_EQ(fields[2], 0xFF);
        EXPECT_EQ(fields[3], 0xFF);
        ASSERT_NE(rig.At(d, k, 2), nullptr);
        EXPECT_EQ(*rig.At(d, k, 2), PatternPage(k, 2));
      }
    }
    // Without a bad block, bytes 56 to 59 of the 4-bit scheme's headers
    // read 7 in field order; the other scheme keeps the image there.
    const Bytes fields = Exchanged(*rig.At(0, 2, 0), wide);
    const std::uint32_t at56 = tblref::GetLe32(fields, 56);
    EXPECT_EQ(at56, scheme.bch ? 7u : tblref::GetLe32(Exchanged(PatternPage(2, 0), wide), 56));
  }
}

TEST(IceraReference, CodesMatchTheirPrintedCases) {
  const Bytes none;
  EXPECT_EQ(Checksum(none.data(), 0), 0xFFFFFFFFu);
  const Bytes one = {0x11, 0x00, 0x00, 0x00};
  EXPECT_EQ(Checksum(one.data(), 4), 0xFFFFEEFFu);
  // 0x010001 folds to 0x0001 by OR.
  const Bytes fold = {0x00, 0x01, 0x01, 0x00};
  EXPECT_EQ(Checksum(fold.data(), 4), 0xFFFFFFFEu);
  const Bytes tail = {0x11, 0x00, 0x00, 0x00, 0x55, 0x66};
  EXPECT_EQ(Checksum(tail.data(), tail.size()), 0xFFFFEEFFu);
  // Chunk codes worked by hand: byte 0 = 01 gives a0 alone (bits 0, 2, 3);
  // byte 5 = 01 adds index 5 in the bits from 4 up; an erased chunk gives 0.
  Bytes chunk(528, 0x00);
  EXPECT_EQ(ChunkCode(chunk.data()), 0x0000);
  chunk[0] = 0x01;
  EXPECT_EQ(ChunkCode(chunk.data()), 0x000D);
  chunk[0] = 0x00;
  chunk[5] = 0x01;
  EXPECT_EQ(ChunkCode(chunk.data()), 0x005D);
  const Bytes erased(528, 0xFF);
  EXPECT_EQ(ChunkCode(erased.data()), 0x0000);
}

TEST_P(IceraScheme, HeaderCopyAllowanceMustStayBelowTheLastCopy) {
  const struct {
    std::uint32_t copies, allowed;
    bool refused;
  } cases[] = {{4, 3, true}, {4, 2, false}, {4, 7, true}, {1, 0, true}, {2, 0, false}, {2, 1, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.copies) + " copies, " + std::to_string(c.allowed) + " allowed");
    Rig rig(GetParam().id, bbmtest::DeviceParams(4096),
            {{"ICERA: Header Copies", c.copies}, {"ICERA: Max BB in Header Area", c.allowed}});
    if (c.refused) {
      EXPECT_TRUE(RaisedWith(rig.setup, 553, "Too many BB allowed in header area!", GetParam().file));
    } else {
      EXPECT_FALSE(rig.setup.exception) << rig.setup.error.message;
      EXPECT_EQ(Layout(rig)->BBMDisturbBlankCheck(), c.allowed != 0);
    }
  }
}

struct PartitionCase {
  const char* what;
  Settings settings;
  // Start, blocks and room of partitions 0 to 4; a start of 4016 (N) is a
  // partition not in use.
  std::vector<std::array<std::uint32_t, 3>> parts;
  const char* refused = nullptr;
};

TEST_P(IceraScheme, PartitionsComeFromTheKeysThatAreInRange) {
  constexpr std::uint32_t N = 4016;
  const std::array<std::uint32_t, 3> unused{N, 0, 80};
  const std::string s2 = "ICERA: Filesystem 2nd Partition Start Block";
  const std::string s3 = "ICERA: Filesystem 3rd Partition Start Block";
  const std::string s5 = "ICERA: Filesystem 5th Partition Start Block";
  const std::string b1 = "ICERA: Filesystem 1st Partition Blocks";
  const std::string b2 = "ICERA: Filesystem 2nd Partition Blocks";
  const PartitionCase cases[] = {
      {"no keys", {}, {{16, 4000, 80}, unused, unused, unused, unused}},
      {"two partitions", {{b1, 100}, {s2, 200}}, {{16, 100, 84}, {200, 3816, 80}, unused, unused, unused}},
      {"second start at the first start is left out", {{b1, 100}, {s2, 16}},
       {{16, 100, 80}, unused, unused, unused, unused}},
      {"second start just above the first", {{b1, 1}, {s2, 17}}, {{16, 1, 0}, {17, 3999, 80}, unused, unused, unused}},
      {"second start at N - 1", {{b1, 3999}, {s2, N - 1}}, {{16, 3999, 0}, {N - 1, 1, 80}, unused, unused, unused}},
      {"second start at N is left out", {{b1, 100}, {s2, N}}, {{16, 100, 80}, unused, unused, unused, unused}},
      {"blocks equal to the room are left out", {{b1, 4000}}, {{16, 4000, 80}, unused, unused, unused, unused}},
      {"blocks one below the room", {{b1, 3999}}, {{16, 3999, 80}, unused, unused, unused, unused}},
      {"blocks 0 are left out", {{b1, 0}}, {{16, 4000, 80}, unused, unused, unused, unused}},
      {"third start without a second", {{b1, 100}, {s3, 300}}, {{16, 100, 80}, unused, unused, unused, unused}},
      {"second partition's blocks", {{b1, 100}, {s2, 200}, {b2, 50}, {s3, 260}},
       {{16, 100, 84}, {200, 50, 10}, {260, 3756, 80}, unused, unused}},
      {"five partitions",
       {{b1, 10},
        {s2, 100},
        {b2, 10},
        {s3, 200},
        {"ICERA: Filesystem 3rd Partition Blocks", 10},
        {"ICERA: Filesystem 4th Partition Start Block", 300},
        {"ICERA: Filesystem 4th Partition Blocks", 10},
        {s5, 400}},
       {{16, 10, 74}, {100, 10, 90}, {200, 10, 90}, {300, 10, 90}, {400, 3616, 80}}},
      {"a second start without the first partition's blocks", {{s2, 17}}, {}, "FS partition settings overlapped!"},
      {"data one block into the next partition", {{b1, 185}, {s2, 200}}, {}, "FS partition settings overlapped!"},
      {"data up to the next partition", {{b1, 184}, {s2, 200}}, {{16, 184, 0}, {200, 3816, 80}, unused, unused, unused}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(GetParam().id, bbmtest::DeviceParams(4096), c.settings);
    if (c.refused) {
      EXPECT_TRUE(RaisedWith(rig.setup, 553, c.refused, GetParam().file));
      continue;
    }
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    const BBMgr_IceraLayout* s = Layout(rig);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(s->m_dwFSPartStart[i], c.parts[i][0]) << "partition " << i;
      if (c.parts[i][0] == N) {
        EXPECT_FALSE(s->PartitionInUse(i)) << "partition " << i;
        continue;
      }
      EXPECT_EQ(s->m_dwFSPartBlocks[i], c.parts[i][1]) << "partition " << i;
      EXPECT_EQ(s->m_dwFSPartBBMax[i], c.parts[i][2]) << "partition " << i;
      // The first and last data block belong to it; the block after its
      // data to none, unless the next partition starts there.
      EXPECT_EQ(s->FindFSPartition(c.parts[i][0]), i);
      EXPECT_EQ(s->FindFSPartition(c.parts[i][0] + c.parts[i][1] - 1), i);
    }
    EXPECT_EQ(s->FindFSPartition(15), -1);
  }
}

TEST_P(IceraScheme, SelectionLeavesOutTheBootRoomAndTheBlocksOutsideThePartitions) {
  Rig rig(GetParam().id, bbmtest::DeviceParams(4096),
          {{"ICERA: Filesystem 1st Partition Blocks", 10},
           {"ICERA: Filesystem 2nd Partition Start Block", 40},
           {"ICERA: Filesystem 2nd Partition Blocks", 5}},
          [](sim::SimHost& h) { h.SelectBlocks(1, 0, 4096, true); });
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  auto& host = rig.host();
  EXPECT_EQ(host.PendingSelectionChanges(), 0u);
  ASSERT_FALSE(host.UpdateBatches().empty());
  // Header and boot blocks 0 to 7, partition 0's blocks 16 to 25 and
  // partition 1's 40 to 44 are left; every other block of the range is out.
  for (std::uint32_t b = 0; b < 4016; ++b) {
    const bool kept = b < 8 || (b >= 16 && b < 26) || (b >= 40 && b < 45);
    ASSERT_EQ(host.Published(1, b), kept) << b;
  }
  EXPECT_TRUE(host.Published(1, 4016));  // past the range: not the scheme's
  // Blocks outside every partition skip from the file-system start.
  ASSERT_FALSE(rig.Scan({{0, {16, 30}}}).exception);
  EXPECT_EQ(rig.Translate(17)[0], 18u);
  EXPECT_EQ(rig.Translate(40)[0], 40u);
  EXPECT_EQ(rig.Translate(29)[0], 31u);
}

struct LimitCase {
  const char* what;
  Settings settings;
  std::map<int, std::vector<std::uint32_t>> bad;
  std::string line;  // the failed socket's line, "" when every socket passes
  std::uint8_t failed;
};

TEST_P(IceraScheme, SocketsBreakingAnAreaLimitFailAlone) {
  const LimitCase cases[] = {
      {"a bad header block", {}, {{0, {1}}, {2, {5}}},
       "There are too many bad blocks(1) within header copy area on DUT4, only #0 BB allowed", 0x1},
      {"one bad header block allowed", {{"ICERA: Max BB in Header Area", 1}}, {{1, {2}}}, "", 0},
      {"two bad header blocks, one allowed", {{"ICERA: Max BB in Header Area", 1}}, {{1, {1, 2}}},
       "There are too many bad blocks(2) within header copy area on DUT3, only #1 BB allowed", 0x2},
      {"the boot area's room full", {}, {{2, Range(4, 8)}}, "", 0},
      {"the boot area's room exceeded", {}, {{2, Range(4, 9)}},
       "There are too many bad blocks(9) within boot code copy area on DUT2, only #8 BB allowed", 0x4},
      {"header area first", {}, {{3, {1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}}},
       "There are too many bad blocks(1) within header copy area on DUT1, only #0 BB allowed", 0x8},
      {"a partition's room exceeded",
       {{"ICERA: Filesystem 1st Partition Blocks", 100}, {"ICERA: Filesystem 2nd Partition Start Block", 120}},
       {{1, Range(20, 5)}},
       "There are too many bad blocks(5) within FS partition(0) on DUT3, only #4 BB allowed", 0x2},
      {"bad blocks behind a partition's room count for the next",
       {{"ICERA: Filesystem 1st Partition Blocks", 100}, {"ICERA: Filesystem 2nd Partition Start Block", 120}},
       {{1, {20, 21, 22, 23, 120}}}, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(GetParam().id, bbmtest::DeviceParams(4096), c.settings);
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    std::vector<std::pair<int, std::vector<std::uint32_t>>> bad(c.bad.begin(), c.bad.end());
    const auto r = rig.Scan(bad);
    ASSERT_FALSE(r.exception) << r.error.message;
    EXPECT_EQ(rig.host().FailedMask(), c.failed);
    if (!c.line.empty()) {
      EXPECT_TRUE(LoggedAcross(rig.host().EventLog(), c.line));
    }
    EXPECT_EQ(rig.host().Reports().size(), c.failed ? 1u : 0u);
    for (const auto& line : rig.host().EventLog()) EXPECT_LE(line.size(), 85u) << line;
  }
}

TEST_P(IceraScheme, StopAnswerToALimitEndsTheScan) {
  Rig rig(GetParam().id, bbmtest::DeviceParams(4096), {},
          [](sim::SimHost& h) { h.AnswerZeroAtReport(1); });
  ASSERT_FALSE(rig.setup.exception);
  // Both DUT 0 and DUT 2 break a limit; the first report is answered stop.
  const auto r = rig.Scan({{0, {2}}, {2, {3}}});
  EXPECT_TRUE(RaisedWith(r, 553, "unexpected number or position of bad blocks see eventlog", "..\\stdnand.cpp"));
  EXPECT_EQ(rig.host().Reports().size(), 1u);
  EXPECT_TRUE(rig.Logged("There are too many bad blocks(1) within header copy area on DUT4, only #0 BB allowed"));
  EXPECT_FALSE(rig.Logged("There are too many bad blocks(1) within header copy area on DUT2, only #0 BB allowed"));
}

TEST_P(IceraScheme, HeaderBlockListedBadGetsNoDataWhenAllowed) {
  Rig rig(GetParam().id, bbmtest::DeviceParams(4096), {{"ICERA: Max BB in Header Area", 1}}, WithImage(20));
  ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
  EXPECT_TRUE(rig.s()->BBMDisturbBlankCheck());
  ASSERT_FALSE(rig.Scan({{1, {2}}}).exception);
  EXPECT_EQ(rig.host().FailedMask(), 0);
  ASSERT_FALSE(rig.driver.Program().exception);
  for (std::uint32_t p = 0; p < 64; ++p) {
    EXPECT_EQ(rig.At(1, 2, p), nullptr) << p;
    EXPECT_NE(rig.At(0, 2, p), nullptr) << p;
  }
  EXPECT_NE(rig.At(1, 1, 0), nullptr);
  EXPECT_NE(rig.At(1, 3, 1), nullptr);
  // The bitmap of every copy lists the block for DUT 1.
  const Geometry g;
  EXPECT_TRUE(SameBytes(*rig.At(1, 3, 1), WithCode(BitmapPage({2}, g), g, GetParam().bch)));
}

TEST_P(IceraScheme, SettingsThatCannotBeLaidOutAreRefused) {
  const Scheme& scheme = GetParam();
  const struct {
    const char* what;
    Settings settings;
    const char* text;
  } cases[] = {
      {"no header copy", {{"ICERA: Header Copies", 0}}, "the value of 'ICERA: Header Copies' is over range!"},
      {"header copies past the device", {{"ICERA: Header Copies", 4096}, {"ICERA: Max BB in Header Area", 0}},
       "the value of 'ICERA: Header Copies' is over range!"},
      {"file system inside the boot copies", {{"ICERA: Filesystem Start Block", 7}}, "Filesystem start block error"},
      {"boot copies whose size wraps 32 bits",
       {{"ICERA: Boot Code Blocks", 0x80000000u}, {"ICERA: Boot Code Copies", 2}}, "Filesystem start block error"},
      {"boot positions past the device",
       {{"ICERA: Boot Code Blocks", 2000}, {"ICERA: Boot Code Copies", 0}},
       "the value of 'ICERA: Boot Code Blocks' is over range!"},
      {"too many allowed", {{"ICERA: Max BB in Header Area", 3}}, "Too many BB allowed in header area!"},
      {"overlapped partitions", {{"ICERA: Filesystem 2nd Partition Start Block", 17}}, "FS partition settings overlapped!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(scheme.id, bbmtest::DeviceParams(4096), c.settings, [](sim::SimHost& h) { h.SelectBlocks(1, 0, 64, true); });
    EXPECT_TRUE(RaisedWith(rig.setup, 553, c.text, scheme.file));
    // Refused before the selection changed.
    EXPECT_TRUE(rig.host().UpdateBatches().empty());
    EXPECT_TRUE(rig.host().Published(1, 10));
  }
  // 1000 boot blocks of no copy still put the last position inside.
  Rig fits(scheme.id, bbmtest::DeviceParams(4096), {{"ICERA: Boot Code Blocks", 1000}, {"ICERA: Boot Code Copies", 0}});
  EXPECT_FALSE(fits.setup.exception) << fits.setup.error.message;

  auto image = bbmtest::DeviceParams(4097);
  image.dev_blocks = 4096;
  image.blk_bad_max = 0;
  Rig longer(scheme.id, image);
  EXPECT_TRUE(RaisedWith(longer.setup, 553, "Image blks exceed device blks", scheme.file));
}

TEST_P(IceraScheme, GeometryMustHoldTheBitmapAndTheCodes) {
  const Scheme& scheme = GetParam();
  const struct {
    const char* what;
    Geometry g;
    bool fits;
  } cases[] = {
      {"this device", {2048, 64, false, 4096}, true},
      {"one bit per block exactly", {512, 16, false, 4096}, true},
      {"one block more than bits", {512, 16, false, 4097}, false},
      {"blocks not a multiple of 8", {2048, 64, false, 4093}, true},
      {"no whole chunk", {256, 8, false, 2048}, false},
      {"spare too short for the last code", {2048, 16, false, 4096}, false},
      {"4096-byte pages", {4096, 224, false, 4096}, true},
      {"16-bit bus", {2048, 64, true, 4096}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = Params(c.g, c.g.dev_blocks);
    p.blk_bad_max = 20;
    Rig rig(scheme.id, p);
    if (c.fits) {
      EXPECT_FALSE(rig.setup.exception) << rig.setup.error.message;
    } else {
      EXPECT_TRUE(RaisedWith(rig.setup, 553, "Not supported NAND GEOMETRY ", scheme.file));
    }
  }
}

TEST_P(IceraScheme, FailedAllocationsAreRefusedAndLeaveNothingBehind) {
  const Scheme& scheme = GetParam();
  // Twelve page buffers, then the bad-block bytes.
  for (std::uint32_t n : {1u, 5u, 12u}) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    Rig rig(scheme.id, bbmtest::DeviceParams(4096), {}, [n](sim::SimHost& h) { h.FailNthAllocation(n); });
    EXPECT_TRUE(RaisedWith(rig.setup, 553, "No enough memory for the table pages", scheme.file));
  }
  Rig info(scheme.id, bbmtest::DeviceParams(4096), {}, [](sim::SimHost& h) { h.FailNthAllocation(13); });
  EXPECT_TRUE(RaisedWith(info.setup, 32, "assert failed: m_BadBlockInfo_p", scheme.file));
  Rig fine(scheme.id, bbmtest::DeviceParams(4096), {}, [](sim::SimHost& h) { h.FailNthAllocation(14); });
  EXPECT_FALSE(fine.setup.exception) << fine.setup.error.message;
  EXPECT_EQ(fine.host().LiveAllocations(), 13u);
}

TEST_P(IceraScheme, DestructorTracesItsClass) {
  Rig rig(GetParam().id, bbmtest::DeviceParams(4096));
  ASSERT_FALSE(rig.setup.exception);
  rig.driver.Destroy();
  const std::string dtor = std::string(GetParam().bch ? "BBMgr_ICERA_4bitECC" : "BBMgr_ICERA") + ": dtor\n";
  EXPECT_NE(rig.driver.DebugText().find(dtor + "BadBlockMgr: dtor\n"), std::string::npos) << rig.driver.DebugText();
  const std::string init = std::string(GetParam().bch ? "BBMgr_ICERA_4bitECC" : "BBMgr_ICERA") + "::Initialize ()\n";
  EXPECT_NE(rig.driver.DebugText().find(init), std::string::npos);
}

}  // namespace
