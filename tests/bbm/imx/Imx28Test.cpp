// The i.MX28 scheme (0x119) on the scheme driver: each socket's DBBT header
// and list pages byte for byte against pages worked out with the checksum
// and parity references of BootRef.h, the FCB's checks, the partition
// limits, lists that do not fit their page, the table-style scan that
// leaves the bad blocks to the marks, and the 16-bit swap.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BootRef.h"
#include "ImxTestUtil.h"
#include "SchemeDriver.h"
#include "bbm/mpf/MpfTestUtil.h"

namespace {

using bootref::Blocks;
using bootref::Page;
using imxtest::SamePage;
using mpftest::RaisedWith;

// Drives the i.MX28 scheme through whole jobs on simulated sockets and compares what each device
// gets with pages worked out in bootref. A Job builds an image of 60 blocks, with the FCB sealed
// in page 0 of block 0 and the DBBT signature in page 0 of blocks 4 to 7. A test changes the image
// or settings first, then calls Scan with a bad block list per socket, then Program and at times
// Verify, and lastly Destroy. Errors in the image raise an exception that stops the job, whereas a
// socket with too many bad blocks is failed through the host's mask while the others go on.
constexpr const char* kFile = "..\\BBMgr_GMPF_NFC_IMX28_BBT";
constexpr std::uint32_t kPage = 2112;
constexpr std::uint64_t kBlock = 64ull * kPage;

// The references against the printed values first.
TEST(Imx28Reference, ChecksumAndParityGiveThePrintedValues) {
  // 508 bytes of 0xFF add up to 129540, or 0x0001FA04. The complement is 0xFFFE05FB, stored from
  // its low byte as FB 05 FE FF.
  EXPECT_EQ(bootref::Imx28Checksum(Page(508, 0xFF), 0, 508), (std::array<std::uint8_t, 4>{0xFB, 0x05, 0xFE, 0xFF}));
  // With no bytes the sum is 0, so the complement has every bit set, whatever the page holds.
  EXPECT_EQ(bootref::Imx28Checksum(Page(8, 0x12), 0, 0), (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(bootref::Imx28ParityRef(0x00), 0x00);
  // The five rows name 4, 5, 5, 4 and 6 data bits, so with all of them set only bits 1 and 2 come
  // out odd: 0x06.
  EXPECT_EQ(bootref::Imx28ParityRef(0xFF), 0x06);
  // A single data bit gives the parity bits whose rows name it.
  EXPECT_EQ(bootref::Imx28ParityRef(0x01), 0x1C);  // d0: bits 2, 3, 4
  EXPECT_EQ(bootref::Imx28ParityRef(0x80), 0x0E);  // d7: bits 1, 2, 3
}

// The image's page (b, p) of a pattern image, with the FCB sealed and
// "DBBT" at 16 of the DBBT header pages.
Page ImagePage(std::uint32_t b, std::uint32_t p, std::uint32_t bytes = kPage) {
  Page page = bbmtest::PatternPage(b, p, bytes);
  // Sealing comes after the pattern fill because the checksum and parity must be those of the
  // final bytes 16 to 523.
  if (b == 0 && p == 0) bootref::SealBootPage(page);
  // These header pages stay unsealed. The scheme has to write their checksum and parity itself,
  // after it has put in the socket's bad block count.
  if (b >= 4 && b <= 7 && p == 0) {
    const std::uint8_t dbbt[4] = {0x44, 0x42, 0x42, 0x54};
    std::memcpy(page.data() + 16, dbbt, 4);
  }
  return page;
}

// One i.MX28 job with its own host, image and partitions. The settings are in place before Scan,
// and each case of a test builds a new Job so that no log line or failure carries over.
struct Job {
  bbmtest::SchemeDriver driver;
  // Partition 1: 0 to 19 with 12 of data; partition 2: 20 to 39 with 10.
  explicit Job(std::vector<mpftest::Part> parts = {{0, 19, 12}, {20, 39, 10}}, std::uint32_t bad_max = 80,
               bool bus16 = false) {
    driver.Opts().scheme_id = 0x119;
    driver.Opts().blocks_per_range = 8;
    driver.Opts().params = bbmtest::DeviceParams(4096, bad_max);
    // Sizes are in words here: 1024 + 32 words of two bytes are the same 2112 bytes as on the
    // 8-bit bus, so the image below serves both.
    if (bus16) {
      driver.Opts().params.bus_bits = 16;
      driver.Opts().params.page_size = 1024;
      driver.Opts().params.spare_size = 32;
    }
    mpftest::SetPartitions(host(), parts);
    std::vector<std::uint8_t> image;
    // 60 blocks reach the end of the third partition some tests add (40 to 59). Partitions further
    // up can only be scanned and translated, not programmed from this image.
    for (std::uint32_t b = 0; b < 60; ++b) {
      for (std::uint32_t p = 0; p < 64; ++p) {
        const Page page = ImagePage(b, p);
        image.insert(image.end(), page.begin(), page.end());
      }
    }
    driver.SetImage(image);
  }
  sim::SimHost& host() { return driver.Host(); }
  // Replaces one image page by writing the whole image back. The offset counts raw pages, spare
  // included: block 5 page 0 starts at 320 * 2112 = 675840. The block must be below 60, and the
  // call belongs before Scan.
  void SetImagePage(std::uint32_t b, std::uint32_t p, const Page& page) {
    Page image = host().Image();
    std::copy(page.begin(), page.end(), image.begin() + static_cast<std::ptrdiff_t>((b * 64 + p) * kPage));
    host().SetImage(image);
  }
  bool Scan(const std::vector<Blocks>& bad = {}) { return mpftest::SetUpAndScan(driver, bad); }
  Page At(int d, std::uint32_t block, std::uint32_t page) const { return bootref::At(driver.Expected(d), block, page); }
  bool Logged(const std::string& line) { return mpftest::Logged(host(), line); }
  int CountStarting(const std::string& prefix) {
    int n = 0;
    // Searching backwards from position 0 can match only at the start of the line, so a prefix
    // found further in does not count.
    for (const auto& l : host().EventLog()) n += l.rfind(prefix, 0) == 0;
    return n;
  }
};

TEST(Imx28Scheme, EachSocketGetsItsOwnDbbtPagesInItsMappedBlocks) {
  // Blocks 21 and 30 lie in the second partition, so they do not move blocks 4 to 7, yet they must
  // still appear in their sockets' DBBT lists.
  const std::vector<Blocks> bad = {{5, 9}, {}, {21}, {2, 3, 30}};
  Job job;
  ASSERT_TRUE(job.Scan(bad));
  ASSERT_FALSE(job.driver.Program().exception);
  EXPECT_EQ(job.host().FailedMask(), 0);
  // Where each socket's logical blocks 4 to 7 went.
  const std::vector<std::vector<std::uint32_t>> at = {{4, 6, 7, 8}, {4, 5, 6, 7}, {4, 5, 6, 7}, {6, 7, 8, 9}};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE(d);
    const Blocks& b = bad[static_cast<std::size_t>(d)];
    // Socket 3 shows the mapping: blocks 2 and 3 are bad, so logical 2 goes to 4 and logical 4 to
    // 7 go to 6 to 9. The page contents come from image block 4 + k, while the place is the
    // physical block.
    for (std::uint32_t k = 0; k < 4; ++k) {
      const std::uint32_t phys = at[static_cast<std::size_t>(d)][k];
      const Page header = job.At(d, phys, 0);
      // For socket 0 the header holds 2 at offset 24 and 2 * 64 = 128 at offset 28, and is then
      // sealed again.
      EXPECT_TRUE(SamePage(header, bootref::DbbtHeader(ImagePage(4 + k, 0), b)));
      EXPECT_TRUE(SamePage(job.At(d, phys, 4), bootref::DbbtList(ImagePage(4 + k, 4), b)));
      // The parity covers the checksum just written.
      for (std::size_t j = 0; j < 4; ++j) EXPECT_EQ(header[524 + j], bootref::Imx28ParityRef(header[12 + j])) << j;
      // Only pages 0 and 4 are rewritten. Samples beside them and at the block's end show that the
      // other pages pass through as the image has them.
      for (std::uint32_t p : {1u, 3u, 5u, 63u}) EXPECT_EQ(job.At(d, phys, p), ImagePage(4 + k, p)) << p;
    }
    // The FCB goes out as the image holds it.
    EXPECT_EQ(job.At(d, 0, 0), ImagePage(0, 0));
  }
  EXPECT_TRUE(job.Logged("FCB  Blk:0 P:0 S:840 ECC: Verified with image."));
  // Asked again, the same pages.
  ASSERT_FALSE(job.driver.Verify().exception);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(job.driver.Verified(d), job.driver.Expected(d)) << d;
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(Imx28Scheme, TheFcbIsCheckedWhenItsPageIsAskedFor) {
  Page bad_sum = ImagePage(0, 0);
  // Byte 13 is part of the stored checksum, not of the bytes summed, so the recomputed sum stays
  // good and only the stored one is off. Its parity is now stale as well, but the checksum error
  // is the one raised, which fixes the order of the two checks.
  bad_sum[13] ^= 0x01;
  Page bad_parity = ImagePage(0, 0);
  bad_parity[524] ^= 0x10;  // the parity of byte 12
  const auto good_sum = bootref::Imx28Checksum(ImagePage(0, 0), 16, 508);
  char matched[80];
  // The four bytes print without leading zeros, so a byte below 0x10 takes one digit. Both
  // checksum messages show the recomputed sum rather than the stored one, which is why the
  // mismatch line also uses good_sum.
  std::snprintf(matched, sizeof matched, "FCB  Blk:0 P:0 S:840 ChkSum32: %X%X%X%X matched image.", good_sum[0],
                good_sum[1], good_sum[2], good_sum[3]);
  char mismatch[80];
  std::snprintf(mismatch, sizeof mismatch, "FCB  Blk:0 P:0 S:840 ChkSum32: %X%X%X%X does not match image!",
                good_sum[0], good_sum[1], good_sum[2], good_sum[3]);
  char ecc[80];
  // The stored parity comes first, then the computed one. They differ in bit 4, as 0x10 was
  // flipped.
  std::snprintf(ecc, sizeof ecc, "FCB  Blk:0 P:0 S:840 ECC: %X <-> %X does not match image!", bad_parity[524],
                ImagePage(0, 0)[524]);
  const struct {
    const char* what;
    Page fcb;
    const char* raised;  // null: passes
    std::vector<std::string> lines;
  } cases[] = {
      {"valid", ImagePage(0, 0), nullptr, {matched, "FCB  Blk:0 P:0 S:840 ECC: Verified with image."}},
      {"checksum", bad_sum, "FCB CheckSum32 error in Image!", {mismatch}},
      {"parity of byte 12", bad_parity, "FCB ECC error in Image!", {matched, ecc}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job;
    job.SetImagePage(0, 0, c.fcb);
    ASSERT_TRUE(job.Scan());
    const auto r = job.driver.Program();
    if (c.raised) {
      // The error ends the whole job for all four sockets, as the FCB belongs to the shared image
      // and not to a device.
      EXPECT_TRUE(RaisedWith(r, 552, c.raised, kFile));
      // Block 0 is the first: nothing was programmed.
      for (int d = 0; d < 4; ++d) EXPECT_TRUE(job.driver.Expected(d).empty());
    } else {
      EXPECT_FALSE(r.exception);
    }
    for (const auto& line : c.lines) EXPECT_TRUE(job.Logged(line)) << line;
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(Imx28Scheme, ADbbtPageWithoutItsSignatureEndsTheJob) {
  Job job;
  Page page = ImagePage(5, 0);
  // Byte 18 is the third signature byte, so 44 42 42 54 becomes 44 42 41 54, the bytes the log
  // line prints.
  page[18] = 0x41;
  job.SetImagePage(5, 0, page);
  ASSERT_TRUE(job.Scan({{}, {}, {}, {9}}));
  EXPECT_TRUE(RaisedWith(job.driver.Program(), 552, "DBBT Signature missing in image.", kFile));
  EXPECT_TRUE(job.Logged("Image does not have proper DBBT Signature-4  44 42 41 54!"));
  // Blocks 0 to 4 were programmed, nothing of block 5.
  EXPECT_FALSE(job.At(0, 4, 0).empty());
  EXPECT_TRUE(job.At(0, 5, 0).empty());
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(Imx28Scheme, TheAddedLineComesOncePerScan) {
  Job job;
  ASSERT_TRUE(job.Scan({{5}}));
  ASSERT_FALSE(job.driver.Program().exception);
  ASSERT_FALSE(job.driver.Verify().exception);
  // One line although Program handles four header pages for each socket and Verify asks for them
  // again. The second count shows that blocks 5 to 7 post none of their own.
  EXPECT_EQ(job.CountStarting("DBBT Blk:4 P:0 S:840 Chksum32: "), 1);
  EXPECT_EQ(job.CountStarting("DBBT Blk:"), 1);
  // The next device set's scan posts it again.
  ASSERT_FALSE(job.driver.ReportBadBlocks().exception);
  ASSERT_FALSE(job.driver.Program().exception);
  // The event log keeps the first set's line, so the total is 2 after the second scan.
  EXPECT_EQ(job.CountStarting("DBBT Blk:4 P:0 S:840 Chksum32: "), 2);
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(Imx28Scheme, TheFirstTwoPartitionsTakeThreeBadBlocksAndLaterOnesTheirReserve) {
  // Two limits apply. The first two partitions fail at a fourth bad block even with room left: 12
  // of 20 blocks used leaves 8 spare. Separately, the data must fit: 18 of 20 leaves 2 spare, so
  // three bad blocks fail with the other message. The third partition has only the second limit,
  // 20 - 15 = 5.
  const struct {
    const char* what;
    std::vector<mpftest::Part> parts;
    Blocks bad;          // on DUT 1
    const char* line;    // null: passes
  } cases[] = {
      {"three in partition 0", {{0, 19, 12}, {20, 39, 10}}, {2, 3, 4}, nullptr},
      {"four in partition 0", {{0, 19, 12}, {20, 39, 10}}, {2, 3, 4, 5}, "Not enough good blocks in partition 0 on DUT3 "},
      {"four in partition 1", {{0, 19, 12}, {20, 39, 10}}, {21, 22, 23, 24}, "Not enough good blocks in partition 1 on DUT3 "},
      {"three but no room", {{0, 19, 18}, {20, 39, 10}}, {5, 9, 13}, "Not enough blocks in partition 0 on DUT3 "},
      {"two with room for two", {{0, 19, 18}, {20, 39, 10}}, {5, 9}, nullptr},
      {"partition 2 to its reserve", {{0, 19, 12}, {20, 39, 10}, {40, 59, 15}}, {41, 42, 43, 44, 45}, nullptr},
      {"partition 2 past it", {{0, 19, 12}, {20, 39, 10}, {40, 59, 15}}, {41, 42, 43, 44, 45, 46},
       "Not enough blocks in partition 2 on DUT3 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Job job(c.parts);
    ASSERT_TRUE(job.Scan({{}, c.bad}));
    ASSERT_FALSE(job.driver.Program().exception);
    // Bit 1 stands for socket index 1, which the messages call DUT3. Index 0 likewise appears as 4
    // and index 2 as 2 in the other tests' lines.
    EXPECT_EQ(job.host().FailedMask(), c.line ? 0x2 : 0x0);
    if (c.line) {
      EXPECT_TRUE(job.Logged(c.line));
      // The failure is reported at address 0 even when a later partition is short, and nothing is
      // programmed on that socket: the check precedes all data.
      EXPECT_EQ(job.host().FailureOf(1)->address, 0u);
      EXPECT_TRUE(job.driver.Expected(1).empty());
    }
    // Every block of the second partition holds its own data once.
    for (std::uint32_t b = 20; b < 30; ++b) EXPECT_EQ(job.driver.LogicalAt(0, b), b) << b;
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(Imx28Scheme, AListThatDoesNotFitItsPageFailsItsSocket) {
  // The list starts at byte 8 with 4 bytes a block: 8 + 4 * 526 = 2112 fills the page exactly, and
  // 527 would need 2116.
  for (std::uint32_t count : {526u, 527u}) {
    SCOPED_TRACE(count);
    // The allowance of 600 keeps the device's own bad block limit out of the way, so only the page
    // size can fail the socket.
    Job job({{0, 19, 12}, {20, 39, 10}}, 600);
    Blocks bad;
    // Bad blocks from 100 on lie outside both partitions, so nothing is skipped and the DBBT pages
    // stay in block 4.
    for (std::uint32_t b = 0; b < count; ++b) bad.push_back(100 + b);
    ASSERT_TRUE(job.Scan({{}, {}, bad}));
    ASSERT_FALSE(job.driver.Program().exception);
    if (count == 526) {
      EXPECT_EQ(job.host().FailedMask(), 0);
      EXPECT_TRUE(SamePage(job.At(2, 4, 4), bootref::DbbtList(ImagePage(4, 4), bad)));
      EXPECT_TRUE(SamePage(job.At(2, 4, 0), bootref::DbbtHeader(ImagePage(4, 0), bad)));
    } else {
      EXPECT_EQ(job.host().FailedMask(), 0x4);
      EXPECT_TRUE(job.Logged("Bad block table does not fit on Skt2"));
      EXPECT_TRUE(job.driver.Expected(2).empty());
    }
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

TEST(Imx28Scheme, TheTableScanFindsDbbtPagesButTheMarksDecide) {
  Job job;
  job.host().SetSetting("bad block detection", "1");
  // DUT 0 holds a DBBT header in page 4 of block 4 that lists block 11;
  // its marks say 5.
  Page dbbt = bootref::DbbtList(ImagePage(4, 0), {11});
  // The list names block 11 and the marks name block 5, so the result tells which of the two
  // sources was used.
  job.driver.SetDevicePage(0, 4, 4, dbbt);
  ASSERT_TRUE(job.Scan({{5}}));
  EXPECT_EQ(job.driver.QueriedStyle(), BBMARK_TABLE);
  // The page index prints in hex, so the last of the 20 lines reads 13.
  for (int i = 0; i < 20; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "TableQuery  pI, bchkI, pchkI  %X 0 0", static_cast<unsigned>(i));
    EXPECT_TRUE(job.Logged(line)) << line;
  }
  EXPECT_TRUE(job.Logged("GMPF_IMX28- Searching DBBT pageindex:#0 Blk#:14 Psize:800"));
  EXPECT_TRUE(job.Logged("GMPF_imx28 Dut:4 Page:14 indx:0 p_size:800 A_dut:f dut:4,44 42"));
  EXPECT_TRUE(job.Logged("BB-Signature found in device: 4  block: 20  index: 0"));
  EXPECT_EQ(job.CountStarting("BB-Signature found"), 1);
  // Each entry is a mask of sockets: bit 0 is set for block 5 on DUT 0, and block 11 stays clear
  // although the table lists it.
  EXPECT_EQ(job.driver.BadBlockInfo()[5], 0x1);
  EXPECT_EQ(job.driver.BadBlockInfo()[11], 0x0);
  EXPECT_TRUE(job.Logged("Skt4 bad blocks= < 1> 5,"));
  EXPECT_EQ(job.host().FailedMask(), 0);
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(Imx28Scheme, OnASixteenBitBusTheDbbtPagesAreSwapped) {
  Job job({{0, 19, 12}, {20, 39, 10}}, 80, true);
  ASSERT_TRUE(job.Scan({{5, 9}}));
  ASSERT_FALSE(job.driver.Program().exception);
  Page header = bootref::DbbtHeader(ImagePage(4, 0), {5, 9});
  Page list = bootref::DbbtList(ImagePage(4, 4), {5, 9});
  // The swap comes after the page is complete, as the checksum and parity are worked out over the
  // unswapped bytes.
  imxtest::SwapPairs(header);
  imxtest::SwapPairs(list);
  EXPECT_TRUE(SamePage(job.At(0, 4, 0), header));
  EXPECT_TRUE(SamePage(job.At(0, 4, 4), list));
  // The FCB is not swapped; it goes out in the image's byte order.
  EXPECT_EQ(job.At(0, 0, 0), ImagePage(0, 0));
  EXPECT_FALSE(job.driver.Destroy().exception);
}

TEST(Imx28Scheme, BbtEnabledChangesNothingAndTheSelectionIsEveryPartitionsStart) {
  for (std::uint32_t enabled : {0u, 1u}) {
    SCOPED_TRACE(enabled);
    Job job({{0, 19, 12}, {4080, 4095, 10}});
    job.host().SetSettingValue("BBT Enabled", enabled);
    ASSERT_TRUE(job.Scan({{4080, 4083}}));
    for (std::uint32_t b = 0; b < 4096; ++b) {
      // The selection is in logical blocks: the 10 data blocks from 4080 are chosen even though
      // 4080 and 4083 are bad.
      const bool selected = b < 12 || (b >= 4080 && b < 4090);
      ASSERT_EQ(job.host().Selected(1, b), selected) << b;
    }
    EXPECT_EQ(mpftest::TranslateAll(job.driver, 4080)[0], 4081u);
    // Ten good blocks counted from 4080 without 4080 and 4083 are 4081, 4082 and 4084 to 4091, so
    // the last data block, 4089, lands in 4091.
    EXPECT_EQ(mpftest::TranslateAll(job.driver, 4089)[0], 4091u);
    char banner[80];
    std::snprintf(banner, sizeof banner, "Bbt-P?:%u dbg:1", enabled);
    bool found = false;
    for (const auto& l : job.host().EventLog()) {
      // The text after "built on" varies with the build, so only the start of the line and the
      // part with the setting's value are compared.
      found |= l.rfind("BBMgr_GMPF_NFC_IMX28_BBT was built on ", 0) == 0 && l.find(banner) != std::string::npos;
    }
    EXPECT_TRUE(found);
    EXPECT_FALSE(job.driver.Destroy().exception);
  }
}

}  // namespace
