// The scheme registry and factory: the registered records in link order,
// their queries, the debug listing, and how Construct refuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "BbmTestUtil.h"
#include "SchemeDriver.h"
#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "platform/ose/ose.h"

namespace {

using bbmtest::SchemeDriver;

// Checks the static table of scheme query functions and the factory that builds a scheme from a
// setting. Each registered function answers for name, file, ID or constructor by writing through
// an untyped pointer; a lookup finds the function by ID, and Construct reads the ID from the host,
// posts the name and has the scheme built. AddBBScheme appends to shared static state and no test
// here removes an entry, so added records stay for whatever runs later in the same process.
// Refusals are checked together with the pool, which must be as before.
struct Record {
  std::uint32_t id;
  const char* name;
};

// The registry in link order, as the product documents it.
const Record kRecords[] = {
    {0x0, "None"},
    {0x1, "Skip Bad Blocks"},
    {0x35, "Techsonic Mode4 style"},
    {0x48, "Techsonic Mode5 style"},
    {0xB, "File System style"},
    {0x21, "Samsung GBBM2"},
    {0x1C, "Samsung GBBM2_UPCB"},
    {0x27, "Skip PalmOne"},
    {0x33, "Voicemate2"},
    {0x3C, "Skip with Specail Bad Block Mark"},
    {0x10, "Samsung Windows CE style"},
    {0x15, "1000 Logical Block Skip"},
    {0x36, "1000 Logical Block Skip 2.0"},
    {0x41, "Voicemate2"},
    {0x42, "Skip with Partition style"},
    {0x6, "Qualcomm MSM6100 style"},
    {0x1A, "Qualcomm Multiple Partition style"},
    {0x9, "Qualcomm MSM6100 EFS style"},
    {0x58, "Skip_Inventec"},
    {0x54, "Skip with DPS"},
    {0x5D, "Palm MultiPartition"},
    {0x5E, "Skip with Required Good Blocks"},
    {0x74, "Generic Multiple Partition"},
    {0x72, "X-Loader Skip"},
    {0x73, "Qualcomm Multiple Partition v2.1"},
    {0x62, "Skip Bad Blocks for MLC"},
    {0x5F, "GBBM v2.2 for SMD Image Format"},
    {0x6B, "Skip Bad Blocks within PrivateArea"},
    {0x6C, "Monahans BBM"},
    {0x70, "AMAX GBBM v2.2"},
    {0x78, "Skip with Partition style"},
    {0x6F, "Samsung PocketMory Filesystem"},
    {0x4C, "Datalight FlashFX Pro 3.0"},
    {0x69, "Marvell File System"},
    {0x63, "MTK File Trans format"},
    {0x7F, "PAN No Map style"},
    {0x81, "NFC MPF"},
    {0x86, "Skip_MX31"},
    {0x17, "Thales Navigation Skip"},
    {0x38, "Qualcomm MSM6280 EFS style"},
    {0x8A, "Skip bad blocks MLC2"},
    {0xB0, "Skip bad blocks MLC4"},
    {0xBA, "Skip bad blocks MLC5"},
    {0x8C, "BBM_ReadBack"},
    {0x8D, "TI X-Loader and FFX3.0"},
    {0x8E, "FlashFX Pro 3.0 with MarvelECC"},
    {0x95, "Skip with Partition style"},
    {0x96, "Magellan Navigation large blocks"},
    {0x2B, "Qualcomm MSM EFS Skip"},
    {0x98, "BBM ICERA"},
    {0x88, "Infinion Multiple Partitions style"},
    {0x99, "Multiple Parition Skip for MLC"},
    {0x8B, "Skip bad blocks MLC3"},
    {0x9C, "Mixed style Multiple Partition"},
    {0x9D, "MTK NAND FDM 4.5"},
    {0xA0, "Multi-Partition w NFC an BBT"},
    {0x4D, "Samsung GBBM2.2 For PIA File"},
    {0xA6, "Skip HCC EFFS"},
    {0xAD, "Generic MPF NFC_IMX_ECC & BBT"},
    {0xAE, "Motorola NAND"},
    {0x92, "EMP File System for SDKR2A"},
    {0xB5, "Skip with Atmel BBM Largepage"},
    {0x56, "BroadCom XOR Remapping"},
    {0xB1, "Skip_MX51"},
    {0xC5, "Skip_iMX51_2Kpage"},
    {0xB8, "Multiple Partition Uboot"},
    {0xB7, "Skip in Partitions with Table"},
    {0xBE, "Harman Multiple Partition style"},
    {0xC0, "Skip With Monahans ECC"},
    {0xC9, "Monahans with AtmelECC"},
    {0xCE, "Datalight FlashFX Pro 3.3"},
    {0xCB, "Mixed style Multiple Partition"},
    {0xD0, "FlashFX Pro 3.3 with BCM5892"},
    {0xD1, "Block 0 Only"},
    {0xAC, "XSR with ADI solution"},
    {0xB2, "MTK WCT/SE2/CS5 Style"},
    {0x94, "WSP NAND Training"},
    {0xD2, "Datalight FlashFX Pro 4.1"},
    {0xD4, "FlashFX Pro 4.1 with OMAP"},
    {0xD5, "MTK_MTD_MP"},
    {0xD6, "MTK_MTD_MP"},
    {0xD7, "Skip with Partition V21 style"},
    {0xD9, "Qualcomm Multiple Partition style"},
    {0xA9, "PAN No Map Config style"},
    {0xDC, "Generic MPF NFC BBT ECC"},
    {0xDB, "QMP with Special BB Mark"},
    {0xB6, "NComputing L300 0.4"},
    {0xDE, "Lexmark RBA style"},
    {0xDD, "Harman Multiple Partition V2 style"},
    {0xE1, "Boot Rom"},
    {0xE3, "Skip_SG_BBT"},
    {0xE6, "Monahans with InternalECC"},
    {0xE9, "Monahans with InternalECC V2"},
    {0xB9, "MTK WCT/SE2/CS5 Style V306"},
    {0xE8, "MTK WCT/SE2/CS5 Style V310"},
    {0xEC, "Monahans_FX41_MIX"},
    {0xED, "Skip MPF BTSS"},
    {0xE7, "QMP with BRCM ECC"},
    {0xEE, "MTK Android Nand Writer 6516"},
    {0xF0, "BBM ICERA 4bit ECC"},
    {0xF2, "Skip With ReedSolomonECC"},
    {0xF3, "Multi bad block scheme multi partition style"},
    {0x76, "Pantech Bad Block Management"},
    {0xF4, "Skip_SG_BBT_MPF"},
    {0xDA, "HYUNDAI"},
    {0xF7, "Skip BBT"},
    {0xF8, "Monahans with BCH ECC"},
    {0xFB, "Skip BCH24-EC"},
    {0xF9, "Multi bad block scheme multi partition style"},
    {0xEA, "MPF MECC"},
    {0xFE, "Skip with Check image ECC"},
    {0x101, "MPF IECC"},
    {0xFC, "Generic MPF NFC IMX25 BBT"},
    {0xFA, "HUMAX UBI Style"},
    {0x103, "Skip with mixed ECC"},
    {0x105, "Skip ECC BL"},
    {0x106, "Samsung GBBM2 XSR"},
    {0x107, "Datalight FlashFX Tera"},
    {0x10A, "QMP v2.1 Enhance"},
    {0x10B, "Skip Avaya"},
    {0x10E, "Generic MPF IMX27 BBT"},
    {0x113, "RBALGE25"},
    {0xA3, "ADI With HiFFS System"},
    {0x116, "Skip With 3 ByteECC"},
    {0x115, "RBALGE14"},
    {0x117, "Qualcomm V2.1 FlashFXPro 4"},
    {0x118, "RBALGE22"},
    {0x119, "Generic MPF NFC IMX28 BBT"},
    {0x11C, "MPF - Davinci"},
};
constexpr int kNumRecords = sizeof kRecords / sizeof kRecords[0];

// The query writes straight into the caller's variable, so the variable's type must match the
// query: a 32-bit number here, a text pointer in TextOf, a function pointer in CtrOf.
std::uint32_t IdOf(BadBlockMgr::BB_QUERY_FUNC q) {
  // No record in the table has this ID, so a query that writes nothing cannot pass as a match.
  std::uint32_t id = 0xDEADBEEF;
  EXPECT_TRUE(q(BB_QUERY_UNIQUE_ID, static_cast<void**>(static_cast<void*>(&id))));
  return id;
}

const char* TextOf(BadBlockMgr::BB_QUERY_FUNC q, BB_SUPPORT_QUERY_E which) {
  const char* text = nullptr;
  EXPECT_TRUE(q(which, static_cast<void**>(static_cast<void*>(&text))));
  return text;
}

// Null is a valid answer here: a record can be registered with a name and an ID while it has no
// constructor.
BadBlockMgr::BB_SCHEME_CTR CtrOf(BadBlockMgr::BB_QUERY_FUNC q) {
  BadBlockMgr::BB_SCHEME_CTR ctr = nullptr;
  EXPECT_TRUE(q(BB_QUERY_SCHEME_CTR, static_cast<void**>(static_cast<void*>(&ctr))));
  return ctr;
}

TEST(Registry, HoldsEveryRecordInLinkOrderWithDistinctIds) {
  // Needs a registry without added entries, as a record left by another test would break the
  // count. It has to be an ASSERT, because the loop indexes both tables by this number.
  ASSERT_EQ(BadBlockMgr::iNumBBQEntries, kNumRecords);
  // A second, literal count notices a record that was dropped from both the registry and the table
  // above.
  ASSERT_EQ(kNumRecords, 129);
  std::vector<std::uint32_t> seen;
  for (int i = 0; i < kNumRecords; ++i) {
    SCOPED_TRACE("registry index " + std::to_string(i));
    BadBlockMgr::BB_QUERY_FUNC q = BadBlockMgr::BBQ_Ptrs[i];
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(IdOf(q), kRecords[i].id);
    EXPECT_STREQ(TextOf(q, BB_QUERY_SCHEME_NAME), kRecords[i].name);
    const std::string file = TextOf(q, BB_QUERY_FILE_NAME);
    // A search backwards from position 0 can match only there, so this is a prefix test.
    EXPECT_EQ(file.rfind("..\\BBMgr", 0), 0u) << file;
    const bool base = kRecords[i].id == 0x0 || kRecords[i].id == 0x1 || kRecords[i].id == 0x6;
    // The multi-partition schemes built so far.
    static const std::set<std::uint32_t> kMultiPartition = {
        0x1A, 0x103, 0xBE, 0x99, 0xDD, 0xD9, 0x69, 0x74, 0x88, 0x42, 0xD7, 0x78, 0x95};
    // The skip variants.
    static const std::set<std::uint32_t> kSkipVariants = {
        0x3C, 0xC0, 0x62, 0x8A, 0xB0, 0xBA, 0x8B, 0xFB, 0xB5, 0x116,
        0x17, 0x96, 0x92, 0xD1, 0x58, 0x5E, 0x6B, 0xFE, 0x15, 0x36};
    // The XSR reserved-area schemes.
    static const std::set<std::uint32_t> kXsr = {0x5F, 0x70, 0x4D};
    const bool provided = base || kMultiPartition.count(kRecords[i].id) != 0 ||
                          kSkipVariants.count(kRecords[i].id) != 0 || kXsr.count(kRecords[i].id) != 0;
    // The skip schemes that write bad-block tables.
    static const std::set<std::uint32_t> kTableSkip = {0x35, 0x48, 0x27, 0xA6, 0xE3, 0x54};
    // The reserved-area schemes: relocation tables, file-system map, BFFI map.
    static const std::set<std::uint32_t> kReservedArea = {0x6C, 0xE1, 0xC9, 0xE6,
                                                          0xE9, 0xF8, 0xB,  0x10};
    // The Icera header schemes and the PocketMory scheme.
    static const std::set<std::uint32_t> kIceraPocketmory = {0x98, 0xF0, 0x6F};
    // The MediaTek schemes built so far.
    static const std::set<std::uint32_t> kMediaTek = {0x63, 0x9D, 0xEE};
    // The comparison works both ways: a scheme that gains a constructor fails here until its ID
    // joins one of the sets, and an ID in a set fails if its constructor is gone. 0x8C, for
    // example, is in none of them and must answer null.
    EXPECT_EQ(CtrOf(q) != nullptr, provided || kTableSkip.count(kRecords[i].id) != 0 ||
                                       kReservedArea.count(kRecords[i].id) != 0 ||
                                       kIceraPocketmory.count(kRecords[i].id) != 0 ||
                                       kMediaTek.count(kRecords[i].id) != 0);
    // Any other query is refused and writes nothing.
    for (int other : {4, 5, -1, 255}) {
      // The address of seen serves only as a value to recognise afterwards; nothing reads through
      // it.
      void* out = &seen;
      EXPECT_FALSE(q(static_cast<BB_SUPPORT_QUERY_E>(other), &out));
      EXPECT_EQ(out, &seen);
    }
    // Compares with the IDs of all earlier records, since a lookup by ID reaches only the first of
    // two equal ones.
    for (std::uint32_t id : seen) EXPECT_NE(id, kRecords[i].id);
    seen.push_back(kRecords[i].id);
  }
}

// The test over the whole registry checks just the start of each file name; these three are
// compared in full.
TEST(Registry, BaseSchemesAnswerTheirOwnFileNames) {
  const struct {
    int id;
    const char* file;
  } cases[] = {{0x0, "..\\BBMgr_None"}, {0x1, "..\\BBMgr_Skip"}, {0x6, "..\\BBMgr_Qualcomm"}};
  for (const auto& c : cases) {
    BadBlockMgr::BB_QUERY_FUNC q = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(c.id, &q));
    EXPECT_STREQ(TextOf(q, BB_QUERY_FILE_NAME), c.file);
  }
}

TEST(Registry, DebugListingHasOneLinePerRecordAndFlushesAt1024) {
  std::vector<std::string> chunks;
  // The sink is called with each piece of output, so chunks keeps the boundaries between flushes.
  // It refers to a local vector and must be taken off again before the test ends.
  ose::SetDebugSink([&](std::string_view s) { chunks.emplace_back(s); });
  EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), 129);
  ose::SetDebugSink(nullptr);

  std::string all;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    all += chunks[i];
    // The last chunk is what remains and may be short. The others must have reached 1024
    // characters, so the text is collected and not sent line by line.
    if (i + 1 < chunks.size()) {
      EXPECT_GE(chunks[i].size(), 1024u);
      EXPECT_LT(chunks[i].size(), 2048u);
    }
  }
  const std::string head = "Registered Bad Blocking schemes are:\n";
  ASSERT_EQ(all.rfind(head, 0), 0u);
  // "%-30s\tID=0x%2X  FileName=%-20s": ID 0 shows as "ID=0x 0".
  const std::string none = "    None" + std::string(26, ' ') + "\tID=0x 0  FileName=..\\BBMgr_None" +
                           std::string(7, ' ') + "\n";
  // Names are padded to 30 characters and file names to 20: this name has 15 and gets 15 blanks,
  // its file name has 13 and gets 7.
  const std::string skip = "    Skip Bad Blocks" + std::string(15, ' ') +
                           "\tID=0x 1  FileName=..\\BBMgr_Skip" + std::string(7, ' ') + "\n";
  const std::string mode4 = "    Techsonic Mode4 style" + std::string(9, ' ') +
                            "\tID=0x35  FileName=..\\BBMgr_MODE4" + std::string(6, ' ') + "\n";
  EXPECT_EQ(all.substr(head.size(), none.size() + skip.size() + mode4.size()), none + skip + mode4);
  std::size_t lines = 0;
  for (char c : all) lines += c == '\n';
  // One heading and 129 records.
  EXPECT_EQ(lines, 130u);
  // The 2 in %2X is a least width, so a three-digit ID is printed in full.
  EXPECT_NE(all.find("\tID=0x11C  FileName=..\\BBMgr_MPF_Davinci"), std::string::npos);
}

// Refuses each query and writes nothing. It plays a record that cannot answer and also serves as
// filler for the registry.
bool QueryTest(BB_SUPPORT_QUERY_E, void**) { return false; }

TEST(Registry, ListingRefusesANullEntryAndReportsAFailingOne) {
  SchemeDriver driver;
  // A function that refuses its queries is reported in the debug text without a raise; the null
  // pointer added further down makes the same listing raise 32.
  BadBlockMgr::AddBBScheme(&QueryTest);
  ose::DebugCapture capture;
  auto r = bbmtest::Call(driver, [] { BadBlockMgr::GetAllBBSchemes(); });
  ASSERT_FALSE(r.exception);
  EXPECT_NE(capture.Text().find("\nError querying BadBlocking Scheme\n"), std::string::npos);
  // Registration stores the null pointer; it is noticed only when the listing comes to it.
  BadBlockMgr::AddBBScheme(nullptr);
  r = bbmtest::Call(driver, [] { BadBlockMgr::GetAllBBSchemes(); });
  EXPECT_TRUE(bbmtest::Raised(r, 32, 180, "assert failed: fpQuery!=NULL", "..\\BadBlockMgr"));
}

TEST(Registry, The257thRegistrationIsRefused) {
  // Fills whatever room is left, so the test does not depend on how many records were there at the
  // start.
  while (BadBlockMgr::iNumBBQEntries < 256) {
    const int before = BadBlockMgr::iNumBBQEntries;
    // The answer is the new count, so the index of the added record is one less.
    EXPECT_EQ(BadBlockMgr::AddBBScheme(&QueryTest), before + 1);
  }
  ose::DebugCapture capture;
  // At 256 entries the call answers -1, writes one debug line and leaves the count alone.
  EXPECT_EQ(BadBlockMgr::AddBBScheme(&QueryTest), -1);
  EXPECT_EQ(BadBlockMgr::iNumBBQEntries, 256);
  EXPECT_EQ(capture.Text(), "BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #256\n");
}

// Two test records under one test-only ID.
constexpr std::uint32_t kTestId = 0x7FFF0001;
// Both twins build the same class, so the object cannot tell which record was used; the builder
// leaves its number here instead.
int g_built_by = 0;

// Leaves its number before placing the scheme, which is a TestScheme in both instances.
template <int N>
BadBlockMgr* BuildTest(BadBlockMgr::BB_SCHEME_PARAMS* p) {
  g_built_by = N;
  return BadBlockMgr::Place<bbmtest::TestScheme>(p);
}

// Both instances answer with the same ID and differ only in text and builder, so the choice
// between them can rest only on their order in the registry.
template <int N>
bool QueryTwin(BB_SUPPORT_QUERY_E q, void** out) {
  switch (q) {
    // Both queries write a text pointer, so one text can serve for name and file.
    case BB_QUERY_SCHEME_NAME:
    case BB_QUERY_FILE_NAME:
      *static_cast<const char**>(static_cast<void*>(out)) = N == 1 ? "Twin one" : "Twin two";
      return true;
    case BB_QUERY_UNIQUE_ID:
      *static_cast<std::uint32_t*>(static_cast<void*>(out)) = kTestId;
      return true;
    case BB_QUERY_SCHEME_CTR:
      *static_cast<BadBlockMgr::BB_SCHEME_CTR*>(static_cast<void*>(out)) = &BuildTest<N>;
      return true;
  }
  return false;
}

TEST(Registry, TwoRecordsWithOneIdBuildTheEarlier) {
  // Both records need a free slot. In a registry already filled to 256 they would be refused with
  // -1, and kTestId would not be found.
  BadBlockMgr::AddBBScheme(&QueryTwin<1>);
  BadBlockMgr::AddBBScheme(&QueryTwin<2>);
  SchemeDriver driver;
  driver.Opts().scheme_id = kTestId;
  ASSERT_FALSE(driver.SetUp().exception);
  // The lookup takes the first match, so the later twin is not reached.
  EXPECT_EQ(g_built_by, 1);
  // The posted name comes from the record too, so log and builder must point to the same twin.
  EXPECT_EQ(driver.Host().EventLog().front(), "Bad blocking scheme = Twin one");
  driver.Destroy();
}

TEST(Registry, ConstructReadsTheNamedSetting) {
  SchemeDriver driver;
  // The usual setting is left unset. If Construct ignored its second argument, it would raise 553
  // for the missing "Bad block handling type".
  driver.Host().SetSettingValue("Other type", 0x6);
  BadBlockMgr::BB_SCHEME_PARAMS p = bbmtest::DeviceParams();
  p.flashapi_p = &driver.Host();
  BadBlockMgr* scheme = nullptr;
  auto r = bbmtest::Call(driver, [&] { scheme = BadBlockMgr::Construct(&p, "Other type"); });
  ASSERT_FALSE(r.exception);
  // The class shows that the ID came from the named setting: 0x6 belongs to BBMgr_Qualcomm.
  ASSERT_NE(dynamic_cast<BBMgr_Qualcomm*>(scheme), nullptr);
  // The scheme was built by a direct call and not by the driver's SetUp, so the test deletes it
  // itself.
  scheme->DeleteObj();
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
}

// Every refusal raises 553 before anything is built: the pool and the host's
// memory are as before.
TEST(Registry, RefusedConstructionBuildsNothing) {
  // The rows stop at successive steps: reading the setting, finding the ID, and building the
  // scheme. The reported line rises with them: 395, 404, 417.
  const struct {
    const char* what;
    bool set;
    std::uint32_t id;
    std::uint16_t line;
    const char* message;
    // Only the placeholder gets far enough to be named: its record is found and its name posted
    // before the null constructor stops the work.
    const char* posted;  // event-log line before the raise, or null
  } cases[] = {
      {"missing setting", false, 0, 395, "Missing parameter: Bad block handling type", nullptr},
      {"unknown ID", true, 0x7B, 404, "Unsupported Bad block handling type ID=0x7B", nullptr},
      {"placeholder", true, 0x8C, 417, "Error constructing BadBlocking Scheme",
       "Bad blocking scheme = BBM_ReadBack"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeDriver driver;
    if (c.set) driver.Host().SetSettingValue("Bad block handling type", c.id);
    // Taken before Construct and compared after the raise, so a pool block or host allocation left
    // behind would show.
    const int blocks = LM_Phapi::PoolBlocksHeld();
    const std::uint32_t bytes = LM_Phapi::PoolBytesUsed();
    const std::size_t live = driver.Host().LiveAllocations();
    BadBlockMgr* scheme = nullptr;
    BadBlockMgr::BB_SCHEME_PARAMS p = bbmtest::DeviceParams();
    p.flashapi_p = &driver.Host();
    auto r = bbmtest::Call(driver, [&] { scheme = BadBlockMgr::Construct(&p); });
    EXPECT_TRUE(bbmtest::Raised(r, 553, c.line, c.message, "..\\BadBlockMgr"));
    // Construct leaves by a raise, so the assignment does not take place and the pointer keeps its
    // null.
    EXPECT_EQ(scheme, nullptr);
    EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), blocks);
    EXPECT_EQ(LM_Phapi::PoolBytesUsed(), bytes);
    EXPECT_EQ(driver.Host().LiveAllocations(), live);
    if (c.posted) {
      ASSERT_EQ(driver.Host().EventLog().size(), 1u);
      EXPECT_EQ(driver.Host().EventLog()[0], c.posted);
    } else {
      EXPECT_TRUE(driver.Host().EventLog().empty());
    }
  }
}

TEST(Registry, ConstructorThatRaisesGivesItsPoolBlockBack) {
  // BBMgr_None refuses "Bad Block Marker Offset" = 1 on a main area that is
  // not 2048 words, after its block was taken from the pool.
  SchemeDriver driver;
  driver.Host().SetSettingValue("Bad Block Marker Offset", 1);
  driver.Opts().scheme_id = 0x0;
  driver.Opts().params.page_size = 4096;
  auto r = driver.SetUp();
  EXPECT_TRUE(bbmtest::Raised(r, 553, 108, "Invalid setting for \"BB Marker Offset\"",
                              "..\\BBMgr_None"));
  EXPECT_EQ(driver.Scheme(), nullptr);
  // An object whose constructor did not finish gets no destructor call, so nothing in the scheme
  // itself can release its block. It has to be given back on the way out of the failed
  // construction.
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), driver.PoolBlocksBefore());
  EXPECT_EQ(LM_Phapi::PoolBytesUsed(), driver.PoolBytesBefore());
  // The pool is usable as before: a scheme built next takes the same place.
  void* block = LM_Phapi::AlignedBufGet(16);
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), driver.PoolBlocksBefore() + 1);
  LM_Phapi::AlignedBufFree(block);
}

TEST(Registry, DeleteObjOfQualcommTracesItsDestructorsInOrder) {
  SchemeDriver driver;
  driver.Opts().scheme_id = 0x6;
  ASSERT_FALSE(driver.SetUp().exception);
  ASSERT_NE(dynamic_cast<BBMgr_Qualcomm*>(driver.Scheme()), nullptr);
  // The capture starts after SetUp, so it holds the text of the destruction alone.
  ose::DebugCapture capture;
  driver.Destroy();
  // Destructors run from the derived class to the base, so the text also shows the chain of
  // classes. If the deletion started at the base class, the first two lines would be absent.
  EXPECT_EQ(capture.Text(), "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
  // The shared pointer must be null again, or it would still lead to a block that has gone back to
  // the pool.
  EXPECT_EQ(LM_Phapi::m_BBMgr_p, nullptr);
}

TEST(Registry, LookupHelpersReportWhatTheyFind) {
  // Starts non-null, so the failed lookup has to clear it to pass the check below.
  BadBlockMgr::BB_QUERY_FUNC q = &QueryTest;
  EXPECT_FALSE(BadBlockMgr::GetBBSchemeCallBack(0x7B, &q));
  EXPECT_EQ(q, nullptr);
  // A placeholder is found like other records; the absent constructor matters only when a scheme
  // is to be built from it.
  ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0x8C, &q));
  const char* name = "x";
  ASSERT_TRUE(BadBlockMgr::BBSchemeGetName(q, &name));
  EXPECT_STREQ(name, "BBM_ReadBack");
  // A non-null value to start from; it does not point to a scheme and is not followed here.
  BadBlockMgr* built = reinterpret_cast<BadBlockMgr*>(&q);
  // With no constructor in the record the answer is a plain false and no raise. Turning that into
  // error 553 is left to Construct.
  EXPECT_FALSE(BadBlockMgr::BBSchemeContruct(q, nullptr, &built));
  // name still holds the text of the earlier query. A refused query must replace it with null, so
  // that a caller does not print the name of another scheme.
  EXPECT_FALSE(BadBlockMgr::BBSchemeGetName(&QueryTest, &name));
  EXPECT_EQ(name, nullptr);
}

}  // namespace
