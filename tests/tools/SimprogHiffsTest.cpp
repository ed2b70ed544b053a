// simprog job on the HiFFS schemes (0xD6, 0xA3), run as a user runs them:
// the map sectors on each socket's map blocks, the image blocks on bad
// blocks moved into the reserved area, the boot partition, and the
// settings and selections that end the job, checked byte for byte on the
// device page stores.
#include <gtest/gtest.h>

#include "SimprogRba.h"
#include "bbm/rba/RbaTableRef.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace simprog_test;
using rbatab::AreaEntries;
using rbatab::kBad;
using rbatab::kMap;
using Replaced = std::map<std::pair<std::uint32_t, std::uint32_t>, std::string>;
using EntrySet = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

std::string S(const rbatab::Bytes& b) { return std::string(b.begin(), b.end()); }

// One erased page, main and spare bytes together, for the pages of a map block behind its first.
const std::string kBlank(kPageBytes, static_cast<char>(0xFF));

// A block holding `page0` on page 0, erased after it.
void MapBlock(std::map<std::uint32_t, std::uint32_t>& data, Replaced& replaced, std::uint32_t block,
              const std::string& page0) {
  // The block must be in the layout to be expected on the device at all. Image block 0 is a mere
  // filler, as the replacements below cover its 64 pages.
  data[block] = 0;
  replaced[{block, 0}] = page0;
  // Pages 1 to 63 are listed one by one; a page left out would be expected to hold the pattern of
  // image block 0.
  for (std::uint32_t p = 1; p < 64; ++p) replaced[{block, p}] = kBlank;
}

// The event log's lines run together: a text longer than a line shows.
std::string Joined(const RbaJob& job) {
  std::string all;
  for (const auto& line : job.EventLog()) all += line;
  return all;
}

std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---- MTK_MTD_MP ----

TEST(HiffsJob, TwoMapSectorsPerSocketAndTheMovedBlocks) {
  RbaJob job;
  // Socket 2 tests replacements with the last block bad, socket 3 a bad block where the first map
  // sector would go, and sockets 1 and 4 a device without bad blocks.
  const ToolResult r = job.Program("0xD6", {"--bad", "2:5,9,4095", "--bad", "3:4014"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(job.Logged("Bad blocking scheme = MTK_MTD_MP"));
  EXPECT_TRUE(Has(Joined(job), "The two sectors(#4015, #4014) of sector table are reserved as 'BBM map blocks' and "
                               "there should be empty in your data file"));

  const struct {
    int socket;
    std::uint32_t first, second;  // sequences 1 and 0
    // Index in the reserved area and its value. The area has 82 entries, so it starts at 4096 - 82
    // = 4014. On socket 2 the last block, 4095, is entry 81 and bad, so block 5 goes to 4094,
    // entry 80, and block 9 to 4093, entry 79.
    EntrySet entries;
    // Image block to the device block that holds it instead; it must tell the same story as the
    // entries.
    std::map<std::uint32_t, std::uint32_t> moved;
    std::set<std::uint32_t> factory;
  } sockets[] = {
      {1, 4014, 4015, {{0, kMap}, {1, kMap}}, {}, {}},
      {2, 4014, 4015, {{0, kMap}, {1, kMap}, {79, 9}, {80, 5}, {81, kBad}}, {{5, 4094}, {9, 4093}}, {5, 9, 4095}},
      {3, 4015, 4016, {{0, kBad}, {1, kMap}, {2, kMap}}, {}, {4014}},
      {4, 4014, 4015, {{0, kMap}, {1, kMap}}, {}, {}},
  };
  for (const auto& s : sockets) {
    const auto entries = AreaEntries(82, s.entries);
    const std::string one = S(rbatab::SectorPage(rbatab::Sector(1, 0, entries)));
    const std::string zero = S(rbatab::SectorPage(rbatab::Sector(0, 0, entries)));
    auto data = Img12Layout(s.moved);
    Replaced replaced;
    // The first good block of the area gets sequence 1 and the next one sequence 0. On socket 3
    // the pair moves up to 4015 and 4016, because 4014 is bad, and entry 0 says so.
    MapBlock(data, replaced, s.first, one);
    MapBlock(data, replaced, s.second, zero);
    ExpectLayoutWith(job.Store(s.socket), data, s.factory, replaced, s.socket);
  }
  // Socket 2's second sector: one less in the sequence and in the checksum.
  const std::string a = job.Dump(2, 4014, 0), b = job.Dump(2, 4015, 0);
  ASSERT_EQ(a.size(), kPageBytes);
  EXPECT_EQ(static_cast<unsigned char>(a[4]), 1);
  EXPECT_EQ(static_cast<unsigned char>(b[4]), 0);
  // Reads four bytes, low byte first, from the highest down. The cast keeps bytes above 0x7F from
  // being sign-extended where char is signed.
  auto le32 = [](const std::string& p, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(p[at + i]);
    return v;
  };
  // The last four bytes of the 512-byte sector are its checksum. The sequence byte is one lower in
  // the second sector, and the checksum falls by the same one.
  EXPECT_EQ(le32(a, 508) - le32(b, 508), 1u);
  EXPECT_EQ(a.substr(512), b.substr(512));
}

TEST(HiffsJob, AnImageBlockInTheReservedAreaEndsTheJob) {
  RbaJob job;
  // Block 4020 lies inside the area from 4014 to 4095, where a replacement or map sector could
  // need it, so the job ends before a device is written.
  const ToolResult r = job.Program("0xD6", {"--select", "4020-4020"});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_TRUE(ExceptionIs(r.out, 552, "..\\BBMgr_TD_HIFFS", "Reserved area overlaps the image")) << r.out;
  EXPECT_TRUE(job.LoggedInOrder("Reserved area starts at block #4014, but block #4020 is selected",
                                "check 'BB: max allowed'"));
  EXPECT_TRUE(Untouched(job));
}

TEST(HiffsJob, AtMost118BadBlocksAreAllowed) {
  {
    RbaJob job;
    // The table has 120 entries and the two map sectors take two of them, so 118 is the highest
    // value that fits; 119 would need 121.
    const ToolResult r = job.Program("0xD6", {"--set", "BB: max allowed=119"});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "exception 553 at ..\\BBMgr_TD_HIFFS line 187: Too many bad block allowed")) << r.out;
    EXPECT_TRUE(job.Logged("ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #119"));
    EXPECT_TRUE(Untouched(job));
  }
  RbaJob job;
  const ToolResult r = job.Program("0xD6", {"--set", "BB: max allowed=118", "--bad", "4:6"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  // 120 entries: the area from 3976, the first replacement in the last one.
  for (int socket = 1; socket <= 4; ++socket) {
    const bool moved = socket == 4;
    // With 120 entries the area starts at 4096 - 120 = 3976, and entry 119 is block 4095. Block 6
    // of socket 4 goes there, since replacements are taken from the end of the area downwards.
    const auto entries = AreaEntries(120, moved ? EntrySet{{0, kMap}, {1, kMap}, {119, 6}} : EntrySet{{0, kMap}, {1, kMap}});
    auto data = moved ? Img12Layout({{6, 4095}}) : Img12Layout();
    Replaced replaced;
    MapBlock(data, replaced, 3976, S(rbatab::SectorPage(rbatab::Sector(1, 0, entries))));
    MapBlock(data, replaced, 3977, S(rbatab::SectorPage(rbatab::Sector(0, 0, entries))));
    ExpectLayoutWith(job.Store(socket), data, moved ? std::set<std::uint32_t>{6} : std::set<std::uint32_t>{}, replaced,
                     socket);
  }
}

// ---- ADI With HiFFS System ----

const std::vector<std::string> kAdi = {"--set", "HiFFS Version=0", "--set", "BootCode SizeBlock=4"};

// Image blocks 0 to 3 of the boot code on `boot`, 4 to 7 left out, 8 to 11
// in place or moved.
std::map<std::uint32_t, std::uint32_t> AdiLayout(const std::vector<std::uint32_t>& boot = {0, 1, 2, 3},
                                                 const std::map<std::uint32_t, std::uint32_t>& moved = {}) {
  std::map<std::uint32_t, std::uint32_t> data;
  // The caller's boot list gives the device block for image blocks 0 to 3 and must have at least
  // four numbers, as the index is not checked.
  for (std::uint32_t b = 0; b < 4; ++b) data[boot[b]] = b;
  for (std::uint32_t b = 8; b < 12; ++b) {
    const auto it = moved.find(b);
    // Blocks without an entry in the moved map stay at their own number. Image blocks 4 to 7
    // appear nowhere, because only four blocks of boot code are set.
    data[it == moved.end() ? b : it->second] = b;
  }
  return data;
}

void AdiMapBlocks(std::map<std::uint32_t, std::uint32_t>& data, Replaced& replaced,
                  const std::vector<std::uint32_t>& blocks, const std::vector<std::uint32_t>& entries) {
  // The sequence counts up from 0 with the blocks here, the reverse of 0xD6, where the first block
  // has 1. The entries are the same in each copy.
  for (std::uint32_t c = 0; c < blocks.size(); ++c) {
    MapBlock(data, replaced, blocks[c], S(rbatab::AdiMapPage(rbatab::Sector(c, 0, entries))));
  }
}

TEST(HiffsJob, AdiMapTableBlocksBootPaddingAndMovedBlocks) {
  RbaJob job;
  // Socket 2 has bad blocks in the boot partition, socket 3 in the data and at the end of the
  // area, and socket 4 where both map blocks would go. Bad boot blocks are skipped: image blocks 2
  // and 3 move to 4 and 5, and socket 2's table gets no entry for them.
  const ToolResult r = job.Program("0xA3", Plus(kAdi, {"--bad", "2:2,3", "--bad", "3:10,4095", "--bad", "4:4014,4015"}));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  EXPECT_TRUE(job.Logged("Bad blocking scheme = ADI With HiFFS System"));
  const struct {
    int socket;
    std::vector<std::uint32_t> boot;
    std::map<std::uint32_t, std::uint32_t> moved;
    std::vector<std::uint32_t> maps;
    EntrySet entries;
    std::set<std::uint32_t> factory;
  } sockets[] = {
      {1, {0, 1, 2, 3}, {}, {4014, 4015}, {{0, kMap}, {1, kMap}}, {}},
      {2, {0, 1, 4, 5}, {}, {4014, 4015}, {{0, kMap}, {1, kMap}}, {2, 3}},
      {3, {0, 1, 2, 3}, {{10, 4094}}, {4014, 4015}, {{0, kMap}, {1, kMap}, {80, 10}, {81, kBad}}, {10, 4095}},
      {4, {0, 1, 2, 3}, {}, {4016, 4017}, {{0, kBad}, {1, kBad}, {2, kMap}, {3, kMap}}, {4014, 4015}},
  };
  for (const auto& s : sockets) {
    auto data = AdiLayout(s.boot, s.moved);
    Replaced replaced;
    AdiMapBlocks(data, replaced, s.maps, AreaEntries(82, s.entries));
    // Blocks 4 to 7 are padding: erased on every socket.
    ExpectLayoutWith(job.Store(s.socket), data, s.factory, replaced, s.socket);
  }
}

TEST(HiffsJob, AdiThreeMapTableBlocksKeepThePool) {
  RbaJob job;
  // HiFFS Version=3 gives three map blocks where version 0 gives two. The area grows to 83 entries
  // and starts at 4013, so the 80 blocks for replacements remain. Boot code of 8 blocks leaves no
  // padding, and the 12 image blocks are all expected.
  const ToolResult r = job.Program("0xA3", {"--set", "HiFFS Version=3", "--set", "BootCode SizeBlock=8", "--bad", "1:9"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectSocketResults(r, {});
  EXPECT_TRUE(NoViolation(r)) << r.out;
  for (int socket = 1; socket <= 4; ++socket) {
    const bool moved = socket == 1;
    auto data = moved ? Img12Layout({{9, 4095}}) : Img12Layout();
    Replaced replaced;
    // Entry 82 is block 4013 + 82 = 4095, the last of the device, which takes bad block 9 of
    // socket 1.
    const EntrySet set = moved ? EntrySet{{0, kMap}, {1, kMap}, {2, kMap}, {82, 9}} : EntrySet{{0, kMap}, {1, kMap}, {2, kMap}};
    AdiMapBlocks(data, replaced, {4013, 4014, 4015}, AreaEntries(83, set));
    ExpectLayoutWith(job.Store(socket), data, moved ? std::set<std::uint32_t>{9} : std::set<std::uint32_t>{}, replaced,
                     socket);
  }
}

TEST(HiffsJob, AdiTooManyBadBootBlocksFailThatSocket) {
  RbaJob job;
  // Four blocks of boot code in a partition of eight leave four as padding. Five bad blocks exceed
  // that: 0, 6 and 7 are the good ones left, too few for four blocks.
  const ToolResult r = job.Program("0xA3", Plus(kAdi, {"--bad", "2:1-5"}));
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(NoViolation(r)) << r.out;
  ExpectSocketResults(r, {2});
  EXPECT_TRUE(Has(Joined(job), "There are too many bad blocks in boot partition on the device need:4 blocks of padding "
                               "on DUT2 "));
  // What socket 2 stores is its five bad blocks alone, so block 0, though good, was not programmed
  // before the failure.
  EXPECT_EQ(StoredBlocks(job.Store(2)), Blocks(1, 5));
  for (int socket : {1, 3, 4}) {
    auto data = AdiLayout();
    Replaced replaced;
    AdiMapBlocks(data, replaced, {4014, 4015}, AreaEntries(82, {{0, kMap}, {1, kMap}}));
    ExpectLayoutWith(job.Store(socket), data, {}, replaced, socket);
  }
}

TEST(HiffsJob, AdiSettingsThatEndTheJobBeforeAnyDeviceIsTouched) {
  // The first two cases leave out one required key each. The other two give a value out of range:
  // 9 blocks of boot code are refused, while the test above runs with 8.
  const struct {
    std::vector<std::string> settings;
    std::string line;  // after "exception 553 at "
  } cases[] = {
      {{"--set", "BootCode SizeBlock=4"}, "..\\BBMgr_HiFFS_ADI line 232: Missing parameter: HiFFS Version"},
      {{"--set", "HiFFS Version=2"}, "..\\BBMgr_HiFFS_ADI line 256: Missing parameter: BootCode SizeBlock"},
      {{"--set", "HiFFS Version=5000", "--set", "BootCode SizeBlock=4"}, "the value of 'HiFFS Version' is over range!"},
      {{"--set", "HiFFS Version=2", "--set", "BootCode SizeBlock=9"}, "the value of 'BootCode SizeBlock' is over range!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    RbaJob job;
    const ToolResult r = job.Program("0xA3", Plus(c.settings, {"--bad", "2:7"}));
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    const std::string got = ExceptionLine(r.out, 553);
    EXPECT_TRUE(got.rfind("..\\BBMgr_HiFFS_ADI line ", 0) == 0) << r.out;
    // Compares the end of the line, so that a case may give the message without its place. The
    // size test comes first because substr would throw if the line were shorter than the expected
    // text.
    EXPECT_TRUE(got.size() >= c.line.size() && got.substr(got.size() - c.line.size()) == c.line) << got;
    // One list per socket of the bad blocks it was given. Block 7 on socket 2 is the single thing
    // that may be stored.
    EXPECT_TRUE(Untouched(job, {{}, {7}, {}, {}}));
  }
}

}  // namespace
