// The QMP and IMP partition settings as the Qualcomm-style schemes read and
// check them: missing keys, the device bound, the layout checks and the
// generic scheme's own checks. No check may leave the selection changed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "MpfTestUtil.h"
#include "SchemeDriver.h"

namespace {

using bbmtest::SchemeDriver;
using mpftest::kNone;
using mpftest::Part;
using mpftest::RaisedWith;
using mpftest::SetPartitions;

// This is the accepted starting point of the cases: 20 blocks with 16 of data and 16 blocks with
// 12. Most refused cases change a value or two of it or take keys away, so the expected text can
// be traced to that change.
const std::vector<Part> kTwo = {{0, 19, 16}, {32, 47, 12}};

// Gives the source name that a raise from the scheme must carry. An id missing from the switch
// yields an empty string, and RaisedWith then skips the file comparison, so a new id needs its
// entry here to be fully checked.
std::string FileOf(std::uint32_t id) {
  switch (id) {
    case 0x1A: return "..\\BBMgr_QualcommMPF";
    case 0x103: return "..\\BBMgr_Skip_MixedECC";
    case 0xBE: return "..\\BBMgr_HarmanMPF";
    case 0x99: return "..\\BBMgr_SkipMPF_MLC";
    case 0xDD: return "..\\BBMgr_HarmanMPF_V2";
    case 0xD9: return "..\\BBMgr_Skip_MPF_OMAP";
    case 0x69: return "..\\BBMgr_Marvell";
    case 0x74: return "..\\BBMgr_GenericMPF";
    case 0x88: return "..\\BBMgr_InfinionMPF";
  }
  return "";
}

const std::uint32_t kQmpFamily[] = {0x1A, 0x103, 0xBE, 0x99, 0xDD, 0xD9, 0x69, 0x74, 0x88};

struct Case {
  const char* what;
  std::vector<Part> parts;
  std::vector<std::string> removed;  // keys taken out after the partitions are set
  std::string text;                  // "" : accepted
  bool logged = false;               // the text is posted to the event log as well
};

// Runs one case on a fresh driver up to SetUp, with no scan. SetPartitions writes the 48 keys
// first and the removals follow, so a missing key is missing solely because the case names it.
void SetUpWith(std::uint32_t id, const Case& c) {
  SchemeDriver driver;
  driver.Opts().scheme_id = id;
  const std::string family = id == 0x88 ? "IMP" : "QMP";
  SetPartitions(driver.Host(), c.parts, family);
  for (auto key : c.removed) {
    // Keys in the cases are written with "QMP".
    if (id == 0x88) key.replace(0, 3, "IMP");
    driver.Host().RemoveSetting(key);
  }
  driver.SetImage(bbmtest::PatternImage(1));
  const auto r = driver.SetUp();
  if (c.text.empty()) {
    EXPECT_FALSE(r.exception) << r.error.message;
  } else {
    std::string text = c.text;
    if (id == 0x88) {
      // The texts are written for QMP and turned into IMP for 0x88 wherever the name occurs. The
      // loop ends because the replacement does not contain the text searched for.
      for (std::size_t at; (at = text.find("QMP")) != std::string::npos;) text.replace(at, 3, "IMP");
    }
    EXPECT_TRUE(RaisedWith(r, 553, text, FileOf(id)));
    // The comparison works in both directions: a text that should be posted must be in the log,
    // and one that is merely raised, such as a missing key, must not be.
    EXPECT_EQ(mpftest::Logged(driver.Host(), text), c.logged);
    // Refused before the selection changed.
    EXPECT_TRUE(driver.Host().UpdateBatches().empty());
    EXPECT_EQ(driver.Host().PendingSelectionChanges(), 0u);
  }
  EXPECT_FALSE(driver.Destroy().exception);
}

TEST(QmpSettings, EverySchemeOfTheFamilyReadsAndChecksAlike) {
  // Start, End and Length are read partition by partition, and End is held against the device as
  // it is read; that is why End 5000 is refused before the missing key of partition 3 is noticed.
  // The layout checks come after reading. End is inclusive: 0 to 19 is 20 blocks, so Length 20
  // passes and 21 does not, and a Start of 19 overlaps. Across a hole the comparison is with the
  // last used partition: Start 0 in partition 3 falls below End 47 of partition 1.
  const std::vector<Case> cases = {
      {"two used partitions", kTwo, {}, ""},
      {"only the used partitions given", kTwo,
       {"QMP Partition 3 Start", "QMP Partition 3 End", "QMP Partition 3 Length"},
       "Missing parameter: QMP Partition 3 Start"},
      {"the first missing key in reading order", kTwo,
       {"QMP Partition 2 Length", "QMP Partition 5 Start"},
       "Missing parameter: QMP Partition 2 Length"},
      {"End is read before Length", kTwo, {"QMP Partition 1 End", "QMP Partition 1 Length"},
       "Missing parameter: QMP Partition 1 End"},
      {"End at the device size", {{0, 19, 16}, {32, 4096, 12}}, {},
       "Partition End Address exceeds device size."},
      {"End past the device, later keys not read", {{0, 19, 16}, {32, 5000, 12}},
       {"QMP Partition 3 Start"}, "Partition End Address exceeds device size."},
      {"End at the last block", {{0, 19, 16}, {32, 4095, 12}}, {}, ""},
      {"unused whatever its Length", {{0, 19, 16}, {kNone, kNone, 99999}, {32, 47, 12}}, {}, ""},
      {"a hole between used partitions", {{0, 19, 16}, {kNone, kNone, 0}, {32, 47, 12}}, {}, ""},
      {"partition 1 unused", {{kNone, kNone, 0}, {32, 47, 12}}, {}, ""},
      {"Start overlapping the previous partition", {{0, 19, 16}, {10, 47, 12}}, {},
       "the value of 'QMP Partition 2 Start' is over range!", true},
      {"Start on the previous End", {{0, 19, 16}, {19, 47, 12}}, {},
       "the value of 'QMP Partition 2 Start' is over range!", true},
      {"out of order", {{32, 47, 12}, {0, 19, 16}}, {},
       "the value of 'QMP Partition 2 Start' is over range!", true},
      {"out of order across a hole", {{32, 47, 12}, {kNone, kNone, 0}, {0, 19, 16}}, {},
       "the value of 'QMP Partition 3 Start' is over range!", true},
      {"Start above End", {{0, 19, 16}, {40, 39, 0}}, {},
       "the value of 'QMP Partition 2 Start' is over range!", true},
      {"Length above the size", {{0, 19, 21}}, {},
       "the value of 'QMP Partition 1 Length' is over range!", true},
      {"Length equal to the size", {{0, 19, 20}}, {}, ""},
      {"only End unused", {{0, 19, 16}, {32, kNone, 0}}, {},
       "the value of 'QMP Partition 2 End' is over range!", true},
      {"only Start unused", {{0, 19, 16}, {kNone, 47, 0}}, {},
       "the value of 'QMP Partition 2 Start' is over range!", true},
      {"no partition used", {}, {}, "No used partition: every 'QMP Partition N Start' is -1"},
  };
  for (std::uint32_t id : kQmpFamily) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(id) + ": " + c.what);
      SetUpWith(id, c);
    }
  }
}

// 0x74 checks Start and Length against the device with its own texts, after
// all sixteen partitions are read and partition 1 first; the layout checks
// follow.
TEST(QmpSettings, TheGenericSchemesOwnChecks) {
  // With 4096 blocks, 4000 + 97 = 4097 is past the device while 4000 + 96 = 4096 just fits. The 97
  // is also larger than the partition's 96 blocks, so the layout check would refuse it as well;
  // the text tells which check came first. An End of -1 passes the device bound on reading, which
  // lets Start 5000 reach the scheme's own check.
  const std::vector<Case> cases = {
      {"Length past the device", {{4000, 4095, 97}}, {}, "Partition Length is invalid value."},
      {"Start + Length at the device size", {{4000, 4095, 96}}, {}, ""},
      {"partition 1 before partition 2",
       {{4000, 4095, 97}, {kNone, kNone, 0}, {0, 10, 20}}, {},
       "Partition Length is invalid value."},
      {"after every key is read", {{4000, 4095, 97}}, {"QMP Partition 16 Length"},
       "Missing parameter: QMP Partition 16 Length"},
      {"Start past the device, End unused", {{5000, kNone, 0}}, {},
       "Partition Start Address is invalid value."},
      {"then the layout checks", {{0, 19, 16}, {10, 47, 12}}, {},
       "the value of 'QMP Partition 2 Start' is over range!", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUpWith(0x74, c);
  }
  // The other schemes take the same Length as over range.
  SetUpWith(0x1A, {"0x1A", {{4000, 4095, 97}}, {}, "the value of 'QMP Partition 1 Length' is over range!",
             true});
}

TEST(QmpSettings, HarmanV2ReadsValidPageCountsFromTheFifthUsedPartition) {
  const std::vector<Part> five = {{0, 9, 8}, {10, 19, 8}, {20, 29, 8}, {30, 39, 8}, {40, 49, 8}};
  // Takes the list by value and appends to the copy, so five itself stays as it is for the other
  // cases.
  auto with = [](std::vector<Part> p, std::vector<Part> more) {
    p.insert(p.end(), more.begin(), more.end());
    return p;
  };
  struct V2Case {
    const char* what;
    std::vector<Part> parts;
    std::vector<std::pair<int, std::uint32_t>> counts;  // partition (1-based), validpagecnt
    std::string text;
  };
  // A partition with 8 data blocks has 7 * 64 = 448 pages before its last one, so 447 is refused,
  // while 458 and the full 512 pass. Used partitions are counted from the first and the count ends
  // at a hole: with partition 6 unused, partition 7 needs no validpagecnt although it is used.
  const std::vector<V2Case> cases = {
      {"four used: none read", {five.begin(), five.begin() + 4}, {}, ""},
      {"five used: the fifth is required", five, {},
       "Missing parameter: QMP Partition 5 validpagecnt"},
      {"five used", five, {{5, 7 * 64 + 10}}, ""},
      {"the count from the fifth on", with(five, {{50, 59, 4}}), {{5, 7 * 64}},
       "Missing parameter: QMP Partition 6 validpagecnt"},
      {"counting stops at the first unused", with(five, {{kNone, kNone, 0}, {60, 69, 4}}),
       {{5, 8 * 64}}, ""},
      {"a count below the data before the last block", five, {{5, 7 * 64 - 1}},
       "the value of 'QMP Partition 5 validpagecnt' is over range!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SchemeDriver driver;
    driver.Opts().scheme_id = 0xDD;
    SetPartitions(driver.Host(), c.parts);
    // Only the counts a case lists are written. The others stay absent, so a case with too few
    // shows up as a missing parameter, and one that is accepted proves that no further count was
    // asked for.
    for (auto [n, v] : c.counts) {
      driver.Host().SetSettingValue("QMP Partition " + std::to_string(n) + " validpagecnt", v);
    }
    const auto r = driver.SetUp();
    if (c.text.empty()) {
      EXPECT_FALSE(r.exception) << r.error.message;
    } else {
      EXPECT_TRUE(RaisedWith(r, 553, c.text, "..\\BBMgr_HarmanMPF_V2"));
    }
    EXPECT_FALSE(driver.Destroy().exception);
  }
}

TEST(QmpSettings, NoMemoryForTheMaps) {
  SchemeDriver driver;
  driver.Opts().scheme_id = 0x1A;
  SetPartitions(driver.Host(), kTwo);
  // The mark table, two maps, then none.
  driver.Host().FailNthAllocation(4);
  EXPECT_TRUE(RaisedWith(driver.SetUp(), 553, "No enough memory for the block maps",
                         "..\\BBMgr_QualcommMPF"));
  // The maps are allocated before the selection is touched, so running out of memory leaves the
  // job's block selection as it was.
  EXPECT_TRUE(driver.Host().UpdateBatches().empty());
  EXPECT_FALSE(driver.Destroy().exception);
}

}  // namespace
