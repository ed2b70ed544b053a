// Classic skip with a required-good area (blocks 0 to 9): a bad block
// there is kept out of the list and fails its socket.
#include "bbm/BBSchemeRecord.h"
#include "bbm/common/PolicyScheme.h"
#include "bbm/skip/BBMgr_SkipLayout.h"

namespace {

constexpr const char* kFile = "..\\BBMgr_Skip_Inventec";

// Code 4 on a byte bus: a mark the device algorithm writes, not one the scan reads.
constexpr BBMgr_SkipLayout::MarkAt kByteBus[] = {{5, 4}, {21, 4}, {37, 4}, {53, 4}};
constexpr BBMgr_SkipLayout::MarkAt kWordBus[] = {{0, bbm::kMarkLowByte}};
const BBMgr_SkipLayout::Marks kMarks{.byte_bus = kByteBus, .word_bus = kWordBus};

const BBMgr_SkipLayout::Policy kPolicy{
    .file = kFile,
    .lines = {.translate = 25, .large_page = 48, .width = 61, .not_initialized = 28},
    .init_trace = "BBMgr_PalmMP::Initialize ()\n",
    .large_pages_only = true,
    .marks = &kMarks,
    .required_good = BBMgr_SkipLayout::RequiredGood::kFixed,
    .area_start = 0,
    .area_count = 10,
    .area_class = "BBMgr_Skip_Inventec",
};

BB_POLICY_SCHEME(BBMgr_Skip_Inventec, BBMgr_SkipLayout, kPolicy);

}  // namespace

BB_SCHEME_RECORD(0x58, "Skip_Inventec", kFile, &BBMgr_Skip_Inventec::Construct);
