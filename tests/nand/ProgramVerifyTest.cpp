// Program, verify, erase and blank check of the device algorithm called
// operation by operation as the host does, on the FPGA model, with a test
// scheme whose page data, allowances and erase style each test sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "NandJobRig.h"
#include "SchemeDriver.h"
#include "include/DeviceGeometry.h"

namespace nandtest {
namespace {

constexpr std::uint32_t kTestSchemeId = 0xFF02;
constexpr std::size_t kPage = nanddev::kPageBytes;
constexpr std::size_t kBlockBytes = nanddev::kBlockBytes;

// What the test scheme answers; one per process.
struct TestConfig {
  // Page data: nullptr keeps the skip scheme's own answer.
  std::function<void(std::uint32_t block, std::uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                     std::uint8_t* data[4])>
      page_data;
  int per_sector = -1;
  int per_block = -1;
  int on_chip_ecc = 0;
  bool bbm_erase = false;
  bool disturb = false;
  std::uint32_t read_blocks = 0;  // 0: the skip scheme's own count
  std::function<int(int block)> on_chip_ecc_of;
  std::vector<int> preprog;  // blocks to program before the image
  // The physical block, on every socket, of an answer outside the image.
  std::uint32_t preprog_outside = 0;
  std::vector<std::uint16_t> mark_table;
  // Changes the skip scheme's translation of a block: nullptr keeps it.
  std::function<void(std::uint32_t logical, std::uint32_t* out)> translate;
  // Bus words of one page: nullptr keeps the skip scheme's own length.
  std::function<std::uint32_t(std::uint32_t block, std::uint32_t page)> words;
};
TestConfig& Config() {
  static TestConfig c;
  return c;
}

class TestScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return Place<TestScheme>(p); }
  static bool Query(BB_SUPPORT_QUERY_E query, void** out) {
    return bbm::AnswerSchemeQuery(query, out, "Test scheme", "TestScheme", kTestSchemeId, &TestScheme::Construct);
  }
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(std::uint32_t logical, std::uint32_t* out) override {
    BBMgr_Skip::BlockNumTranslate(logical, out);
    if (Config().translate) Config().translate(logical, out);
  }
  void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                   ImagePageInfo& info) override {
    BBMgr_Skip::PageDataGet(block, page, mode, data, info);
    if (Config().page_data) Config().page_data(block, page, mode, data);
  }
  std::uint32_t NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t page) override {
    return Config().words ? Config().words(block, page) : BBMgr_Skip::NumWordsProgPerPageGet(block, page);
  }
  int ErrorBitsAllowedPerSector(int) override { return Config().per_sector; }
  int TotallyErrorBitsAllowedInBlock(int) override { return Config().per_block; }
  int QueryExpOnChipECCState(int block) override {
    return Config().on_chip_ecc_of ? Config().on_chip_ecc_of(block) : Config().on_chip_ecc;
  }
  int GetNumBlocksPreProg() override { return static_cast<int>(Config().preprog.size()); }
  int GetPreProgBlock(int index, std::uint32_t* block) override {
    const int j = Config().preprog.at(static_cast<std::size_t>(index));
    if (j >= 0 && static_cast<std::uint32_t>(j) < nanddev::kBlocks) {
      BBMgr_Skip::BlockNumTranslate(static_cast<std::uint32_t>(j), block);
    } else {
      for (int d = 0; d < 4; ++d) block[d] = Config().preprog_outside;
    }
    return j;
  }
  const std::uint16_t* GetSpecialBBmark() override {
    return Config().mark_table.empty() ? nullptr : Config().mark_table.data();
  }
  bool NeedBBMStyleErase() override { return Config().bbm_erase; }
  bool BBMDisturbBlankCheck() override { return Config().disturb; }
  std::uint32_t NumBlocksReadGet() override {
    return Config().read_blocks != 0 ? Config().read_blocks : BBMgr_Skip::NumBlocksReadGet();
  }
};
const int kTestRegistered = BadBlockMgr::AddBBScheme(&TestScheme::Query);

std::vector<std::uint8_t> Image(std::uint32_t blocks) {
  auto img = bbmtest::PatternImage(blocks);
  for (std::size_t at = nanddev::kPageMainBytes; at < img.size(); at += kPage) img[at] = 0xFF;
  return img;
}

std::vector<std::uint8_t> ImagePage(const std::vector<std::uint8_t>& img, std::uint32_t block, std::uint32_t page) {
  const auto* p = img.data() + (block * nanddev::kPagesPerBlock + page) * kPage;
  return std::vector<std::uint8_t>(p, p + kPage);
}

// The module powered up on four sockets with the test scheme and an image.
struct Job {
  sim::FpgaConfig fpga;
  std::unique_ptr<NandRig> rig;
  std::vector<std::uint8_t> image;
  std::vector<std::uint8_t> buffer;
  std::vector<std::pair<std::string, std::string>> settings;

  explicit Job(std::uint32_t blocks = 3) : image(Image(blocks)) {}
  sim::NandFaults& Faults(int dut) { return fpga.sockets[static_cast<std::size_t>(dut)].faults; }
  void Up() {
    (void)kTestRegistered;
    rig = std::make_unique<NandRig>(fpga);
    rig->Set("Bad block handling type", std::to_string(kTestSchemeId));
    for (const auto& [k, v] : settings) rig->Set(k, v);
    const auto blocks = static_cast<std::uint32_t>(image.size() / kBlockBytes);
    rig->host->SetImage(image);
    rig->host->SelectBlocks(0, 0, blocks, true);
    rig->host->SelectBlocks(1, 0, blocks, true);
    rig->Up();
  }
  ImagePageInfo Range(std::uint32_t first, std::uint32_t count) {
    buffer.assign(count * kBlockBytes, 0xFF);
    std::uint8_t* p = buffer.data();
    rig->host->ImageBufGet(static_cast<std::uint32_t>(first * kBlockBytes), &p,
                           static_cast<std::uint32_t>(buffer.size()));
    ImagePageInfo info;
    info.buf_start = buffer.data();
    info.buf_end = buffer.data() + buffer.size() - 1;
    info.buf_img_offset = static_cast<std::uint32_t>(first * kBlockBytes);
    info.start_blk = first;
    info.num_blks = count;
    return info;
  }
  sim::SimHost::CallResult Program(std::uint32_t first, std::uint32_t count) {
    ImagePageInfo info = Range(first, count);
    return rig->host->Call(PROGRAM, [&] { return rig->nand->Program(info); });
  }
  sim::SimHost::CallResult Verify(std::uint32_t first, std::uint32_t count, std::uint32_t op = VERIFY) {
    ImagePageInfo info = Range(first, count);
    return rig->host->Call(op, [&] { return rig->nand->Verify(info); });
  }
  sim::SimHost::CallResult Erase() {
    return rig->host->Call(sim::kHostOpErase, [&] { return rig->nand->Erase(); });
  }
  sim::SimHost::CallResult Blank() {
    return rig->host->Call(BLANK_CHECK, [&] { return rig->nand->BlankCheck(); });
  }
  sim::NandChip& Device(int d) { return rig->Device(d); }
  // The host's first failure record of a DUT as "op block page".
  std::string Failure(int d) {
    auto f = rig->host->FailureOf(d);
    if (!f) return "none";
    return std::to_string(f->op) + " " + std::to_string(f->address >> 12) + " " + std::to_string(f->address & 0xFFF);
  }
};

// ---------------------------------------------------------------------------
// Program status

TEST(ProgramStatus, AFailingPageIsReportedForItselfAndTheSocketTakesNoFurtherPart) {
  const struct {
    std::uint32_t block, page;
  } cases[] = {{0, 7}, {0, 63}, {1, 63} /* the last page of the range */};
  for (const auto& c : cases) {
    SCOPED_TRACE("block " + std::to_string(c.block) + " page " + std::to_string(c.page));
    NoViolations check;
    Job job(2);
    job.Faults(1).program_fail.push_back({c.block, c.page, true});
    job.Up();
    const auto r = job.Program(0, 2);
    ASSERT_FALSE(r.exception) << r.error.message;
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(job.Failure(1), "3 " + std::to_string(c.block) + " " + std::to_string(c.page));
    for (int d : {0, 2, 3}) {
      EXPECT_EQ(job.Failure(d), "none");
      for (std::uint32_t b = 0; b < 2; ++b) {
        for (std::uint32_t p = 0; p < 64; ++p) ASSERT_EQ(job.Device(d).PageContents(b, p), ImagePage(job.image, b, p));
      }
    }
    // Nothing after the failed page reached the failed socket.
    const std::uint32_t next_row = c.block * nanddev::kPagesPerBlock + c.page + 1;
    for (std::uint32_t row = next_row; row < 2 * nanddev::kPagesPerBlock; ++row) {
      EXPECT_EQ(job.Device(1).ProgramCount(row / nanddev::kPagesPerBlock, row % nanddev::kPagesPerBlock), 0u) << row;
    }
  }
}

TEST(ProgramStatus, HostStoppingAtTheFailureEndsTheProgramWith6) {
  NoViolations check;
  Job job(2);
  job.Faults(2).program_fail.push_back({0, 3, true});
  job.Up();
  job.rig->host->AnswerZeroAtReport(1);
  const auto r = job.Program(0, 2);
  ASSERT_FALSE(r.exception);
  EXPECT_EQ(r.result, 6);
  EXPECT_EQ(job.Failure(2), "3 0 3");
}

// A socket that took part in page p-1 but has no data for page p is still
// asked for page p-1's status.
TEST(ProgramStatus, TheFailureOfASocketLeftOutOfTheNextPageIsNotLost) {
  NoViolations check;
  Job job(1);
  Config().page_data = [](std::uint32_t, std::uint32_t page, BadBlockMgr::DATA_MODE_E& mode, std::uint8_t* data[4]) {
    if (page != 5) return;
    mode = BadBlockMgr::DATA_MODE_PER_DUT;
    data[1] = data[2] = data[3] = nullptr;
  };
  job.Faults(3).program_fail.push_back({0, 4, true});
  job.Up();
  const auto r = job.Program(0, 1);
  ASSERT_FALSE(r.exception);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(job.Failure(3), "3 0 4");
  EXPECT_EQ(job.Device(0).PageContents(0, 5), ImagePage(job.image, 0, 5));
  for (int d : {1, 2}) {
    EXPECT_FALSE(job.Device(d).IsStored(0, 5));
    EXPECT_EQ(job.Device(d).PageContents(0, 6), ImagePage(job.image, 0, 6));
  }
}

// Mode 1 with two sockets without a buffer: those get no data (their lane
// carries 0xFF and they are switched off), the others their own pages.
TEST(ProgramStatus, PerSocketPagesWithTwoNullBuffers) {
  NoViolations check;
  Job job(1);
  static std::vector<std::uint8_t> other(kPage, 0x3C);
  Config().page_data = [](std::uint32_t, std::uint32_t page, BadBlockMgr::DATA_MODE_E& mode, std::uint8_t* data[4]) {
    if (page != 2) return;
    mode = BadBlockMgr::DATA_MODE_PER_DUT;
    data[0] = other.data();
    data[1] = nullptr;
    data[3] = nullptr;
  };
  job.Up();
  const auto r = job.Program(0, 1);
  ASSERT_FALSE(r.exception);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(job.Device(0).PageContents(0, 2), other);
  EXPECT_EQ(job.Device(2).PageContents(0, 2), ImagePage(job.image, 0, 2));
  for (int d : {1, 3}) {
    EXPECT_FALSE(job.Device(d).IsStored(0, 2));
    EXPECT_EQ(job.Device(d).PageContents(0, 3), ImagePage(job.image, 0, 3));
  }
  const auto v = job.Verify(0, 1);
  EXPECT_EQ(v.result, 0);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(job.Failure(d), "none");
}

TEST(ProgramStatus, StopRequestEmptyRangeAndNoStatusBudget) {
  {
    NoViolations check;
    Job job(3);
    job.Up();
    job.rig->host->SetStop(true);
    EXPECT_EQ(job.Program(0, 3).result, 1);
    job.rig->host->SetStop(false);
    for (int d = 0; d < 4; ++d) EXPECT_EQ(job.Device(d).StoredPageCount(), 0u);
    // An empty range still checks the status and resets.
    EXPECT_EQ(job.Program(0, 0).result, 0);
  }
  {
    // Nothing waits for the devices then: the model notes the commands
    // sent while they are busy.
    Job job(1);
    job.Faults(0).program_fail.push_back({0, 9, true});
    job.Up();
    // A status budget of 0 passes every check without reading.
    job.rig->nand->GetDevParms()->ProgTimeout = 0;
    const auto r = job.Program(0, 1);
    job.rig->nand->GetDevParms()->ProgTimeout = 750;
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(job.Failure(0), "none");
    sim::Violations().Clear();
  }
}

// Each page's status is read before the next page's command. DevFlags
// 0x1000 reads it at once after the page: the run's closing status check
// then follows the last page's own, before the closing reset.
TEST(ProgramStatus, WaitAfterEachPageReportsTheSamePage) {
  const struct {
    const char* name;
    std::uint32_t dev_flags;
    std::vector<std::uint8_t> after_last;  // the commands after the last page's confirm, to the reset
  } cases[] = {
      {"status before the next page", 0, {0x70, 0xFF}},
      {"status at once", 0x1000u, {0x70, 0x70, 0xFF}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoViolations check;
    Job job(1);
    job.Faults(2).program_fail.push_back({0, 7, true});
    job.Up();
    job.rig->nand->GetDevParms()->DevFlags |= c.dev_flags;
    job.rig->Fpga().TraceStrobes(true);
    const auto r = job.Program(0, 1);
    job.rig->nand->GetDevParms()->DevFlags &= ~c.dev_flags;
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(job.Failure(2), "3 0 7");
    EXPECT_EQ(job.Device(2).ProgramCount(0, 8), 0u);
    for (int d : {0, 1, 3}) {
      SCOPED_TRACE(d);
      std::vector<std::uint8_t> commands;
      for (const auto& t : job.rig->Fpga().StrobeTrace()) {
        if (t.dut == d && t.cycle == sim::FpgaModel::Cycle::kCommand) commands.push_back(t.byte);
      }
      std::size_t confirms = 0, last = 0;
      for (std::size_t i = 0; i < commands.size(); ++i) {
        if (commands[i] != 0x10) continue;
        ++confirms;
        last = i;
        ASSERT_LT(i + 1, commands.size());
        EXPECT_EQ(commands[i + 1], 0x70) << "after page " << confirms - 1;
      }
      EXPECT_EQ(confirms, 64u);
      ASSERT_GE(commands.size(), last + 1 + c.after_last.size());
      const auto from = commands.begin() + static_cast<std::ptrdiff_t>(last) + 1;
      EXPECT_EQ(std::vector<std::uint8_t>(from, from + static_cast<std::ptrdiff_t>(c.after_last.size())),
                c.after_last);
    }
  }
}

// ---------------------------------------------------------------------------
// Image blocks the scheme does not program

// The skip scheme programs 4096 - 80 = 4016 blocks. An image block the host
// selects at or past that count would be left out and the job would pass:
// a program job whose such block holds data ends at power-up with 553,
// before anything is erased or programmed.
TEST(ImageBlocksPastTheSchemesCount, DataThereEndsTheProgramJobAtPowerUp) {
  const struct {
    const char* name;
    std::uint32_t block;
    bool data;  // one byte other than 0xFF, in the block's last page
    bool selected;
    bool preprogrammed;
    int job_type;
    bool refused;
  } cases[] = {
      {"data in block 4084", 4084, true, true, false, 1, true},
      {"data in the first block past the count", 4016, true, true, false, 1, true},
      {"data in the last block programmed", 4015, true, true, false, 1, false},
      {"the block erased", 4084, false, true, false, 1, false},
      {"the block not selected", 4084, true, false, false, 1, false},
      {"the block pre-programmed by the scheme", 4084, true, true, true, 1, false},
      {"a verify job", 4084, true, true, false, static_cast<int>(VERIFY), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoViolations check;
    Job job(1);
    if (c.preprogrammed) Config().preprog = {static_cast<int>(c.block)};
    job.Up();
    ASSERT_FALSE(job.rig->PowerDown().exception);
    std::vector<std::uint8_t> bytes(kBlockBytes, 0xFF);
    if (c.data) bytes[kBlockBytes - 7] = 0x00;
    job.rig->host->SetImageServedSize(nanddev::kBlocks * kBlockBytes);
    job.rig->host->AddImagePiece(std::uint64_t{c.block} * kBlockBytes, bytes);
    job.rig->host->SelectBlocks(1, c.block, 1, c.selected);
    job.rig->host->SetJobType(c.job_type);
    const auto r = job.rig->PowerUp();
    const std::string line = "Image block " + std::to_string(c.block) + " holds data past the 4016 blocks the scheme programs";
    if (c.refused) {
      ASSERT_TRUE(r.exception);
      EXPECT_EQ(r.error.code, 553u);
      EXPECT_EQ(std::string(r.error.message), line);
      EXPECT_TRUE(job.rig->Logged(line));
    } else {
      EXPECT_FALSE(r.exception) << r.error.message;
      EXPECT_FALSE(job.rig->LoggedStart("Image block "));
    }
    for (int d = 0; d < 4; ++d) EXPECT_EQ(job.Device(d).StoredPageCount(), 0u);
    Config().preprog.clear();
    job.rig->Unload();
  }
}

// ---------------------------------------------------------------------------
// Translations past the device

// No address for a block at or past the device's block count reaches a
// socket: one still taking part that the scheme gives page data there ends
// the job with 40; one without page data there, or one failed already,
// takes no part in that block.
TEST(Translation, NoAddressPastTheDeviceReachesASocket) {
  const struct {
    const char* name;
    std::uint32_t block;  // DUT 1's block for logical block 1
    bool data;            // DUT 1 has page data there
    bool failed_before;   // DUT 1 failed in block 0
    bool refused;
  } cases[] = {
      {"the last block", 4095, true, false, false},
      {"the device's block count", nanddev::kBlocks, true, false, true},
      {"no block", 0xFFFFFFFFu, true, false, true},
      {"the block count without page data there", nanddev::kBlocks, false, false, false},
      {"the block count on a socket failed before", nanddev::kBlocks, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoViolations check;
    Job job(2);
    static std::uint32_t block = 0;
    block = c.block;
    Config().translate = [](std::uint32_t logical, std::uint32_t* out) {
      if (logical == 1) out[1] = block;
    };
    Config().page_data = nullptr;
    if (!c.data) {
      Config().page_data = [](std::uint32_t b, std::uint32_t, BadBlockMgr::DATA_MODE_E& mode, std::uint8_t* data[4]) {
        if (b != 1) return;
        mode = BadBlockMgr::DATA_MODE_PER_DUT;
        data[1] = nullptr;
      };
    }
    if (c.failed_before) job.Faults(1).program_fail.push_back({0, 0, true});
    job.Up();
    const auto r = job.Program(0, 2);
    if (c.refused) {
      ASSERT_TRUE(r.exception);
      EXPECT_EQ(r.error.code, 40u);
      for (int d = 0; d < 4; ++d) EXPECT_FALSE(job.Device(d).IsStored(1, 0)) << d;
    } else {
      ASSERT_FALSE(r.exception) << r.error.message;
      EXPECT_EQ(r.result, 0);
      for (int d : {0, 2, 3}) EXPECT_EQ(job.Device(d).PageContents(1, 5), ImagePage(job.image, 1, 5)) << d;
      const bool placed = c.block < nanddev::kBlocks && !c.failed_before;
      EXPECT_EQ(job.Device(1).StoredPageCount(), (placed ? 128u : c.failed_before ? 0u : 64u));
      if (placed) {
        EXPECT_EQ(job.Device(1).PageContents(c.block, 5), ImagePage(job.image, 1, 5));
      }
    }
    Config().translate = nullptr;
    Config().page_data = nullptr;
    job.rig->Unload();
  }
}

// ---------------------------------------------------------------------------
// Page length

// The page data is read for the scheme's length: a length past the device's
// page is refused with 40 before the page is read, on program (and its
// free-page analysis) and on verify.
TEST(PageLength, ALengthPastTheDevicesPageIsRefusedWith40) {
  constexpr std::uint32_t kWords = nanddev::kPageBytes;
  const struct {
    const char* name;
    std::uint32_t words;  // of block 0 page 3
    bool verify;          // refused in the verify, after a normal program
    std::vector<std::pair<std::string, std::string>> settings;
    std::uint32_t programmed;  // pages of block 0 programmed
  } cases[] = {
      {"the whole page", kWords, false, {}, 64},
      {"one word past the page", kWords + 1, false, {}, 3},
      {"past the page, free pages analysed first", kWords + 1, false, {{"Skip Free Pages", "1"}}, 0},
      {"far past the page", 0xFFFFFFFFu, false, {}, 3},
      {"verify, one word past the page", kWords + 1, true, {}, 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoViolations check;
    Job job(1);
    job.settings = c.settings;
    static std::uint32_t words = 0;
    words = c.words;
    Config().words = [](std::uint32_t block, std::uint32_t page) {
      return block == 0 && page == 3 ? words : kWords;
    };
    if (c.verify) words = kWords;
    job.Up();
    auto r = job.Program(0, 1);
    if (c.verify) {
      ASSERT_FALSE(r.exception) << r.error.message;
      words = c.words;
      r = job.Verify(0, 1);
    }
    if (c.words <= kWords) {
      ASSERT_FALSE(r.exception) << r.error.message;
      EXPECT_EQ(r.result, 0);
    } else {
      ASSERT_TRUE(r.exception);
      EXPECT_EQ(r.error.code, 40u);
      EXPECT_STREQ(r.error.file, "..\\stdnand.cpp");
    }
    for (int d = 0; d < 4; ++d) {
      for (std::uint32_t p = 0; p < 64; ++p) {
        ASSERT_EQ(job.Device(d).ProgramCount(0, p), p < c.programmed ? 1u : 0u) << d << " " << p;
      }
      if (c.words <= kWords) {
        EXPECT_EQ(job.Failure(d), "none");
      }
    }
    Config().words = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Verify

struct AllowanceCase {
  const char* name;
  std::string setting;
  int per_sector;
  std::uint8_t flip_mask;
  bool fails;
};

TEST(VerifyAllowance, SettingAgainstTheSchemesPerPageAllowance) {
  const AllowanceCase cases[] = {
      {"no allowance, one bit", "0", -1, 0x01, true},
      {"two allowed, two bits", "2", -1, 0x03, false},
      {"two allowed, three bits", "2", -1, 0x07, true},
      {"scheme 2 under setting 4, three bits", "4", 2, 0x07, true},
      {"scheme 2 under setting 4, two bits", "4", 2, 0x03, false},
  };
  // One buffer for every socket (data mode 0), and one buffer per socket
  // (data mode 1).
  for (const auto& c : cases) {
    for (bool per_socket : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (per_socket ? ", a buffer per socket" : ", one buffer"));
      NoViolations check;
      Job job(1);
      job.settings = {{"Error bits allowed in one page", c.setting}};
      Config().per_sector = c.per_sector;
      Config().page_data = nullptr;
      if (per_socket) {
        Config().page_data = [](std::uint32_t, std::uint32_t, BadBlockMgr::DATA_MODE_E& mode, std::uint8_t*[4]) {
          mode = BadBlockMgr::DATA_MODE_PER_DUT;
        };
      }
      job.Faults(1).flips.push_back({0, 12, 100, c.flip_mask, false});
      job.Up();
      ASSERT_EQ(job.Program(0, 1).result, 0);
      const auto r = job.Verify(0, 1);
      ASSERT_FALSE(r.exception) << r.error.message;
      EXPECT_EQ(r.result, 0);
      EXPECT_EQ(job.Failure(1), c.fails ? "5 0 12" : "none");
      if (c.fails && c.setting != "0") {
        const int bits = std::popcount(c.flip_mask);
        EXPECT_TRUE(job.rig->Logged("Verify blk 0 page 12 - fail Skt3 (" + std::to_string(bits) + " bit-errors)"));
        EXPECT_TRUE(job.rig->LoggedStart("Dut#1 found ErrorBits#" + std::to_string(bits) +
                                         " till byte#100 (in one page), block=#0, page=#12"));
      }
      for (int d : {0, 2, 3}) EXPECT_EQ(job.Failure(d), "none");
    }
  }
  Config().page_data = nullptr;
}

// On a 16-bit bus the allowance holds for the whole page, as on 8 bits: the
// bit errors of every word are counted together, and the position is the
// word where the count went past the allowance.
TEST(VerifyAllowance, TheWholePageCountsOnA16BitBus) {
  Use16BitDevice();
  const struct {
    const char* name;
    std::vector<std::uint32_t> words;  // one flipped bit in each
    int bits;                          // the count that failed, 0: passes
    std::uint32_t at;
  } cases[] = {
      {"one word", {10}, 0, 0},
      {"three words", {10, 20, 30}, 2, 20},
      {"the first and the last word", {0, 1055}, 2, 1055},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoViolations check;
    Job job(1);
    // Words 0x00nn, as the model's devices drive them back; spare word 0
    // erased.
    for (std::size_t i = 0; i < job.image.size(); i += 2) job.image[i] = 0x00;
    for (std::uint32_t p = 0; p < 64; ++p) job.image[p * kPage + nanddev::kPageMainBytes + 1] = 0xFF;
    // The scan reads the low byte of the mark word only.
    job.settings = {{"Error bits allowed in one page", "1"}, {"BB: mark mask", "0xFF00"}};
    for (std::uint32_t w : c.words) job.Faults(1).flips.push_back({0, 12, w, 0x01, false});
    job.Up();
    ASSERT_EQ(job.Program(0, 1).result, 0);
    for (int d = 0; d < 4; ++d) {
      for (std::uint32_t w = 0; w < 1056; ++w) {
        ASSERT_EQ(job.Device(d).PageContents(0, 12)[w], job.image[12 * kPage + 2 * w + 1]) << d << " " << w;
      }
    }
    const auto r = job.Verify(0, 1);
    ASSERT_FALSE(r.exception) << r.error.message;
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(job.Failure(1), c.bits != 0 ? "5 0 12" : "none");
    if (c.bits != 0) {
      EXPECT_TRUE(job.rig->LoggedStart("Dut#1 found ErrorBits#" + std::to_string(c.bits) + " till byte#" +
                                       std::to_string(c.at) + " (in one page), block=#0, page=#12"));
    }
    for (int d : {0, 2, 3}) EXPECT_EQ(job.Failure(d), "none");
  }
}

TEST(VerifyAllowance, PerBlockTotalsNeedTheStateMachine) {
  for (int per_block : {-1, 100}) {
    SCOPED_TRACE(per_block);
    NoViolations check;
    Job job(1);
    Config().per_block = per_block;
    job.Up();
    ASSERT_EQ(job.Program(0, 1).result, 0);
    const auto r = job.Verify(0, 1);
    if (per_block == -1) {
      EXPECT_FALSE(r.exception);
      EXPECT_EQ(r.result, 0);
    } else {
      ASSERT_TRUE(r.exception);
      EXPECT_EQ(r.error.code, 552u);
      EXPECT_EQ(r.error.line, 8374);
      EXPECT_STREQ(r.error.message, "TotallyErrorBitsAllowedInBlock not supported on VekI");
    }
  }
}

TEST(Verify, HostStoppingEndsWith11AfterTheCurrentPage) {
  NoViolations check;
  Job job(1);
  job.Faults(0).flips.push_back({0, 20, 5, 0x01, false});
  job.Faults(3).flips.push_back({0, 30, 5, 0x01, false});
  job.Up();
  ASSERT_EQ(job.Program(0, 1).result, 0);
  job.rig->host->AnswerZeroAtReport(1);
  const auto r = job.Verify(0, 1);
  EXPECT_EQ(r.result, 11);
  EXPECT_EQ(job.Failure(0), "5 0 20");
  EXPECT_EQ(job.Failure(3), "none");  // page 30 was never reached
}

// TimingFlags 0x10 resets the die after each verified block: a reset lies
// between one block's last page read and the next block's first.
TEST(Verify, TimingFlags0x10ResetsTheDieAfterEachBlock) {
  for (std::uint32_t timing : {0u, 0x10u}) {
    SCOPED_TRACE(timing);
    NoViolations check;
    Job job(2);
    job.Up();
    ASSERT_EQ(job.Program(0, 2).result, 0);
    job.rig->nand->GetDevParms()->TimingFlags = timing;
    job.rig->Fpga().TraceStrobes(true);
    const auto r = job.Verify(0, 2);
    job.rig->nand->GetDevParms()->TimingFlags = 0;
    EXPECT_EQ(r.result, 0);
    for (int d = 0; d < 4; ++d) {
      SCOPED_TRACE(d);
      // Resets counted by the read confirms (0x30) seen before them.
      std::vector<int> resets_after(2 * 64 + 1, 0);
      int reads = 0;
      for (const auto& t : job.rig->Fpga().StrobeTrace()) {
        if (t.dut != d || t.cycle != sim::FpgaModel::Cycle::kCommand) continue;
        if (t.byte == 0x30) ++reads;
        if (t.byte == 0xFF) ++resets_after[static_cast<std::size_t>(std::min(reads, 128))];
      }
      ASSERT_EQ(reads, 128);
      EXPECT_EQ(resets_after[64], timing != 0 ? 1 : 0) << "between the blocks";
      EXPECT_GE(resets_after[128], timing != 0 ? 2 : 1) << "after the last block";
      for (int n = 1; n < 128; ++n) {
        if (n == 64) continue;
        EXPECT_EQ(resets_after[static_cast<std::size_t>(n)], 0) << n;
      }
      EXPECT_EQ(job.Failure(d), "none");
    }
  }
}

TEST(Verify, ADeviceNeverReadyAfterTheReadIsAFailure) {
  NoViolations check;
  Job stuck(1);
  stuck.Faults(2).stuck_busy.push_back({sim::NandFaults::BusyOp::kRead, 0, 4});
  stuck.Up();
  ASSERT_EQ(stuck.Program(0, 1).result, 0);
  const auto r = stuck.Verify(0, 1);
  EXPECT_FALSE(r.exception);
  EXPECT_EQ(stuck.Failure(2), "6 0 4");
  for (int d : {0, 1, 3}) EXPECT_EQ(stuck.Failure(d), "none");
}

// With the device's own ECC expected on a block, only the main area is
// compared, whatever length the scheme gives.
TEST(Verify, OnChipEccLeavesTheSpareOut) {
  const struct {
    const char* name;
    std::uint32_t byte;
    bool fails;
  } cases[] = {{"flip in the spare", 2048 + 9, false}, {"flip in the last main byte", 2047, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoViolations check;
    Job job(1);
    Config().on_chip_ecc = 0x0F;
    // Five bits: more than the device's own ECC corrects.
    job.Faults(0).flips.push_back({0, 1, c.byte, 0x1F, false});
    job.Up();
    ASSERT_EQ(job.Program(0, 1).result, 0);
    const auto r = job.Verify(0, 1);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(job.Failure(0), c.fails ? "5 0 1" : "none");
  }
}

TEST(Verify, ReadVerifyCutsTheRangeAtTheReadBlockCount) {
  for (std::uint32_t op : {std::uint32_t{READ_VERIFY}, std::uint32_t{VERIFY}}) {
    SCOPED_TRACE(op);
    NoViolations check;
    Job job(2);
    Config().read_blocks = 1;
    job.Up();
    ASSERT_EQ(job.Program(0, 2).result, 0);
    auto page = job.Device(0).PageContents(1, 0);
    page[0] ^= 0x01;
    job.Device(0).StorePage(1, 0, page);
    EXPECT_EQ(job.Verify(0, 2, op).result, 0);
    EXPECT_EQ(job.Failure(0), op == READ_VERIFY ? "none" : "5 1 0");
    job.rig->Unload();
  }
}

// ---------------------------------------------------------------------------
// Erase and blank check

TEST(Erase, EachSocketLeavesItsBadBlocksWithTheirMarks) {
  NoViolations check;
  Job job(1);
  job.fpga.sockets[1].factory_bad = {5, 9};
  job.Up();
  for (int d = 0; d < 4; ++d) job.Device(d).StorePage(100, 3, std::vector<std::uint8_t>(kPage, 0x12));
  const auto r = job.Erase();
  ASSERT_FALSE(r.exception);
  EXPECT_EQ(r.result, 0);
  for (int d = 0; d < 4; ++d) {
    EXPECT_FALSE(job.Device(d).IsStored(100, 3));
    EXPECT_EQ(job.Failure(d), "none");
  }
  EXPECT_EQ(job.Device(1).PageContents(5, 0)[2048], 0x00);
  EXPECT_EQ(job.Device(1).PageContents(9, 1)[2048], 0x00);
  EXPECT_EQ(job.Blank().result, 0);
}

TEST(Erase, WithoutBadBlockHandlingTheBadBlocksAreErasedToo) {
  NoViolations check;
  Job job(1);
  job.fpga.sockets[1].factory_bad = {5};
  job.fpga.sockets[1].bad_block_erase_fails = false;
  job.settings = {{"Bad block handling type", "0"}};
  job.Up();
  EXPECT_EQ(job.Erase().result, 0);
  EXPECT_FALSE(job.Device(1).IsStored(5, 0));
}

TEST(Erase, AnInjectedFailureFailsThatSocketAtTheBlock) {
  NoViolations check;
  Job job(1);
  job.Faults(3).erase_fail.push_back(77);
  job.Up();
  EXPECT_EQ(job.Erase().result, 0);
  EXPECT_EQ(job.Failure(3), "2 77 0");
  for (int d : {0, 1, 2}) EXPECT_EQ(job.Failure(d), "none");
}

TEST(Erase, SchemeStyleEraseTakesTheSelectedTranslatedBlocksOnly) {
  NoViolations check;
  Job job(3);
  Config().bbm_erase = true;
  job.fpga.sockets[0].factory_bad = {1};
  job.Up();
  job.rig->host->SelectBlocks(0, 2, 1, false);  // logical 2 not to be erased
  for (int d = 0; d < 4; ++d) {
    for (std::uint32_t b = 0; b < 5; ++b) {
      if (d == 0 && b == 1) continue;
      job.Device(d).StorePage(b, 0, std::vector<std::uint8_t>(kPage, 0x00));
    }
  }
  EXPECT_EQ(job.Erase().result, 0);
  // DUT 0 maps logical 0, 1, 2 to 0, 2, 3; the others in place.
  EXPECT_FALSE(job.Device(0).IsStored(0, 0));
  EXPECT_FALSE(job.Device(0).IsStored(2, 0));
  EXPECT_TRUE(job.Device(0).IsStored(3, 0));
  for (int d : {1, 2, 3}) {
    EXPECT_FALSE(job.Device(d).IsStored(0, 0));
    EXPECT_FALSE(job.Device(d).IsStored(1, 0));
    EXPECT_TRUE(job.Device(d).IsStored(2, 0));
  }
  for (int d = 0; d < 4; ++d) EXPECT_TRUE(job.Device(d).IsStored(4, 0));
}

TEST(BlankCheck, APageThatIsNotBlankFailsAtItsAddress) {
  NoViolations check;
  Job job(3);
  job.Up();
  auto page = std::vector<std::uint8_t>(kPage, 0xFF);
  page[2100] = 0xFE;
  job.Device(2).StorePage(2, 17, page);
  EXPECT_EQ(job.Blank().result, 0);
  EXPECT_EQ(job.Failure(2), "1 2 17");
  for (int d : {0, 1, 3}) EXPECT_EQ(job.Failure(d), "none");
}

TEST(BlankCheck, DisturbedBlankCheckLeavesOutSocketsWithoutPageData) {
  NoViolations check;
  Job job(1);
  Config().disturb = true;
  Config().page_data = [](std::uint32_t, std::uint32_t page, BadBlockMgr::DATA_MODE_E& mode, std::uint8_t* data[4]) {
    if (page != 6) return;
    mode = BadBlockMgr::DATA_MODE_PER_DUT;
    data[0] = nullptr;
  };
  job.Up();
  for (int d : {0, 1}) {
    auto page = std::vector<std::uint8_t>(kPage, 0xFF);
    page[0] = 0x00;
    job.Device(d).StorePage(0, 6, page);
  }
  EXPECT_EQ(job.Blank().result, 0);
  EXPECT_EQ(job.Failure(0), "none");
  EXPECT_EQ(job.Failure(1), "1 0 6");
}

// ---------------------------------------------------------------------------
// Blocks programmed before the image

TEST(PreProgrammed, ProgrammedOnceVerifiedAndPutBackAtTheNextPowerUp) {
  NoViolations check;
  Job job(3);
  Config().preprog = {2};
  job.Up();
  const auto r = job.Program(0, 3);
  ASSERT_FALSE(r.exception) << r.error.message;
  EXPECT_EQ(r.result, 0);
  for (int d = 0; d < 4; ++d) {
    for (std::uint32_t b = 0; b < 3; ++b) {
      for (std::uint32_t p = 0; p < 64; ++p) {
        ASSERT_EQ(job.Device(d).PageContents(b, p), ImagePage(job.image, b, p));
        ASSERT_EQ(job.Device(d).ProgramCount(b, p), 1u) << d << " " << b << " " << p;
      }
    }
  }
  EXPECT_FALSE(job.rig->host->Selected(1, 2));
  EXPECT_FALSE(job.rig->host->Published(1, 2));
  ASSERT_FALSE(job.rig->PowerDown().exception);
  ASSERT_FALSE(job.rig->PowerUp().exception);
  EXPECT_TRUE(job.rig->host->Selected(1, 2));
  EXPECT_TRUE(job.rig->host->Published(1, 2));
}

TEST(PreProgrammed, AFailingVerifyEndsTheProgramWith11BeforeTheImage) {
  NoViolations check;
  Job job(3);
  Config().preprog = {1};
  job.Faults(2).flips.push_back({1, 3, 40, 0x01, false});
  job.Up();
  job.rig->host->AnswerZeroAtReport(1);
  const auto r = job.Program(0, 3);
  ASSERT_FALSE(r.exception);
  EXPECT_EQ(r.result, 11);
  EXPECT_EQ(job.Failure(2), "5 1 3");
  for (int d = 0; d < 4; ++d) EXPECT_FALSE(job.Device(d).IsStored(0, 0));
}

// The 64-bit form of the device record: a pre-programmed block's image
// bytes are read at the word address of its sector group; a block the
// groups do not hold has no image bytes to read.
TEST(PreProgrammed, TheImageBytesComeFromTheSectorGroupsAddress) {
  // Blocks 0 and 1, then from block 2 on one block further on in the image.
  static const DEVSECTORGROUPS kShifted[] = {
      {0, kBlockBytes, 2, 0}, {3 * kBlockBytes, kBlockBytes, nanddev::kBlocks - 2, 0}, {0, 0, 0, 0}};
  static const DEVSECTORGROUPS kTwoBlocks[] = {{0, kBlockBytes, 2, 0}, {0, 0, 0, 0}};
  const struct {
    const char* name;
    const DEVSECTORGROUPS* groups;
    bool held;
  } cases[] = {{"held by the second group", kShifted, true}, {"past the groups", kTwoBlocks, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoViolations check;
    (void)kTestRegistered;
    Config().preprog = {2};
    sim::SimProgrammer prog(sim::SimProgrammerConfig{});
    sim::SimHost host(prog.Hardware());
    host.SetSocketsInJob(0x0F);
    host.SetSetting("Bad block handling type", std::to_string(kTestSchemeId));
    const auto image = Image(4);
    host.SetImage(image);
    for (int kind : {0, 1}) host.SelectBlocks(kind, 0, 3, true);
    std::vector<DEVSECTORGROUPS> groups(c.groups, c.groups + (c.held ? 3 : 2));
    StdNand* alg = StdNand::CreateObj(&NandDevParms, &NandDevPins, groups.data(), &NandParamsPins, nullptr, nullptr,
                                      nullptr, ALGO_TYPE_NAND, 0, 0, 0, 0, 0, false);
    ASSERT_NE(alg, nullptr);
    alg->ProgApiPtrSet(&host);
    ASSERT_FALSE(host.Call(kOp, [&] { return alg->Initialize(); }).exception);
    ASSERT_FALSE(host.Call(kOp, [&] { return alg->PowerUp(); }).exception);
    std::vector<std::uint8_t> buffer(image.begin(), image.begin() + 2 * kBlockBytes);
    ImagePageInfo info;
    info.buf_start = buffer.data();
    info.buf_end = buffer.data() + buffer.size() - 1;
    info.start_blk = 0;
    info.num_blks = 2;
    const auto r = host.Call(PROGRAM, [&] { return alg->Program(info); });
    if (c.held) {
      ASSERT_FALSE(r.exception) << r.error.message;
      EXPECT_EQ(r.result, 0);
      for (int d = 0; d < 4; ++d) {
        for (std::uint32_t p = 0; p < 64; ++p) {
          ASSERT_EQ(prog.Fpga()->Device(d)->PageContents(2, p), ImagePage(image, 3, p)) << d << " " << p;
          for (std::uint32_t b = 0; b < 2; ++b) {
            ASSERT_EQ(prog.Fpga()->Device(d)->PageContents(b, p), ImagePage(image, b, p));
          }
        }
      }
    } else {
      ASSERT_TRUE(r.exception);
      EXPECT_EQ(r.error.code, 552u);
      EXPECT_STREQ(r.error.message, "ImageBufGet Failed");
      for (int d = 0; d < 4; ++d) EXPECT_EQ(prog.Fpga()->Device(d)->StoredPageCount(), 0u);
    }
    EXPECT_FALSE(host.Call(kOp, [&] { return alg->PowerDown(); }).exception);
    EXPECT_FALSE(host.Call(kOp, [&] {
                     MoxAlgorithm::AlgorithmDestruct(alg);
                     return 0;
                   }).exception);
    EXPECT_EQ(host.LiveAllocations(), 0u) << host.LeakReport();
  }
}

// A pre-programmed block the image ends before, or inside, is erased past
// the image's end and gets the scheme's page data as the other blocks do;
// fewer bytes than the image holds there is a failed read.
TEST(PreProgrammed, ABlockPastTheImagesEndIsErasedThere) {
  static const std::vector<std::uint8_t> table(kPage, 0x5A);
  const struct {
    const char* name;
    std::size_t image_bytes;
    std::uint64_t size_text;  // 0: the image's own size
    bool refused;
  } cases[] = {
      {"the image ends before the block", 3 * kBlockBytes, 0, false},
      {"the image ends inside the block", 3 * kBlockBytes + 5 * kPage + 100, 0, false},
      {"the host hands fewer bytes than the image has", 3 * kBlockBytes, 5 * kBlockBytes, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoViolations check;
    Job job(4);
    job.image.resize(c.image_bytes);
    Config().preprog = {3};
    // The scheme's own page 0 of the block (a table, say); the rest is the
    // image's.
    Config().page_data = [](std::uint32_t block, std::uint32_t page, BadBlockMgr::DATA_MODE_E& mode,
                            std::uint8_t* data[4]) {
      if (block != 3 || page != 0) return;
      mode = BadBlockMgr::DATA_MODE_ALL_DUTS;
      data[0] = const_cast<std::uint8_t*>(table.data());
    };
    job.Up();
    if (c.size_text != 0) job.rig->host->SetImageSizeText(c.size_text);
    job.rig->host->SelectBlocks(1, 3, 1, true);
    const auto r = job.Program(0, 3);
    if (c.refused) {
      ASSERT_TRUE(r.exception);
      EXPECT_EQ(r.error.code, 552u);
      EXPECT_STREQ(r.error.message, "ImageBufGet Failed");
      for (int d = 0; d < 4; ++d) EXPECT_EQ(job.Device(d).StoredPageCount(), 0u);
      job.rig->Unload();
      continue;
    }
    ASSERT_FALSE(r.exception) << r.error.message;
    EXPECT_EQ(r.result, 0);
    for (int d = 0; d < 4; ++d) {
      EXPECT_EQ(job.Device(d).PageContents(3, 0), table);
      for (std::uint32_t p = 1; p < 64; ++p) {
        std::vector<std::uint8_t> want(kPage, 0xFF);
        const std::size_t at = 3 * kBlockBytes + p * kPage;
        for (std::size_t i = 0; i < kPage && at + i < job.image.size(); ++i) want[i] = job.image[at + i];
        ASSERT_EQ(job.Device(d).PageContents(3, p), want) << d << " " << p;
        ASSERT_EQ(job.Device(d).ProgramCount(3, p), 1u) << d << " " << p;
      }
      EXPECT_EQ(job.Failure(d), "none");
    }
    EXPECT_FALSE(job.rig->host->Selected(1, 3));
    job.rig->Unload();
  }
}

// A block the scheme names outside the image is programmed and verified
// with erased pages in the physical blocks it gives, before the image, and
// stays out of the selection's bookkeeping.
TEST(PreProgrammed, ABlockOutsideTheImageGetsErasedPages) {
  const struct {
    const char* name;
    int answer;
  } cases[] = {{"the image's block count", static_cast<int>(nanddev::kBlocks)}, {"no block", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoViolations check;
    Job job(3);
    Config().preprog = {c.answer};
    Config().preprog_outside = 7;
    job.settings = {{"Skip Free Pages", "1"}};
    job.Up();
    const auto r = job.Program(0, 3);
    ASSERT_FALSE(r.exception) << r.error.message;
    EXPECT_EQ(r.result, 0);
    const std::vector<std::uint8_t> erased(kPage, 0xFF);
    for (int d = 0; d < 4; ++d) {
      for (std::uint32_t p = 0; p < 64; ++p) {
        ASSERT_EQ(job.Device(d).ProgramCount(7, p), 1u) << d << " " << p;
        ASSERT_EQ(job.Device(d).PageContents(7, p), erased);
        for (std::uint32_t b = 0; b < 3; ++b) ASSERT_EQ(job.Device(d).PageContents(b, p), ImagePage(job.image, b, p));
      }
      EXPECT_EQ(job.Failure(d), "none");
    }
    for (std::uint32_t b = 0; b < 3; ++b) EXPECT_TRUE(job.rig->host->Selected(1, b));
    EXPECT_EQ(job.Verify(0, 3).result, 0);
    job.rig->Unload();
  }
}

// ---------------------------------------------------------------------------
// Free pages

// Block 0: page 5 and pages 60 to 63 all 0xFF; block 1: page 10 all 0xFF,
// its last page holds data.
std::vector<std::uint8_t> FreePagesImage() {
  auto img = Image(2);
  auto clear = [&](std::uint32_t b, std::uint32_t p) {
    std::fill_n(img.begin() + static_cast<std::ptrdiff_t>((b * nanddev::kPagesPerBlock + p) * kPage), kPage, 0xFF);
  };
  clear(0, 5);
  for (std::uint32_t p = 60; p < 64; ++p) clear(0, p);
  clear(1, 10);
  return img;
}

TEST(FreePages, SkippedPagesGetNoProgram) {
  const struct {
    const char* setting;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> skipped;
  } cases[] = {
      {"Skip Free Pages", {{0, 5}, {0, 60}, {0, 61}, {0, 62}, {0, 63}, {1, 10}}},
      {"Skip Last Free Space", {{0, 60}, {0, 61}, {0, 62}, {0, 63}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    NoViolations check;
    Job job(2);
    job.image = FreePagesImage();
    job.settings = {{c.setting, "1"}};
    job.Up();
    // A second job in the same process analyses its blocks again.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      if (round == 1) {
        ASSERT_FALSE(job.rig->PowerDown().exception);
        ASSERT_FALSE(job.rig->Initialize().exception);
        ASSERT_FALSE(job.rig->PowerUp().exception);
        ASSERT_EQ(job.Erase().result, 0);
      }
      ASSERT_EQ(job.Program(0, 2).result, 0);
      for (int d = 0; d < 4; ++d) {
        for (std::uint32_t b = 0; b < 2; ++b) {
          for (std::uint32_t p = 0; p < 64; ++p) {
            const bool skip =
                std::find(c.skipped.begin(), c.skipped.end(), std::make_pair(b, p)) != c.skipped.end();
            ASSERT_EQ(job.Device(d).ProgramCount(b, p), skip ? 0u : 1u) << d << " " << b << " " << p;
          }
        }
      }
      EXPECT_EQ(job.Verify(0, 2).result, 0);
      for (int d = 0; d < 4; ++d) EXPECT_EQ(job.Failure(d), "none");
    }
  }
}

// ---------------------------------------------------------------------------
// Bad-block marking

TEST(Marking, FillBadBlockWithZero) {
  NoViolations check;
  Job job(1);
  job.fpga.sockets[1].factory_bad = {7};
  job.fpga.sockets[1].bad_main_fill = 0x5A;
  job.settings = {{"Fill bad block with zero", "1"}};
  job.Up();
  ASSERT_EQ(job.Program(0, 1).result, 0);
  for (std::uint32_t p = 0; p < 64; ++p) {
    ASSERT_EQ(job.Device(1).PageContents(7, p), std::vector<std::uint8_t>(kPage, 0x00)) << p;
  }
  EXPECT_FALSE(job.Device(0).IsStored(7, 0));
  EXPECT_EQ(job.Failure(1), "none");
}

TEST(Marking, Fill00ToInitialBadBlocksKeepsTheMark) {
  NoViolations check;
  Job job(1);
  job.fpga.sockets[2].factory_bad = {9};
  job.fpga.sockets[2].bad_main_fill = 0x5A;
  job.settings = {{"Fill00 to Initial BB", "1"}};
  job.Up();
  ASSERT_EQ(job.Program(0, 1).result, 0);
  for (std::uint32_t p : {0u, 1u}) {
    const auto page = job.Device(2).PageContents(9, p);
    EXPECT_EQ(std::vector<std::uint8_t>(page.begin(), page.begin() + 2048), std::vector<std::uint8_t>(2048, 0x00));
    EXPECT_EQ(page[2048], 0x00);
    EXPECT_EQ(page[2049], 0xFF);
  }
  EXPECT_EQ(job.Device(2).PageContents(9, 2)[0], 0x5A);
}

TEST(Marking, MarkBadBlockWritesTheFlagWhereTheSchemesTableSays) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::uint16_t> table;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> spare;  // spare byte, value
  } cases[] = {
      {"table, flag 0x00", {}, {0, 2, 0, 4, 6, 15}, {{0, 0x00}, {1, 0x00}, {2, 0xFF}, {3, 0x00}, {4, 0xFF}}},
      {"special flag",
       {{"Bad Block Flag Type", "1"}, {"Special BB flag", "0x3C"}},
       {0, 0, 2, 15},
       {{0, 0x00}, {1, 0xFF}, {2, 0x3C}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoViolations check;
    Job job(1);
    job.fpga.sockets[3].factory_bad = {11};
    job.fpga.sockets[3].bad_main_fill = 0xFF;
    job.fpga.sockets[3].bad_mark_pages = {0, 1};
    job.settings = c.settings;
    Config().mark_table = c.table;
    job.Up();
    const auto r = job.rig->host->Call(PROGRAM, [&] { return job.rig->nand->MarkBadBlock(); });
    ASSERT_FALSE(r.exception) << r.error.message;
    for (std::uint32_t p : {0u, 1u}) {
      const auto page = job.Device(3).PageContents(11, p);
      for (const auto& [at, value] : c.spare) EXPECT_EQ(page[2048 + at], value) << "page " << p << " byte " << at;
    }
    EXPECT_FALSE(job.Device(2).IsStored(11, 0));
  }
  {
    // Without a table the flag goes to the mark position in force: a block
    // marked at spare byte 5 of its first page gets byte 5 on both pages.
    NoViolations check;
    Job job(1);
    job.settings = {{"BB: mark position", "5"}};
    Config().mark_table.clear();
    job.Up();
    ASSERT_FALSE(job.rig->PowerDown().exception);
    auto marked = std::vector<std::uint8_t>(kPage, 0xFF);
    marked[2048 + 5] = 0x00;
    job.Device(3).StorePage(12, 0, marked);
    ASSERT_FALSE(job.rig->PowerUp().exception);
    const auto r = job.rig->host->Call(PROGRAM, [&] { return job.rig->nand->MarkBadBlock(); });
    ASSERT_FALSE(r.exception) << r.error.message;
    const auto page = job.Device(3).PageContents(12, 1);
    EXPECT_EQ(page[2048 + 5], 0x00);
    EXPECT_EQ(page[2048], 0xFF);
    EXPECT_FALSE(job.Device(2).IsStored(12, 1));
  }
  NoViolations check;
  Job job(1);
  job.fpga.sockets[3].factory_bad = {11};
  job.settings = {{"Bad Block Flag Type", "1"}};
  job.Up();
  const auto r = job.rig->host->Call(PROGRAM, [&] { return job.rig->nand->MarkBadBlock(); });
  ASSERT_TRUE(r.exception);
  EXPECT_EQ(r.error.code, 552u);
  EXPECT_STREQ(r.error.message, "Cannot find Special BB mark");
}

TEST(Marking, ImageMarksAreReportedWithoutFloodingTheLog) {
  NoViolations check;
  Job job(8);
  for (std::uint32_t b = 1; b < 8; ++b) job.image[(b * nanddev::kPagesPerBlock) * kPage + nanddev::kPageMainBytes] = 0x00;
  job.Up();
  ASSERT_EQ(job.Program(0, 8).result, 0);
  for (std::uint32_t b = 1; b <= 5; ++b) {
    EXPECT_TRUE(job.rig->LoggedStart("Image data carries a bad block mark: block " + std::to_string(b) + " page 0"));
  }
  EXPECT_FALSE(job.rig->LoggedStart("Image data carries a bad block mark: block 6"));
  EXPECT_TRUE(job.rig->LoggedStart("7 image pages in all carry a bad block mark"));
  // The pages are programmed as the image has them.
  EXPECT_EQ(job.Device(0).PageContents(3, 0), ImagePage(job.image, 3, 0));
}

// ---------------------------------------------------------------------------
// On-die ECC

TEST(OnChipEcc, SetFeaturesOnlyOnAChangeOfStatePerSocket) {
  NoViolations check;
  Job job(3);
  Config().on_chip_ecc_of = [](int block) { return block < 2 ? 0x3 : 0x0; };
  job.Up();
  job.rig->Fpga().TraceStrobes(true);
  ASSERT_EQ(job.Program(0, 3).result, 0);
  int set_features[4] = {0, 0, 0, 0};
  for (const auto& s : job.rig->Fpga().StrobeTrace()) {
    if (s.cycle == sim::FpgaModel::Cycle::kCommand && s.byte == 0xEF) ++set_features[s.dut];
  }
  // On at block 0 and off at block 2 on DUTs 0 and 1; never on the others.
  EXPECT_EQ(set_features[0], 2);
  EXPECT_EQ(set_features[1], 2);
  EXPECT_EQ(set_features[2], 0);
  EXPECT_EQ(set_features[3], 0);
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(job.Device(d).Features(0x90)[0], 0x00);
    EXPECT_EQ(job.Failure(d), "none");
  }
}

// With on-die ECC on, the device puts its own check bytes into bytes 8 to
// 15 of each spare section, and a read corrects a flip within its strength;
// the verify, which leaves the spare out, passes.
TEST(OnChipEcc, TheDevicesOwnCheckBytesAndCorrectedFlips) {
  NoViolations check;
  Job job(1);
  Config().on_chip_ecc = 0x0F;
  job.Faults(1).flips.push_back({0, 2, 700, 0x01, false});  // one bit: corrected
  job.Faults(2).flips.push_back({0, 2, 700, 0x1F, false});  // five bits: beyond the strength
  job.Up();
  ASSERT_EQ(job.Program(0, 1).result, 0);
  const auto page = job.Device(0).PageContents(0, 2);
  const auto image = ImagePage(job.image, 0, 2);
  EXPECT_TRUE(std::equal(page.begin(), page.begin() + 2048 + 8, image.begin()));
  // Check bytes: byte i of section k is ~(XOR of every eighth main byte of
  // sector k from i) ^ 0x11 * (k + 1), worked out here from the image.
  for (std::uint32_t k = 0; k < 4; ++k) {
    for (std::uint32_t i = 0; i < 8; ++i) {
      std::uint8_t x = 0;
      for (std::uint32_t j = i; j < 512; j += 8) x ^= image[512 * k + j];
      const auto want = static_cast<std::uint8_t>(~(x ^ (0x11 * (k + 1))));
      EXPECT_EQ(page[2048 + 16 * k + 8 + i], want) << k << " " << i;
    }
    EXPECT_EQ(page[2048 + 16 * k], image[2048 + 16 * k]);
  }
  const auto r = job.Verify(0, 1);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(job.Failure(0), "none");
  EXPECT_EQ(job.Failure(1), "none");
  EXPECT_EQ(job.Failure(2), "5 0 2");
  EXPECT_EQ(job.Failure(3), "none");
}

}  // namespace
}  // namespace nandtest
