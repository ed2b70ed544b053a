// Classic skip with a required-good area (the blocks of the settings "Required good block area:
// Start block" and "Required good block area: Number of blocks"): a bad block there is kept out of
// the list and fails its socket.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/skip/BBMgr_SkipLayout.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_Skip_RGB";

constexpr BBMgr_SkipLayout::MarkAt kByteBus[] = {{5, bbm::kMarkByte}};
constexpr BBMgr_SkipLayout::MarkAt kWordBus[] = {{0, bbm::kMarkLowByte}};
const BBMgr_SkipLayout::Marks kMarks{.byte_bus = kByteBus, .word_bus = kWordBus};

const BBMgr_SkipLayout::Policy kPolicy{
    .file = kFile,
    .lines = {.translate = 26, .large_page = 49, .width = 70, .area = 59, .not_initialized = 29},
    .init_trace = "BBMgr_PalmMP::Initialize ()\n",
    .large_pages_only = true,
    .marks = &kMarks,
    .required_good = BBMgr_SkipLayout::RequiredGood::kFromSettings,
    .area_class = "BBMgr_Skip_RGB",
};

BB_POLICY_SCHEME(BBMgr_Skip_RGB, BBMgr_SkipLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0x5E, "Skip with Required Good Blocks", kFile, &BBMgr_Skip_RGB::Construct);
