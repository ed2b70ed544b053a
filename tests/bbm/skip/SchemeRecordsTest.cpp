// The twenty records of the skip variants, Block 0 Only's selection, and the
// objects' end: their debug line and no host memory left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SkipTestUtil.h"
#include "bbm/BBMgr_Skip.h"
#include "frame/LM_Phapi.h"
#include "include/DeviceGeometry.h"

namespace {

using skiptest::Rig;
using skiptest::SchemeDriver;
using skiptest::Setting;

// What is expected of one scheme. The name is checked twice, in the answer to the query and in the
// event log, each time as an exact string.
struct Record {
  std::uint32_t id;
  const char* name;
  const char* file;
  const char* dtor;  // the class's line
};

// 0xB5 and 0x116 differ only in id and name. Their file and destructor line are those of
// BBMgr_Skip, the class that RecordOnlyEntriesBuildTheClassicSkip expects for both.
const Record kRecords[] = {
    {0x3C, "Skip with Specail Bad Block Mark", "..\\BBMgr_Skip_BBMark",
     "BBMgr_Skip_BBMark: dtor\n"},
    {0xC0, "Skip With Monahans ECC", "..\\BBMgr_Skip_Monahans_ECC",
     "BBMgr_Skip_Monahans_ECC: dtor\n"},
    {0x62, "Skip Bad Blocks for MLC", "..\\BBMgr_Skip_MLC", "BBMgr_Skip_MLC: dtor\n"},
    {0x8A, "Skip bad blocks MLC2", "..\\BBMgr_Skip_MLC2", "BBMgr_Skip_MLC2: dtor\n"},
    {0xB0, "Skip bad blocks MLC4", "..\\BBMgr_Skip_MLC4", "BBMgr_Skip_MLC4: dtor\n"},
    {0xBA, "Skip bad blocks MLC5", "..\\BBMgr_Skip_MLC5", "BBMgr_Skip_MLC5: dtor\n"},
    {0x8B, "Skip bad blocks MLC3", "..\\BBMgr_Skip_MLC3", "BBMgr_Skip_MLC3: dtor\n"},
    {0xFB, "Skip BCH24-EC", "..\\BBMgr_Skip_BCH24EC", "BBMgr_Skip_BCH24EC: dtor\n"},
    {0xB5, "Skip with Atmel BBM Largepage", "..\\BBMgr_Skip", "BBMgr_Skip: dtor\n"},
    {0x116, "Skip With 3 ByteECC", "..\\BBMgr_Skip", "BBMgr_Skip: dtor\n"},
    {0x17, "Thales Navigation Skip", "..\\BBMgr_Thales_Nav_Skip", "BBMgr_Thales_Nav_Skip: dtor\n"},
    {0x96, "Magellan Navigation large blocks", "..\\BBMgr_Magellan_Nav_Skip",
     "BBMgr_Magellan_Nav_Skip: dtor\n"},
    {0x92, "EMP File System for SDKR2A", "..\\BBMgr_EMP_SDKR2A", "BBMgr_EMP_SDKR2A: dtor\n"},
    {0xD1, "Block 0 Only", "..\\BBMgr_Block0OnlyType", "BBMgr_Block0OnlyType: dtor\n"},
    {0x58, "Skip_Inventec", "..\\BBMgr_Skip_Inventec", "BBMgr_Skip_Inventec: dtor\n"},
    {0x5E, "Skip with Required Good Blocks", "..\\BBMgr_Skip_RGB", "BBMgr_Skip_RGB: dtor\n"},
    {0x6B, "Skip Bad Blocks within PrivateArea", "..\\BBMgr_Skip_PRA", "BBMgr_Skip_PRA: dtor\n"},
    {0xFE, "Skip with Check image ECC", "..\\BBMgr_Skip_with_Check_image_ECC",
     "BBMgr_Skip_with_Check_image_ECC: dtor\n"},
    {0x15, "1000 Logical Block Skip", "..\\BBMgr_1000_Logical_Block_Skip",
     "BBMgr_1000_Logical_Block_Skip: dtor\n"},
    {0x36, "1000 Logical Block Skip 2.0", "..\\BBMgr_2_1000_LogBlock_Skip",
     "BBMgr_2_1000_LogBlock_Skip: dtor\n"},
};

// One set is given to every record, whether or not its scheme reads them. The required good area
// of 2 blocks from 20 covers 20 and 21, clear of bad block 11 in the job below.
const std::vector<Setting> kSettings = {
    {"Bad Block Marker Offset", 6},
    {"Required good block area: Start block", 20},
    {"Required good block area: Number of blocks", 2},
    {"Blocks of Private Area", 12},
};

// The query writes a pointer through a void**, hence the cast by way of void*. If it writes
// nothing the result stays null, which EXPECT_STREQ reports as a mismatch instead of crashing. The
// text is neither copied nor freed here.
const char* Text(BadBlockMgr::BB_QUERY_FUNC q, BB_SUPPORT_QUERY_E query) {
  const char* text = nullptr;
  EXPECT_TRUE(q(query, static_cast<void**>(static_cast<void*>(&text))));
  return text;
}

// The record is first queried through the callback alone, before any scheme object exists, and
// then a scheme is built and taken through a complete job.
TEST(SkipRecords, NamesFilesAndAWholeJob) {
  for (const auto& r : kRecords) {
    SCOPED_TRACE(r.name);
    BadBlockMgr::BB_QUERY_FUNC q = nullptr;
    // Asserted, because the callback is called on the next lines and would still be null after a
    // failed lookup.
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(static_cast<int>(r.id), &q));
    EXPECT_STREQ(Text(q, BB_QUERY_SCHEME_NAME), r.name);
    EXPECT_STREQ(Text(q, BB_QUERY_FILE_NAME), r.file);

    Rig rig(r.id, kSettings);
    ASSERT_FALSE(rig.setup.exception) << rig.setup.error.message;
    EXPECT_TRUE(rig.Logged(std::string("Bad blocking scheme = ") + r.name));
    rig.driver.SetImage(bbmtest::PatternImage(12));
    // Outside Inventec's fixed area.
    ASSERT_FALSE(rig.Scan({{2, {11}}}).exception);
    ASSERT_FALSE(rig.driver.Program().exception);
    ASSERT_FALSE(rig.driver.Verify().exception);
    ASSERT_FALSE(rig.driver.Read().exception);
    ASSERT_FALSE(rig.driver.Erase().exception);
    ASSERT_FALSE(rig.driver.PowerDown().exception);
    // DUT 2 counted from 0, which the log also prints as Skt2.
    EXPECT_TRUE(rig.Logged("Skt2 bad blocks= < 1> 11,"));
    // Must precede the trace checks, since the destructor lines are written only when the object
    // goes. Finding both the line of the class and that of BadBlockMgr shows that the whole
    // destructor chain ran.
    ASSERT_FALSE(rig.driver.Destroy().exception);
    EXPECT_TRUE(rig.Traced(r.dtor)) << r.dtor;
    EXPECT_TRUE(rig.Traced("BadBlockMgr: dtor\n"));
    EXPECT_EQ(rig.driver.Host().LiveAllocations(), 0u) << rig.driver.Host().LeakReport();
    EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
  }
}

TEST(SkipRecords, RecordOnlyEntriesBuildTheClassicSkip) {
  for (std::uint32_t id : {0xB5u, 0x116u}) {
    Rig rig(id);
    // Needed before the typeid below, which throws std::bad_typeid when given a dereferenced null
    // pointer to a polymorphic type.
    ASSERT_NE(rig.s(), nullptr);
    // Compares the exact dynamic type. A dynamic_cast would also accept a class derived from
    // BBMgr_Skip.
    EXPECT_EQ(typeid(*rig.s()), typeid(BBMgr_Skip));
  }
}

TEST(Block0Only, SelectsBlock0Only) {
  // The second pass starts with the last block already selected, which shows that the scheme
  // clears an earlier selection as well as adding block 0.
  for (std::uint32_t selected_last : {0u, 1u}) {
    SCOPED_TRACE(selected_last ? "job selected the last block" : "job did not");
    SchemeDriver driver;
    driver.Opts().scheme_id = 0xD1;
    driver.Opts().params = bbmtest::DeviceParams(12);
    driver.SetImage(bbmtest::PatternImage(12));
    if (selected_last) driver.Host().SelectBlocks(1, nanddev::kBlocks - 1, 1, true);
    // Taken after the selection above, so that any batch caused by it is not counted as one of
    // SetUp.
    const auto batches_before = driver.Host().UpdateBatches().size();
    ASSERT_FALSE(driver.SetUp().exception);
    EXPECT_NE(driver.DebugText().find("BBMgr_Block0OnlyType: construct\n"), std::string::npos);
    EXPECT_NE(driver.DebugText().find("*******StdNand was built at "), std::string::npos);
    // Exactly one new batch: the selection is sent as a single update covering every block. The
    // assertion also guarantees that back() has an element.
    ASSERT_EQ(driver.Host().UpdateBatches().size(), batches_before + 1);
    const auto& batch = driver.Host().UpdateBatches().back();
    ASSERT_EQ(batch.size(), nanddev::kBlocks);
    EXPECT_EQ(batch[0].kind, 1);
    EXPECT_EQ(batch[0].block, 0u);
    EXPECT_TRUE(batch[0].selected);
    // These are ASSERTs so that a wrong batch stops at its first bad entry and does not print a
    // failure for each remaining block.
    for (std::uint32_t i = 1; i < nanddev::kBlocks; ++i) {
      ASSERT_EQ(batch[i].block, i);
      ASSERT_FALSE(batch[i].selected) << i;
      ASSERT_EQ(batch[i].kind, 1);
    }
    // The batch shows what was sent, and these two checks show what the host holds afterwards.
    EXPECT_TRUE(driver.Host().Selected(1, 0));
    EXPECT_FALSE(driver.Host().Selected(1, nanddev::kBlocks - 1));

    // A bad block elsewhere on one socket must not matter, as block 0 stays at physical block 0 on
    // all four.
    driver.SetFactoryBad(2, {3});
    ASSERT_FALSE(driver.ReportBadBlocks().exception);
    ASSERT_FALSE(driver.Program().exception);
    for (int d = 0; d < 4; ++d) {
      // One block of pages, although the image holds 12 blocks.
      EXPECT_EQ(driver.Expected(d).size(), nanddev::kPagesPerBlock);
      EXPECT_EQ(driver.LogicalAt(d, 0), 0u);
    }
    driver.Destroy();
  }
}

// The count follows the image up to the 4096 blocks of the device: 4096 is kept whole and 5000 is
// cut to 4096. The selection of block 0 does not lower it to 1.
TEST(Block0Only, BlockCounts) {
  const struct { std::uint32_t img, want; } cases[] = {{12, 12}, {4096, 4096}, {5000, 4096}};
  for (const auto& c : cases) {
    Rig rig(0xD1, {}, bbmtest::DeviceParams(c.img));
    EXPECT_EQ(rig.s()->NumBlocksProgGet(), c.want);
    EXPECT_EQ(rig.s()->NumBlocksReadGet(), c.want);
  }
}

}  // namespace
