// StdNand::Initialize: the device-level settings, the scheme selection, the
// die check, the streamed-path decision and what reaches the devices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NandJobRig.h"
#include "frame/NandDevice.h"

namespace nandtest {
namespace {

// Registration happens as a side effect of initialising this constant, before the tests run, so
// that they can select the probe scheme by setting kProbeSchemeId as the handling type.
const int kProbeRegistered = BadBlockMgr::AddBBScheme(&ProbeScheme::Query);

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The code decides how text is read: with 0 it is a part to be found in the debug text or the
// event log, otherwise it is the complete message of the raise.
struct SettingCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> settings;
  int job_type;
  std::uint32_t code;         // 0: accepted
  const char* text;           // the raise's message, or a debug or event-log text that shows the value
};

// Values sit on both sides of each limit. An ignored setting still counts as accepted (code 0), so
// its text shows the value that stays in force: 4096 for "BB: max allowed" leaves 80, and mark
// position 64 leaves 0. A refused setting raises 553 instead.
TEST(StdNandInitialize, SettingsAreTakenRefusedOrIgnoredAsDefined) {
  const SettingCase cases[] = {
      {"max allowed below the blocks", {{"BB: max allowed", "100"}}, 1, 0, "m_BlkBadMax = #100,"},
      {"max allowed at the blocks is ignored", {{"BB: max allowed", "4096"}}, 1, 0, "m_BlkBadMax = #80,"},
      {"mark position inside the spare", {{"BB: mark position", "63"}}, 1, 0, "m_BadBlkmarkOffset = #63,"},
      {"mark position past the spare is ignored", {{"BB: mark position", "64"}}, 1, 0, "m_BadBlkmarkOffset = #0,"},
      {"mark mask on an 8-bit bus is ignored", {{"BB: mark mask", "0x00FF"}}, 1, 0, "m_BBMarkCompMask = 0xFF00"},
      {"error bits 16", {{"Error bits allowed in one page", "16"}}, 1, 0, "Error bits allowed in one page=16"},
      {"error bits 17", {{"Error bits allowed in one page", "17"}}, 1, 553,
       "Error bits allowed in one page exceeds maximum of 16"},
      {"verify after programming 1", {{"Verify After Programming", "1"}}, 1, 0, "Verify After Programming=1"},
      {"verify after programming 2", {{"Verify After Programming", "2"}}, 1, 553,
       "Unexpected setting for Verify After Programming"},
      {"verify level 25", {{"Verify Level", "25"}}, 1, 0, "Verify Level=25"},
      {"verify level 75", {{"Verify Level", "75"}}, 1, 553, "Unexpected setting for Verify Level"},
      {"fill00 in a program job", {{"Fill00 to Initial BB", "1"}}, 1, 0,
       "For intial bad blocks, Fill main area of the pages which exist BB mark to 0x00\n"},
      {"fill00 in a verify job", {{"Fill00 to Initial BB", "1"}}, 2, 553,
       "\"Fill00 to Initial BB\" can only be used in Program Job"},
      {"bad block detection on", {{"bad block detection", "1"}}, 1, 0, "BBM Use BBMARK_DEFAULT BB mark style"},
      {"timing flags give no busy-poll delay", {}, 1, 0, "m_uSdelayBusyPoll = #0(uS)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoViolations check;
    // A new rig for each case keeps one case's settings out of the next. The handling type is set
    // first because Initialize raises without it.
    NandRig rig;
    rig.Set("Bad block handling type", "1");
    for (const auto& [k, v] : c.settings) rig.Set(k, v);
    rig.host->SetJobType(c.job_type);
    rig.Load();
    auto r = rig.Initialize();
    if (c.code == 0) {
      ASSERT_FALSE(r.exception) << r.error.message;
      EXPECT_EQ(r.result, 0);
      std::string log;
      // The separator keeps a search text from matching across the end of one log entry and the
      // start of the next.
      for (const auto& l : rig.host->EventLog()) log += l + "|";
      EXPECT_TRUE(Contains(rig.debug.Text(), c.text) || Contains(log, c.text)) << rig.debug.Text() << log;
    } else {
      ASSERT_TRUE(r.exception);
      EXPECT_EQ(r.error.code, c.code);
      EXPECT_STREQ(r.error.message, c.text);
      EXPECT_STREQ(r.error.file, "..\\stdnand.cpp");
    }
    // Checked for accepted and refused settings alike.
    EXPECT_EQ(rig.Strobes(), 0u) << "no bus cycle reaches a device in Initialize";
    // The unload also follows a raise, so a refused Initialize must leave nothing behind in the
    // pool or on the host either.
    rig.Unload();
    EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
    EXPECT_EQ(rig.host->LiveAllocations(), 0u) << rig.host->LeakReport();
  }
}

// The handling type has no default: leaving it out is refused just as an unregistered ID is. An
// accepted scheme is recognised by the name it logs.
TEST(StdNandInitialize, SchemeSelection) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> settings;
    std::uint32_t code;
    const char* text;  // the raise's message, or an event-log line
  } cases[] = {
      {"none", {{"Bad block handling type", "0"}}, 0, "Bad blocking scheme = None"},
      {"skip", {{"Bad block handling type", "1"}}, 0, "Bad blocking scheme = Skip Bad Blocks"},
      {"unregistered", {{"Bad block handling type", "0x7B"}}, 553, "Unsupported Bad block handling type ID=0x7B"},
      {"missing", {}, 553, "Missing parameter: Bad block handling type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoViolations check;
    NandRig rig;
    // No handling type is set apart from the case's own, which is what makes the "missing" case
    // possible.
    for (const auto& [k, v] : c.settings) rig.Set(k, v);
    rig.Load();
    auto r = rig.Initialize();
    if (c.code == 0) {
      ASSERT_FALSE(r.exception) << r.error.message;
      EXPECT_TRUE(rig.Logged(c.text));
    } else {
      ASSERT_TRUE(r.exception);
      EXPECT_EQ(r.error.code, c.code);
      EXPECT_STREQ(r.error.message, c.text);
    }
    EXPECT_EQ(rig.Strobes(), 0u);
  }
}

// A scheme's mark offset replaces the device's own only inside the spare
// area; an offset the scan could not read within the page is refused
// before anything reaches a device.
TEST(StdNandInitialize, SchemeMarkOffsetOutsideTheSpareIsRefused) {
  // The spare area has 64 words, so 63 is the last offset accepted and 64 the first refused. 0x105
  // passes because its low byte is 5.
  const struct {
    std::uint32_t offset;
    bool accepted;
  } cases[] = {{0, true}, {63, true}, {64, false}, {255, false}, {0x105, true}};  // only the low byte counts
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    NoViolations check;
    Probe().mark_offset = c.offset;
    NandRig rig;
    rig.Set("Bad block handling type", std::to_string(kProbeSchemeId));
    rig.Load();
    auto r = rig.Initialize();
    if (c.accepted) {
      EXPECT_FALSE(r.exception) << r.error.message;
    } else {
      // Unlike the "BB: mark position" setting, where 64 is ignored, a scheme's offset of 64 stops
      // the set-up. The log line names the offset after masking with 0xFF.
      ASSERT_TRUE(r.exception);
      EXPECT_EQ(r.error.code, 552u);
      EXPECT_STREQ(r.error.message, "Bad block mark offset out of range");
      EXPECT_TRUE(rig.Logged("Bad block mark offset " + std::to_string(c.offset & 0xFF) +
                             " is outside the spare area (64 words)"));
    }
    EXPECT_EQ(rig.Strobes(), 0u);
  }
}

TEST(StdNandInitialize, TwoDiesWithoutADescriptionAreRefusedBeforeAnyBusCycle) {
  NoViolations check;
  // Or-ing keeps the record's other flags. It is done before the rig is built, and no setting
  // describes the dies.
  NandDevParms.AlgFlags |= 0x100;  // two dies
  NandRig rig;
  rig.Set("Bad block handling type", "1");
  rig.Load();
  auto r = rig.Initialize();
  ASSERT_TRUE(r.exception);
  EXPECT_EQ(r.error.code, 553u);
  EXPECT_STREQ(r.error.message, "Error: No die info while die numbers > 1");
  EXPECT_EQ(rig.Strobes(), 0u);
}

// Each cause that applies logs its own line and sets bDisable_SB; when none does, two lines of
// advice are logged instead. "Skip Last Free Space" shares the line of "Skip Free Pages", so the
// log does not tell these two apart.
TEST(StdNandInitialize, StreamedPathCausesAreEachLogged) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> settings;
    bool on_chip_ecc;
    bool disabled;
    std::vector<std::string> lines;
    int ecc_block = 2;  // the block with on-chip ECC; blocks 0 to 3 are selected
  } cases[] = {
      {"none applies", {}, false, false,
       {"WARNNING: Dodur-Udiro can't fully support checking BB mark within data file",
        "Dodur-Udiro can be disabled via speical feature [Disable Dodur-Udiro]"}},
      {"every cause",
       {{"Skip Free Pages", "1"}, {"Disable Dodur-Udiro", "1"}},
       true, true,
       {"Disable SB as Skip Free Pages enabled.", "Disable SB as On-Chip ECC enabled.",
        "Disable SB as special feature disabled it"}},
      {"last free space", {{"Skip Last Free Space", "1"}}, false, true, {"Disable SB as Skip Free Pages enabled."}},
      // Only blocks selected for data count.
      {"on-chip ECC on an unselected block", {}, true, false,
       {"WARNNING: Dodur-Udiro can't fully support checking BB mark within data file",
        "Dodur-Udiro can be disabled via speical feature [Disable Dodur-Udiro]"},
       5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NoViolations check;
    // The probe reports ECC for a single block, and 0 for the others or when the case has it off.
    // The lambda refers to this test's local cases, so it must not be called after the test ends.
    Probe().on_chip_ecc = [&](int block) { return c.on_chip_ecc && block == c.ecc_block ? 0x10 | 0x2 : 0; };
    NandRig rig;
    rig.Set("Bad block handling type", std::to_string(kProbeSchemeId));
    for (const auto& [k, v] : c.settings) rig.Set(k, v);
    // Start 0 and count 4 select blocks 0 to 3; ECC on block 2 therefore counts and on block 5
    // does not.
    rig.host->SelectBlocks(1, 0, 4, true);
    rig.Load();
    auto r = rig.Initialize();
    ASSERT_FALSE(r.exception) << r.error.message;
    std::vector<std::string> got;
    for (const auto& l : rig.host->EventLog()) {
      // Log entries on other subjects are passed over. The order is kept, so the comparison below
      // fails on a missing, extra or reordered line.
      if (l.rfind("Disable SB", 0) == 0 || l.rfind("WARNNING: Dodur", 0) == 0 || l.rfind("Dodur-Udiro can", 0) == 0) {
        got.push_back(l);
      }
    }
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(bDisable_SB, c.disabled);
  }
}

TEST(StdNandInitialize, ExtraIdsAreListedInOneLine) {
  // With a count of 2 and just the first value set, the second is listed as 0xFFFF. Counts 0 and
  // 11 list nothing, and 11 does not raise either.
  const struct {
    const char* count;
    const char* line;  // null: no such line
  } cases[] = {{"2", "check #2 extra IDs: _0x90_0xFFFF"}, {"0", nullptr}, {"11", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    NoViolations check;
    NandRig rig;
    rig.Set("Bad block handling type", "1");
    rig.Set("extra ID: check extra IDs", c.count);
    rig.Set("extra ID: 1th ID value", "0x90");
    rig.Load();
    ASSERT_FALSE(rig.Initialize().exception);
    bool any = false;
    // Searching by prefix finds a line with whatever count it carries, which the cases without a
    // line need.
    for (const auto& l : rig.host->EventLog()) any = any || l.rfind("check #", 0) == 0;
    if (c.line != nullptr) {
      EXPECT_TRUE(rig.Logged(c.line));
    } else {
      EXPECT_FALSE(any);
    }
  }
}

// Two jobs with the module loaded and unloaded in one process: the pool is
// empty and the host holds no block of the module after each.
TEST(StdNandInitialize, NothingIsLeftAfterTwoJobsInOneProcess) {
  NoViolations check;
  // The rig lives inside the loop, so the second job starts from a new load and would show state
  // the first left in the process.
  for (int job = 0; job < 2; ++job) {
    SCOPED_TRACE(job);
    NandRig rig;
    rig.Set("Bad block handling type", "1");
    rig.Set("Skip Free Pages", "1");
    rig.Up();
    // Power-down comes before the unload, and the counts are read after both.
    EXPECT_EQ(rig.PowerDown().result, 0);
    rig.Unload();
    EXPECT_EQ(LM_Phapi::PoolBlocksHeld(), 0);
    EXPECT_EQ(rig.host->LiveAllocations(), 0u) << rig.host->LeakReport();
  }
}

// A scheme whose pre-program count is 0 at set-up and grows by power-up:
// the flags grow with it and no entry past them is touched.
TEST(StdNandInitialize, PreProgramFlagsFollowAGrowingCount) {
  NoViolations check;
  // The scheme answers 0 when first asked and 40 the next time, so flags sized by the first answer
  // would be too short for the second.
  Probe().preprog_answers = {0, 40};
  NandRig rig;
  rig.Set("Bad block handling type", std::to_string(kProbeSchemeId));
  rig.Up();
  // The grown count alone must not change the block selection: no update was sent and none is
  // waiting.
  EXPECT_EQ(rig.host->UpdateBatches().size(), 0u);
  EXPECT_EQ(rig.host->PendingSelectionChanges(), 0u);
  rig.PowerDown();
  rig.Unload();
  // The flags allocated for the larger count have to be freed as well.
  EXPECT_EQ(rig.host->LiveAllocations(), 0u) << rig.host->LeakReport();
}

}  // namespace
}  // namespace nandtest
