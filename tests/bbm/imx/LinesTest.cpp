// The lines the i.MX schemes post: the i.MX35 scheme's by verbosity level,
// its reports, its banner at the largest values, the i.MX25 scheme's debug
// traces, the level the Hamming scheme keeps from job to job, and the
// linear scheme's traces.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ImxTestUtil.h"
#include "SchemeDriver.h"
#include "bbm/mpf/MpfTestUtil.h"

namespace {

using imxtest::Blocks;
using imxtest::Job;

// A job on devices that carry main tables (DUT 1's lists block 5), read
// back and programmed.
void ReadAndProgram(Job& job) {
  // Set before Run so that the scan looks for the tables stored on the devices instead of starting
  // without them.
  job.host().SetSetting("bad block detection", "1");
  // Block 5 is pair 1 of table byte 1 (5 / 4 = 1, 5 % 4 = 1). Clearing bits 2 and 3 turns 0xFF
  // into 0xF3, the "loc:   1 dat:f3" of the expected lines.
  for (int d = 0; d < 4; ++d) job.driver.SetDevicePage(d, imxtest::kTop, 0, imxtest::RefTablePage(true, d == 1 ? Blocks{5} : Blocks{}));
  // A failed ASSERT leaves this helper and not the calling test, which then goes on to its own
  // checks.
  ASSERT_TRUE(job.Run());
}

// Searches the debug channel as one text, so a wanted piece may span several lines and include
// their line ends.
bool HasText(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One job per level on devices with the same tables. Expected counts and flags show at which level
// a line first appears, and the checks at the end cover the lines that do not depend on the level.
TEST(ImxLines, TheI35SchemesLinesByLevel) {
  // The numbers are hexadecimal: ffc is block 4092 and 800 is 2048 bytes. Index 0 is the lowest of
  // the four top blocks, so the tables on 4095 are found at index 3.
  const std::string kSearch0 = "GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#0 Blk#:ffc Psize:800";
  const std::string kSearch2 = "GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#2 Blk#:ffe Psize:800";
  const std::string kHello = "GMPF_NFC_BBT_ECC- Hello=>Dut:3 Page:fff indx:3 p_size:800 A_dut:f dut:3,42 62";
  const std::string kFound = "BB-Signature found in device: 3  block: 4095  index: 3";
  const std::string kSanity = "ecc-SanityChk C8 7C A1 AC F5 D9 62 B7 EB";
  const std::string kTbl1 = "ecc-tbl1Check FF FF FF FF FF FF FF FF FF";
  // The printed number counts down from 4, so DUT 1, which lists block 5, appears as 3 and DUT 0
  // as 4.
  const std::string kAdding = "Dut: 3 Tbl:1: Adding B.Blk#    5 loc:   1 dat:f3  1";
  const std::string kAdded = "Added BB-TABLE in image.bin 4095 0 42 62";
  const struct {
    int level;
    int search0, search2;  // times posted
    // The sanity flag also stands for the kTbl1 and kAdded lines, which first appear at the same
    // level.
    bool hello, found, sanity, adding;
  } cases[] = {
      {0, 0, 0, false, false, false, false},
      {1, 1, 0, false, true, true, false},
      {2, 1, 0, true, true, true, true},
      {3, 2, 1, true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    Job job(0xDC, imxtest::TwoPartitions(2));
    job.host().SetSettingValue("Debug Messages in Eventlog", static_cast<std::uint32_t>(c.level));
    ReadAndProgram(job);
    const auto& h = job.host();
    bool banner = false;
    for (const auto& line : h.EventLog()) {
      // The text between the two parts varies with the build, so only the beginning and the end of
      // the banner are compared.
      banner = banner || (line.rfind("BBMgr_GMPF_NFC_BBT_ECC was built on ", 0) == 0 &&
                          line.ends_with("    Bbt-P?:0 dbg:" + std::to_string(c.level)));
    }
    EXPECT_TRUE(banner);
    EXPECT_EQ(mpftest::CountLogged(h, kSearch0), c.search0);
    EXPECT_EQ(mpftest::CountLogged(h, kSearch2), c.search2);
    EXPECT_EQ(job.Logged(kHello), c.hello);
    EXPECT_EQ(job.Logged(kFound), c.found);
    EXPECT_EQ(job.Logged(kSanity), c.sanity);
    EXPECT_EQ(job.Logged(kTbl1), c.sanity);
    EXPECT_EQ(job.Logged(kAdded), c.sanity);
    EXPECT_EQ(job.Logged(kAdding), c.adding);
    // At every level.
    EXPECT_TRUE(job.Logged("PageDataGet Blk:4095 P:0 S:2112 BBT-enabled? 0"));
    EXPECT_TRUE(job.Logged("PreProgram (BB-table) Block # 4095 "));
    EXPECT_TRUE(job.Logged("Skt P StartB EndB Size BB"));
    // Socket 3 is DUT 1. Its first partition is printed as 0, with blocks 0 to 99, 90 of data and
    // one bad block, block 5.
    EXPECT_TRUE(job.Logged("  3 0    0   99   90    1"));
    EXPECT_TRUE(job.Logged("  3 1 4088 4095    2    0"));
    // Block 5 is bad, so its data moves one block up, to block 6.
    EXPECT_TRUE(job.Logged("SKT:3, Blocks mapped 5 --> 6"));
    // One report per device, and the job has four.
    EXPECT_EQ(mpftest::CountLogged(h, "Skt P StartB EndB Size BB"), 4);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(ImxLines, ABlockThatStaysIsReportedNotUsed) {
  Job job(0xDC, imxtest::TwoPartitions(2));
  // Block 200 lies in no partition: its logical block stays where it is.
  ASSERT_TRUE(job.Run({{200, 7}}));
  // The first list belongs to DUT 0, which is printed as socket 4. Block 7 lies in partition 1, so
  // unlike 200 it has a replacement, the next block.
  EXPECT_TRUE(job.Logged("SKT:4, Blocks mapped 200 --> Not used"));
  EXPECT_TRUE(job.Logged("SKT:4, Blocks mapped 7 --> 8"));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(ImxLines, TheBannerAtItsLargestValuesStaysWithinItsLines) {
  Job job(0xDC, imxtest::TwoPartitions(2));
  // Printed as a signed number this is -2147483648, the longest text a 32-bit value can give. It
  // is also out of range, so the set-up ends in a refusal, and the banner must have been posted by
  // then.
  job.host().SetSettingValue("BBT Enabled", 0x80000000u);
  job.host().SetSettingValue("Debug Messages in Eventlog", 0x80000000u);
  EXPECT_TRUE(mpftest::RaisedWith(job.SetUp(), 553, "the value of 'BBT Enabled' is over range!"));
  std::string joined;
  for (const auto& line : job.host().EventLog()) {
    EXPECT_LE(line.size(), 85u) << line;
    // A long banner is split over several log lines. Joining what remains after the error lines
    // are left out restores it, so its start and end can be checked as one text.
    if (line.rfind("the value of", 0) != 0 && line.rfind("Bad blocking scheme", 0) != 0) joined += line;
  }
  EXPECT_EQ(joined.rfind("BBMgr_GMPF_NFC_BBT_ECC was built on ", 0), 0u) << "[" << joined << "]";
  EXPECT_TRUE(joined.size() > 11 && joined.ends_with("    Bbt-P?:-2147483648 dbg:-2147483648")) << joined;
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(ImxLines, TheI25SchemeTracesOnTheDebugChannel) {
  Job job(0xFC, imxtest::TwoPartitions(4));
  ReadAndProgram(job);
  const std::string& dbg = job.driver.DebugText();
  // The mirror goes to block 4094 and starts with 31 74, where the main table on 4095 starts with
  // 42 62. Both receive the same entry for block 5.
  for (const char* line : {
           "GMPF_NFC_BBT_ECC- Hello=>Dut:3 Page:fff indx:3 p_size:800 A_dut:f dut:3,42 62\n",
           "BB-Signature found in device: 3  block: 4095  index: 3\n",
           "PageDataGet Blk:4095 P:0 S:2112\n",
           "PageDataGet Blk:4094 P:0 S:2112\n",
           "skt: 3 Tbl:1: Adding B.Blk#    5 loc:   1 dat:f3  1\n",
           "skt: 3 Tbl:2: Adding B.Blk#    5 loc:   1 dat:f3  1\n",
           "ECC : C8 7C A1 AC F5 D9 62 B7 EB \n",
           "Added BB-TABLE in image.bin 4095 0 42 62\n",
           "Added BB-TABLE in image.bin 4094 0 31 74\n",
       }) {
    EXPECT_TRUE(HasText(dbg, line)) << line;
  }
  // None of them in the event log, and no banner or search line.
  EXPECT_FALSE(job.LoggedStart("GMPF_NFC_BBT_ECC-"));
  // These lines would appear in the i.MX35 scheme's event log, so finding one here would mean that
  // the trace went to the wrong channel.
  EXPECT_FALSE(job.LoggedStart("BB-Signature"));
  EXPECT_FALSE(job.LoggedStart("BBMgr_GMPF"));
  EXPECT_FALSE(job.LoggedStart("Skt P"));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

// The Hamming scheme's level is the module's: a job without the setting
// keeps the level of the one before, in the same process.
TEST(ImxLines, TheHammingSchemesLevelCarriesOverToTheNextJob) {
  // The order matters: a job with -1 expects the level of the row before it. The first row sets a
  // level itself, so tests that ran earlier in the process cannot change the result.
  const struct {
    int level;  // -1: not given
    bool verbose;
  } jobs[] = {{2, true}, {-1, true}, {0, false}, {-1, false}};
  for (const auto& j : jobs) {
    SCOPED_TRACE(j.level);
    // The last argument signs page 0 of the top block, which this scheme needs in the image.
    Job job(0xAD, imxtest::TwoPartitions(4), true);
    if (j.level >= 0) job.host().SetSettingValue("Debug Messages in Eventlog", static_cast<std::uint32_t>(j.level));
    job.host().SetSetting("bad block detection", "1");
    for (int d = 0; d < 4; ++d) {
      job.driver.SetDevicePage(d, imxtest::kTop, 0, imxtest::HammingDevicePage(d == 1 ? Blocks{5} : Blocks{}));
    }
    ASSERT_TRUE(job.Run());
    // These three lines are expected at both levels, while the three after them follow the level
    // in force.
    EXPECT_TRUE(job.LoggedStart("BBMgr_GMPF_NFC_IMX_ECC_BBT was built on "));
    EXPECT_TRUE(job.Logged("GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#0 800"));
    EXPECT_TRUE(job.Logged("GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 4095 "));
    EXPECT_EQ(job.Logged("BB-Signature found in device: 3  block: 4095  index: 3"), j.verbose);
    EXPECT_EQ(job.Logged("Skt P StartB EndB Size BB"), j.verbose);
    EXPECT_EQ(job.Logged("SKT:3, Blocks mapped 5 --> 6"), j.verbose);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(ImxLines, TheLinearSchemeTracesOnTheDebugChannel) {
  // Declared outside the block and filled after Destroy, so that it also holds the destructor's
  // lines.
  std::string dbg;
  {
    Job job(0xA0, {{0, 19, 16}, {20, 31, 8}});
    // DUT 0 has no bad block, so the parity printed for socket 4 is that of a table page without
    // entries. The bad block 5 is on DUT 1.
    ASSERT_TRUE(job.Run({{}, {5}}));
    EXPECT_FALSE(job.driver.Destroy().exception);
    dbg = job.driver.DebugText();
  }
  // Blocks 20 and 27 are the first and last data blocks of partition 2, which starts at 20 with a
  // Length of 8. The line breaks are part of the match.
  for (const char* line : {
           "\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify()\n",
           "\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify(); Build BBT\n",
           "\n ECC for Socket# 4: C8 7C A1 AC F5 D9 62 B7 EB ",
           "\nCall:  BBMgr_NFC_GMPF_LinBBT::MapBlocks()\nBBMgr_NFC_GMPF_LinBBT::MapBlocks()\n",
           "\n Location of BBT is Block# 20; page 0\n",
           "\n Location of BBT is Block# 27; page 0\n",
           "BBMgr_NFC_GMPF_LinBBT: dtor\nBBMgr_Qualcomm: dtor\n",
       }) {
    EXPECT_TRUE(HasText(dbg, line)) << line;
  }
}

}  // namespace
