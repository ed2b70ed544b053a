// The Qualcomm-style partition layout on the scheme driver: what each socket
// gets where, the selection each policy leaves, the maps, the failing
// sockets, the page-data rule and the Harman V2 page cut.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "MpfTestUtil.h"
#include "SchemeDriver.h"
#include "bbm/BbmTestUtil.h"
#include "bbm/mpf/BBMgr_GenericMPF.h"
#include "include/DeviceGeometry.h"

namespace {

using bbmtest::PatternImage;
using bbmtest::SchemeDriver;
using mpftest::kNone;
using mpftest::Layout;
using mpftest::Part;
using mpftest::Place;
using mpftest::RaisedWith;
using mpftest::SetPartitions;

// Partition 1 spans 20 blocks (0 to 19) with 16 of data, partition 2 spans 16 blocks (32 to 47)
// with 12, so both hold a reserve of four. Blocks 20 to 31 belong to neither, which is why logical
// block 25 serves as the unmapped probe.
const std::vector<Part> kTwo = {{0, 19, 16}, {32, 47, 12}};
constexpr std::uint32_t kBlocks = 64;  // the image range of these tests

// The constructor fills in options, settings and image and starts no phase. A test can therefore
// still change host settings, selection or options between building a Job and calling Scan or Run;
// changes made after SetUp come too late for whatever it has already read.
struct Job {
  SchemeDriver driver;
  // 48 image blocks reach End 47 of kTwo, so the partitions' reserves have image data too. A block
  // left unprogrammed there is the scheme's doing and not the result of a short image.
  Job(std::uint32_t id, const std::vector<Part>& parts, std::uint32_t image_blocks = 48,
      std::uint32_t range = kBlocks) {
    driver.Opts().scheme_id = id;
    driver.Opts().params = bbmtest::DeviceParams(range);
    SetPartitions(driver.Host(), parts, id == 0x88 ? "IMP" : "QMP");
    driver.SetImage(PatternImage(image_blocks));
  }
  sim::SimHost& host() { return driver.Host(); }
  // Set-up and scan; false when either raised.
  bool Scan(const std::vector<std::vector<std::uint32_t>>& bad = {}) { return mpftest::SetUpAndScan(driver, bad); }
  // The outer index of bad is the DUT, and DUTs past the end of the list have no bad blocks: {{},
  // {5, 6}} marks blocks 5 and 6 on DUT 1 alone.
  bool Run(const std::vector<std::vector<std::uint32_t>>& bad = {}) {
    return mpftest::SetUpScanAndProgram(driver, bad);
  }
  std::vector<std::uint32_t> Translate(std::uint32_t logical) { return mpftest::TranslateAll(driver, logical); }
};

const std::uint32_t kFamily[] = {0x1A, 0x103, 0xBE, 0x99, 0xDD, 0xD9, 0x69, 0x74, 0x88};

// The partition number in this line counts from 0, while the setting keys count from 1. The socket
// is 4 minus the DUT index, so DUT 1 is printed as 3. The trailing space has to stay, because
// Logged and CountLogged compare whole lines.
std::string FailLine(std::uint32_t id, int partition, int socket) {
  const bool skt = id == 0x1A || id == 0x103 || id == 0xD9;
  return "Not enough blocks in partition " + std::to_string(partition) +
         (skt ? " on SKT " : " on DUT") + std::to_string(socket) + " ";
}

// Two partitions, two bad blocks in a row in partition 1 of DUT 1 (socket 3).
TEST(QmpLayout, EachPartitionsDataInItsGoodBlocks) {
  for (std::uint32_t id : kFamily) {
    SCOPED_TRACE(id);
    Job job(id, kTwo);
    ASSERT_TRUE(job.Run({{}, {5, 6}}));
    EXPECT_TRUE(mpftest::Logged(job.host(), "Skt3 bad blocks= < 2> 5, 6,"));
    std::vector<int> want(kBlocks, -1);
    Place(want, 0, 16);
    Place(want, 32, 44);
    for (int d : {0, 2, 3}) EXPECT_EQ(Layout(job.driver, d, kBlocks), want) << "DUT " << d;
    std::vector<int> shifted(kBlocks, -1);
    Place(shifted, 0, 5);
    // Logical 5 steps over bad blocks 5 and 6 to physical 7, and the shift of two lasts to the
    // partition's end: logical 15 lands in 17, inside the reserve. Partition 2 starts again
    // without a shift, since a bad block costs only its own partition.
    Place(shifted, 5, 16, 2);
    Place(shifted, 32, 44);
    EXPECT_EQ(Layout(job.driver, 1, kBlocks), shifted);
    EXPECT_EQ(job.host().FailedMask(), 0);
    // Outside every partition, and in a partition's reserve.
    // Verify compares exactly what was programmed.
    ASSERT_FALSE(job.driver.Verify().exception);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(job.driver.Verified(d), job.driver.Expected(d)) << d;
    EXPECT_EQ(job.Translate(25), std::vector<std::uint32_t>(4, kNone));
    // Translation is not cut off at the partition's End. Logical 19 goes to 21 on DUT 1, past End
    // 19, and it is the page-data step that withholds the data. Logical 25, in the gap, and 4095,
    // past both partitions, have no mapping and give kNone on the four DUTs.
    EXPECT_EQ(job.Translate(19), (std::vector<std::uint32_t>{19, 21, 19, 19}));
    EXPECT_EQ(job.Translate(4095), std::vector<std::uint32_t>(4, kNone));
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

// With no bad blocks the map has to be the identity from the very first block. An empty list
// mistaken for an entry naming block 0 would show here as logical 0 moving to physical 1.
TEST(QmpLayout, AnEmptyListLeavesBlock0InPlace) {
  Job job(0x1A, {{0, 3, 2}});
  ASSERT_TRUE(job.Scan());
  EXPECT_EQ(job.Translate(0), std::vector<std::uint32_t>(4, 0));
  EXPECT_EQ(job.Translate(1), std::vector<std::uint32_t>(4, 1));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(QmpLayout, ShortOfGoodBlocksFailsThatSocketOnly) {
  for (std::uint32_t id : kFamily) {
    SCOPED_TRACE(id);
    Job job(id, kTwo);
    // Five bad blocks against a reserve of four in partition 1, and five
    // against four in partition 2, on DUT 1.
    ASSERT_TRUE(job.Run({{}, {5, 6, 7, 8, 9, 33, 34, 35, 36, 37}}));
    // Partition 1 has 20 - 5 = 15 good blocks for 16 of data, partition 2 has 16 - 5 = 11 for 12.
    // Both are checked although the first shortage already fails the socket, hence one line and
    // one report per partition.
    EXPECT_EQ(mpftest::CountLogged(job.host(), FailLine(id, 0, 3)), 1);
    EXPECT_EQ(mpftest::CountLogged(job.host(), FailLine(id, 1, 3)), 1);
    // Bit d of the mask stands for DUT d, so DUT 1 gives 0x2 even though the log calls it 3. The
    // two reports for the same socket still leave a single bit set.
    EXPECT_EQ(job.host().FailedMask(), 0x2);
    ASSERT_EQ(job.host().Reports().size(), 2u);
    for (const auto& r : job.host().Reports()) {
      EXPECT_EQ(r.op, READ);
      EXPECT_EQ(r.mask, 0x2);
      EXPECT_EQ(r.address, 0u);
      EXPECT_EQ(r.expected, 1);
    }
    EXPECT_TRUE(job.driver.Expected(1).empty());
    std::vector<int> want(kBlocks, -1);
    Place(want, 0, 16);
    Place(want, 32, 44);
    EXPECT_EQ(Layout(job.driver, 0, kBlocks), want);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(QmpLayout, AReserveThatJustHoldsPasses) {
  Job job(0x1A, kTwo);
  // Four bad blocks use up the reserve exactly: 20 - 4 = 16 good blocks for 16 of data. They lie
  // behind the last data block, so nothing shifts and DUT 2 keeps the plain layout.
  ASSERT_TRUE(job.Run({{}, {}, {16, 17, 18, 19}}));
  EXPECT_EQ(job.host().FailedMask(), 0);
  std::vector<int> want(kBlocks, -1);
  Place(want, 0, 16);
  Place(want, 32, 44);
  EXPECT_EQ(Layout(job.driver, 2, kBlocks), want);
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(QmpLayout, TheHostsStopAnswerEndsTheJob) {
  Job job(0xBE, kTwo);
  // The phases are called one by one because Run reports a raise only as false, and the code and
  // message are needed here. The bad blocks and the host's zero answer must be in place before
  // ReportBadBlocks, which makes the first report for the short partition and raises on that
  // answer.
  ASSERT_FALSE(job.driver.SetUp().exception);
  job.driver.SetFactoryBad(1, {5, 6, 7, 8, 9});
  job.host().AnswerZeroAtReport(1);
  EXPECT_TRUE(RaisedWith(job.driver.ReportBadBlocks(), 553,
                         "unexpected number or position of bad blocks see eventlog"));
  EXPECT_TRUE(mpftest::Logged(job.host(), "Not enough blocks in partition 0 on DUT3 "));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(QmpLayout, TheBaseChecksStillFailSockets) {
  Job job(0x1A, kTwo);
  job.host().SetSettingValue("Required good block area: Start block", 0);
  job.host().SetSettingValue("Required good block area: Number of blocks", 4);
  // The required area is blocks 0 to 3. DUT 1 breaks it with block 2, DUT 3 has a bad block 0, and
  // together they give mask 0x0A (bits 1 and 3). One bad block is well within partition 1's
  // reserve of four, so these failures cannot come from the partition count.
  ASSERT_TRUE(job.Run({{}, {2}, {}, {0}}));
  EXPECT_TRUE(mpftest::Logged(job.host(), "Bad block in Required good block area on Skt3"));
  EXPECT_TRUE(mpftest::Logged(job.host(), "Block 0 is bad on Skt1"));
  EXPECT_EQ(job.host().FailedMask(), 0x0A);
  EXPECT_FALSE(job.driver.Destroy().exception);
}

// Partitions 1 and 3 used with 2 unused: partition 3's data is programmed,
// and only what lies outside the data is deselected, the blocks before
// partition 1 from block 0 on.
TEST(QmpLayout, AHoleBetweenUsedPartitions) {
  const struct {
    const char* name;
    std::uint32_t first;  // partition 1's Start
  } layouts[] = {{"partition 1 from block 0", 0}, {"partition 1 from block 4", 4}};
  for (const auto& l : layouts) {
    for (std::uint32_t id : kFamily) {
      SCOPED_TRACE(std::string(l.name) + ", scheme " + std::to_string(id));
      Job job(id, {{l.first, l.first + 9, 8}, {kNone, kNone, 0}, {20, 29, 8}}, 40);
      ASSERT_TRUE(job.Run());
      std::vector<int> want(kBlocks, -1);
      Place(want, l.first, l.first + 8);
      Place(want, 20, 28);
      EXPECT_EQ(Layout(job.driver, 0, kBlocks), want);
      // The walk covers the whole device and not just the 64-block image range, so a stray
      // selection far beyond the last partition is found too. ASSERT ends the test at the first
      // wrong block instead of printing thousands.
      for (std::uint32_t b = 0; b < nanddev::kBlocks; ++b) {
        const bool data = (b >= l.first && b < l.first + 8) || (b >= 20 && b < 28);
        ASSERT_EQ(job.host().Published(1, b), data) << "block " << b;
      }
      EXPECT_EQ(job.host().PendingSelectionChanges(), 0u);
      EXPECT_FALSE(job.driver.Destroy().exception);
    }
  }
}

// The selection each policy leaves, from a job whose own selection covers
// blocks 0 to 39 less block 3.
TEST(QmpLayout, SelectionPerPolicy) {
  // The sixteenth entry makes partition 16 a used one: data in blocks 100 to 109, tail in 110 to
  // 119. Its position in the list is what matters, since SetPartitions numbers the keys by index.
  const std::vector<Part> parts = {{0, 9, 8}, {20, 29, 8}, {kNone, kNone, 0}, {kNone, kNone, 0},
                                   {kNone, kNone, 0},  {kNone, kNone, 0},  {kNone, kNone, 0},
                                   {kNone, kNone, 0},  {kNone, kNone, 0},  {kNone, kNone, 0},
                                   {kNone, kNone, 0},  {kNone, kNone, 0},  {kNone, kNone, 0},
                                   {kNone, kNone, 0},  {kNone, kNone, 0},  {100, 119, 10}};
  const struct {
    std::uint32_t id;
    bool user_deselection_kept;
    bool tail_kept;       // blocks 110 to 127 (partition 16's tail)
    bool outside_image;   // data blocks the job had not selected
  } cases[] = {
      {0x1A, true, false, false},
      {0x88, true, false, false},
      {0x69, true, true, false},
      {0x74, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Job job(c.id, parts, 128, 128);
    job.host().SelectBlocks(1, 3, 1, false);
    // Start 40 and count 88 deselect blocks 40 to 127, so partition 16's data lies outside the
    // job's own selection. Only 0x74 selects data blocks again: block 3, which was deselected by
    // hand, and blocks from 100 on come back there and stay off under the other three ids.
    job.host().SelectBlocks(1, 40, 88, false);  // the job's data stops at block 39
    ASSERT_TRUE(job.Run({{}, {101}}));
    EXPECT_FALSE(job.host().UpdateBatches().empty());
    EXPECT_EQ(job.host().PendingSelectionChanges(), 0u);
    EXPECT_EQ(job.host().Published(1, 3), !c.user_deselection_kept);
    EXPECT_FALSE(job.host().Published(1, 8));
    EXPECT_FALSE(job.host().Published(1, 30));
    EXPECT_EQ(job.host().Published(1, 100), c.outside_image);
    EXPECT_EQ(job.host().Published(1, 120), false);  // the job never selected it
    // Partition 16's tail in the image range: selected and programmed only
    // where the map keeps it inside the partition.
    std::vector<int> layout = Layout(job.driver, 0, 128);
    std::vector<int> on1 = Layout(job.driver, 1, 128);
    EXPECT_EQ(layout[3], c.user_deselection_kept ? -1 : 3);
    EXPECT_EQ(layout[100], c.outside_image ? 100 : -1);
    // Block 101 is bad on DUT 1, so logical 101 moves to 102. This is checked beside DUT 0's
    // layout to show that a block selected again by the scheme still goes through the bad-block
    // map.
    EXPECT_EQ(on1[102], c.outside_image ? 101 : -1);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(QmpLayout, MarvellKeepsPartition16sTailSelectedButMapsNothingPastItsEnd) {
  // Fifteen unused entries come first so that the push_back below lands at index 15, which is
  // partition 16.
  std::vector<Part> parts(15, Part{kNone, kNone, 0});
  parts[0] = {0, 9, 8};
  parts.push_back({100, 119, 10});
  Job job(0x69, parts, 128, 128);
  ASSERT_TRUE(job.Run({{}, {101, 102}}));
  for (std::uint32_t b : {110u, 119u, 120u, 127u}) EXPECT_TRUE(job.host().Published(1, b)) << b;
  // Inside the partition the tail is programmed where it maps; DUT 1's last
  // two logical blocks map past End 119 and get nothing.
  std::vector<int> want0(128, -1), want1(128, -1);
  Place(want0, 0, 8);
  Place(want0, 100, 120);
  Place(want1, 0, 8);
  want1[100] = 100;
  // Bad blocks 101 and 102 shift logical 101 to 117 into 103 to 119. Logical 118 and 119 would
  // land in 120 and 121, past End 119, so they are left out here. The socket still passes, because
  // 18 good blocks are more than the 10 of data.
  Place(want1, 101, 118, 2);
  EXPECT_EQ(Layout(job.driver, 0, 128), want0);
  EXPECT_EQ(Layout(job.driver, 1, 128), want1);
  EXPECT_EQ(job.host().FailedMask(), 0);
  EXPECT_FALSE(job.driver.Destroy().exception);
}

// A socket whose map sends a block past its partition's End gets a null
// pointer; the others keep theirs, in data mode 1.
TEST(QmpLayout, PageDataOnlyForBlocksTheLayoutAssigned) {
  Job job(0x1A, kTwo);
  ASSERT_TRUE(job.Scan({{}, {5, 6}}));
  const std::uint32_t page_bytes = nanddev::kPageBytes;
  const std::uint64_t block_bytes = nanddev::kBlockBytes;
  std::vector<std::uint8_t> buf(block_bytes * kBlocks, 0xEE);
  ImagePageInfo info;
  info.buf_start = buf.data();
  // buf_end is inclusive: it points at the last byte of the buffer, not one past it. With offset
  // and start block both 0, the data of logical block b, page p is expected at b * block_bytes + p
  // * page_bytes.
  info.buf_end = buf.data() + buf.size() - 1;
  info.buf_img_offset = 0;
  info.start_blk = 0;
  info.num_blks = kBlocks;
  auto get = [&](std::uint32_t block, std::uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                 std::uint8_t* data[4]) {
    return bbmtest::Call(job.driver,
                         [&] { job.driver.Scheme()->PageDataGet(block, page, mode, data, info); });
  };
  BadBlockMgr::DATA_MODE_E mode{};
  std::uint8_t* data[4] = {};
  // Logical 19 maps to 21 on DUT 1, past End 19, so that DUT gets null and the mode has to be per
  // DUT. Logical 15 below maps to 17, still inside the partition, so the four DUTs can share one
  // pointer again.
  ASSERT_FALSE(get(19, 7, mode, data).exception);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_DUT);
  std::uint8_t* want = buf.data() + 19 * block_bytes + 7 * page_bytes;
  EXPECT_EQ(data[0], want);
  EXPECT_EQ(data[1], nullptr);
  EXPECT_EQ(data[2], want);
  EXPECT_EQ(data[3], want);
  ASSERT_FALSE(get(15, 0, mode, data).exception);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_ALL_DUTS);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(data[d], buf.data() + 15 * block_bytes);
  // Block 25 lies in the gap and block 60 behind partition 2. The data array still holds the
  // pointers from block 15 at this point, so the nulls prove that the call writes the four entries
  // itself and does not just leave them alone.
  for (std::uint32_t block : {25u, 60u}) {
    ASSERT_FALSE(get(block, 0, mode, data).exception);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_ALL_DUTS);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(data[d], nullptr) << "block " << block;
  }
  EXPECT_FALSE(job.driver.Destroy().exception);
}

// Five used partitions; the fifth's last data block holds the pages below
// its valid count only, on every socket.
TEST(QmpLayout, HarmanV2CutsTheLastDataBlock) {
  const std::vector<Part> parts = {{0, 9, 8}, {10, 19, 8}, {20, 29, 8}, {30, 39, 8}, {40, 49, 8}};
  Job job(0xDD, parts, 50);
  // 7 * 64 + 10 pages are seven whole blocks, 40 to 46, and the first ten pages of the eighth,
  // logical 47. On DUT 1 the bad block 41 moves logical 47 to physical 48, so the cut must follow
  // the logical block and not the physical one.
  job.host().SetSettingValue("QMP Partition 5 validpagecnt", nanddev::kPagesPerBlock * 7 + 10);
  ASSERT_TRUE(job.Run({{}, {41}}));
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    const std::uint32_t phys = d == 1 ? 48 : 47;
    for (std::uint32_t page = 0; page < nanddev::kPagesPerBlock; ++page) {
      EXPECT_EQ(job.driver.Expected(d).count({phys, page}), page < 10 ? 1u : 0u) << page;
    }
    // The partitions before it are whole.
    EXPECT_EQ(job.driver.Expected(d).count({37, 63}), 1u);
    EXPECT_EQ(job.driver.Expected(d).count({46, 63}), 1u);
  }
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(QmpLayout, DestructorsFreeTheMapsAndTheTable) {
  for (std::uint32_t id : kFamily) {
    SCOPED_TRACE(id);
    Job job(id, kTwo);
    ASSERT_TRUE(job.Scan());
    // Five is the mark table plus one block map for each of the four DUTs.
    EXPECT_GE(job.host().LiveAllocations(), 5u);
    EXPECT_FALSE(job.driver.Destroy().exception);  // checks the host's ledger
  }
  Job job(0x1A, kTwo);
  ASSERT_TRUE(job.Scan());
  EXPECT_FALSE(job.driver.Destroy().exception);
  const std::string& dbg = job.driver.DebugText();
  const auto own = dbg.find("BBMgr_QualcommMPF: dtor\n");
  // The search for the base destructor's text starts behind the derived one's, so it succeeds only
  // when the derived destructor ran first.
  const auto base = dbg.find("BBMgr_Qualcomm: dtor\n", own == std::string::npos ? 0 : own + 1);
  EXPECT_NE(own, std::string::npos);
  EXPECT_NE(base, std::string::npos);
}

// A scheme that keeps the generic layout and brings its own mark table.
class OwnTableMPF : public BBMgr_GenericMPF {
 public:
  using BBMgr_GenericMPF::BBMgr_GenericMPF;
  // Place with a template argument comes from the base class. It is not the layout helper
  // mpftest::Place used elsewhere here, which is an ordinary function.
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return Place<OwnTableMPF>(p); }
  void Initialize() override {
    BBMgr_GenericMPF::Initialize();
    // A repeated Initialize keeps the first table, where a second allocation would leak it. The
    // eight 16-bit codes come from the host's allocator, so LeakReport can account for them, and
    // the destructor below has to give them back through the same interface.
    if (!own_) {
      own_ = static_cast<std::uint16_t*>(m_flashapi_p->MemAlloc(8 * 2));
      const std::uint16_t codes[8] = {3, 0, 0, 0, 0, 0, 0, 15};
      std::memcpy(own_, codes, sizeof codes);
    }
  }
  bool HasSpecialBBmark() override { return true; }
  const std::uint16_t* GetSpecialBBmark() override { return own_; }
  bool FillBadBlocksWithZeros() override { return true; }
  ~OwnTableMPF() override {
    if (own_) m_flashapi_p->MemFree(own_);
  }
  // What the base keeps for derived schemes.
  std::uint32_t BadCount(int d, int n) const { return m_bad_count[d][n]; }
  const std::uint16_t* BaseTable() const { return m_mark_table.Codes(); }

 private:
  std::uint16_t* own_ = nullptr;
};

TEST(QmpLayout, ADerivedGenericSchemeKeepsTheGenericLayout) {
  std::array<std::vector<int>, 4> generic;
  {
    Job job(0x74, kTwo);
    ASSERT_TRUE(job.Run({{}, {5, 6}, {40}}));
    for (int d = 0; d < 4; ++d) generic[d] = Layout(job.driver, d, kBlocks);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
  Job job(0, kTwo);
  // The construct hook has to be set before Run, which creates the scheme. Id 0 merely steers Job
  // to the QMP keys, as any id but 0x88 does.
  job.driver.Opts().construct = &OwnTableMPF::Construct;
  ASSERT_TRUE(job.Run({{}, {5, 6}, {40}}));
  for (int d = 0; d < 4; ++d) EXPECT_EQ(Layout(job.driver, d, kBlocks), generic[d]) << d;
  auto* s = static_cast<OwnTableMPF*>(job.driver.Scheme());
  EXPECT_EQ(s->GetSpecialBBmark()[0], 3);
  EXPECT_EQ(s->GetSpecialBBmark()[7], 15);
  EXPECT_EQ(s->BadCount(1, 0), 2u);
  EXPECT_EQ(s->BadCount(2, 1), 1u);
  ASSERT_NE(s->BaseTable(), nullptr);
  // The base's table has 15 at index 6, where the derived table has 0 and keeps its 15 at index 7.
  // The two tables therefore exist side by side, and overriding GetSpecialBBmark does not replace
  // the base's own.
  EXPECT_EQ(s->BaseTable()[6], 15);
  EXPECT_FALSE(job.driver.Destroy().exception);
  EXPECT_EQ(job.host().LeakReport(), "");
  EXPECT_NE(job.driver.DebugText().find("BBMgr_GenericMPF: dtor\n"), std::string::npos);
}

}  // namespace
