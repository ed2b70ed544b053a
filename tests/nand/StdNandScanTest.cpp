// The bad-block scan in its three styles, its early end, and the report of
// its result to the scheme, through the test scheme on the FPGA model.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "NandJobRig.h"
#include "include/DeviceGeometry.h"

namespace nandtest {
namespace {

using Reported = std::vector<std::pair<std::uint16_t, std::uint32_t>>;

std::vector<std::uint8_t> ErasedPage() { return std::vector<std::uint8_t>(nanddev::kPageBytes, 0xFF); }

// A page whose spare byte `at` holds `value`.
std::vector<std::uint8_t> SpareByte(std::uint32_t at, std::uint8_t value) {
  auto p = ErasedPage();
  p[nanddev::kPageMainBytes + at] = value;
  return p;
}

// Settings for the test scheme, with "bad block detection" when asked.
void UseProbe(NandRig& rig, bool detection) {
  rig.Set("Bad block handling type", std::to_string(kProbeSchemeId));
  if (detection) rig.Set("bad block detection", "1");
}

TEST(StdNandScan, DefaultMarksOnEitherPageOnTheSocketsOfTheJob) {
  NoViolations check;
  sim::FpgaConfig fpga;
  fpga.sockets[0].factory_bad = {5, 9};
  fpga.sockets[1].factory_bad = {9};
  fpga.sockets[1].bad_mark_pages = {1};  // page 1 only
  fpga.sockets[2].factory_bad = {4095};
  fpga.sockets[2].bad_mark_pages = {0};  // page 0 only
  fpga.sockets[3].factory_bad = {6};     // out of the job
  NandRig rig(fpga);
  rig.host->SetSocketsInJob(0x7);
  // A mark the scan does not look at: spare byte 1.
  rig.Device(0).StorePage(12, 0, SpareByte(1, 0x00));
  // A mark that is not all zeros still counts.
  rig.Device(1).StorePage(13, 1, SpareByte(0, 0xFE));
  UseProbe(rig, false);
  rig.Up();
  EXPECT_EQ(Probe().reported, (Reported{{0x1, 5}, {0x3, 9}, {0x2, 13}, {0x4, 4095}}));
  EXPECT_EQ(rig.host->FailedMask(), 0u);
  rig.PowerDown();
}

// Scheme 0 with "Bad Block Marker Offset" 1 moves the mark to spare byte 48.
TEST(StdNandScan, SchemeMarkOffsetMovesTheMarkThatIsRead) {
  NoViolations check;
  sim::FpgaConfig fpga;
  fpga.sockets[3].factory_bad = {30};  // marked at byte 0: not read
  NandRig rig(fpga);
  rig.Device(3).StorePage(31, 0, SpareByte(48, 0x00));
  rig.Set("Bad block handling type", "0");
  rig.Set("Bad Block Marker Offset", "1");
  rig.Up();
  EXPECT_TRUE(rig.Logged("Bad blocking scheme = None"));
  EXPECT_TRUE(rig.Logged("Skt1 bad blocks= < 1> 31,"));
  rig.PowerDown();
}

TEST(StdNandScan, SpecialMarkTable) {
  for (bool ended : {true, false}) {
    SCOPED_TRACE(ended ? "ended" : "without its end");
    NoViolations check;
    Probe() = ProbeConfig{};
    // Word 5: bits 0 to 7 (code 3); word 7: the whole word (code 2); word
    // 63 (code 4) only when the table runs to the spare's end.
    std::vector<std::uint16_t> table(64, 0);
    table[5] = 3;
    table[7] = 2;
    if (ended) {
      table[10] = 15;
      table.resize(11);
    } else {
      table[63] = 4;
    }
    Probe().special = table;
    NandRig rig;
    rig.Device(1).StorePage(10, 0, SpareByte(5, 0x00));  // bad
    rig.Device(1).StorePage(11, 1, SpareByte(6, 0x00));  // not examined
    rig.Device(1).StorePage(12, 0, SpareByte(0, 0x00));  // not examined
    rig.Device(2).StorePage(13, 1, SpareByte(7, 0x7F));  // bad
    rig.Device(2).StorePage(14, 0, SpareByte(63, 0x00));  // bad only without the end entry
    UseProbe(rig, false);
    rig.Up();
    Reported want = {{0x2, 10}, {0x4, 13}};
    if (!ended) want.push_back({0x4, 14});
    EXPECT_EQ(Probe().reported, want);
    rig.PowerDown();
  }
}

// Page-check style: the scheme names page 0 and the first spare word of
// blocks below 16; the result words are the compare flags per bus word.
TEST(StdNandScan, PageCheckStyle) {
  for (bool scheme_fills : {false, true}) {
    SCOPED_TRACE(scheme_fills ? "scheme fills the bytes" : "scan's own bytes");
    NoViolations check;
    Probe() = ProbeConfig{};
    Probe().style = BBMARK_PAGECHECK;
    Probe().mark_pages = 1;
    std::vector<int> queried;
    Probe().mark_query = [&](int, int block, int& page, std::uint16_t* expected, std::uint16_t* mask) {
      if (block >= 16) return 0;
      queried.push_back(block);
      page = 2;
      expected[2048] = 0x00A5;
      mask[2048] = 0xFF00;
      return 1;
    };
    Probe().mark_analyze = [&](int, int, std::uint16_t* result) {
      for (int w = 0; w < static_cast<int>(nanddev::kPageBytes); ++w) {
        if (w != 2048 && result[w] != 0) return static_cast<std::uint16_t>(0x0F00);  // masked words never differ
      }
      return static_cast<std::uint16_t>(result[2048] & 0x0F);
    };
    Probe().get_info = [&](std::uint8_t* info) {
      if (!scheme_fills) return false;
      info[200] = 0xFF;
      return true;
    };
    NandRig rig;
    for (int d = 0; d < 4; ++d) {
      for (std::uint32_t b = 0; b < 16; ++b) rig.Device(d).StorePage(b, 2, SpareByte(0, 0xA5));
    }
    rig.Device(0).StorePage(3, 2, SpareByte(0, 0xA4));
    rig.host->SetSocketsInJob(0xB);
    UseProbe(rig, true);
    rig.Up();
    EXPECT_EQ(queried.size(), 16u);
    Reported want = {{0x1, 3}};
    if (scheme_fills) want.push_back({0xB, 200});  // limited to the sockets of the job
    EXPECT_EQ(Probe().reported, want);
    EXPECT_EQ(rig.host->FailedMask(), 0u);
    rig.PowerDown();
  }
}

// Two checks per block: a block is bad on a socket only when every check
// that was read flags it; a check the scheme does not ask for is not read.
TEST(StdNandScan, PageCheckBlockIsBadOnlyWhereEveryCheckReadFlagsIt) {
  NoViolations check;
  Probe() = ProbeConfig{};
  Probe().style = BBMARK_PAGECHECK;
  Probe().mark_pages = 2;
  Probe().mark_query = [](int i, int block, int& page, std::uint16_t* expected, std::uint16_t* mask) {
    if (block >= 8) return 0;
    if (block == 5 && i == 0) return 0;  // only check 1 is read
    page = i;
    expected[2048] = 0x00A5;
    mask[2048] = 0xFF00;
    return 1;
  };
  Probe().mark_analyze = [](int, int, std::uint16_t* result) { return static_cast<std::uint16_t>(result[2048] & 0x0F); };
  NandRig rig;
  for (int d = 0; d < 4; ++d) {
    for (std::uint32_t b = 0; b < 8; ++b) {
      for (std::uint32_t p = 0; p < 2; ++p) rig.Device(d).StorePage(b, p, SpareByte(0, 0xA5));
    }
  }
  // Block 3: socket 0 differs on both pages, socket 1 on page 0 only,
  // socket 2 on page 1 only. Block 5: socket 3 differs on page 1.
  rig.Device(0).StorePage(3, 0, SpareByte(0, 0x00));
  rig.Device(0).StorePage(3, 1, SpareByte(0, 0x00));
  rig.Device(1).StorePage(3, 0, SpareByte(0, 0x00));
  rig.Device(2).StorePage(3, 1, SpareByte(0, 0x00));
  rig.Device(3).StorePage(5, 1, SpareByte(0, 0x00));
  rig.Device(3).StorePage(5, 0, SpareByte(0, 0x00));  // not read
  UseProbe(rig, true);
  rig.Up();
  EXPECT_EQ(Probe().reported, (Reported{{0x1, 3}, {0x8, 5}}));
  rig.PowerDown();
}

// A check reads only the words from the first to the last one its masks
// compare, starting the read at that column.
TEST(StdNandScan, PageCheckReadsOnlyTheComparedWords) {
  const struct {
    const char* name;
    std::vector<std::uint32_t> words;  // compared words
    std::uint32_t span;                // words read per check
  } cases[] = {
      {"one word", {2048}, 1},
      {"two words apart", {2048, 2050}, 3},
      {"first and last word", {0, 2111}, 2112},
  };
  constexpr std::uint32_t kBlocks = 16;
  std::uint64_t base = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoViolations check;
    Probe() = ProbeConfig{};
    Probe().style = BBMARK_PAGECHECK;
    Probe().mark_pages = 1;
    Probe().mark_query = [&](int, int block, int& page, std::uint16_t* expected, std::uint16_t* mask) {
      if (block >= static_cast<int>(kBlocks)) return 0;
      page = 0;
      for (std::uint32_t w : c.words) expected[w] = 0x00A5, mask[w] = 0xFF00;
      return 1;
    };
    // The last compared word decides; the first must have been read from
    // its own column for the word to be right.
    Probe().mark_analyze = [&](int, int, std::uint16_t* result) {
      std::uint16_t r = 0;
      for (std::uint32_t w : c.words) r = static_cast<std::uint16_t>(r | result[w]);
      return static_cast<std::uint16_t>(r & 0x0F);
    };
    NandRig rig;
    std::vector<std::uint8_t> page = ErasedPage();
    for (std::uint32_t w : c.words) page[w] = 0xA5;
    for (int d = 0; d < 4; ++d) {
      for (std::uint32_t b = 0; b < kBlocks; ++b) rig.Device(d).StorePage(b, 0, page);
    }
    std::vector<std::uint8_t> wrong = page;
    wrong[c.words.front()] = 0xA4;
    rig.Device(2).StorePage(7, 0, wrong);
    UseProbe(rig, true);
    rig.Up();
    EXPECT_EQ(Probe().reported, (Reported{{0x4, 7}}));
    const std::uint64_t reads = rig.Fpga().ReadStrobes(1);
    if (c.span == 1) base = reads;
    EXPECT_EQ(reads - base, std::uint64_t{kBlocks} * (c.span - 1));
    rig.PowerDown();
  }
}

// Table style: each table page is handed over per socket, one 16-bit word
// per bus word with the device's byte in bits 0 to 7; the factory marks
// decide when the scheme does not fill the bytes.
TEST(StdNandScan, TableStyle) {
  const struct {
    const char* name;
    int initial_handle;
    bool scheme_fills;
    std::size_t pages_read;
    Reported want;
  } cases[] = {
      {"factory marks decide", 1, false, 2, {{0x8, 8}}},
      {"scheme fills the bytes", 1, true, 2, {{0x5, 100}}},
      {"no table reading", 0, false, 0, {{0x8, 8}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoViolations check;
    Probe() = ProbeConfig{};
    Probe().style = BBMARK_TABLE;
    Probe().initial_handle = c.initial_handle;
    Probe().table_pages = 3;
    Probe().table_query = [](int i, int& block, int& page) {
      if (i == 1) return false;  // no page for this entry
      block = 4000 + i;
      page = 5 + i;  // not a mark page
      return true;
    };
    std::vector<std::array<std::vector<std::uint16_t>, 4>> seen;
    Probe().table_analyze = [&](int, std::uint16_t** data) {
      std::array<std::vector<std::uint16_t>, 4> copy;
      for (int d = 0; d < 4; ++d) copy[static_cast<std::size_t>(d)].assign(data[d], data[d] + nanddev::kPageBytes);
      seen.push_back(copy);
      return 1;
    };
    Probe().get_info = [&](std::uint8_t* info) {
      if (!c.scheme_fills) return false;
      std::memset(info, 0, 4096);
      info[100] = 0x5;
      return true;
    };
    sim::FpgaConfig fpga;
    fpga.sockets[3].factory_bad = {8};
    NandRig rig(fpga);
    for (int d = 0; d < 4; ++d) {
      for (int i : {0, 2}) {
        std::vector<std::uint8_t> page(nanddev::kPageBytes);
        for (std::size_t k = 0; k < page.size(); ++k) page[k] = static_cast<std::uint8_t>(k * 3 + d * 17 + i);
        rig.Device(d).StorePage(static_cast<std::uint32_t>(4000 + i), static_cast<std::uint32_t>(5 + i), page);
      }
    }
    UseProbe(rig, true);
    rig.Up();
    ASSERT_EQ(seen.size(), c.pages_read);
    for (std::size_t n = 0; n < seen.size(); ++n) {
      const int i = n == 0 ? 0 : 2;
      for (int d = 0; d < 4; ++d) {
        const auto& words = seen[n][static_cast<std::size_t>(d)];
        for (std::size_t k = 0; k < words.size(); ++k) {
          ASSERT_EQ(words[k], static_cast<std::uint16_t>((k * 3 + d * 17 + i) & 0xFF)) << "dut " << d << " word " << k;
        }
      }
    }
    EXPECT_EQ(Probe().reported, c.want);
    EXPECT_EQ(std::count(Probe().calls.begin(), Probe().calls.end(), "BB_GetBadBlockInfo"), 1);
    rig.PowerDown();
  }
}

// An early end: no report reaches the scheme, the host hears of it, and
// the power-up fails.
TEST(StdNandScan, EarlyEnd) {
  for (bool by_stop : {true, false}) {
    SCOPED_TRACE(by_stop ? "stop request" : "page-check result");
    NoViolations check;
    Probe() = ProbeConfig{};
    if (!by_stop) {
      Probe().style = BBMARK_PAGECHECK;
      Probe().mark_pages = 1;
      Probe().mark_query = [](int, int block, int& page, std::uint16_t*, std::uint16_t*) {
        page = 0;
        return block == 7 ? 1 : 0;
      };
      Probe().mark_analyze = [](int, int, std::uint16_t*) { return static_cast<std::uint16_t>(0x0400); };
    }
    NandRig rig;
    UseProbe(rig, !by_stop);
    rig.Load();
    ASSERT_FALSE(rig.Initialize().exception);
    if (by_stop) rig.host->StopAtPoll(100);
    auto r = rig.PowerUp();
    ASSERT_FALSE(r.exception);
    EXPECT_EQ(r.result, 6);
    EXPECT_EQ(rig.host->ScanFails(), (std::vector<bool>{false, true}));
    EXPECT_EQ(Probe().calls, std::vector<std::string>{});
    rig.host->StopAtPoll(0);
    rig.PowerDown();
  }
}

TEST(StdNandReport, CallOrderAndAscendingBlocks) {
  NoViolations check;
  Probe() = ProbeConfig{};
  sim::FpgaConfig fpga;
  fpga.sockets[0].factory_bad = {9, 5};
  fpga.sockets[2].factory_bad = {5, 2000};
  NandRig rig(fpga);
  UseProbe(rig, false);
  rig.Up();
  const std::vector<std::string> order = {"GetBlocksToMarkBad", "NewDevicesNotify", "ReportBadBlock",
                                          "ReportBadBlock",     "ReportBadBlock",   "ReportBackBadBlock",
                                          "PostBadBlockInfo",   "BadBlocksReadNotify"};
  EXPECT_EQ(Probe().calls, order);
  EXPECT_EQ(Probe().reported, (Reported{{0x5, 5}, {0x1, 9}, {0x4, 2000}}));
  Probe().calls.clear();
  rig.PowerDown();
  EXPECT_EQ(Probe().calls, std::vector<std::string>{"CleanUpGetBlocksToMarkBad"});
}

TEST(StdNandReport, HostStoppingAtTheBadBlockCheckEndsThePowerUp) {
  NoViolations check;
  sim::FpgaConfig fpga;
  fpga.sockets[3].factory_bad = {0};
  NandRig rig(fpga);
  rig.Set("Bad block handling type", "1");
  rig.Load();
  ASSERT_FALSE(rig.Initialize().exception);
  rig.host->AnswerZeroAtReport(1);
  auto r = rig.PowerUp();
  ASSERT_TRUE(r.exception);
  EXPECT_EQ(r.error.code, 553u);
  EXPECT_STREQ(r.error.message, "unexpected number or position of bad blocks see eventlog");
  EXPECT_TRUE(rig.Logged("Block 0 is bad on Skt1"));
  rig.PowerDown();
}

// A scheme that writes the bytes it was handed is seen at power-down.
TEST(StdNandPowerDown, ChangedBadBlockInfoIsLogged) {
  NoViolations check;
  Probe() = ProbeConfig{};
  Probe().report_back = [](std::uint8_t* info) { info[9] = 0x3; };
  sim::FpgaConfig fpga;
  fpga.sockets[1].factory_bad = {9};
  NandRig rig(fpga);
  UseProbe(rig, false);
  rig.Up();
  rig.PowerDown();
  EXPECT_TRUE(rig.Logged("Inconsistent Bad Block Info: Block 9 was 0x2, now it's 0x3"));
  int lines = 0;
  for (const auto& l : rig.host->EventLog()) lines += l.rfind("Inconsistent", 0) == 0;
  EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace nandtest
