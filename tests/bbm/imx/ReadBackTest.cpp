// Devices read back by their own tables (the table-style scan) on the
// scheme driver and on the simulated devices: a main table stands in for
// the marks, mirrors and other versions are no tables, fresh devices fall
// back to their marks, a set of fresh and reprogrammed devices fails the
// fresh ones, and a socket's state does not leak from one device set into
// the next.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ImxTestUtil.h"
#include "SchemeDriver.h"
#include "bbm/imx/BBMgr_ImxLayout.h"
#include "bbm/mpf/MpfTestUtil.h"
#include "nand/NandJobRig.h"

namespace {

using imxtest::Blocks;
using imxtest::Job;
using imxtest::Page;

// A page whose spare byte 0 carries a bad-block mark.
Page Marked() {
  Page p(imxtest::kPageBytes, 0xFF);
  p[2048] = 0x00;
  return p;
}

struct ReadJob : Job {
  explicit ReadJob(std::uint32_t id, std::uint32_t top_length = 4) : Job(id, imxtest::TwoPartitions(top_length), id == 0xAD) {
    host().SetSetting("bad block detection", "1");
  }
  // A main table of these blocks in page 0 of physical block `at` of DUT d.
  void Table(int d, const Blocks& bad, std::uint32_t at = imxtest::kTop) {
    driver.SetDevicePage(d, at, 0, imxtest::RefTablePage(true, bad));
  }
  void HammingTable(int d, const Blocks& bad) { driver.SetDevicePage(d, imxtest::kTop, 0, imxtest::HammingDevicePage(bad)); }
  std::uint8_t Info(std::uint32_t b) const { return driver.BadBlockInfo()[b]; }
};

TEST(ImxReadBack, AMainTableStandsInForTheMarks) {
  for (std::uint32_t id : {0xDCu, 0xFCu}) {
    SCOPED_TRACE(id);
    ReadJob job(id);
    for (int d = 0; d < 4; ++d) job.Table(d, {});
    // Block 7 of DUT 1 carries no mark; its table lists it. DUT 2's mark
    // at 9 is not looked at.
    job.Table(1, {7, 3000});
    job.driver.SetFactoryBad(2, {9});
    ASSERT_TRUE(job.Scan());
    EXPECT_EQ(job.driver.QueriedStyle(), BBMARK_TABLE);
    EXPECT_EQ(job.Info(7), 0x2);
    EXPECT_EQ(job.Info(3000), 0x2);
    EXPECT_EQ(job.Info(9), 0x0);
    EXPECT_TRUE(job.Logged("Skt3 bad blocks= < 2> 7, 3000,"));
    EXPECT_TRUE(job.Logged("Skt2 bad blocks= < 0>"));
    EXPECT_EQ(job.Translate(7), (std::vector<std::uint32_t>{7, 8, 7, 7}));
    EXPECT_EQ(job.host().FailedMask(), 0);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(ImxReadBack, MirrorsAndOtherVersionsAreNoTablesAndFreshDevicesKeepTheirMarks) {
  const struct {
    const char* what;
    std::uint32_t block;  // where each device holds its page (0: none)
    int change_at;        // a byte changed from the main page, or -1
    std::uint8_t value;
  } cases[] = {
      {"fresh devices", 0, -1, 0},
      {"mirrors only", 4094, 512, 0x31},
      {"version 02", imxtest::kTop, 516, 0x02},
      {"0xFF at 512", imxtest::kTop, 512, 0xFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReadJob job(0xDC, 2);
    for (int d = 0; c.block && d < 4; ++d) {
      Page p = imxtest::RefTablePage(c.change_at != 512 || c.value != 0x31, {7});
      if (c.change_at >= 0 && c.value != 0x31) p[static_cast<std::size_t>(c.change_at)] = c.value;
      job.driver.SetDevicePage(d, c.block, 0, p);
    }
    job.driver.SetFactoryBad(2, {9});
    ASSERT_TRUE(job.Scan());
    EXPECT_EQ(job.Info(9), 0x4);
    EXPECT_EQ(job.Info(7), 0x0);
    EXPECT_FALSE(job.LoggedStart("BB-Signature found"));
    EXPECT_FALSE(job.LoggedStart("Fresh and Reprogram"));
    EXPECT_EQ(job.host().FailedMask(), 0);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(ImxReadBack, AFreshDeviceAmongReprogrammedOnesFails) {
  for (std::uint32_t id : {0xDCu, 0xFCu, 0xADu}) {
    SCOPED_TRACE(id);
    ReadJob job(id);
    for (int d : {0, 1, 2}) {
      if (id == 0xAD) {
        job.HammingTable(d, {5});
      } else {
        job.Table(d, {5});
      }
    }
    // DUT 3 (socket 1) holds a table of another version: no table.
    Page other = imxtest::RefTablePage(true, {});
    other[516] = 0x02;
    if (id != 0xAD) job.driver.SetDevicePage(3, imxtest::kTop, 0, other);
    ASSERT_TRUE(job.Run());
    EXPECT_TRUE(job.Logged("Fresh and Reprogram devices are mixed 3"));
    EXPECT_EQ(job.host().FailedMask(), 0x8);
    ASSERT_EQ(job.host().Reports().size(), 1u);
    EXPECT_EQ(job.host().Reports()[0].address, 0x4242u);
    EXPECT_EQ(job.host().Reports()[0].expected, 1);
    EXPECT_EQ(job.Info(5), 0x7);
    EXPECT_TRUE(job.driver.Expected(3).empty());
    EXPECT_FALSE(job.driver.Expected(0).empty());
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(ImxReadBack, AStopAnswerToTheMixedReportEndsTheJob) {
  ReadJob job(0xDC, 2);
  job.Table(0, {});
  ASSERT_FALSE(job.SetUp().exception);
  // Sockets 1 to 3 are fresh: the third report leaves none.
  job.host().AnswerZeroAtReport(3);
  EXPECT_TRUE(mpftest::RaisedWith(job.driver.ReportBadBlocks(), 553,
                                  "unexpected number or position of bad blocks see eventlog"));
  EXPECT_EQ(mpftest::CountLogged(job.host(), "Fresh and Reprogram devices are mixed 3"), 3);
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(ImxReadBack, EachDeviceSetIsReadOnItsOwn) {
  ReadJob job(0xDC, 2);
  for (int d = 0; d < 4; ++d) job.Table(d, {});
  // Set 1: DUT 2 runs out of reserve in partition 1.
  job.Table(2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  ASSERT_TRUE(job.Run());
  EXPECT_EQ(job.host().FailedMask(), 0x4);
  EXPECT_TRUE(job.driver.Expected(2).empty());

  // Set 2, fresh devices in the same sockets: DUT 3's device has no table
  // now, DUT 2's lists no bad block.
  job.host().ResetSocketStates();
  job.host().ClearEventLog();
  job.driver.SetDevicePage(3, imxtest::kTop, 0, Page(imxtest::kPageBytes, 0xFF));
  job.Table(2, {});
  ASSERT_FALSE(job.driver.ReportBadBlocks().exception);
  EXPECT_TRUE(job.Logged("Fresh and Reprogram devices are mixed 3"));
  EXPECT_EQ(job.host().FailedMask(), 0x8);
  const auto& core = *dynamic_cast<BBMgr_ImxLayout*>(job.scheme());
  EXPECT_FALSE(core.SocketFailed(2));
  EXPECT_TRUE(core.SocketFailed(3));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(ImxReadBack, ATableThatMarksItsOwnBlockKeepsItInTheJob) {
  const struct {
    std::uint32_t id;
    int level;  // -1: not given
    std::string line;  // "" when none is posted
    bool debug;
  } cases[] = {
      {0xDC, 0, "", false},
      {0xDC, -1, "BBmark found: s:3 b:4095 i:3 ofst:10, Enabling Erase & Program for BBTABLE block.", false},
      {0xDC, 2, "BBmark found: s:3 b:4095 i:3 ofst:10, Enabling Erase & Program for BBTABLE block.", false},
      {0xFC, -1, "BBmark found: s:3 b:4095 i:3, Enabling Erase & Program for BBTABLE block.\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " level " + std::to_string(c.level));
    ReadJob job(c.id, 2);
    if (c.id == 0xFC) mpftest::SetPartitions(job.host(), imxtest::TwoPartitions(4));
    if (c.level >= 0) job.host().SetSettingValue("Debug Messages in Eventlog", static_cast<std::uint32_t>(c.level));
    for (int d = 0; d < 4; ++d) job.Table(d, {});
    job.Table(1, {4095, 12});
    ASSERT_TRUE(job.Run());
    EXPECT_EQ(job.Info(4095), 0x0);
    EXPECT_EQ(job.Info(12), 0x2);
    // The table's block is erased and programmed as every other one.
    EXPECT_TRUE(job.host().Published(0, 4095));
    EXPECT_TRUE(job.host().Published(1, 4095));
    EXPECT_FALSE(job.At(1, 4095, 0).empty());
    if (c.debug) {
      EXPECT_NE(job.driver.DebugText().find(c.line), std::string::npos);
    } else if (!c.line.empty()) {
      EXPECT_TRUE(job.Logged(c.line));
    } else {
      EXPECT_FALSE(job.LoggedStart("BBmark found"));
    }
    EXPECT_FALSE(job.LoggedStart("BBmark found: s:4") || job.LoggedStart("BBmark found: s:2"));
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(ImxReadBack, TheHammingTableHoldsItsFirstBlocksAndTheMarksTheRest) {
  ReadJob job(0xAD);
  // What the scheme wrote for sockets without bad blocks reads back so.
  for (int d = 0; d < 4; ++d) job.HammingTable(d, {});
  job.HammingTable(1, {5});
  // Marks from block 2048 on are read; below, the table decides.
  job.driver.SetDevicePage(1, 2048, 0, Marked());
  job.driver.SetDevicePage(1, 3000, 1, Marked());
  job.driver.SetDevicePage(2, 4095, 1, Marked());
  job.driver.SetDevicePage(1, 2047, 0, Marked());
  ASSERT_TRUE(job.Scan());
  std::vector<std::uint32_t> bad_on_1, others;
  for (std::uint32_t b = 0; b < 4096; ++b) {
    if (job.Info(b) & 0x2) bad_on_1.push_back(b);
    if (job.Info(b) & ~0x2) others.push_back(b);
  }
  EXPECT_EQ(bad_on_1, (std::vector<std::uint32_t>{5, 2048, 3000}));
  EXPECT_EQ(others, (std::vector<std::uint32_t>{4095}));
  EXPECT_TRUE(job.Logged("Skt4 bad blocks= < 0>"));
  EXPECT_TRUE(job.Logged("Skt3 bad blocks= < 3> 5, 2048, 3000,"));
  EXPECT_TRUE(job.Logged("Skt2 bad blocks= < 1> 4095,"));
  EXPECT_EQ(job.host().FailedMask(), 0);
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(ImxReadBack, ASixteenBitDevicesTableReadsBackAsWritten) {
  auto wide = [](Job& job) {
    job.driver.Opts().params.bus_bits = 16;
    job.driver.Opts().params.page_size = 1024;
    job.driver.Opts().params.spare_size = 32;
  };
  Job first(0xDC, imxtest::TwoPartitions(2));
  wide(first);
  ASSERT_TRUE(first.Run({{}, {7, 3000}}));
  const Page written = first.At(1, imxtest::kTop, 0);
  ASSERT_EQ(written.size(), imxtest::kPageBytes);
  // The pattern as a 16-bit device holds it.
  EXPECT_EQ(Page(written.begin() + 512, written.begin() + 518), (Page{0x62, 0x42, 0x30, 0x74, 0xFF, 0x01}));
  EXPECT_TRUE(imxtest::SamePage(written, imxtest::RefTablePage(true, {7, 3000}, {0, 1, 2, 3}, true)));

  ReadJob next(0xDC, 2);
  wide(next);
  for (int d = 0; d < 4; ++d) next.driver.SetDevicePage(d, imxtest::kTop, 0, first.At(d, imxtest::kTop, 0));
  ASSERT_TRUE(next.Scan());
  EXPECT_EQ(next.Info(7), 0x2);
  EXPECT_EQ(next.Info(3000), 0x2);
  EXPECT_EQ(next.host().FailedMask(), 0);
  EXPECT_FALSE(next.driver.Destroy().exception);
  EXPECT_FALSE(first.driver.Destroy().exception);
}

// ---- On the simulated devices ----

using nandtest::NandRig;
using nandtest::NoViolations;

void UseImx35(NandRig& rig) {
  rig.Set("Bad block handling type", "0xDC");
  rig.Set("bad block detection", "1");
  mpftest::SetPartitions(*rig.host, imxtest::TwoPartitions(2));
}

TEST(ImxReadBackOnDevices, TheScanReadsEachDevicesTable) {
  NoViolations check;
  NandRig rig;
  for (int d = 0; d < 4; ++d) rig.Device(d).StorePage(imxtest::kTop, 0, imxtest::RefTablePage(true, {}));
  rig.Device(1).StorePage(imxtest::kTop, 0, imxtest::RefTablePage(true, {7, 2500}));
  UseImx35(rig);
  rig.Up();
  EXPECT_TRUE(rig.Logged("BBM Use BBMARK_TABLE BB mark style"));
  EXPECT_TRUE(rig.Logged("BB-Signature found in device: 3  block: 4095  index: 3"));
  EXPECT_TRUE(rig.Logged("Skt3 bad blocks= < 2> 7, 2500,"));
  EXPECT_TRUE(rig.Logged("Skt1 bad blocks= < 0>"));
  EXPECT_EQ(rig.host->FailedMask(), 0);
  rig.PowerDown();
}

TEST(ImxReadBackOnDevices, FreshDevicesAreScannedForTheirMarks) {
  NoViolations check;
  sim::FpgaConfig fpga;
  fpga.sockets[2].factory_bad = {9, 3000};
  NandRig rig(fpga);
  UseImx35(rig);
  rig.Up();
  EXPECT_FALSE(rig.LoggedStart("BB-Signature found"));
  EXPECT_TRUE(rig.Logged("Skt2 bad blocks= < 2> 9, 3000,"));
  EXPECT_EQ(rig.host->FailedMask(), 0);
  rig.PowerDown();
}

}  // namespace
